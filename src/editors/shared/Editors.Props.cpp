/*
 * Builds the property dialogs of sections, projects, code snippets and diagrams, and loads them
 * from the database. Each dialog lays out its fields in a QFormLayout whose rows set the tab order
 * and first focus. Each ends with the Save and Cancel box, which also ties in the unsaved-changes
 * question. The caller runs Iniciar before showing a dialog and reads the getters once it is
 * accepted. The project, code and diagram dialogs share TFCategorized's editable category box,
 * whose IdCate creates a typed category that does not exist yet.
 */
#include "editors/shared/Editors.Props.h"

#include "editors/shared/Editors.Props.Core.h"
#include "editors/shared/Editors.Unsaved.h"
#include "foundation/CodeLanguages.h"
#include "platform/Dialogs.h"
#include "foundation/UDM.h"
#include "foundation/SharedTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QDialogButtonBox* makeButtons(QDialog* dlg) {
    auto* box = new QDialogButtonBox(dlg);
    QPushButton* ok = box->addButton(DM->Lng(QStringLiteral("praSave")), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    // Save is the default button, so Enter in a line edit saves.
    ok->setDefault(true);
    QPushButton* cancel = box->addButton(DM->Lng(QStringLiteral("praCancel")), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Both Save and the guard call accept through the dialog pointer, so an overriding accept,
    // such as TFSection's type check, runs for either of them.
    QObject::connect(box, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    // Cancel rejects only when UnsavedGuard::MayDiscard agrees; otherwise the dialog stays open.
    QObject::connect(box, &QDialogButtonBox::rejected, dlg, [dlg] {
        if (UnsavedGuard::MayDiscard(dlg)) dlg->reject();
    });
    // The guard is given the dialog's accept as its way to store a change.
    UnsavedGuard::Install(dlg, [dlg] { dlg->accept(); });
    return box;
}

// Tab order and first focus follow the rows of the form.
void orderByForm(QFormLayout* form) {
    QWidget* prev = nullptr;
    // Only widgets in the field column count, so a label widget such as TFCode's Url link is
    // skipped. The first field found gets the focus, and each later one follows the previous one
    // in Tab order.
    for (int i = 0; i < form->rowCount(); ++i) {
        QLayoutItem* item = form->itemAt(i, QFormLayout::FieldRole);
        QWidget* w = item ? item->widget() : nullptr;
        if (!w) continue;
        if (prev) QWidget::setTabOrder(prev, w);
        else w->setFocus();
        prev = w;
    }
}

QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLen) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    // A maxLen of 0 or less keeps QLineEdit's own limit.
    if (maxLen > 0) e->setMaxLength(maxLen);
    return e;
}
} // namespace

// ---- TFSection ----

TFSection::TFSection(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FSection"));
    setWindowTitle(DM->Lng(QStringLiteral("fdeSection")));
    auto* form = new QFormLayout;
    EdTitulo = lineEdit(this, "EdTitulo", 80);
    cbTipo = new QComboBox(this);
    cbTipo->setObjectName(QStringLiteral("cbTipo"));
    // The position in SectionTypeNames is the type itself: Type() returns the index, and Iniciar
    // sets it from IDTIPO.
    cbTipo->addItems(SectionTypeNames);
    cbHeader = new QComboBox(this);
    cbHeader->setObjectName(QStringLiteral("cbHeader"));
    cbHeader->addItems({"h2", "h3", "h4", "h5"});
    ckVisible = new QCheckBox(DM->Lng(QStringLiteral("fosVisible")), this);
    ckVisible->setObjectName(QStringLiteral("ckVisible"));
    cbPageBreak = new QComboBox(this);
    cbPageBreak->setObjectName(QStringLiteral("cbPageBreak"));
    // Index 0 means none, 1 portrait and 2 landscape, stored as PAGEBREAK.
    cbPageBreak->addItems({DM->Lng(QStringLiteral("edgNone")), DM->Lng(QStringLiteral("docPortrait")),
                           DM->Lng(QStringLiteral("docLandscape"))});
    ckPrintTitle = new QCheckBox(DM->Lng(QStringLiteral("prsPrintTitle")), this);
    ckPrintTitle->setObjectName(QStringLiteral("ckPrintTitle"));
    form->addRow(DM->Lng(QStringLiteral("hgrSecTitle")), EdTitulo);
    form->addRow(DM->Lng(QStringLiteral("hgrSecType")), cbTipo);
    form->addRow(DM->Lng(QStringLiteral("hgrHeadType")), cbHeader);
    form->addRow(DM->Lng(QStringLiteral("prsPageBreak")), cbPageBreak);
    form->addRow(QString(), ckVisible);
    form->addRow(QString(), ckPrintTitle);
    orderByForm(form);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(makeButtons(this));
    // Fixed width of 460 and whatever height the form needs.
    resize(460, sizeHint().height());
}

// Must run before the dialog is shown, because accept checks against the project and section kept
// here. A new section gets the first type, header and page break, and both boxes checked.
void TFSection::Iniciar(bool edit, int projectId, int sectionId) {
    esEdit = edit;
    m_projectId = projectId;
    m_sectionId = sectionId;
    if (!edit) {
        EdTitulo->clear();
        cbTipo->setCurrentIndex(0);
        cbHeader->setCurrentIndex(0);
        ckVisible->setChecked(true);
        cbPageBreak->setCurrentIndex(0);
        ckPrintTitle->setChecked(true);
        return;
    }
    SqlStatement st = DM->Db().prepare(
        QStringLiteral("SELECT NAME,IDTIPO,HEADSTYLE,STATE,PAGEBREAK,PRINTTITLE FROM SECTIONS WHERE IDSECTION = ?"));
    st.bind(1, sectionId);
    // No row leaves the controls with what they held before.
    if (!st.next()) return;
    EdTitulo->setText(st.text(0));
    cbTipo->setCurrentIndex(static_cast<int>(st.integer(1)));
    // MatchFixedString ignores case, so a stored "H3" selects "h3". A value not in the list gives
    // index -1, and HeadType then returns an empty text.
    cbHeader->setCurrentIndex(cbHeader->findText(st.text(2), Qt::MatchFixedString));
    // Only a stored 1 checks the box, matching the 1 or 0 that State and PrintTitle return.
    ckVisible->setChecked(st.integer(3) == 1);
    cbPageBreak->setCurrentIndex(static_cast<int>(st.integer(4)));
    ckPrintTitle->setChecked(st.integer(5) == 1);
}

QString TFSection::Title() const { return EdTitulo->text(); }
int TFSection::Type() const { return cbTipo->currentIndex(); }
int TFSection::State() const { return ckVisible->isChecked() ? 1 : 0; }
int TFSection::PageBreak() const { return cbPageBreak->currentIndex(); }
int TFSection::PrintTitle() const { return ckPrintTitle->isChecked() ? 1 : 0; }
QString TFSection::HeadType() const { return cbHeader->currentIndex() >= 0 ? cbHeader->currentText() : QString(); }

void TFSection::accept() {
    try {
        // A new section passes 0, so no section is left out of the count.
        const QString refusal =
            PropsCore::SectionTypeRefusal(DM->Db(), m_projectId, esEdit ? m_sectionId : 0, cbTipo->currentIndex());
        if (!refusal.isEmpty()) {
            // A refusal or a database error returns before QDialog::accept, so the dialog stays
            // open with its input.
            TDialogs::ShowInfo(DM->Lng(refusal), true);
            return;
        }
    } catch (const std::exception& e) {
        TDialogs::ShowError(QString::fromUtf8(e.what()));
        return;
    }
    QDialog::accept();
}

// ---- TFCategorized ----

TFCategorized::TFCategorized(const QString& categoryTable, QWidget* parent) : QDialog(parent), m_table(categoryTable) {}

void TFCategorized::makeCategoryBox() {
    cbCate = new QComboBox(this);
    cbCate->setObjectName(QStringLiteral("cbCate"));
    cbCate->setEditable(true);
    // NoInsert keeps a typed name out of the list; it becomes a category only when IdCate stores
    // it.
    cbCate->setInsertPolicy(QComboBox::NoInsert);
}

void TFCategorized::fillCategories(int currentId) {
    // The flag records whether IdCate created a category, and each fill resets it to false.
    m_changeCat = false;
    cbCate->clear();
    cbCate->addItems(PropsCore::CategoryNames(DM->Db(), m_table));
    const QString name = currentId > 0 ? PropsCore::CategoryName(DM->Db(), m_table, currentId) : QString();
    // The match is exact, including case. A category id of 0 or a name not found gives index -1
    // and an empty edit text.
    const int idx = name.isEmpty() ? -1 : cbCate->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    cbCate->setCurrentIndex(idx);
    cbCate->setEditText(idx >= 0 ? name : QString());
}

// Writes to the database: a trimmed name that matches no category, ignoring case, is inserted,
// while an empty or blank text gives 0.
int TFCategorized::IdCate() {
    bool created = false;
    const int id = PropsCore::CategoryId(DM->Db(), m_table, cbCate->currentText().trimmed(), &created);
    if (created) m_changeCat = true;
    return id;
}

// ---- TFProject ----

TFProject::TFProject(QWidget* parent) : TFCategorized(QStringLiteral("CATPROJECT"), parent) {
    setObjectName(QStringLiteral("FProject"));
    setWindowTitle(DM->Lng(QStringLiteral("moProjects")));
    cbState = new QComboBox(this);
    cbState->setObjectName(QStringLiteral("cbState"));
    // Index 0 is open and 1 is closed; Iniciar maps a STATE of 1 to closed and any other value to
    // open.
    cbState->addItems({DM->Lng(QStringLiteral("proOpened")), DM->Lng(QStringLiteral("proClosed"))});
    EdCode = lineEdit(this, "EdCode", 30);
    EdVersion = lineEdit(this, "EdVersion", 20);
    EdTitulo = lineEdit(this, "EdTitulo", 120);
    MemComent = new QPlainTextEdit(this);
    MemComent->setObjectName(QStringLiteral("MemComent"));
    edAuthor = lineEdit(this, "edAuthor", 60);
    makeCategoryBox();
    auto* form = new QFormLayout;
    form->addRow(DM->Lng(QStringLiteral("fdeCode")), EdCode);
    form->addRow(DM->Lng(QStringLiteral("hgrTitle")), EdTitulo);
    form->addRow(DM->Lng(QStringLiteral("hgrCategory")), cbCate);
    form->addRow(DM->Lng(QStringLiteral("hgrVersion")), EdVersion);
    form->addRow(DM->Lng(QStringLiteral("docAuthor")), edAuthor);
    form->addRow(DM->Lng(QStringLiteral("proState")), cbState);
    form->addRow(DM->Lng(QStringLiteral("fdeComment")), MemComent);
    orderByForm(form);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(makeButtons(this));
    resize(560, 420);
}

void TFProject::Iniciar(bool edit, int projectId) {
    // Every field is cleared first, so a new project or a missing row shows blanks, and category 0
    // leaves the category box empty.
    int cat = 0;
    EdCode->clear();
    EdVersion->clear();
    EdTitulo->clear();
    MemComent->clear();
    edAuthor->clear();
    cbState->setCurrentIndex(0);
    if (edit) {
        SqlStatement st = DM->Db().prepare(QStringLiteral(
            "SELECT IDCATPROJECT,STATE,CODE,VERS,NAME,COMENT,AUTHOR FROM PROJECTS WHERE IDPROJECT = ?"));
        st.bind(1, projectId);
        if (st.next()) {
            cat = static_cast<int>(st.integer(0));
            cbState->setCurrentIndex(static_cast<int>(st.integer(1)) == 1 ? 1 : 0);
            EdCode->setText(st.text(2));
            EdVersion->setText(st.text(3));
            EdTitulo->setText(st.text(4));
            MemComent->setPlainText(st.text(5));
            edAuthor->setText(st.text(6));
        }
    }
    fillCategories(cat);
}

// ---- TFCode ----


TFCode::TFCode(QWidget* parent) : TFCategorized(QStringLiteral("CATCODE"), parent) {
    setObjectName(QStringLiteral("FCode"));
    setWindowTitle(DM->Lng(QStringLiteral("moCode")));
    EdTitulo = lineEdit(this, "EdTitulo", 80);
    EdUrl = lineEdit(this, "EdUrl", 240);
    CBTipoCodigo = new QComboBox(this);
    CBTipoCodigo->setObjectName(QStringLiteral("CBTipoCodigo"));
    CBTipoCodigo->addItems(CodeLanguageNames());
    lbUrl = new QLabel(QStringLiteral("<a href=\"#\">Url</a>"), this);
    lbUrl->setObjectName(QStringLiteral("lbUrl"));
    // The link's href is not used: a click opens the trimmed URL text through the shell, and does
    // nothing when it is blank.
    connect(lbUrl, &QLabel::linkActivated, this, [this] {
        if (!EdUrl->text().trimmed().isEmpty()) TDialogs::ShellOpen(EdUrl->text().trimmed());
    });
    makeCategoryBox();
    auto* form = new QFormLayout;
    form->addRow(DM->Lng(QStringLiteral("uscDescrip")), EdTitulo);
    form->addRow(DM->Lng(QStringLiteral("hgrCategory")), cbCate);
    form->addRow(DM->Lng(QStringLiteral("fdeLanguage")), CBTipoCodigo);
    form->addRow(lbUrl, EdUrl);
    orderByForm(form);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(makeButtons(this));
    resize(520, sizeHint().height());
}

void TFCode::Iniciar(bool edit, int codeId) {
    int cat = 0;
    EdTitulo->clear();
    EdUrl->clear();
    // A new snippet starts with the language from the lngCode option, and an edited one takes its
    // stored IDLNG. Both are positions in CodeLanguageNames.
    CBTipoCodigo->setCurrentIndex(static_cast<int>(Json::integer(Opciones.setOp, "lngCode")));
    if (edit) {
        SqlStatement st =
            DM->Db().prepare(QStringLiteral("SELECT IDCATCODE,NAME,URL,IDLNG FROM CODE WHERE IDCODE = ?"));
        st.bind(1, codeId);
        if (st.next()) {
            cat = static_cast<int>(st.integer(0));
            EdTitulo->setText(st.text(1));
            EdUrl->setText(st.text(2));
            CBTipoCodigo->setCurrentIndex(static_cast<int>(st.integer(3)));
        }
    }
    fillCategories(cat);
}

// ---- TFDraw ----

TFDraw::TFDraw(QWidget* parent) : TFCategorized(QStringLiteral("CATDRAW"), parent) {
    setObjectName(QStringLiteral("FDraw"));
    setWindowTitle(DM->Lng(QStringLiteral("moDiagrams")));
    EdTitulo = lineEdit(this, "EdTitulo", 80);
    makeCategoryBox();
    auto* form = new QFormLayout;
    form->addRow(DM->Lng(QStringLiteral("hgrTitle")), EdTitulo);
    form->addRow(DM->Lng(QStringLiteral("hgrCategory")), cbCate);
    orderByForm(form);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(makeButtons(this));
    resize(460, sizeHint().height());
}

// Trimmed text with no database access, unlike IdCate, which may insert the name.
QString TFCategorized::Category() const { return cbCate->currentText().trimmed(); }

QString TFDraw::Title() const { return EdTitulo->text(); }

int TFProject::State() const { return cbState->currentIndex(); }
QString TFProject::Code() const { return EdCode->text(); }
QString TFProject::Version() const { return EdVersion->text(); }
QString TFProject::Title() const { return EdTitulo->text(); }
QString TFProject::Comment() const { return MemComent->toPlainText(); }
QString TFProject::Author() const { return edAuthor->text(); }

int TFCode::Language() const { return CBTipoCodigo->currentIndex(); }
QString TFCode::Title() const { return EdTitulo->text(); }
QString TFCode::Url() const { return EdUrl->text(); }

void TFDraw::Iniciar(bool edit, int drawId) {
    // The title is cleared first, so a new diagram or a missing row shows an empty title and no
    // category.
    int cat = 0;
    EdTitulo->clear();
    if (edit) {
        SqlStatement st = DM->Db().prepare(QStringLiteral("SELECT IDCATDRAW,NAME FROM DRAWS WHERE IDDRAW = ?"));
        st.bind(1, drawId);
        if (st.next()) {
            cat = static_cast<int>(st.integer(0));
            EdTitulo->setText(st.text(1));
        }
    }
    fillCategories(cat);
}
