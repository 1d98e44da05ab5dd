#include "main/pages/Home.Todo.h"

#include "editors/shared/Editors.DateField.h"
#include "editors/plans/Editors.Task.h"
#include "platform/Dialogs.h"
#include "foundation/UDM.h"
#include "foundation/Utils.h"
#include "main/data/Tasks.Core.h"
#include "platform/Formats.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

namespace {
QString lng(const char* id) {
    return DM ? DM->Lng(QString::fromLatin1(id)) : QString::fromLatin1(id);
}
// Every tile has this fixed size (uniform item sizes), so the delegate lays text out inside 230 by
// 90 pixels minus its margins.
constexpr int kTileWidth = 230;
constexpr int kTileHeight = 90;
} // namespace

// ---- tiles ----

TTaskTiles::TTaskTiles(QWidget* parent) : QListWidget(parent) {
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSpacing(4);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("QListWidget { background: #444444; }"));
    setItemDelegate(new TTaskTileDelegate(this));
}

void TTaskTiles::dropEvent(QDropEvent* e) {
    // The dragged tile is taken as the current row, as selection is single.
    const int from = currentRow();
    QListWidgetItem* target = itemAt(e->position().toPoint());
    // A drop on empty space targets the last row. For example, dropping the first of five tiles
    // past the end emits tileMoved(0, 4).
    const int to = target ? row(target) : count() - 1;
    // The owner stores the new order and refills the list.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    // Drops from other widgets, or onto the tile's own row, are accepted but change nothing.
    if (e->source() == this && from >= 0 && to >= 0 && from != to) emit tileMoved(from, to);
}

void TTaskTileDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QRect r = option.rect.adjusted(1, 1, -1, -1);
    const qint32 color = index.data(TTaskTiles::ColorRole).toInt();
    const QColor back = QColor::fromRgb(TUtils::ColorToCardinal(color));
    // The text is white or black, whichever GetContrastingColor picks against the tile's colour.
    const QColor fore = TUtils::GetContrastingColor(color) == kClWhite ? Qt::white : Qt::black;
    const bool selected = option.state & QStyle::State_Selected;
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->fillRect(r, back);
    // A selected tile shows only as a green border in place of the white one.
    p->setPen(QPen(selected ? QColor(0x05, 0xAA, 0x6E) : Qt::white, 2));
    p->drawRect(r.adjusted(1, 1, -1, -1));
    const QRect text = r.adjusted(8, 5, -8, -5);
    QFont caption = option.font;
    caption.setPixelSize(18);
    caption.setBold(true);
    QFont small = option.font;
    small.setPixelSize(14);
    p->setPen(fore);
    p->setFont(caption);
    const QFontMetrics cm(caption);
    p->drawText(QRect(text.left(), text.top(), text.width(), cm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                cm.elidedText(index.data(TTaskTiles::TitleRole).toString(), Qt::ElideRight, text.width()));
    p->setFont(small);
    const QFontMetrics sm(small);
    const QString info = index.data(TTaskTiles::InfoRole).toString();
    // The due text's width plus a 6 pixel gap, or zero when there is no due text, so the lines
    // keep the full width.
    const int infoWidth = info.isEmpty() ? 0 : sm.horizontalAdvance(info) + 6;
    // The area under the title line, after a 2 pixel gap; the due text sits at its bottom right.
    const QRect lower(text.left(), text.top() + cm.height() + 2, text.width(), text.bottom() - text.top() - cm.height() - 2);
    if (!info.isEmpty()) p->drawText(lower, Qt::AlignRight | Qt::AlignBottom, info);
    QString descrip = index.data(TTaskTiles::DescripRole).toString();
    descrip.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // As many lines as fit; the line beside the date stops short of it.
    QTextLayout layout(descrip, small);
    layout.beginLayout();
    const int maxLines = std::max(1, lower.height() / sm.height());
    const int infoTop = lower.bottom() - sm.height();
    qreal y = 0;
    int shown = 0;
    bool cut = false;
    QString lastText;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The line created past maxLines is never placed. It only marks that text remains, so the
        // last shown line gets the ellipsis.
        if (shown == maxLines) {
            cut = true;
            break;
        }
        // A line whose bottom would pass infoTop shares its row with the due text and is narrowed
        // by infoWidth.
        const bool besideInfo = lower.top() + y + sm.height() > infoTop;
        line.setLineWidth(besideInfo ? lower.width() - infoWidth : lower.width());
        line.setPosition(QPointF(0, y));
        y += sm.height();
        ++shown;
    }
    layout.endLayout();
    for (int i = 0; i < shown; ++i) {
        const QTextLine line = layout.lineAt(i);
        QString text = descrip.mid(line.textStart(), line.textLength());
        if (cut && i == shown - 1)
            text = sm.elidedText(text.trimmed() + QStringLiteral(" \u2026"), Qt::ElideRight, qRound(line.width()));
        // Line positions are relative to lower; the ascent turns each line's top into its
        // baseline.
        p->drawText(QPointF(lower.left(), lower.top() + line.y() + sm.ascent()), text.trimmed());
    }
    p->restore();
}

QSize TTaskTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {kTileWidth, kTileHeight};
}

// ---- panel ----

THomeTodo::THomeTodo(SqlDatabase& db, QWidget* parent) : QWidget(parent), m_db(db) {
    setObjectName(QStringLiteral("HomeTodo"));
    labTasks = new QLabel(this);
    labTasks->setObjectName(QStringLiteral("labTasks"));
    QFont f = labTasks->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    labTasks->setFont(f);

    auto makeAction = [this](const char* name, const QKeySequence& key) {
        auto* a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            // The shortcuts answer only while the focus is inside this panel or its children.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        addAction(a);
        return a;
    };
    taAddTask = makeAction("taAddTask", {});
    taEdTask = makeAction("taEdTask", QKeySequence(Qt::ALT | Qt::Key_E));
    taDelTask = makeAction("taDelTask", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
    connect(taAddTask, &QAction::triggered, this, [this] { AddTask(QString()); });
    connect(taEdTask, &QAction::triggered, this, &THomeTodo::EditTask);
    connect(taDelTask, &QAction::triggered, this, &THomeTodo::DeleteTask);

    auto* head = new QHBoxLayout;
    head->addWidget(labTasks);
    head->addStretch(1);
    for (QAction* a : {taAddTask, taEdTask, taDelTask}) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("but") + a->objectName());
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        head->addWidget(b);
    }

    labToDo = new QLabel(this);
    labToDo->setObjectName(QStringLiteral("labToDo"));
    ckHasDo = new QCheckBox(this);
    ckHasDo->setObjectName(QStringLiteral("ckHasDo"));
    DTDateDo = new QDateEdit(this);
    DTDateDo->setObjectName(QStringLiteral("DTDateDo"));
    DateField::Setup(DTDateDo, QStringLiteral("dd/MM/yyyy"));
    DTDateDo->setDate(Clock::today());
    auto* filter = new QHBoxLayout;
    filter->addWidget(ckHasDo);
    filter->addWidget(labToDo);
    filter->addWidget(DTDateDo);
    filter->addStretch(1);

    HtMetroPanel = new TTaskTiles(this);
    HtMetroPanel->setObjectName(QStringLiteral("HtMetroPanel"));

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addLayout(head);
    v->addLayout(filter);
    v->addWidget(HtMetroPanel, 1);

    // Toggling the day filter always reloads. A date change reloads only while the filter is on,
    // since the date is otherwise ignored.
    connect(ckHasDo, &QCheckBox::toggled, this, [this] { Guarded([this] { LoadTasks(); }); });
    connect(DTDateDo, &QDateEdit::dateChanged, this, [this] {
        if (ckHasDo->isChecked()) Guarded([this] { LoadTasks(); });
    });
    connect(HtMetroPanel, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // No current tile gives 0, which disables edit and delete.
        fIdTask = item ? item->data(TTaskTiles::IdRole).toInt() : 0;
        UpdateTaskActions();
    });
    connect(HtMetroPanel, &QListWidget::itemDoubleClicked, this, [this] { EditTask(); });
    connect(HtMetroPanel, &TTaskTiles::tileMoved, this, &THomeTodo::MoveTile);

    LoadCaptions();
    UpdateTaskActions();
}

void THomeTodo::LoadCaptions() {
    labTasks->setText(lng("proTasks"));
    labToDo->setText(lng("edgDateToDo"));
    ckHasDo->setText(lng("edgOnlyDay"));
    taAddTask->setText(lng("taAddTask"));
    taEdTask->setText(lng("taEdTask"));
    taDelTask->setText(lng("taDelTask"));
    for (QAction* a : {taAddTask, taEdTask, taDelTask}) {
        const QString hint = DM ? DM->LngHint(a->objectName()) : QString();
        a->setToolTip(hint.isEmpty() || hint == a->objectName() ? a->text() : hint);
    }
}

void THomeTodo::UpdateTaskActions() {
    taEdTask->setEnabled(fIdTask > 0);
    taDelTask->setEnabled(fIdTask > 0);
}

void THomeTodo::fillTile(QListWidgetItem* item, const TTodoTask& task) {
    item->setData(TTaskTiles::IdRole, task.Id);
    item->setData(TTaskTiles::TitleRole, task.Title);
    item->setData(TTaskTiles::DescripRole, task.Descrip);
    item->setData(TTaskTiles::InfoRole, TodoTask::DueText(task));
    item->setData(TTaskTiles::ColorRole, task.Color);
    item->setText(task.Title);
    item->setToolTip(task.Descrip.isEmpty() ? task.Title : task.Title + QLatin1Char('\n') + task.Descrip);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
}

QListWidgetItem* THomeTodo::tileOf(int id) const {
    for (int i = 0; i < HtMetroPanel->count(); ++i)
        if (HtMetroPanel->item(i)->data(TTaskTiles::IdRole).toInt() == id) return HtMetroPanel->item(i);
    return nullptr;
}

void THomeTodo::select(int id) {
    QListWidgetItem* item = tileOf(id);
    HtMetroPanel->setCurrentItem(item);
    if (!item) {
        HtMetroPanel->clearSelection();
        fIdTask = 0;
    }
    UpdateTaskActions();
}

void THomeTodo::LoadTasks() {
    // The selection is kept by id, since clearing the list drops its items.
    const int keep = fIdTask;
    {
        // Signals are blocked so that clearing and refilling do not fire currentItemChanged, which
        // would overwrite fIdTask midway.
        const QSignalBlocker block(HtMetroPanel);
        HtMetroPanel->clear();
        for (const TTodoTask& t :
             TodoTasks::Load(m_db, ckHasDo->isChecked(), DateTimeToDays(DTDateDo->date())))
            fillTile(new QListWidgetItem(HtMetroPanel), t);
    }
    fIdTask = 0;
    // If the kept task is no longer listed, select clears the selection and fIdTask stays 0.
    select(keep);
}

void THomeTodo::AddTask(const QString& proposedTitle, int tipo, int itemId) {
    Guarded([&] {
        TFAddTask dlg(this);
        dlg.Iniciar(proposedTitle, false);
        if (dlg.exec() != QDialog::Accepted) return;
        TTodoTask t = dlg.Values();
        // The item type is stored only with a positive itemId; otherwise both are 0, a task about
        // no item.
        t.Tipo = itemId > 0 ? tipo : 0;
        t.ItemId = itemId > 0 ? itemId : 0;
        t.Id = TodoTasks::Add(m_db, t);
        auto* item = new QListWidgetItem(HtMetroPanel);
        // The new tile is appended and filled from the row read back by its new id, without
        // reloading the list.
        fillTile(item, TodoTasks::Read(m_db, t.Id));
        select(t.Id);
    });
}

void THomeTodo::EditTask() {
    if (fIdTask <= 0) return;
    Guarded([&] {
        const TTodoTask stored = TodoTasks::Read(m_db, fIdTask);
        // A task that reads back with no id is no longer stored, and is not edited.
        if (stored.Id <= 0) return;
        TFAddTask dlg(this);
        dlg.Iniciar(QString(), true, stored);
        if (dlg.exec() != QDialog::Accepted) return;
        const TTodoTask t = dlg.Values();
        TodoTasks::Update(m_db, t);
        if (QListWidgetItem* item = tileOf(t.Id)) fillTile(item, TodoTasks::Read(m_db, t.Id));
        // The viewport is repainted so the delegate draws the tile's new roles.
        HtMetroPanel->viewport()->update();
    });
}

void THomeTodo::DeleteTask() {
    if (fIdTask <= 0) return;
    Guarded([&] {
        if (!TDialogs::ShowQuestion(window()->windowTitle(), lng("queRemoveTask"))) return;
        QListWidgetItem* item = tileOf(fIdTask);
        // If the selected id has no tile, nothing is removed from the database either.
        if (!item) return;
        TodoTasks::Remove(m_db, fIdTask);
        {
            // With signals blocked, deleting the item does not move fIdTask to a neighbouring
            // tile; the panel ends with no selection.
            const QSignalBlocker block(HtMetroPanel);
            delete item;
            HtMetroPanel->setCurrentItem(nullptr);
            HtMetroPanel->clearSelection();
        }
        fIdTask = 0;
        UpdateTaskActions();
    });
}

void THomeTodo::MoveTile(int fromRow, int toRow) {
    QListWidgetItem* from = HtMetroPanel->item(fromRow);
    QListWidgetItem* to = HtMetroPanel->item(toRow);
    // Rows outside the list are ignored.
    if (!from || !to) return;
    const int moved = from->data(TTaskTiles::IdRole).toInt();
    const int target = to->data(TTaskTiles::IdRole).toInt();
    Guarded([&] {
        // Rows become task ids before the store. When Move returns false the list is left as it
        // was. Otherwise fIdTask is set to the moved task, so LoadTasks reselects it in its new
        // place.
        if (!TodoTasks::Move(m_db, moved, target)) return;
        fIdTask = moved;
        LoadTasks();
    });
}
