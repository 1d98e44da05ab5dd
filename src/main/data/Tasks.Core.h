#pragma once
// The to-do tasks of the home page over the database: reading them in their
// order (all, or those due on one day), adding, changing, deleting and
// reordering, and what a new task proposes from the page it is made on.
#include "editors/plans/Editors.Task.Core.h"
#include "foundation/UTypes.h"

#include <QList>
#include <QString>

class SqlDatabase;

namespace TodoTasks {

// Tasks by position; with onlyDay, only those with a date due on the whole
// day of `day` (from its midnight to the next).
QList<TTodoTask> Load(SqlDatabase& db, bool onlyDay, double day);
// One task; Id 0 when it does not exist.
TTodoTask Read(SqlDatabase& db, int id);
// Appends the task after the last position; returns its id.
int Add(SqlDatabase& db, const TTodoTask& task);
// Writes colour, title, description, date and its flag of task.Id.
void Update(SqlDatabase& db, const TTodoTask& task);
void Remove(SqlDatabase& db, int id);
// Moves task `moved` to the position of task `target`; the tasks between move
// up or down by one. All positions are written in one transaction. False when
// either task does not exist.
bool Move(SqlDatabase& db, int moved, int target);

// What a task made on a page belongs to, and the title it proposes: the
// current project, diagram or code snippet by page; nothing on the home page
// or when the page has no current item.
struct Subject {
    int Tipo = 0;
    int ItemId = 0;
    QString Title;
};
Subject SubjectOf(SqlDatabase& db, TPantalla page, int curProjectId, int curDrawId, int curCodeId);

} // namespace TodoTasks
