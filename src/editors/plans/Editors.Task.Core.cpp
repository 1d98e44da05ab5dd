/*
 * Creates a default to-do task and formats its due date for display, working only on the TTodoTask
 * value it is given.
 */
#include "editors/plans/Editors.Task.Core.h"

#include "platform/Formats.h"

namespace TodoTask {

TTodoTask NewTask(const QString& title, double now) {
    TTodoTask t;
    t.Title = title;
    t.Color = 0xFFFFFF;
    t.DateDo = now;
    t.HasDo = false;
    return t;
}

QString DueText(const TTodoTask& task) {
    return task.HasDo ? FormatDateTime(QStringLiteral("dd-mm-yyyy"), task.DateDo) : QString();
}

} // namespace TodoTask
