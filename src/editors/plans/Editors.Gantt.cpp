/*
 * Dialog that edits the activities of one plan section: a form on the left for one activity, and
 * on the right the plan tree under the day scale it shares with the header and the row delegate.
 * Iniciar must run first, because it sets the section and the settings and builds the tree. The
 * flag fCambio is held true while code fills controls, so the change handlers neither mark an edit
 * nor recompute anything. Add, accept, cancel and delete run through runCommand, and the add
 * action and the accept/cancel pair are switched on and off against each other by setEntryState.
 */
#include "editors/plans/Editors.Gantt.h"

#include "editors/shared/Editors.DateField.h"
#include "editors/shared/Color.Button.h"
#include "editors/shared/Editors.Cards.h"
#include "editors/shared/Editors.Unsaved.h"
#include "editors/plans/Gantt.Svg.h"
#include "platform/Dialogs.h"
#include "foundation/UDM.h"
#include "foundation/Utils.h"
#include "platform/Formats.h"
#include "platform/Sqlite.h"
#include "platform/ToolBarOverflow.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

namespace {
// Colour of a new activity (0xAARRGGBB).
constexpr quint32 kNewActivityColor = 0xFF6EAA05u;
// Colour the form is reset to by clearControls; a new entry from the add command gets
// kNewActivityColor instead.
constexpr quint32 kWhite = 0xFFFFFFFFu;

// Day number of a date, in the form the GanttEdit functions and the stored rows use.
double DayOf(const QDate& d) {
    return DateTimeToDays(d);
}

// A null item gives a default row, so callers must check the item itself, as delGanttExecute does.
TTGanttAc RowOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, GanttView::RowRole).value<TTGanttAc>() : TTGanttAc{};
}

// The delegate paints from the record under RowRole; the text copy is only the item's plain label.
void SetRow(QTreeWidgetItem* item, const TTGanttAc& row) {
    item->setData(0, GanttView::RowRole, QVariant::fromValue(row));
    item->setText(0, row.Name);
}

// Every item of the tree, parents before their children.
QList<QTreeWidgetItem*> AllItems(QTreeWidget* tree) {
    // Scans two levels only, which is all that fillTree and the accept command ever build.
    QList<QTreeWidgetItem*> out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree->topLevelItem(i);
        out << top;
        for (int j = 0; j < top->childCount(); ++j) out << top->child(j);
    }
    return out;
}
} // namespace

// When Guarded returns false, fCambio is cleared so that a command stopped while the flag was set
// does not leave every later change handler silenced.
template <typename F> void TFGantt::runCommand(F&& f) {
    if (!Guarded(std::forward<F>(f))) fCambio = false;
}

TFGantt::TFGantt(SqlDatabase& db, QWidget* parent) : QDialog(parent), m_db(db) {
    buildUi();
    // Setting the start dates with the flag set keeps the dateChanged handlers from marking an
    // edit before the dialog is shown.
    fCambio = true;
    DTDesde->setDate(Clock::today());
    DTHasta->setDate(Clock::today());
    fCambio = false;
}

int TFGantt::PictureWidth() const { return seGanttWidth->value(); }

// Without DM the text id itself is shown.
QString TFGantt::lng(const char* id) const {
    return DM ? DM->Lng(QString::fromLatin1(id)) : QString::fromLatin1(id);
}

void TFGantt::buildUi() {
    setObjectName(QStringLiteral("FGantt"));
    setWindowTitle(lng("prsGantt"));
    setSizeGripEnabled(true);
    auto* top = new QVBoxLayout(this);

    // Commands and the width of the picture.
    auto* bar = new QHBoxLayout;
    auto* tb = new QToolBar(this);
    ToolBarOverflow::Install(tb);
    tb->setObjectName(QStringLiteral("tbGantt"));
    tb->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // keys.first() needs at least one key; every call passes one. Each action is also added to the
    // dialog itself, and its tooltip shows the first key.
    auto make = [&](const char* name, const char* text, const QList<QKeySequence>& keys) {
        auto* a = new QAction(lng(text), this);
        a->setObjectName(QLatin1String(name));
        a->setShortcuts(keys);
        a->setToolTip(a->text() + QStringLiteral(" (") + keys.first().toString(QKeySequence::NativeText) +
                      QLatin1Char(')'));
        tb->addAction(a);
        addAction(a);
        return a;
    };
    addGantt = make("addGantt", "edgAdd", {QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    aceptarGantt = make("aceptarGantt", "edgAccept",
                        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    // An entry typed and not yet accepted is asked about before the dialog closes.
    UnsavedGuard::Install(this, [this] { aceptarGantt->trigger(); }, [this] { return aceptarGantt->isEnabled(); });
    cancelGantt = make("cancelGantt", "edgCancel", {QKeySequence(Qt::CTRL | Qt::Key_Q)});
    delGantt = make("delGantt", "edgDelete", {QKeySequence(Qt::ALT | Qt::Key_Delete)});
    bar->addWidget(tb);
    bar->addStretch(1);
    bar->addWidget(new QLabel(lng("fdeWidth"), this));
    seGanttWidth = new QSpinBox(this);
    seGanttWidth->setObjectName(QStringLiteral("seGanttWidth"));
    // Same range as SectionJson::width, so a stored width always fits the box.
    seGanttWidth->setRange(10, 100);
    seGanttWidth->setValue(100);
    seGanttWidth->setSuffix(QStringLiteral(" %"));
    bar->addWidget(seGanttWidth);
    top->addLayout(bar);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("splitGantt"));
    split->setChildrenCollapsible(false);

    // The edit controls of one activity.
    auto* left = new QWidget(split);
    auto* form = new QFormLayout(left);
    form->setContentsMargins(0, 0, 8, 0);
    edActivity = new QLineEdit(left);
    edActivity->setObjectName(QStringLiteral("edActivity"));
    edActivity->setMaxLength(80);
    cbTask = new QComboBox(left);
    cbTask->setObjectName(QStringLiteral("cbTask"));
    cbTask->setEditable(true);
    // Typed names are not added to the list; the accept command creates the task, and selectTask
    // later shows such a name as edit text.
    cbTask->setInsertPolicy(QComboBox::NoInsert);
    cbTask->lineEdit()->setMaxLength(60);
    // The event filter clears the task on a double-click.
    cbTask->lineEdit()->installEventFilter(this);
    cbTask->lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cbTask->lineEdit(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu(this);
        QAction* clear = menu.addAction(lng("praClear"));
        clear->setObjectName(QStringLiteral("praClear"));
        connect(clear, &QAction::triggered, this, [this] {
            cbTask->setCurrentIndex(-1);
            cbTask->clearEditText();
        });
        menu.exec(cbTask->lineEdit()->mapToGlobal(pos));
    });
    cbPriorActivity = new QComboBox(left);
    cbPriorActivity->setObjectName(QStringLiteral("cbPriorActivity"));
    auto dateEdit = [&](const char* name) {
        auto* d = new QDateEdit(left);
        d->setObjectName(QLatin1String(name));
        DateField::Setup(d, QStringLiteral("dd/MM/yyyy"));
        return d;
    };
    DTDesde = dateEdit("DTDesde");
    DTHasta = dateEdit("DTHasta");
    numPersons = new QSpinBox(left);
    numPersons->setObjectName(QStringLiteral("numPersons"));
    // The minimum of 1 is also the value clearControls resets to.
    numPersons->setRange(1, 1000);
    numHours = new QDoubleSpinBox(left);
    numHours->setObjectName(QStringLiteral("numHours"));
    numHours->setDecimals(1);
    numHours->setRange(0, 1e7);
    // The C locale keeps the decimal point a dot whatever the system locale.
    numHours->setLocale(QLocale::c());
    butColor = new TColorButton(left);
    butColor->setObjectName(QStringLiteral("butColor"));
    MemComent = new QPlainTextEdit(left);
    MemComent->setObjectName(QStringLiteral("MemComent"));
    form->addRow(lng("edgActivity"), edActivity);
    form->addRow(lng("edgTask"), cbTask);
    form->addRow(lng("edgPriorAct"), cbPriorActivity);
    form->addRow(lng("edgStart"), DTDesde);
    form->addRow(lng("edgEnd"), DTHasta);
    form->addRow(lng("edgPersons"), numPersons);
    form->addRow(lng("edgHours"), numHours);
    form->addRow(lng("fosColor"), butColor);
    form->addRow(new QLabel(lng("fdeComment"), left));
    form->addRow(MemComent);
    left->setMinimumWidth(300);

    // The plan: range, day scale and tree.
    auto* right = new QWidget(split);
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->setSpacing(2);
    auto* range = new QHBoxLayout;
    lbMinDate = new QLabel(right);
    lbMinDate->setObjectName(QStringLiteral("lbMinDate"));
    lbMaxDate = new QLabel(right);
    lbMaxDate->setObjectName(QStringLiteral("lbMaxDate"));
    panCaption = new QLabel(right);
    panCaption->setObjectName(QStringLiteral("panCaption"));
    panCaption->setAlignment(Qt::AlignCenter);
    QFont bold = panCaption->font();
    bold.setBold(true);
    panCaption->setFont(bold);
    range->addWidget(lbMinDate);
    range->addWidget(panCaption, 1);
    range->addWidget(lbMaxDate);
    rv->addLayout(range);
    // The header and the delegate keep a pointer to fScale, a member of the dialog, so they must
    // not outlive it.
    m_header = new GanttView::ScaleHeader(&fScale, right);
    m_header->setObjectName(QStringLiteral("ScaleHeader"));
    rv->addWidget(m_header);
    TreeGantt = new QTreeWidget(right);
    TreeGantt->setObjectName(QStringLiteral("TreeGantt"));
    TreeGantt->setHeaderHidden(true);
    TreeGantt->setColumnCount(1);
    // No indentation, so that every bar starts from the same left edge; the delegate sets group
    // members in by hand.
    TreeGantt->setIndentation(0);
    TreeGantt->setRootIsDecorated(false);
    TreeGantt->setItemsExpandable(false);
    TreeGantt->setUniformRowHeights(true);
    TreeGantt->setFrameShape(QFrame::NoFrame);
    TreeGantt->setItemDelegate(new GanttView::RowDelegate(&fScale, TreeGantt));
    // Resizes of the viewport reach eventFilter, which recomputes the pixels per day.
    TreeGantt->viewport()->installEventFilter(this);
    rv->addWidget(TreeGantt, 1);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    top->addWidget(split, 1);

    connect(addGantt, &QAction::triggered, this, [this] { runCommand([this] { addGanttExecute(); }); });
    connect(aceptarGantt, &QAction::triggered, this, [this] { runCommand([this] { aceptarGanttExecute(); }); });
    connect(delGantt, &QAction::triggered, this, [this] { runCommand([this] { delGanttExecute(); }); });
    connect(cancelGantt, &QAction::triggered, this, [this] { runCommand([this] { cancelGanttExecute(); }); });
    connect(TreeGantt, &QTreeWidget::currentItemChanged, this, [this] { runCommand([this] { onSelection(); }); });
    // dateChanged fires on every typed digit; keepRange waits for editingFinished while the field
    // has the focus.
    connect(DTDesde, &QDateEdit::dateChanged, this, [this] { runCommand([this] { onStartChanged(); }); });
    connect(DTHasta, &QDateEdit::dateChanged, this, [this] { runCommand([this] { onEndChanged(); }); });
    // A date being typed is half a date: the other field follows it once it is complete.
    connect(DTDesde, &QDateEdit::editingFinished, this, [this] { runCommand([this] { keepRange(DTDesde); }); });
    connect(DTHasta, &QDateEdit::editingFinished, this, [this] { runCommand([this] { keepRange(DTHasta); }); });
    // Unlike the date handlers, this handler is not run through runCommand.
    connect(numPersons, &QSpinBox::valueChanged, this, [this] { onPersonsChanged(); });
    connect(edActivity, &QLineEdit::textChanged, this, [this] { MarkEdited(); });
    connect(MemComent, &QPlainTextEdit::textChanged, this, [this] { MarkEdited(); });
    connect(cbTask, &QComboBox::editTextChanged, this, [this] { MarkEdited(); });
    connect(cbPriorActivity, &QComboBox::currentIndexChanged, this, [this] { MarkEdited(); });
    connect(butColor, &TColorButton::valueChanged, this, [this] { MarkEdited(); });
    connect(numHours, &QDoubleSpinBox::valueChanged, this, [this] { MarkEdited(); });
    // The width is stored only by the user: Iniciar sets the box while fCambio is true, so loading
    // the section does not rewrite its JSON.
    connect(seGanttWidth, &QSpinBox::valueChanged, this, [this](int v) {
        if (!fCambio) jsonGantt.setWidth(v);
    });

    // The commands' keys also work while typing (Ctrl+Ins would copy there).
    EditorCards::RouteActionKeys(this, {edActivity, cbTask, cbTask->lineEdit(), MemComent, DTDesde, DTHasta, numPersons,
                                        numHours, seGanttWidth});
    setEntryState(false);
    delGantt->setEnabled(false);
    resize(1180, 640);
}

// The order matters: the tree is filled before RefreshRange because updateScale gives a scale of 0
// for an empty tree. Settings that are not a JSON object are replaced by an empty one.
void TFGantt::Iniciar(int idSec, const JsonValue& ganttSettings) {
    aIdSec = idSec;
    fGantt = ganttSettings.is_object() ? ganttSettings : JsonValue::object();
    fCambio = true;
    cbTask->clear();
    cbTask->addItems(GanttEdit::TaskNames(m_db));
    cbTask->setCurrentIndex(-1);
    cbTask->clearEditText();
    fIdAct = 0;
    fillTree();
    RefreshRange();
    jsonGantt.load(GanttEdit::SectionData(m_db, aIdSec));
    seGanttWidth->setValue(jsonGantt.width());
    fCambio = false;
    setEntryState(false);
    delGantt->setEnabled(false);
}

// Uses the range last set by RefreshRange, so the picture matches what the tree shows.
QString TFGantt::GetSvg() {
    GanttPlan::Range r;
    r.minDate = fScale.minDate;
    r.maxDate = fScale.maxDate;
    return GanttPlan::Svg(m_db, aIdSec, r, fGantt);
}

void TFGantt::fillTree() {
    // Blocked so that clearing and refilling the tree do not fire currentItemChanged and load an
    // activity into the form.
    const QSignalBlocker block(TreeGantt);
    TreeGantt->clear();
    for (const GanttEdit::TreeRoot& root : GanttEdit::PlanTree(m_db, aIdSec)) {
        auto* item = new QTreeWidgetItem(TreeGantt);
        SetRow(item, root.row);
        for (const TTGanttAc& child : root.children) SetRow(new QTreeWidgetItem(item), child);
    }
    // Items cannot be collapsed or expanded by the user, so every group is opened here.
    TreeGantt->expandAll();
}

void TFGantt::RefreshRange() {
    const GanttPlan::Range r = GanttPlan::PlanRange(m_db, aIdSec);
    fScale.minDate = r.minDate;
    fScale.maxDate = r.maxDate;
    lbMinDate->setText(FormatDateTime(QStringLiteral("dd-mmmm-yyyy"), static_cast<double>(r.minDate)));
    lbMaxDate->setText(FormatDateTime(QStringLiteral("dd-mmmm-yyyy"), static_cast<double>(r.maxDate)));
    updateScale();
}

// Example: a viewport 600 pixels wide and a range of 30 days give 20 pixels per day; an empty tree
// or a range of 0 days gives 0 and no bars.
void TFGantt::updateScale() {
    const qint64 days = fScale.maxDate - fScale.minDate;
    const bool any = !AllItems(TreeGantt).isEmpty();
    fScale.sizeD = any && days > 0 ? static_cast<double>(TreeGantt->viewport()->width()) / days : 0;
    m_header->update();
    TreeGantt->viewport()->update();
}

bool TFGantt::eventFilter(QObject* watched, QEvent* event) {
    // Resize events are not consumed; only the double-click on the task field is.
    if (watched == TreeGantt->viewport() && event->type() == QEvent::Resize) updateScale();
    if (watched == cbTask->lineEdit() && event->type() == QEvent::MouseButtonDblClick) {
        cbTask->setCurrentIndex(-1);
        cbTask->clearEditText();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFGantt::ShowDayCount() {
    panCaption->setText(QString::number(GanttEdit::ActivityDays(DayOf(DTDesde->date()), DayOf(DTHasta->date()),
                                                                fGantt)) +
                        QLatin1Char(' ') + Json::str(fGantt, "symDay"));
}

// A linkId of -1 marks a new entry: the id passed becomes 0, so every activity of the section is
// offered. Entry 0 is "none" with data 0, which is also chosen when linkId is not among the
// candidates.
void TFGantt::FillPriorActivities(int linkId) {
    const bool was = fCambio;
    fCambio = true;
    cbPriorActivity->clear();
    cbPriorActivity->addItem(lng("edgNone"), 0);
    const int idAct = linkId < 0 ? 0 : fIdAct;
    for (const GanttEdit::PriorItem& it :
         GanttEdit::PriorActivities(m_db, aIdSec, idAct, DayOf(DTDesde->date()), linkId))
        cbPriorActivity->addItem(it.second, it.first);
    // findData gives -1 when the link is missing, and that falls back to "none".
    const int at = linkId > 0 ? cbPriorActivity->findData(linkId) : 0;
    cbPriorActivity->setCurrentIndex(at < 0 ? 0 : at);
    fCambio = was;
}

// A task id that is 0 or has no row leaves the field empty.
void TFGantt::selectTask(int idTask) {
    bool found = false;
    const QString name = idTask > 0 ? GanttEdit::TaskName(m_db, idTask, &found) : QString();
    const int at = found ? cbTask->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) : -1;
    if (at >= 0) {
        cbTask->setCurrentIndex(at);
    } else {
        cbTask->setCurrentIndex(-1);
        // A task named in this session is not in the list yet.
        cbTask->setEditText(found ? name : QString());
    }
}

// The dates are set before FillPriorActivities because the candidates depend on the start day. All
// of it runs with fCambio set, so loading a row is not taken as an edit.
void TFGantt::ShowActivity(const TTGanttAc& row) {
    fCambio = true;
    fIdAct = row.Id;
    DTDesde->setDate(DaysToDate(row.Desde));
    DTHasta->setDate(DaysToDate(row.Hasta));
    ShowDayCount();
    FillPriorActivities(row.IdLink);
    edActivity->setText(row.Name);
    MemComent->setPlainText(row.Descrip);
    numPersons->setValue(row.Persons);
    numHours->setValue(row.Hours);
    butColor->SetValue(TUtils::IntColorToCardinal(row.Color));
    selectTask(row.IdTask);
    fCambio = false;
    setEntryState(false);
    delGantt->setEnabled(fIdAct > 0);
}

// Only one of the two modes is available at a time: add, or accept and cancel.
void TFGantt::setEntryState(bool editing) {
    aceptarGantt->setEnabled(editing);
    cancelGantt->setEnabled(editing);
    addGantt->setEnabled(!editing);
}

void TFGantt::MarkEdited() {
    if (fCambio) return;
    setEntryState(true);
}

// Overwrites any hours typed by the user whenever the dates or the persons change. The previous
// flag is restored, so this works both inside and outside a fill.
void TFGantt::recomputeHours() {
    const bool was = fCambio;
    fCambio = true;
    numHours->setValue(GanttEdit::ActivityHours(DayOf(DTDesde->date()), DayOf(DTHasta->date()),
                                                numPersons->value(), fGantt));
    fCambio = was;
}

// Example: the start moved to the 10th while the end is the 8th sets the end to the 10th. The
// other field is set with the flag held, so its own handler does nothing, and then the day count
// and the hours are updated once here.
void TFGantt::keepRange(QDateEdit* moved) {
    if (DTDesde->date() <= DTHasta->date()) return;
    const bool was = fCambio;
    fCambio = true;
    if (moved == DTDesde)
        DTHasta->setDate(DTDesde->date());
    else
        DTDesde->setDate(DTHasta->date());
    fCambio = was;
    ShowDayCount();
    recomputeHours();
}

void TFGantt::onStartChanged() {
    if (fCambio) return;
    // When the date was set without the focus in the field, the range is kept at once.
    if (!DTDesde->hasFocus()) keepRange(DTDesde);
    ShowDayCount();
    recomputeHours();
    MarkEdited();
}

void TFGantt::onEndChanged() {
    if (fCambio) return;
    if (!DTHasta->hasFocus()) keepRange(DTHasta);
    ShowDayCount();
    recomputeHours();
    MarkEdited();
}

void TFGantt::onPersonsChanged() {
    if (fCambio) return;
    recomputeHours();
    MarkEdited();
}

// Linear scan over every item; it finds the group row of a task, or null.
QTreeWidgetItem* TFGantt::NodeTask(int idTask) const {
    for (QTreeWidgetItem* item : AllItems(TreeGantt)) {
        const TTGanttAc row = RowOf(item);
        if (row.Level == GanttEdit::TaskGroup && row.Id == idTask) return item;
    }
    return nullptr;
}

// The new group goes to the end of the top level, even when it is created for an activity.
QTreeWidgetItem* TFGantt::addGroupRow(int idTask) {
    TTGanttAc head;
    head.Level = GanttEdit::TaskGroup;
    head.Id = idTask;
    head.Name = GanttEdit::TaskName(m_db, idTask);
    auto* item = new QTreeWidgetItem(TreeGantt);
    SetRow(item, head);
    return item;
}

// The dates are left as they are; the candidate predecessors are rebuilt as for a new entry.
void TFGantt::clearControls() {
    fCambio = true;
    panCaption->setText(QStringLiteral("-"));
    FillPriorActivities(-1);
    edActivity->clear();
    MemComent->clear();
    numPersons->setValue(numPersons->minimum());
    numHours->setValue(0);
    butColor->SetValue(kWhite);
    cbTask->setCurrentIndex(-1);
    cbTask->clearEditText();
    fCambio = false;
    delGantt->setEnabled(false);
}

// The task and the dates keep their values as a start for the new activity. Accept and cancel are
// enabled only once a control is changed and MarkEdited runs.
void TFGantt::addGanttExecute() {
    fCambio = true;
    fIdAct = 0;
    {
        const QSignalBlocker block(TreeGantt);
        TreeGantt->setCurrentItem(nullptr);
        TreeGantt->clearSelection();
    }
    edActivity->clear();
    MemComent->clear();
    numPersons->setValue(1);
    numHours->setValue(0);
    butColor->SetValue(kNewActivityColor);
    panCaption->clear();
    FillPriorActivities(-1);
    fCambio = false;
    addGantt->setEnabled(false);
    delGantt->setEnabled(false);
    edActivity->setFocus();
}

// An empty name is refused before a typed task name is turned into a new task.
void TFGantt::aceptarGanttExecute() {
    if (edActivity->text().trimmed().isEmpty()) {
        TDialogs::ShowError(lng("edgEmptyActivity"));
        edActivity->setFocus();
        return;
    }
    fIdTask = GanttEdit::TaskIdFromName(m_db, cbTask->currentText().trimmed());
    // A task that has no group row yet, including one created just now, gets an empty group to
    // hang the activity under.
    if (fIdTask > 0 && !NodeTask(fIdTask)) addGroupRow(fIdTask);

    // A date still being typed counts as typed (the toolbar does not take the focus).
    if (DTDesde->hasFocus()) keepRange(DTDesde);
    if (DTHasta->hasFocus()) keepRange(DTHasta);
    GanttEdit::ActivityFields f;
    f.idTask = fIdTask;
    // An index of -1 means nothing is chosen, which is stored as no predecessor.
    f.idLinked = cbPriorActivity->currentIndex() >= 0 ? cbPriorActivity->currentData().toInt() : 0;
    f.name = edActivity->text();
    f.descrip = MemComent->toPlainText();
    f.dateIni = DayOf(DTDesde->date());
    f.dateFin = DayOf(DTHasta->date());
    f.persons = numPersons->value();
    f.hours = numHours->value();
    f.color = TUtils::CardinalToInt(butColor->Value());

    // The item is looked up before storing, so that its id can be compared with the id
    // StoreActivity returns.
    QTreeWidgetItem* shown = nullptr;
    if (fIdAct > 0)
        for (QTreeWidgetItem* item : AllItems(TreeGantt))
            if (RowOf(item).Level != GanttEdit::TaskGroup && RowOf(item).Id == fIdAct) shown = item;
    const int id = GanttEdit::StoreActivity(m_db, aIdSec, fIdAct, f);
    const TTGanttAc row = GanttEdit::ActivityRow(id, f);
    // When the returned id differs, the row was appended anew, and a new item is made under its
    // task group or at the top level.
    if (shown && id == fIdAct) {
        // The row keeps its place (and its look), also under another task,
        // until the plan is opened again.
        TTGanttAc kept = row;
        kept.Level = RowOf(shown).Level;
        SetRow(shown, kept);
    } else {
        QTreeWidgetItem* parent = fIdTask > 0 ? NodeTask(fIdTask) : nullptr;
        shown = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeGantt);
        SetRow(shown, row);
    }
    fIdAct = id;
    {
        // Blocked so that selecting the stored row does not reload the form through onSelection.
        const QSignalBlocker block(TreeGantt);
        TreeGantt->setCurrentItem(shown);
    }
    // The new dates may widen or narrow the plan range, which moves every bar.
    RefreshRange();
    TreeGantt->expandAll();
    setEntryState(false);
    delGantt->setEnabled(true);
}

void TFGantt::delGanttExecute() {
    QTreeWidgetItem* item = TreeGantt->currentItem();
    const TTGanttAc row = RowOf(item);
    // Deletes only when the current item is the activity shown in the form, never a task group.
    if (!item || fIdAct <= 0 || row.Level == GanttEdit::TaskGroup || row.Id != fIdAct) return;
    // The activities that follow this one lose their link: the question says which.
    const QString question = GanttEdit::DeleteQuestion(lng("edgDeleteActivity"), lng("edgDeleteActivityFollowers"),
                                                       GanttEdit::Successors(m_db, fIdAct));
    if (!TDialogs::ShowQuestion(windowTitle(), question)) return;
    GanttEdit::DeleteActivity(m_db, fIdAct);
    // Mirrors in the tree the links that DeleteActivity cleared in the database, so a later cancel
    // does not bring back a link to a deleted row.
    for (QTreeWidgetItem* other : AllItems(TreeGantt)) {
        TTGanttAc r = RowOf(other);
        if (r.Level != GanttEdit::TaskGroup && r.IdLink == fIdAct) {
            r.IdLink = 0;
            SetRow(other, r);
        }
    }
    {
        // The item is deleted with signals blocked, so the change of the current item does not
        // reach onSelection.
        const QSignalBlocker block(TreeGantt);
        delete item;
        TreeGantt->setCurrentItem(nullptr);
        TreeGantt->clearSelection();
    }
    // No activity is current any more: the next accept enters a new one.
    fIdAct = 0;
    // With fIdAct already 0, the form is cleared as for a new entry.
    clearControls();
    panCaption->clear();
    setEntryState(false);
    RefreshRange();
}

void TFGantt::cancelGanttExecute() {
    // A new entry is discarded; a stored one is reloaded from its tree item, which holds the
    // values of the last accept.
    if (fIdAct <= 0) {
        clearControls();
    } else {
        for (QTreeWidgetItem* item : AllItems(TreeGantt))
            if (RowOf(item).Level != GanttEdit::TaskGroup && RowOf(item).Id == fIdAct) ShowActivity(RowOf(item));
    }
    setEntryState(false);
}

void TFGantt::onSelection() {
    QTreeWidgetItem* item = TreeGantt->currentItem();
    if (!item) return;
    const TTGanttAc row = RowOf(item);
    // A task group clears the current activity and disables delete, but leaves the form's contents
    // in place.
    if (row.Level == GanttEdit::TaskGroup) {
        fIdAct = 0;
        delGantt->setEnabled(false);
        return;
    }
    ShowActivity(row);
}
