#pragma once
// The commands of the Gantt plan editor over the database: the activities of
// a section grouped by task, the global task names, the candidate
// predecessors, effort in hours, storing and deleting activities, and the
// section's JSON with the picture width.
#include "foundation/UTypes.h"
#include "platform/Json.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class SqlDatabase;

namespace GanttEdit {

// Levels of the rows of the plan tree.
enum RowLevel : qint16 { TaskGroup = 0, GroupedActivity = 1, LooseActivity = 2 };

// A row at the top of the plan tree: a task group with its activities, or an
// activity without task (no children).
struct TreeRoot {
    TTGanttAc row;
    QList<TTGanttAc> children;
};

// The plan of a section as the editor shows it: groups in the order of their
// first activity; inside a group, activities without predecessor first, by
// start day. A task id without TASK row gives a group with an empty name.
QList<TreeRoot> PlanTree(SqlDatabase& db, int idSection);

// Full Unicode case folding ("Straße" and "STRASSE" fold alike).
QString FoldCase(const QString& text);

// Names of every task, in name order.
QStringList TaskNames(SqlDatabase& db);
// The name of a task; found is false when the row does not exist.
QString TaskName(SqlDatabase& db, int idTask, bool* found = nullptr);
// The task whose name equals `name` ignoring case (FoldCase);
// 0 when none does.
int FindTask(SqlDatabase& db, const QString& name);
// The task of a name typed by the user: 0 for an empty name, else the matching
// task, created when there is none (`created` then set).
int TaskIdFromName(SqlDatabase& db, const QString& name, bool* created = nullptr);

// A candidate predecessor: activity id and name.
using PriorItem = QPair<int, QString>;
// The predecessors offered for activity idAct (> 0): the other activities of
// the section starting before the whole day of `start`, by start day. The
// current link linkId is always among them, so keeping it never drops it. For
// a new activity (idAct <= 0) every activity of the section, by start day.
QList<PriorItem> PriorActivities(SqlDatabase& db, int idSection, int idAct, double start, int linkId);

// Day count of an activity with the plan settings ("workingDays").
int ActivityDays(double start, double end, const JsonValue& gantt);
// Effort: day count x persons x the settings' "hourDay".
double ActivityHours(double start, double end, int persons, const JsonValue& gantt);

// What the edit controls hold for one activity.
struct ActivityFields {
    int idTask = 0;
    int idLinked = 0;
    QString name;
    QString descrip;
    double dateIni = 0;
    double dateFin = 0;
    int persons = 1;
    double hours = 0;
    qint32 color = 0; // 0x00BBGGRR
};

// Stores the activity: changes row idAct (> 0) or appends one to the section.
// A row that no longer exists is appended again, so the input is not lost.
// Returns the activity's id.
int StoreActivity(SqlDatabase& db, int idSection, int idAct, const ActivityFields& fields);
// The tree row of a stored activity.
TTGanttAc ActivityRow(int idAct, const ActivityFields& fields);
// Deletes the activity; its successors lose their link. One transaction.
void DeleteActivity(SqlDatabase& db, int idAct);
// The names of the activities that follow activity idAct (their predecessor), by start day.
QStringList Successors(SqlDatabase& db, int idAct);
// The delete question about an activity: `question`, and when others follow
// it, `followersText` with %1 their number and %2 their names (at most
// eight named, then "…").
QString DeleteQuestion(const QString& question, const QString& followersText, const QStringList& successors);

// The JSON of a Gantt section (SECTIONS.DATA). An empty text starts as
// {"width":100}; a text that is not a JSON object is kept as it is and
// written back unchanged (`readable` false), only the width box then works.
class SectionJson {
public:
    void load(const QString& data);
    bool readable() const { return m_readable; }
    // "width" of the object, 100 when missing or out of 10..100.
    int width() const;
    void setWidth(int width);
    // The text to store.
    QString data() const;

private:
    JsonValue m_json = JsonValue::object();
    QString m_original;
    bool m_readable = true;
};
// The stored DATA of a section.
QString SectionData(SqlDatabase& db, int idSection);

} // namespace GanttEdit
