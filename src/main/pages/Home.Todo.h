#pragma once
// The to-do tasks of the home page: coloured tiles in their order, a filter to
// the tasks due on one day, add / edit / delete, and reordering by dragging a
// tile onto another. A task made from another page is added through AddTask
// with the subject that page proposes (see TodoTasks::SubjectOf).
#include "editors/plans/Editors.Task.Core.h"

#include <QListWidget>
#include <QStyledItemDelegate>
#include <QWidget>

class QAction;
class QCheckBox;
class QDateEdit;
class QLabel;
class QToolButton;
class SqlDatabase;

// The tile list: dropping a dragged tile on another reports the move and
// leaves the order to its owner.
class TTaskTiles : public QListWidget {
    Q_OBJECT
public:
    explicit TTaskTiles(QWidget* parent = nullptr);
    enum Role { IdRole = Qt::UserRole, TitleRole, DescripRole, InfoRole, ColorRole };
signals:
    void tileMoved(int fromRow, int toRow);

protected:
    void dropEvent(QDropEvent* e) override;
};

// Paints one tile: the task's colour framed in white, the title in bold,
// the description and, on the right, the due date; a green frame when selected.
class TTaskTileDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class THomeTodo : public QWidget {
    Q_OBJECT
public:
    explicit THomeTodo(SqlDatabase& db, QWidget* parent = nullptr);

    // Texts from the language file (again after a change of language).
    void LoadCaptions();
    // Refills the tiles: all tasks, or those due on the filter's day.
    void LoadTasks();
    // The selected task, 0 when none.
    int SelectedTask() const { return fIdTask; }

    TTaskTiles* HtMetroPanel;
    QCheckBox* ckHasDo;
    QDateEdit* DTDateDo;
    QLabel* labToDo;
    QLabel* labTasks;
    // Edit (Alt+E) and delete (Ctrl+Alt+D) answer while the focus is in the
    // panel. Add has no key here: the window's own action (Ctrl+Alt+T, from
    // every page) calls AddTask with its page's subject.
    QAction* taAddTask;
    QAction* taEdTask;
    QAction* taDelTask;

public slots:
    // Opens the task dialog proposing `proposedTitle`; on OK the task is stored
    // for item itemId of kind tipo (1 project, 2 diagram, 3 code snippet, 0
    // none) and shown last, selected, also when the filter would hide it.
    void AddTask(const QString& proposedTitle, int tipo = 0, int itemId = 0);
    void EditTask();
    void DeleteTask();
    // A tile dragged from one place of the list to another.
    void MoveTile(int fromRow, int toRow);

private:
    void UpdateTaskActions();
    void select(int id);
    QListWidgetItem* tileOf(int id) const;
    static void fillTile(QListWidgetItem* item, const TTodoTask& task);

    SqlDatabase& m_db;
    int fIdTask = 0;
};
