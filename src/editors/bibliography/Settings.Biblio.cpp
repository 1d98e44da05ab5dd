/*
 * Runs the project's bibliography format dialog: a list of the six kinds, the items of the chosen
 * kind with a visibility check each, the font controls of the current item and a sample. Iniciar
 * loads the formats into m_set and keeps their dump in m_loadedFormats. Choosing a kind points
 * jsonSelect at that format inside m_set; each control edit is written straight into it through
 * TFormatSet and redraws the sample. fReading mutes the control signals while the code fills the
 * controls. Accepting stores m_set, and the unsaved guard compares the current dump with
 * m_loadedFormats.
 */
#include "editors/bibliography/Settings.Biblio.h"

#include "editors/shared/Editors.Unsaved.h"
#include "platform/Dialogs.h"
#include "foundation/UDM.Biblio.h"
#include "foundation/UDM.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

using BiblioFormats::ItemKey;
using BiblioFormats::TFormatSet;

namespace {
QString lng(const char* id) {
    return DM ? DM->Lng(QString::fromLatin1(id)) : QString::fromLatin1(id);
}
QString hint(const char* id) {
    return DM ? DM->LngHint(QString::fromLatin1(id)) : QString::fromLatin1(id);
}
} // namespace

TFSetBiblio::TFSetBiblio(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FSetBiblio"));
    setWindowTitle(lng("edbBiblioFormat"));
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;

    TVBiblio = new QListWidget(this);
    TVBiblio->setObjectName(QStringLiteral("TVBiblio"));
    TVBiblio->setFixedWidth(170);
    row->addWidget(TVBiblio);

    auto* items = new QGroupBox(lng("edbItems"), this);
    auto* il = new QVBoxLayout(items);
    ckListData = new QListWidget(items);
    ckListData->setObjectName(QStringLiteral("ckListData"));
    il->addWidget(ckListData);
    auto* moves = new QHBoxLayout;
    // The actions start disabled and RefreshItemControls enables them per row. Each button takes
    // its action as default action, so it follows the action's enabled state and triggers it.
    auto moveAction = [this, items, moves](const char* name, const char* textId) {
        auto* a = new QAction(lng(textId), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint(textId));
        a->setEnabled(false);
        auto* b = new QToolButton(items);
        b->setObjectName(QStringLiteral("but") + QString::fromLatin1(name));
        b->setDefaultAction(a);
        moves->addWidget(b);
        return a;
    };
    UpFormat = moveAction("UpFormat", "edbUpItem");
    DownFormat = moveAction("DownFormat", "edbDownItem");
    moves->addStretch(1);
    il->addLayout(moves);
    row->addWidget(items, 1);

    auto* props = new QGroupBox(lng("edbFont"), this);
    auto* form = new QFormLayout(props);
    RzFontList = new QFontComboBox(props);
    RzFontList->setObjectName(QStringLiteral("RzFontList"));
    RzFontList->setEditable(true);
    seFontSize = new QSpinBox(props);
    seFontSize->setObjectName(QStringLiteral("seFontSize"));
    // A stored size outside 1 to 200 shows clamped; since RefreshItemControls fills the controls
    // under fReading, the clamped value is not written back.
    seFontSize->setRange(1, 200);
    ckBold = new QCheckBox(lng("docFontBold"), props);
    ckBold->setObjectName(QStringLiteral("ckBold"));
    ckItalic = new QCheckBox(lng("docFontItalic"), props);
    ckItalic->setObjectName(QStringLiteral("ckItalic"));
    ckUnderline = new QCheckBox(lng("docFontUnderline"), props);
    ckUnderline->setObjectName(QStringLiteral("ckUnderline"));
    edPre = new QLineEdit(props);
    edPre->setObjectName(QStringLiteral("edPre"));
    edPost = new QLineEdit(props);
    edPost->setObjectName(QStringLiteral("edPost"));
    form->addRow(RzFontList);
    form->addRow(lng("docFontSize"), seFontSize);
    form->addRow(ckBold);
    form->addRow(ckItalic);
    form->addRow(ckUnderline);
    form->addRow(lng("docPre"), edPre);
    form->addRow(lng("docPost"), edPost);
    row->addWidget(props, 1);
    top->addLayout(row, 1);

    auto* sample = new QGroupBox(lng("edbSample"), this);
    auto* sl = new QVBoxLayout(sample);
    HtPanel = new QTextBrowser(sample);
    HtPanel->setObjectName(QStringLiteral("HtPanel"));
    HtPanel->setMinimumHeight(90);
    HtPanel->setMaximumHeight(140);
    sl->addWidget(HtPanel);
    top->addWidget(sample);

    auto* box = new QDialogButtonBox(this);
    // These two captions are fixed texts of the dialog.
    butAceptar = box->addButton(QStringLiteral("aceptar"), QDialogButtonBox::AcceptRole);
    butAceptar->setObjectName(QStringLiteral("butAceptar"));
    butCancelar = box->addButton(QStringLiteral("cancelar"), QDialogButtonBox::RejectRole);
    butCancelar->setObjectName(QStringLiteral("butCancelar"));
    connect(box, &QDialogButtonBox::accepted, this, &TFSetBiblio::butAceptarClick);
    // Cancel closes only after MayDiscard agrees.
    connect(box, &QDialogButtonBox::rejected, this, [this] {
        if (UnsavedGuard::MayDiscard(this)) done(mrCancel);
    });
    // The edited test compares the current dump with the one taken in Iniciar. The store answer
    // clicks Accept, so it goes the same way as accepting.
    UnsavedGuard::Install(this, [this] { butAceptar->click(); },
                          [this] { return Json::dump(m_set.Formats()) != m_loadedFormats; });
    top->addWidget(box);

    connect(TVBiblio, &QListWidget::currentRowChanged, this, &TFSetBiblio::SelectKind);
    connect(ckListData, &QListWidget::currentRowChanged, this, [this] { RefreshItemControls(); });
    // The row of a list item is its index in "info", since FillItems adds items in that order.
    // FillItems' own setCheckState calls are muted by fReading.
    connect(ckListData, &QListWidget::itemChanged, this, [this](QListWidgetItem* it) {
        if (fReading || !jsonSelect) return;
        if (TFormatSet::SetItem(jsonSelect, ckListData->row(it), ItemKey::Visible, it->checkState() == Qt::Checked))
            RefreshSample();
    });
    connect(UpFormat, &QAction::triggered, this, [this] { MoveItem(-1); });
    connect(DownFormat, &QAction::triggered, this, [this] { MoveItem(1); });
    // The family is kept as written, also when it is not installed here.
    connect(RzFontList, &QComboBox::currentTextChanged, this,
            [this](const QString& family) { EditItem(ItemKey::Font, family); });
    connect(seFontSize, &QSpinBox::valueChanged, this, [this](int v) { EditItem(ItemKey::Size, v); });
    connect(ckBold, &QCheckBox::toggled, this, [this](bool b) { EditItem(ItemKey::Bold, b); });
    connect(ckItalic, &QCheckBox::toggled, this, [this](bool b) { EditItem(ItemKey::Cursive, b); });
    connect(ckUnderline, &QCheckBox::toggled, this, [this](bool b) { EditItem(ItemKey::Underline, b); });
    connect(edPre, &QLineEdit::textEdited, this, [this](const QString& t) { EditItem(ItemKey::Pre, t); });
    connect(edPost, &QLineEdit::textEdited, this, [this](const QString& t) { EditItem(ItemKey::Post, t); });
    resize(760, 520);
}

// The second argument is unused. The kinds are added under fReading so any row change they cause
// does not call SelectKind before the formats are loaded; no kind is selected afterwards.
bool TFSetBiblio::Iniciar(int idProject, int) {
    m_idProject = idProject;
    fReading = true;
    TVBiblio->clear();
    for (const char* id : {"edbArticle", "edbBook", "edbEBook", "edbWeb", "edbThesis", "edbJournal"})
        TVBiblio->addItem(lng(id));
    TVBiblio->setCurrentRow(-1);
    fReading = false;
    jsonSelect = nullptr;
    curStateIndex = -1;
    UpFormat->setEnabled(false);
    DownFormat->setEnabled(false);
    try {
        m_set.Load(DM->Db(), idProject);
    } catch (const std::exception& e) {
        TDialogs::ShowError(lng("infBiblioUnreadable") + QStringLiteral("\n") + QString::fromUtf8(e.what()));
        // On failure an empty TFormatSet is kept and its dump becomes the baseline, so the guard
        // sees no change.
        m_set = TFormatSet();
        m_loadedFormats = Json::dump(m_set.Formats());
        return false;
    }
    m_loadedFormats = Json::dump(m_set.Formats());
    return true;
}

void TFSetBiblio::SelectKind(int kind) {
    if (fReading) return;
    fReading = true;
    curStateIndex = kind;
    jsonSelect = m_set.Select(kind);
    // With no format of that kind, jsonSelect is null and edits are ignored. Otherwise FillItems
    // sets the current row while fReading is still true, so the currentRowChanged handler only
    // updates Up and Down. fReading is then cleared and RefreshItemControls runs again to fill the
    // controls.
    if (jsonSelect) {
        FillItems(0);
        RefreshSample();
        fReading = false;
        RefreshItemControls();
    }
    fReading = false;
}

// fReading is saved and restored, so a caller that is already filling stays muted. selectRow is
// clamped: with 4 items, 5 selects row 3.
void TFSetBiblio::FillItems(int selectRow) {
    const bool reading = fReading;
    fReading = true;
    ckListData->clear();
    const int n = TFormatSet::ItemCount(jsonSelect);
    for (int i = 0; i < n; ++i) {
        const JsonValue* item = TFormatSet::Item(jsonSelect, i);
        auto* it = new QListWidgetItem(item ? Json::str(*item, "data") : QString(), ckListData);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(item && Json::boolean(*item, "visible") ? Qt::Checked : Qt::Unchecked);
    }
    if (n > 0) ckListData->setCurrentRow(qBound(0, selectRow, n - 1));
    fReading = reading;
}

// Up and Down are updated on every call, even while reading. The font controls are filled only
// when not reading, and under fReading, because each of their signals would otherwise call
// EditItem.
void TFSetBiblio::RefreshItemControls() {
    const int row = ckListData->currentRow();
    const int n = ckListData->count();
    UpFormat->setEnabled(row > 0);
    DownFormat->setEnabled(row >= 0 && row < n - 1);
    const JsonValue* item = TFormatSet::Item(jsonSelect, row);
    if (!item || fReading) return;
    fReading = true;
    ckBold->setChecked(Json::boolean(*item, "bold"));
    ckItalic->setChecked(Json::boolean(*item, "cursive"));
    ckUnderline->setChecked(Json::boolean(*item, "underline"));
    RzFontList->setCurrentFont(QFont(Json::str(*item, "font")));
    // setEditText after setCurrentFont keeps the stored family text as written, since the combo
    // may settle on another family for a font that is not installed.
    RzFontList->setEditText(Json::str(*item, "font"));
    edPre->setText(Json::str(*item, "pre"));
    edPost->setText(Json::str(*item, "post"));
    seFontSize->setValue(int(Json::integer(*item, "size")));
    fReading = false;
}

// The CSS is set before the HTML, since a default style sheet applies to HTML set after it.
void TFSetBiblio::RefreshSample() {
    m_sampleCss = jsonSelect ? Biblio::SampleCss(*jsonSelect) : QString();
    m_sampleHtml = jsonSelect ? Biblio::SampleHtml(*jsonSelect) : QString();
    HtPanel->document()->setDefaultStyleSheet(m_sampleCss);
    HtPanel->setHtml(m_sampleHtml);
}

// Writes to the current row; with no current row SetItem fails and the sample is not redrawn.
void TFSetBiblio::EditItem(ItemKey key, const QVariant& value) {
    if (fReading || !jsonSelect) return;
    if (TFormatSet::SetItem(jsonSelect, ckListData->currentRow(), key, value)) RefreshSample();
}

// The list is refilled with row + delta as the current row, so the moved item stays selected: row
// 2 with delta -1 leaves row 1 current.
void TFSetBiblio::MoveItem(int delta) {
    const int row = ckListData->currentRow();
    if (!jsonSelect || !TFormatSet::MoveItem(jsonSelect, row, delta)) return;
    FillItems(row + delta);
    RefreshSample();
    RefreshItemControls();
}

// Formats that are not an array are not stored, and unchanged ones make Store return false; both
// close with mrIgnore, while a stored change closes with mrOk. A failed store shows the error and
// leaves the dialog open.
void TFSetBiblio::butAceptarClick() {
    if (!m_set.Formats().is_array()) {
        done(mrIgnore);
        return;
    }
    try {
        done(m_set.Store(DM->Db(), m_idProject) ? mrOk : mrIgnore);
    } catch (const std::exception& e) {
        TDialogs::ShowError(QString::fromUtf8(e.what()));
    }
}
