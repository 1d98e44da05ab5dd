// The project settings dialog: the document options page, the replacement
// tags page, the header and footer designer, and what accepting stores.
#include "editors/settings/Editors.HeadFoot.h"
#include "editors/settings/Settings.Common.h"
#include "editors/settings/Settings.Pro.h"
#include "editors/settings/Settings.Widgets.h"
#include "platform/Dialogs.h"
#include "platform/Sqlite.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace ProSettings;

namespace {
// Passed to rebuildTree, it matches no style index, and -(-1000) - 1 = 999 lies outside the group
// range 0 to 4, so the selection falls back to the first style of the first group.
constexpr int kDefaultSelection = -1000;

QLineEdit* edit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}
QCheckBox* check(QWidget* parent, const char* name, const char* textId) {
    auto* c = new QCheckBox(SetLng(textId), parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}
// Whole millimetres from 0 to 200, the same integers that TDocOptions keeps as margins.
QSpinBox* margin(QWidget* parent, const char* name) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(0, 200);
    s->setSuffix(QStringLiteral(" mm"));
    return s;
}
} // namespace

// Layout: the page group spans rows 0 and 1 of column 0, Gantt sits in row 0 and CSV in row 1 of
// column 1, the numbering switches and band buttons fill row 2, and row 3 takes the spare height.
// The header and footer buttons open EditBand, which stores an accepted design straight away.
QWidget* TFSettingsPro::buildOptionsPage() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);

    auto* gPage = new QGroupBox(SetLng("docPageSize"), page);
    auto* fp = new QFormLayout(gPage);
    cbPageSize = new QComboBox(gPage);
    cbPageSize->setObjectName(QStringLiteral("cbPageSize"));
    // Editable, so a stored size that is not in the list can still be shown and kept, since
    // fillOptions puts it in as edit text.
    cbPageSize->setEditable(true);
    cbPageSize->addItems({"A5", "A4", "A3", "B5", "B4", "JIS-B5", "JIS-B4", "letter", "legal", "ledger"});
    cbPageOrient = new QComboBox(gPage);
    cbPageOrient->setObjectName(QStringLiteral("cbPageOrient"));
    cbPageOrient->addItems({SetLng("docPortrait"), SetLng("docLandscape")});
    fp->addRow(SetLng("docPageSize"), cbPageSize);
    fp->addRow(SetLng("docOrientation"), cbPageOrient);
    auto* gMarg = new QGroupBox(SetLng("docPageMargins"), gPage);
    auto* fm = new QFormLayout(gMarg);
    SEPMTop = margin(gMarg, "SEPMTop");
    SEPMLeft = margin(gMarg, "SEPMLeft");
    SEPMRight = margin(gMarg, "SEPMRight");
    SEPMBot = margin(gMarg, "SEPMBot");
    fm->addRow(QStringLiteral("↑"), SEPMTop);
    fm->addRow(QStringLiteral("←"), SEPMLeft);
    fm->addRow(QStringLiteral("→"), SEPMRight);
    fm->addRow(QStringLiteral("↓"), SEPMBot);
    fp->addRow(gMarg);
    grid->addWidget(gPage, 0, 0, 2, 1);

    auto* gGantt = new QGroupBox(QStringLiteral("  ") + SetLng("prsGantt") + QStringLiteral("  "), page);
    auto* fg = new QFormLayout(gGantt);
    edSymWorker = edit(gGantt, "edSymWorker");
    edSymHour = edit(gGantt, "edSymHour");
    edSymDay = edit(gGantt, "edSymDay");
    ckShowWorkers = check(gGantt, "ckShowWorkers", "edgShowWorkers");
    ckShowHour = check(gGantt, "ckShowHour", "edgShowHours");
    ckShowDay = check(gGantt, "ckShowDay", "edgShowDays");
    numHoursWorkingDay = new QDoubleSpinBox(gGantt);
    numHoursWorkingDay->setObjectName(QStringLiteral("numHoursWorkingDay"));
    numHoursWorkingDay->setDecimals(1);
    // With at least 0.1 shown, a stored 0 displays as 0.1; fillOptions records the shown value so
    // that readOptions can tell an untouched box from an edit.
    numHoursWorkingDay->setRange(0.1, 24.0);
    ckCalcOnlyWorkingDays = check(gGantt, "ckCalcOnlyWorkingDays", "edgWorkingDay");
    auto row = [gGantt](QLineEdit* e, QCheckBox* c) {
        auto* h = new QHBoxLayout;
        e->setMaximumWidth(60);
        h->addWidget(e);
        h->addWidget(c);
        return h;
    };
    fg->addRow(SetLng("edgSymWorker"), row(edSymWorker, ckShowWorkers));
    fg->addRow(SetLng("edgSymHour"), row(edSymHour, ckShowHour));
    fg->addRow(SetLng("edgSymDay"), row(edSymDay, ckShowDay));
    fg->addRow(SetLng("edgHoursWorkinDay"), numHoursWorkingDay);
    fg->addRow(ckCalcOnlyWorkingDays);
    grid->addWidget(gGantt, 0, 1);

    auto* gCsv = new QGroupBox(QLatin1Char(' ') + SetLng("proCSVExport") + QLatin1Char(' '), page);
    auto* fc = new QFormLayout(gCsv);
    edCSVTrueValue = edit(gCsv, "edCSVTrueValue");
    edCSVFalseValue = edit(gCsv, "edCSVFalseValue");
    fc->addRow(SetLng("proCSVTrue"), edCSVTrueValue);
    fc->addRow(SetLng("proCSVFalse"), edCSVFalseValue);
    grid->addWidget(gCsv, 1, 1);

    auto* gDoc = new QGroupBox(page);
    auto* hd = new QHBoxLayout(gDoc);
    ckAutoNumbersSec = check(gDoc, "ckAutoNumbersSec", "docSectionNumbers");
    ckAutoNumbersHead = check(gDoc, "ckAutoNumbersHead", "docHeadingNumbers");
    butHeader = new QPushButton(SetLng("docHeader"), gDoc);
    butHeader->setObjectName(QStringLiteral("butHeader"));
    butFooter = new QPushButton(SetLng("docFooter"), gDoc);
    butFooter->setObjectName(QStringLiteral("butFooter"));
    hd->addWidget(ckAutoNumbersSec);
    hd->addWidget(ckAutoNumbersHead);
    hd->addStretch();
    hd->addWidget(butHeader);
    hd->addWidget(butFooter);
    grid->addWidget(gDoc, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);

    // true opens the header designer and false the footer designer.
    connect(butHeader, &QPushButton::clicked, this, [this] { EditBand(true); });
    connect(butFooter, &QPushButton::clicked, this, [this] { EditBand(false); });
    return page;
}

// Column 0 shows the tag and is made read-only in Iniciar; column 1 holds the value, and every
// cell change goes to TagEdited.
QWidget* TFSettingsPro::buildTagsPage() {
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    gridTags = new QTableWidget(page);
    gridTags->setObjectName(QStringLiteral("gridTags"));
    gridTags->setColumnCount(2);
    gridTags->setHorizontalHeaderLabels({SetLng("proTag"), SetLng("docValue")});
    gridTags->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    gridTags->setColumnWidth(0, 220);
    gridTags->verticalHeader()->setVisible(false);
    v->addWidget(gridTags);
    connect(gridTags, &QTableWidget::cellChanged, this, &TFSettingsPro::TagEdited);
    return page;
}

// Has to run before the dialog is shown. The caller's settings are kept by pointer and only
// replaced after a successful store, while m_set is the working copy that the pages edit. The
// section counts are taken before rebuildTree because GroupShown depends on them.
void TFSettingsPro::Iniciar(SqlDatabase& db, int idProject, JsonValue& setCurPro, const JsonValue& setPro,
                            const QString& projectFolder) {
    m_db = &db;
    m_idProject = idProject;
    m_setCurPro = &setCurPro;
    m_set = setCurPro.is_object() ? setCurPro : JsonValue::object();
    m_setPro = setPro;
    m_folder = projectFolder;
    m_counts = CountSections(db, idProject);
    m_cur = -1;
    m_headFootChanged = m_numberingChanged = m_repTagChanged = false;
    fillOptions();

    const TProjectRow row = ReadProject(db, idProject);
    // A hidden OK button is also the closed-project flag that onTreeSelection and HasChanges test.
    if (row.state != 0) {
        // A closed project can be looked at, not changed.
        for (QPushButton* b : {butAceptar, butAddStyle, butRenameStyle, butDeleteStyle})
            b->setVisible(false);
    }
    // The raw stored text is kept for comparison with the serialised styles in HasChanges and
    // accept.
    m_storedStyles = row.styles;
    m_styles = StylesOf(row.styles);
    rebuildTree(kDefaultSelection);
    // Set after rebuildTree, because rebuildTree runs onTreeSelection, which sets these buttons
    // too.
    butRenameStyle->setEnabled(false);
    butDeleteStyle->setEnabled(false);
    butAddStyle->setEnabled(true);

    m_tags = ReadRepTags(db, idProject);
    // setItem fires cellChanged; the flag makes TagEdited ignore the rows being filled.
    m_fillingTags = true;
    gridTags->setRowCount(int(m_tags.size()));
    for (int r = 0; r < int(m_tags.size()); ++r) {
        auto* tag = new QTableWidgetItem(m_tags[r].tag);
        tag->setFlags(tag->flags() & ~Qt::ItemIsEditable);
        gridTags->setItem(r, 0, tag);
        gridTags->setItem(r, 1, new QTableWidgetItem(m_tags[r].value));
    }
    m_fillingTags = false;
}

void TFSettingsPro::fillOptions() {
    const TDocOptions o = ReadOptions(m_set);
    // findText gives -1 for a size not in the list, and the stored text is then shown as edit text
    // instead.
    cbPageSize->setCurrentIndex(cbPageSize->findText(o.pageSize));
    if (cbPageSize->currentIndex() < 0) cbPageSize->setEditText(o.pageSize);
    cbPageOrient->setCurrentIndex(o.orientation != 0 ? 1 : 0);
    SEPMTop->setValue(o.marginTop);
    SEPMLeft->setValue(o.marginLeft);
    SEPMRight->setValue(o.marginRight);
    SEPMBot->setValue(o.marginBottom);
    edSymWorker->setText(o.symWorker);
    edSymHour->setText(o.symHour);
    edSymDay->setText(o.symDay);
    ckShowWorkers->setChecked(o.showWorkers);
    ckShowHour->setChecked(o.showHours);
    ckShowDay->setChecked(o.showDays);
    numHoursWorkingDay->setValue(o.hourDay);
    // Records the value after the box has clamped and rounded it, e.g. 0.1 for a stored 0.
    m_hourDayShown = numHoursWorkingDay->value();
    ckCalcOnlyWorkingDays->setChecked(o.workingDays);
    edCSVTrueValue->setText(o.csvTrue);
    edCSVFalseValue->setText(o.csvFalse);
    ckAutoNumbersSec->setChecked(o.autoNumbersSec);
    ckAutoNumbersHead->setChecked(o.autoNumbersHead);
}

// Starts from the stored values so that anything without a widget survives, then lays the widgets
// over them.
TDocOptions TFSettingsPro::readOptions() const {
    TDocOptions o = ReadOptions(m_set);
    o.pageSize = cbPageSize->currentText();
    // The stored orientation stays when the box still shows it (any value
    // other than 0 reads as landscape).
    if ((o.orientation != 0 ? 1 : 0) != cbPageOrient->currentIndex()) o.orientation = cbPageOrient->currentIndex();
    o.marginTop = SEPMTop->value();
    o.marginLeft = SEPMLeft->value();
    o.marginRight = SEPMRight->value();
    o.marginBottom = SEPMBot->value();
    o.symWorker = edSymWorker->text();
    o.symHour = edSymHour->text();
    o.symDay = edSymDay->text();
    o.showWorkers = ckShowWorkers->isChecked();
    o.showHours = ckShowHour->isChecked();
    o.showDays = ckShowDay->isChecked();
    // The box shows one decimal: an untouched box keeps the stored value.
    if (numHoursWorkingDay->value() != m_hourDayShown) o.hourDay = numHoursWorkingDay->value();
    o.workingDays = ckCalcOnlyWorkingDays->isChecked();
    o.csvTrue = edCSVTrueValue->text();
    o.csvFalse = edCSVFalseValue->text();
    o.autoNumbersSec = ckAutoNumbersSec->isChecked();
    o.autoNumbersHead = ckAutoNumbersHead->isChecked();
    return o;
}

void TFSettingsPro::EditBand(bool header) {
    // The designer edits m_set itself; this copy lets a failed store undo that.
    const JsonValue before = m_set;
    TFEdHeadFoot dlg(this);
    dlg.Iniciar(header, m_set, m_setPro, m_folder);
    if (dlg.exec() != mrOk) return;
    // An accepted design is stored at once, whatever becomes of this dialog:
    // the band's HTML and style sheet, and its object and first-page switch in
    // the project settings, so that the designer shows next time what the
    // document prints.
    const char* bandKey = header ? "header" : "footer";
    const char* firstKey = header ? "incHeadFirstPage" : "incFootFirstPage";
    // Built from the caller's settings rather than m_set, so unaccepted edits on the other pages
    // are not written early; only the band object and its first-page switch are copied over.
    JsonValue stored = m_setCurPro->is_object() ? *m_setCurPro : JsonValue::object();
    stored[bandKey] = m_set[bandKey];
    Json::set(Json::obj(stored, "doc"), firstKey, Json::boolean(Json::obj(m_set, "doc"), firstKey));
    // The band columns and the settings are stored in one transaction, so either both change or
    // neither does.
    try {
        SqlTransaction tr(*m_db);
        SaveBand(*m_db, m_idProject, header, dlg.HTMLData(), dlg.CSSData());
        SaveSettings(*m_db, m_idProject, stored);
        tr.commit();
    } catch (const std::exception& e) {
        // Nothing was stored: the dialog goes on with the design it had.
        m_set = before;
        TDialogs::ShowError(QString::fromUtf8(e.what()));
        return;
    }
    *m_setCurPro = stored;
    // Makes accept store the settings and report a change even when no option differs.
    m_headFootChanged = true;
}

void TFSettingsPro::TagEdited(int row, int column) {
    // Only value cells of known rows outside filling count, and an unchanged text does nothing.
    if (m_fillingTags || column != 1 || row < 0 || row >= int(m_tags.size())) return;
    QTableWidgetItem* it = gridTags->item(row, 1);
    if (!it || it->text() == m_tags[row].value) return;
    // A value is stored as soon as its cell is left.
    QList<TRepTag> after = m_tags;
    // Only this row differs from m_tags, so SaveRepTags updates exactly one tag.
    after[row].value = it->text();
    try {
        SaveRepTags(*m_db, m_tags, after);
    } catch (const std::exception& e) {
        // Blocks cellChanged so that putting the old text back does not call TagEdited again.
        const QSignalBlocker block(gridTags);
        it->setText(m_tags[row].value);
        TDialogs::ShowError(QString::fromUtf8(e.what()));
        return;
    }
    m_tags = after;
    m_repTagChanged = true;
}

// Runs for every way of closing, OK or cancel alike.
void TFSettingsPro::done(int result) {
    // A value still being typed in the tags grid is stored as the dialog closes.
    QWidget* editor = QApplication::focusWidget();
    if (editor && gridTags->viewport()->isAncestorOf(editor) && gridTags->currentIndex().isValid())
        gridTags->itemDelegate()->setModelData(editor, gridTags->model(), gridTags->currentIndex());
    QDialog::done(result);
}

// Asked by UnsavedGuard on close; it works on a copy of m_set so the working settings stay
// untouched.
bool TFSettingsPro::HasChanges() const {
    // A closed project's settings cannot be stored.
    if (!m_db || butAceptar->isHidden()) return false;
    JsonValue set = m_set;
    return WriteOptions(readOptions(), set).changed || Json::dump(m_styles) != m_storedStyles;
}

void TFSettingsPro::accept() {
    if (!m_db) return;
    const TOptionsChange change = WriteOptions(readOptions(), m_set);
    // A header or footer stored by EditBand forces the settings to be written again, since m_set
    // holds that design too.
    const bool settingsChanged = change.changed || m_headFootChanged;
    m_numberingChanged = change.numbering;
    const QString styles = Json::dump(m_styles);
    const bool stylesChanged = styles != m_storedStyles;

    try {
        SqlTransaction tr(*m_db);
        if (settingsChanged) SaveSettings(*m_db, m_idProject, m_set);
        if (stylesChanged) SaveStyles(*m_db, m_idProject, styles);
        tr.commit();
    } catch (const std::exception& e) {
        // Nothing was stored; the dialog stays open with its edits.
        m_numberingChanged = false;
        // The working copy goes back to what the caller holds; the widgets still show the edits,
        // so another OK reads and writes them again.
        m_set = *m_setCurPro;
        TDialogs::ShowError(QString::fromUtf8(e.what()));
        return;
    }

    if (settingsChanged) *m_setCurPro = m_set;
    // mrIgnore tells the caller that nothing was stored.
    done(settingsChanged || stylesChanged ? mrOk : mrIgnore);
}
