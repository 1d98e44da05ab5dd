#pragma once
// The Gantt plan of a section drawn as one standalone SVG document: a time
// axis of years, months and date markers, a row per task group and per
// activity with its bar and the links to predecessors, and a totals bar.
// Built from the GANTTACT rows; nothing is written to the database.
#include "platform/Json.h"

#include <QDate>
#include <QString>

class SqlDatabase;

namespace GanttPlan {

// Monday-to-Friday days from a to b, both days included, in either order.
int WorkingDaysBetween(const QDate& a, const QDate& b);

// Days of an activity from a to b (day counts; the time of day is ignored),
// both days included: with workingDays only Monday to Friday count.
int DayCount(double a, double b, bool workingDays);

// The whole day of a day count.
qint64 WholeDay(double days);

// The range of a plan: the first start day and the day after the last end
// day; a plan without activities runs from today to tomorrow.
struct Range {
    qint64 minDate = 0;
    qint64 maxDate = 0;
};
Range PlanRange(SqlDatabase& db, int idSection);

// The picture of the plan of section idSection over the range, with the
// "Gantt" object of the project settings (flags showDays, showHours,
// showWorkers, workingDays and the symbols symDay, symHour, symWorker).
QString Svg(SqlDatabase& db, int idSection, const Range& range, const JsonValue& gantt);

} // namespace GanttPlan
