/*
 * Dialog that edits a section's data template, meaning its field definitions and the records
 * entered against them, as one JSON document (jsonTem). The fields page edits the "flds" array
 * through a tree list and an editor row, and each tree row records its array index under kPosRole.
 * The records page is rebuilt from the fields whenever they changed: controls are placed by
 * LayoutFields and bound by field index to a TemplateRecordSet. The six toolbar actions act on
 * whichever page is current. fFillData suppresses change handlers while the code fills widgets.
 * Iniciar must succeed before the dialog is used, and OK writes the document through SaveTemplate.
 */
#include "editors/tables/Editors.DataTemplate.h"

#include "editors/shared/Editors.DateField.h"
#include "editors/shared/Editors.Unsaved.h"
#include "editors/tables/Editors.DataTemplate.Core.h"
#include "editors/tables/Editors.List.h"
#include "editors/tables/Editors.Widgets.h"
#include "platform/Dialogs.h"
#include "foundation/UDM.h"
#include "platform/Formats.h"
#include "platform/Sqlite.h"
#include "platform/WholeFile.h"
#include "platform/ToolBarOverflow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <limits>

using namespace EditorWidgets;
using namespace DataTemplate;

namespace {

// Each tree row stores here the index of its field in "flds"; deleting and moving fields keep
// these indexes in step with the array.
constexpr int kPosRole = Qt::UserRole + 1;

// Captions come in field-type order, so a combo index equals a field type number. The raw id is
// used when no DM is present.
QStringList TypeCaptions() {
    QStringList out;
    for (const QString& id : FieldTypeCaptionIds())
        out << (DM ? DM->Lng(id) : id);
    return out;
}

// A null value is shown as day 0.
QDateTime ToDateTime(const QVariant& v) {
    return DaysToDateTime(v.isNull() ? 0.0 : v.toDouble());
}

} // namespace

TFEdDataTemplate::TFEdDataTemplate(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Lng("prsDataTemplate"));
    jsonTem = EmptyDocument();
    m_records = new TemplateRecordSet(this);
    // Replaceable picture chooser used by choosePicture. It remembers the chosen file's folder and
    // returns an empty string when cancelled.
    PicturePicker = [](QWidget* p) {
        const QString file = QFileDialog::getOpenFileName(
            p, Lng("fdeImage"), FileFolders::Start(),
            Lng("fdeImageFiles") +
                QStringLiteral(" (*.svg *.jpg *.jpeg *.png);;Scalable Vector Graphics (*.svg);;"
                               "JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Portable Network Graphics (*.png)"));
        FileFolders::Remember(file);
        return file;
    };

    auto* lay = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    ToolBarOverflow::Install(bar);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Creates a toolbar action whose object name is the language id, with a shortcut that works
    // anywhere in this window.
    auto action = [this, bar](const char* id, const QKeySequence& key) {
        auto* a = new QAction(Lng(id), this);
        a->setObjectName(QString::fromLatin1(id));
        a->setToolTip(LngHint(id));
        if (!key.isEmpty()) a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        bar->addAction(a);
        return a;
    };
    addField = action("addField", QKeySequence(Qt::CTRL | Qt::Key_Insert));
    delField = action("delField", QKeySequence(Qt::CTRL | Qt::Key_Delete));
    acepField = action("acepField", QKeySequence(Qt::CTRL | Qt::Key_Return));
    // Ctrl+Enter of the numeric keypad as well.
    acepField->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    cancelField = action("cancelField", QKeySequence(Qt::CTRL | Qt::Key_Escape));
    upField = action("upField", {});
    downField = action("downField", {});
    lay->addWidget(bar);
    // Each action handler runs inside Guarded.
    auto guard = [](auto fn) { return [fn] { Guarded(fn); }; };
    connect(addField, &QAction::triggered, this, guard([this] { doAdd(); }));
    connect(delField, &QAction::triggered, this, guard([this] { doDelete(); }));
    connect(acepField, &QAction::triggered, this, guard([this] { doAccept(); }));
    connect(cancelField, &QAction::triggered, this, guard([this] { doCancel(); }));
    connect(upField, &QAction::triggered, this, guard([this] { doMove(-1); }));
    connect(downField, &QAction::triggered, this, guard([this] { doMove(1); }));

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    lay->addWidget(pages, 1);

    // Fields page: the list, then the field editor.
    TabFields = new QWidget(pages);
    TabFields->setObjectName(QStringLiteral("TabFields"));
    auto* fl = new QVBoxLayout(TabFields);
    twFields = new QTreeWidget(TabFields);
    twFields->setObjectName(QStringLiteral("twFields"));
    twFields->setRootIsDecorated(false);
    twFields->setUniformRowHeights(true);
    twFields->setHeaderLabels(
        {Lng("fosIdentifier"), Lng("hgrTitle"), Lng("fdeFieldType"), Lng("fdeDecimals"), Lng("fdeFormatStyle")});
    twFields->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    twFields->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    twFields->setStyleSheet(QStringLiteral("QTreeWidget::item { height: 18px; }"));
    fl->addWidget(twFields, 1);
    auto* ed = new QGridLayout;
    fl->addLayout(ed);
    edIdent = new QLineEdit(TabFields);
    edIdent->setObjectName(QStringLiteral("edIdent"));
    edTitulo = new QLineEdit(TabFields);
    edTitulo->setObjectName(QStringLiteral("edTitulo"));
    cbType = new QComboBox(TabFields);
    cbType->setObjectName(QStringLiteral("cbType"));
    cbType->addItems(TypeCaptions());
    // Starts with no type chosen; accepting without choosing one gives FieldCheck::NoType.
    cbType->setCurrentIndex(-1);
    btList = new QPushButton(QStringLiteral("…"), TabFields);
    btList->setObjectName(QStringLiteral("btList"));
    btList->setToolTip(Lng("fdeList"));
    btList->setVisible(false);
    seDecimals = SpinBox(TabFields, "seDecimals", -1000000, 1000000);
    edFormat = new QLineEdit(TabFields);
    edFormat->setObjectName(QStringLiteral("edFormat"));
    edFormat->setPlaceholderText(Lng("infFormatHint"));
    lbFormat = new QLabel(Lng("fdeFormat"), TabFields);
    ed->addWidget(new QLabel(Lng("fosIdentifier"), TabFields), 0, 0);
    ed->addWidget(edIdent, 0, 1);
    ed->addWidget(new QLabel(Lng("hgrTitle"), TabFields), 0, 2);
    ed->addWidget(edTitulo, 0, 3, 1, 3);
    ed->addWidget(new QLabel(Lng("fdeFieldType"), TabFields), 1, 0);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(cbType, 1);
    typeRow->addWidget(btList);
    ed->addLayout(typeRow, 1, 1);
    ed->addWidget(new QLabel(Lng("fdeDecimals"), TabFields), 1, 2);
    ed->addWidget(seDecimals, 1, 3);
    ed->addWidget(lbFormat, 1, 4);
    ed->addWidget(edFormat, 1, 5);
    ed->setColumnStretch(3, 1);
    ed->setColumnStretch(5, 2);
    pages->addTab(TabFields, Lng("fdeFields"));

    // Records page: the entry area, then the grid.
    TabData = new QWidget(pages);
    TabData->setObjectName(QStringLiteral("TabData"));
    auto* dl = new QVBoxLayout(TabData);
    panEntry = new QScrollArea(TabData);
    panEntry->setObjectName(QStringLiteral("panEntry"));
    // The entry area is sized explicitly in buildDataPage, so the scroll area must not resize it.
    panEntry->setWidgetResizable(false);
    panEntry->setMinimumHeight(220);
    dl->addWidget(panEntry, 3);
    gridData = new QTableView(TabData);
    gridData->setObjectName(QStringLiteral("gridData"));
    gridData->setModel(m_records);
    // The grid only shows and selects records; values are typed into the entry controls above it.
    gridData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridData->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridData->setSelectionMode(QAbstractItemView::SingleSelection);
    gridData->setWordWrap(false);
    gridData->verticalHeader()->setDefaultSectionSize(gridData->fontMetrics().height() + 8);
    QFont hf = gridData->horizontalHeader()->font();
    hf.setBold(true);
    gridData->horizontalHeader()->setFont(hf);
    dl->addWidget(gridData, 2);
    pages->addTab(TabData, Lng("fdeData"));

    lay->addWidget(SaveCancelButtons(this, [this] { butAceptar(); }));

    connect(twFields, &QTreeWidget::currentItemChanged, this, [this] { rowSelected(); });
    connect(edIdent, &QLineEdit::textEdited, this, [this] { editorChanged(); });
    connect(edTitulo, &QLineEdit::textEdited, this, [this] { editorChanged(); });
    connect(edFormat, &QLineEdit::textEdited, this, [this] { editorChanged(); });
    connect(seDecimals, &QSpinBox::valueChanged, this, [this] { editorChanged(); });
    // The list button and format hints must follow the new type before the change is recorded.
    connect(cbType, &QComboBox::currentIndexChanged, this, [this] {
        typeChanged();
        editorChanged();
    });
    connect(btList, &QPushButton::clicked, this, [this] { editList(); });
    connect(pages, &QTabWidget::currentChanged, this, [this](int i) { Guarded([this, i] { pageChanged(i); }); });
    // The record set follows the grid's row, except while the code itself is moving the selection.
    connect(gridData->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur) {
                if (!fFillData && cur.isValid()) m_records->setCurrent(cur.row());
            });
    m_records->onStateChange = [this] { recordStateChanged(); };
    m_records->onRecordChange = [this] { fillEntryControls(); };
    // Closing with unsaved changes can offer to save through butAceptar; HasChanges decides
    // whether to ask.
    UnsavedGuard::Install(this, [this] { butAceptar(); }, [this] { return HasChanges(); });

    addField->setEnabled(true);
    for (QAction* a : {delField, acepField, cancelField, upField, downField})
        a->setEnabled(false);
    // Wide enough for the two columns of entry controls (x 8 and 406, 390 wide).
    resize(900, 680);
}

// The callbacks are cleared before Close so that closing the record set cannot call back into this
// dialog while it is being destroyed.
TFEdDataTemplate::~TFEdDataTemplate() {
    m_records->onStateChange = nullptr;
    m_records->onRecordChange = nullptr;
    m_records->Close();
}

// Returns false, after showing the section name and the parser's message, when the stored DATA
// cannot be parsed.
bool TFEdDataTemplate::Iniciar(SqlDatabase& db, int idSection, const DataTables::TableRenderContext& ctx) {
    m_db = &db;
    m_idSection = idSection;
    m_ctx = ctx;
    const QString data =
        db.scalar(QStringLiteral("SELECT DATA FROM SECTIONS WHERE IDSECTION = ") + QString::number(idSection))
            .toString();
    try {
        jsonTem = ParseDocument(data);
    } catch (const JsonError& e) {
        const QString name =
            db.scalar(QStringLiteral("SELECT NAME FROM SECTIONS WHERE IDSECTION = ") + QString::number(idSection))
                .toString();
        TDialogs::ShowInfo(Lng("infDataNotReadable") + QStringLiteral("\n\n«") + name + QStringLiteral("»: ") +
                           e.message());
        return false;
    }
    // Snapshots of the loaded fields and records that HasChanges compares against.
    m_loadedFields = Json::dump(Json::arr(jsonTem, "flds"));
    m_loadedRecords = ReadRecords(jsonTem).records;
    fillFieldList();
    // Makes the first visit to the records page build it.
    fCambioFields = true;
    addField->setEnabled(true);
    for (QAction* a : {delField, acepField, cancelField, upField, downField})
        a->setEnabled(false);
    return true;
}

// Returns nullptr for an index out of range and for a field that got no control.
QWidget* TFEdDataTemplate::EntryControl(int field) const {
    return m_controls.value(field);
}

bool TFEdDataTemplate::onFieldsPage() const {
    return pages->currentWidget() == TabFields;
}

// --- fields page --------------------------------------------------------------------

void TFEdDataTemplate::setRow(QTreeWidgetItem* row, const TemplateField& f) {
    row->setText(0, f.id);
    row->setText(1, f.ti);
    // Shows the bare number for a type with no caption.
    row->setText(2, f.ty >= 0 && f.ty < kFieldTypeCount ? cbType->itemText(f.ty) : QString::number(f.ty));
    row->setText(3, QString::number(f.de));
    row->setText(4, f.fo);
}

void TFEdDataTemplate::fillFieldList() {
    // Blocks rowSelected while the tree is cleared and refilled; no row is selected afterwards, so
    // posFld is reset.
    fFillData = true;
    twFields->clear();
    const QList<TemplateField> fields = ReadFields(jsonTem);
    for (int i = 0; i < fields.size(); ++i) {
        auto* row = new QTreeWidgetItem(twFields);
        row->setData(0, kPosRole, i);
        setRow(row, fields[i]);
    }
    fFillData = false;
    posFld = -1;
}

void TFEdDataTemplate::clearEditor() {
    fFillData = true;
    edIdent->clear();
    edTitulo->clear();
    edFormat->clear();
    cbType->setCurrentIndex(-1);
    seDecimals->setValue(0);
    m_listText.clear();
    typeChanged();
    fFillData = false;
    fHayCambio = false;
}

// Loads field `pos` into the editor, or clears it when `pos` is out of range. In both cases the
// editor then holds no unaccepted change.
void TFEdDataTemplate::showField(int pos) {
    const QList<TemplateField> fields = ReadFields(jsonTem);
    if (pos < 0 || pos >= fields.size()) {
        clearEditor();
        return;
    }
    const TemplateField& f = fields[pos];
    fFillData = true;
    edIdent->setText(f.id);
    edTitulo->setText(f.ti);
    cbType->setCurrentIndex(f.ty >= 0 && f.ty < kFieldTypeCount ? f.ty : -1);
    seDecimals->setValue(f.de);
    edFormat->setText(f.fo);
    // List values live in m_listText rather than in a widget, and are edited through editList.
    m_listText = f.va;
    typeChanged();
    fFillData = false;
    fHayCambio = false;
}

void TFEdDataTemplate::typeChanged() {
    const int ty = cbType->currentIndex();
    btList->setVisible(ty == ftList);
    lbFormat->setText(ty == ftImage ? Lng("fdeImageStyle") : Lng("fdeFormat"));
    const QString hint = ty == ftImage ? Lng("infImgStyleHint") : Lng("infFormatHint");
    edFormat->setToolTip(hint);
    edFormat->setPlaceholderText(hint);
}

// Marks the editor as holding an unaccepted change. Adding stays disabled until the change is
// accepted or cancelled.
void TFEdDataTemplate::editorChanged() {
    if (fFillData || !onFieldsPage()) return;
    fHayCambio = true;
    addField->setEnabled(false);
    acepField->setEnabled(true);
    cancelField->setEnabled(true);
}

void TFEdDataTemplate::updateMoveActions() {
    QTreeWidgetItem* row = twFields->currentItem();
    const int i = row ? twFields->indexOfTopLevelItem(row) : -1;
    upField->setEnabled(i > 0);
    downField->setEnabled(i >= 0 && i < twFields->topLevelItemCount() - 1);
}

// Back on the fields page the actions act on fields again; the field editor
// keeps what it holds (a field being added or changes not yet accepted).
void TFEdDataTemplate::restoreFieldActions() {
    // A field being added counts as pending even before anything is typed.
    const bool pending = fAdding || fHayCambio;
    addField->setEnabled(!pending);
    acepField->setEnabled(fHayCambio);
    cancelField->setEnabled(pending);
    delField->setEnabled(twFields->currentItem() != nullptr);
    updateMoveActions();
}

// Choosing another row ends any add in progress and discards unaccepted edits, because the editor
// is reloaded from the chosen field.
void TFEdDataTemplate::rowSelected() {
    if (fFillData) return;
    QTreeWidgetItem* row = twFields->currentItem();
    if (!row) {
        posFld = -1;
        delField->setEnabled(false);
        updateMoveActions();
        return;
    }
    posFld = row->data(0, kPosRole).toInt();
    fAdding = false;
    addField->setEnabled(true);
    delField->setEnabled(true);
    acepField->setEnabled(false);
    cancelField->setEnabled(false);
    updateMoveActions();
    showField(posFld);
}

void TFEdDataTemplate::acceptField() {
    QString id = edIdent->text();
    // The empty check runs on the trimmed text before normalising.
    if (id.trimmed().isEmpty()) {
        TDialogs::ShowInfo(Lng("infEmptyIdentifier"));
        edIdent->setFocus();
        return;
    }
    id = DataTemplateEdit::NormalizeId(id);
    edIdent->setText(id);
    // When adding, -1 makes CheckField compare against every existing field.
    const int editing = fAdding ? -1 : posFld;
    // The title is checked trimmed, but it is stored below as typed.
    const auto check = DataTemplateEdit::CheckField(jsonTem, id, edTitulo->text().trimmed(),
                                                    cbType->currentIndex(), editing);
    if (check != DataTemplateEdit::FieldCheck::Ok) {
        TDialogs::ShowInfo(Lng(DataTemplateEdit::MessageId(check).toLatin1().constData()));
        if (check == DataTemplateEdit::FieldCheck::EmptyTitle)
            edTitulo->setFocus();
        else if (check == DataTemplateEdit::FieldCheck::NoType)
            cbType->setFocus();
        else
            edIdent->setFocus();
        return;
    }
    JsonValue& flds = Json::arr(jsonTem, "flds");
    QTreeWidgetItem* row = nullptr;
    // A new field is appended as an empty object and then filled below like an edited one; its row
    // points at the new last index.
    if (fAdding) {
        flds.push_back(JsonValue::object());
        posFld = int(flds.size()) - 1;
        row = new QTreeWidgetItem(twFields);
        row->setData(0, kPosRole, posFld);
    } else {
        // An edited field that is no longer in the array is left alone without a message.
        if (posFld < 0 || posFld >= int(flds.size())) return;
        // Finds the tree row whose stored index matches, which need not be the row at the same
        // position.
        for (int i = 0; i < twFields->topLevelItemCount(); ++i)
            if (twFields->topLevelItem(i)->data(0, kPosRole).toInt() == posFld) row = twFields->topLevelItem(i);
        const TemplateField old = ReadFields(jsonTem).value(posFld);
        // Collects the ids of fields that kept their id but changed type; they are handed to the
        // record set on the next build of the records page.
        if (old.id == id && old.ty != cbType->currentIndex() && !fCambioFlds.contains(id)) fCambioFlds << id;
        // A renamed field keeps its values in every record.
        if (old.id != id) RenameFieldInRecords(jsonTem, old.id, id);
    }
    TemplateField f;
    f.id = id;
    f.ti = edTitulo->text();
    f.ty = cbType->currentIndex();
    f.de = seDecimals->value();
    // List values are kept only for list fields.
    f.va = f.ty == ftList ? m_listText : QString();
    f.fo = edFormat->text();
    flds[size_t(posFld)] = FieldToJson(f);
    if (row) setRow(row, f);
    fHayCambio = false;
    if (fAdding) {
        fAdding = false;
        // Selecting the new row runs rowSelected, which reloads the editor from the stored field.
        twFields->setCurrentItem(row);
    }
    fCambioFields = true;
    addField->setEnabled(true);
    acepField->setEnabled(false);
    cancelField->setEnabled(false);
}

// The list text changes only when the list dialog is accepted.
void TFEdDataTemplate::editList() {
    TFEdList dlg(this);
    dlg.Iniciar(m_listText);
    if (dlg.exec() == QDialog::Accepted) {
        m_listText = dlg.ListValues();
        editorChanged();
    }
}

// --- the six actions ------------------------------------------------------------------

void TFEdDataTemplate::doAdd() {
    if (onFieldsPage()) {
        fAdding = true;
        clearEditor();
        edIdent->setFocus();
    } else {
        if (!m_records->Active()) return;
        m_records->quiet = true;
        m_records->Append();
        m_records->quiet = false;
        fCambioData = true;
        acepField->setEnabled(true);
        if (focusControl) focusControl->setFocus();
    }
    addField->setEnabled(false);
    cancelField->setEnabled(true);
}

// Removing a field shifts down the stored index of every later row before erasing from the array.
// Example: deleting index 2 of 5 turns the rows holding 3 and 4 into 2 and 3. The record set's
// current record is deleted after a confirmation.
void TFEdDataTemplate::doDelete() {
    if (onFieldsPage()) {
        QTreeWidgetItem* row = twFields->currentItem();
        if (!row) return;
        if (!TDialogs::ShowQuestion(windowTitle(), Lng("queRemoveField"))) return;
        const int pos = row->data(0, kPosRole).toInt();
        for (int i = 0; i < twFields->topLevelItemCount(); ++i) {
            QTreeWidgetItem* r = twFields->topLevelItem(i);
            const int p = r->data(0, kPosRole).toInt();
            if (p > pos) r->setData(0, kPosRole, p - 1);
        }
        JsonValue& flds = Json::arr(jsonTem, "flds");
        if (pos >= 0 && pos < int(flds.size())) flds.erase(flds.begin() + pos);
        const int index = twFields->indexOfTopLevelItem(row);
        // Keeps currentItemChanged from running rowSelected on a half-updated list; rowSelected is
        // called explicitly once the next row is chosen.
        fFillData = true;
        delete twFields->takeTopLevelItem(index);
        fFillData = false;
        // Selects the row above the deleted one, or the first row; next is null when the list
        // became empty.
        QTreeWidgetItem* next = twFields->topLevelItem(index > 0 ? index - 1 : 0);
        twFields->setCurrentItem(next);
        rowSelected();
        if (!next) clearEditor();
        delField->setEnabled(false);
        fCambioFields = true;
    } else {
        if (!m_records->Active() || m_records->RecordCount() == 0) return;
        if (!TDialogs::ShowQuestion(windowTitle(), Lng("queRemoveRecord"))) return;
        m_records->Delete();
        delField->setEnabled(false);
        fCambioData = true;
    }
}

void TFEdDataTemplate::doAccept() {
    if (onFieldsPage()) {
        acceptField();
        return;
    }
    // Posts the current record on the records page.
    m_records->Post();
    fCambioData = true;
    addField->setEnabled(true);
    acepField->setEnabled(false);
    cancelField->setEnabled(false);
}

void TFEdDataTemplate::doCancel() {
    if (onFieldsPage()) {
        // Cancelling an add empties the editor. Cancelling an edit reloads the stored field.
        if (fAdding) {
            clearEditor();
            fAdding = false;
            addField->setEnabled(true);
        } else {
            showField(posFld);
        }
        fHayCambio = false;
        acepField->setEnabled(false);
    } else {
        m_records->Cancel();
        acepField->setEnabled(false);
    }
    cancelField->setEnabled(false);
}

// Swaps the field with its neighbour both in "flds" and in the tree, and exchanges the two rows'
// stored indexes. Example: moving index 1 down swaps flds[1] and flds[2], and the moved row then
// stores 2.
void TFEdDataTemplate::doMove(int delta) {
    if (!onFieldsPage()) return;
    QTreeWidgetItem* row = twFields->currentItem();
    if (!row) return;
    const int index = twFields->indexOfTopLevelItem(row);
    const int other = index + delta;
    if (other < 0 || other >= twFields->topLevelItemCount()) return;
    QTreeWidgetItem* otherRow = twFields->topLevelItem(other);
    const int i = row->data(0, kPosRole).toInt();
    const int j = otherRow->data(0, kPosRole).toInt();
    JsonValue& flds = Json::arr(jsonTem, "flds");
    if (i < 0 || j < 0 || i >= int(flds.size()) || j >= int(flds.size())) return;
    std::swap(flds[size_t(i)], flds[size_t(j)]);
    row->setData(0, kPosRole, j);
    otherRow->setData(0, kPosRole, i);
    // Taking and reinserting the row would otherwise run rowSelected in the middle of the move.
    fFillData = true;
    twFields->takeTopLevelItem(index);
    twFields->insertTopLevelItem(other, row);
    twFields->setCurrentItem(row);
    fFillData = false;
    posFld = j;
    updateMoveActions();
    fCambioFields = true;
}

// --- records page -----------------------------------------------------------------------

// Records changed on the records page go into the document before the
// fields change under them, so that no edit is lost.
void TFEdDataTemplate::syncRecords() {
    if (!m_records->Active() || !fCambioData) return;
    jsonTem["data"] = m_records->ToJson();
    fCambioData = false;
}

// Returning to the fields page saves record edits and clears fCambioFields, so the records page is
// rebuilt only if a field changes again. Entering the records page rebuilds it only when fields
// changed, and then refreshes the action states without marking the data changed.
void TFEdDataTemplate::pageChanged(int index) {
    if (pages->widget(index) == TabFields) {
        syncRecords();
        fCambioFields = false;
        restoreFieldActions();
        return;
    }
    if (fCambioFields) {
        syncRecords();
        buildDataPage();
    }
    recordStateChanged(false);
}

// Refills the record set from the document and replaces the whole entry area. m_controls gets one
// entry per field index, with nullptr for a field that has no place, so that index i means field i
// in setValue and fillEntryControls. Handlers on signals that also fire when the code sets a value
// check fFillData; the textEdited handlers do not, because that signal fires only for user edits.
void TFEdDataTemplate::buildDataPage() {
    fFillData = true;
    focusControl = nullptr;
    m_records->quiet = true;
    m_records->Fill(Json::arr(jsonTem, "flds"), Json::arr(jsonTem, "data"), fCambioFlds);
    // Type changes are handed to Fill once, then forgotten.
    fCambioFlds.clear();

    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("entryArea"));
    QFont font = area->font();
    font.setPointSize(10);
    area->setFont(font);
    QFont bold = font;
    bold.setBold(true);
    m_controls.clear();
    const QList<TemplateField>& fields = m_records->fields();
    const QList<DataTemplateEdit::Placement> places = DataTemplateEdit::LayoutFields(fields);
    int bottom = 0;
    for (int i = 0; i < fields.size(); ++i) {
        const TemplateField& f = fields[i];
        const DataTemplateEdit::Placement& p = places[i];
        if (p.control.isEmpty()) {
            m_controls.append(nullptr);
            continue;
        }
        if (!p.label.isEmpty()) {
            auto* l = new QLabel(f.ti, area);
            l->setFont(bold);
            l->setGeometry(p.label);
        }
        QWidget* c = nullptr;
        switch (f.ty) {
        case ftTextLine: {
            auto* e = new QLineEdit(area);
            e->setMaxLength(240);
            connect(e, &QLineEdit::textEdited, this, [this, i](const QString& t) { m_records->setValue(i, t); });
            c = e;
            break;
        }
        case ftMultiText: {
            auto* e = new QPlainTextEdit(area);
            e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            connect(e, &QPlainTextEdit::textChanged, this, [this, e, i] {
                // Multi-line text is stored with CR LF line ends; fillEntryControls turns them
                // back into LF for display.
                if (!fFillData) m_records->setValue(i, e->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")));
            });
            c = e;
            break;
        }
        case ftInteger: {
            auto* s = new QSpinBox(area);
            s->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            connect(s, &QSpinBox::valueChanged, this, [this, i](int v) {
                if (!fFillData) m_records->setValue(i, qint64(v));
            });
            c = s;
            break;
        }
        case ftDecimal: {
            auto* s = new QDoubleSpinBox(area);
            // Decimals are clamped to 0–15, so a negative setting shows whole numbers.
            s->setDecimals(qBound(0, f.de, 15));
            s->setRange(-1e15, 1e15);
            connect(s, &QDoubleSpinBox::valueChanged, this, [this, i](double v) {
                if (!fFillData) m_records->setValue(i, v);
            });
            c = s;
            break;
        }
        case ftDate:
        case ftDateTime:
        case ftTime: {
            QDateTimeEdit* d = f.ty == ftDate ? new QDateEdit(area) : f.ty == ftTime ? new QTimeEdit(area)
                                                                                     : new QDateTimeEdit(area);
            // UTC so that no local-time conversion shifts the stored day values.
            d->setTimeSpec(Qt::UTC);
            d->setMinimumDate(QDate(100, 1, 1));
            DateField::Setup(d, f.ty == ftDate   ? QStringLiteral("dd/MM/yyyy")
                                : f.ty == ftTime ? QStringLiteral("HH:mm:ss")
                                                 : QStringLiteral("dd/MM/yyyy HH:mm:ss"));
            const int ty = f.ty;
            connect(d, &QDateTimeEdit::dateTimeChanged, this, [this, i, ty](const QDateTime& v) {
                if (fFillData) return;
                // Time fields are stored on the fixed date 1899-12-30 and date fields at midnight,
                // so only the part the type shows is kept.
                m_records->setValue(i, ty == ftTime ? DateTimeToDays(QDate(1899, 12, 30), v.time())
                                                   : DateTimeToDays(v.date(), ty == ftDate ? QTime(0, 0) : v.time()));
            });
            c = d;
            break;
        }
        case ftBoolean: {
            auto* b = new QCheckBox(f.ti, area);
            b->setFont(bold);
            connect(b, &QCheckBox::toggled, this, [this, i](bool v) {
                if (!fFillData) m_records->setValue(i, v);
            });
            c = b;
            break;
        }
        case ftList: {
            auto* cb = new QComboBox(area);
            cb->addItems(DataTemplateEdit::ListValues(f.va));
            connect(cb, &QComboBox::currentTextChanged, this, [this, i](const QString& t) {
                if (!fFillData) m_records->setValue(i, t);
            });
            c = cb;
            break;
        }
        case ftImage: {
            auto* w = new QWidget(area);
            auto* h = new QHBoxLayout(w);
            h->setContentsMargins(0, 0, 0, 0);
            auto* e = new QLineEdit(w);
            e->setObjectName(QStringLiteral("edImage"));
            e->setMaxLength(120);
            auto* b = new QToolButton(w);
            b->setObjectName(QStringLiteral("btImage"));
            b->setText(QStringLiteral("…"));
            h->addWidget(e, 1);
            h->addWidget(b);
            connect(e, &QLineEdit::textEdited, this, [this, i](const QString& t) { m_records->setValue(i, t); });
            connect(b, &QToolButton::clicked, this, [this, i] { Guarded([this, i] { choosePicture(i); }); });
            c = w;
            break;
        }
        default:
            break;
        }
        // Gives each control the name "fld_" plus the field id unless it already has a name, and
        // records the id in its "fieldId" property.
        c->setObjectName(c->objectName().isEmpty() ? QStringLiteral("fld_") + f.id : c->objectName());
        c->setProperty("fieldId", f.id);
        c->setGeometry(p.control);
        m_controls.append(c);
        if (!focusControl) focusControl = c;
        bottom = qMax(bottom, p.control.bottom());
    }
    // Width covers the right column (x 406) plus its 390-wide controls; height covers the lowest
    // control plus a margin.
    area->resize(406 + 400, bottom + 16);
    panEntry->setWidget(area); // the previous area is deleted
    m_records->quiet = false;

    // Grid columns share the width, each at least as wide as its caption and
    // its values, so that nothing is cut; the grid scrolls when they do not fit.
    const int n = int(fields.size());
    if (n > 0) {
        // Each column gets at least an equal share w of the viewport and at most max(w, 320).
        // Example: a 900-pixel viewport with 3 fields gives w = 299, so a 150-pixel column widens
        // to 299 and a 500-pixel one narrows to 320.
        const int w = gridData->viewport()->width() / n - 1;
        gridData->horizontalHeader()->setResizeContentsPrecision(200);
        gridData->resizeColumnsToContents();
        for (int i = 0; i < n; ++i)
            gridData->setColumnWidth(i, qBound(w, gridData->columnWidth(i), qMax(w, 320)));
    }
    fFillData = false;
    fillEntryControls();
    if (m_records->RecordCount() > 0) gridData->selectRow(0);
    delField->setEnabled(m_records->RecordCount() > 0);
    fCambioData = false;
    // Baseline of the record values for HasChanges, taken after the build.
    m_rowsAtBuild = currentRows();
}

// Shows the current record's values. Controls are disabled when there is no current record. The
// previous fFillData is restored, so calls from inside buildDataPage stay guarded.
void TFEdDataTemplate::fillEntryControls() {
    const bool was = fFillData;
    fFillData = true;
    const QList<TemplateField>& fields = m_records->fields();
    const bool has = m_records->current() >= 0;
    for (int i = 0; i < m_controls.size() && i < fields.size(); ++i) {
        QWidget* c = m_controls[i];
        if (!c) continue;
        c->setEnabled(has);
        const QVariant v = m_records->value(i);
        switch (fields[i].ty) {
        case ftTextLine:
            static_cast<QLineEdit*>(c)->setText(v.toString());
            break;
        case ftMultiText:
            static_cast<QPlainTextEdit*>(c)->setPlainText(v.toString().replace(QLatin1String("\r\n"), QLatin1String("\n")));
            break;
        case ftInteger:
            static_cast<QSpinBox*>(c)->setValue(int(v.toLongLong()));
            break;
        case ftDecimal:
            static_cast<QDoubleSpinBox*>(c)->setValue(v.toDouble());
            break;
        case ftDate:
        case ftDateTime:
        case ftTime:
            static_cast<QDateTimeEdit*>(c)->setDateTime(ToDateTime(v));
            break;
        case ftBoolean:
            static_cast<QCheckBox*>(c)->setChecked(v.toBool());
            break;
        case ftList: {
            auto* cb = static_cast<QComboBox*>(c);
            const QString t = v.toString();
            int k = cb->findText(t);
            // A stored value that is not among the list's items is added, so it is shown and not
            // lost. An empty value leaves the combo with no selection.
            if (k < 0 && !t.isEmpty()) {
                cb->addItem(t);
                k = cb->count() - 1;
            }
            cb->setCurrentIndex(k);
            break;
        }
        case ftImage:
            c->findChild<QLineEdit*>()->setText(v.toString());
            break;
        default:
            break;
        }
    }
    // Keeps the grid's selected row on the record set's current record.
    if (has && gridData->currentIndex().row() != m_records->current()) gridData->selectRow(m_records->current());
    fFillData = was;
}

// On the records page, the accept and cancel actions are enabled only while a record is being
// edited or inserted. Move actions never apply to records. With changed false the state is
// refreshed without marking the data changed.
void TFEdDataTemplate::recordStateChanged(bool changed) {
    if (fFillData || onFieldsPage()) return;
    const auto st = m_records->state();
    if (st == TemplateRecordSet::State::Edit || st == TemplateRecordSet::State::Insert) {
        acepField->setEnabled(true);
        cancelField->setEnabled(true);
        delField->setEnabled(false);
    } else {
        acepField->setEnabled(false);
        cancelField->setEnabled(false);
        delField->setEnabled(m_records->RecordCount() > 0);
        addField->setEnabled(true);
    }
    upField->setEnabled(false);
    downField->setEnabled(false);
    if (changed) fCambioData = true;
}

// Copies the chosen picture into the project folder and stores only its file name. Nothing is
// copied when the chosen file already is that target. Another file of the same name is replaced
// only after confirmation. The record is posted at once.
void TFEdDataTemplate::choosePicture(int field) {
    if (!m_records->Active() || m_records->current() < 0) return;
    const QString chosen = PicturePicker ? PicturePicker(this) : QString();
    if (chosen.isEmpty()) return;
    const QFileInfo src(chosen);
    const QString target = m_ctx.projectFolder + src.fileName();
    const QFileInfo dst(target);
    if (dst.exists() && dst.canonicalFilePath() != src.canonicalFilePath()) {
        // Another picture of that name is there already.
        if (!TDialogs::ShowQuestion(windowTitle(), Lng("quePictureExists"))) return;
        if (!QFile::remove(target)) {
            TDialogs::ShowError(target);
            return;
        }
    }
    if (!dst.exists() || dst.canonicalFilePath() != src.canonicalFilePath()) {
        QString error;
        if (!WholeFile::Copy(chosen, target, &error)) {
            TDialogs::ShowError(Lng("infImageNotCopied") + QLatin1Char(' ') + error);
            return;
        }
    }
    m_records->setValue(field, src.fileName());
    m_records->Post();
    fCambioData = true;
    fillEntryControls();
}

// Snapshot of every record's values, in grid order, used to detect record changes.
QList<QVector<QVariant>> TFEdDataTemplate::currentRows() const {
    QList<QVector<QVariant>> rows;
    if (!m_records->Active()) return rows;
    const int fields = int(m_records->fields().size());
    for (int r = 0; r < m_records->RecordCount(); ++r) {
        // A record appended with nothing entered is not kept by OK either.
        if (r == m_records->current() && m_records->state() == TemplateRecordSet::State::Insert &&
            !m_records->Modified())
            continue;
        QVector<QVariant> row(fields);
        for (int f = 0; f < fields; ++f)
            row[f] = m_records->valueAt(r, f);
        rows.append(row);
    }
    return rows;
}

// Reports a change when the editor holds an unaccepted edit, the records differ from the last
// build, or the fields or the stored records differ from what Iniciar loaded.
bool TFEdDataTemplate::HasChanges() {
    if (fHayCambio) return true;
    if (m_records->Active() && (m_records->Modified() || currentRows() != m_rowsAtBuild)) return true;
    if (Json::dump(Json::arr(jsonTem, "flds")) != m_loadedFields) return true;
    return ReadRecords(jsonTem).records != m_loadedRecords;
}

void TFEdDataTemplate::butAceptar() {
    // Record edits go into the document first, so the save includes them.
    syncRecords();
    const DataTables::UpdateResult r = DataTemplateEdit::SaveTemplate(*m_db, m_idSection, jsonTem, m_ctx);
    // The dialog still closes as accepted when some tables could not be updated; the user only
    // gets a notice.
    if (!r.unreadableTables.isEmpty()) TDialogs::ShowInfo(Lng("infTablesNotUpdated"));
    done(QDialog::Accepted);
}
