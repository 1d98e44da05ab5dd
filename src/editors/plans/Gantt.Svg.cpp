/*
 * Draws a section's Gantt plan as an SVG string 908 points wide, reading the activities from
 * GANTTACT and the group names from TASK. Svg builds an Axis from the given range, takes the
 * picture height from counts of task groups and activities, and collects the axis marks. It then
 * appends the bands in a fixed order: head and styles, years, months, dates, activity rows, totals
 * and frame. The rows band returns the sums that the totals band prints. Every band uses one Axis,
 * so bars and dates line up. WorkingDaysBetween, DayCount and PlanRange can also be called on
 * their own.
 */
#include "editors/plans/Gantt.Svg.h"

#include "foundation/Utils.h"
#include "platform/Formats.h"
#include "platform/Sqlite.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <vector>

namespace GanttPlan {

namespace {

// The drawing area runs from x 4 to x 904, so the axis spans 900 points, leaving a 4-point margin
// on each side of the 908-wide picture.
constexpr int kLeft = 4;
constexpr int kRight = 904;
constexpr int kAxis = 900;

// Text from the data placed into the document.
QString Xml(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        default:
            // Tabs and line breaks are XML text; other control characters cannot appear in XML.
            if (c.unicode() >= 0x20 || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
                c == QLatin1Char('\r'))
                out += c;
        }
    }
    return out;
}

QString N(qint64 v) {
    return QString::number(v);
}

// Integer division rounding toward zero, as the layout asks.
qint64 Half(qint64 v) {
    // For example, a box 85 wide has its label centred 42 points from its left edge.
    return v / 2;
}

// A mark of the time axis.
enum class Mark { Start = 1, End = 2, Month = 4, Year = 5 };

// One axis mark gives its kind, the day count where it falls, and the month and year that the year
// and month bands draw from.
struct DateRow {
    Mark kind;
    qint64 day;
    int month;
    int year;
};

qint64 DayOf(const QDate& d) {
    return static_cast<qint64>(DateTimeToDays(d));
}

// Takes the date format's short month name, removes any dots and upper-cases ASCII a–z; other
// letters stay as they are. With initialOnly set, only the first character is kept.
QString MonthName(qint64 day, bool initialOnly) {
    QString name = FormatDateTime(QStringLiteral("mmm"), static_cast<double>(day));
    name.remove(QLatin1Char('.'));
    for (QChar& c : name)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
    if (initialOnly) return name.left(1);
    return name;
}

// Holds the flags and symbols read from the Gantt settings object. hours() formats a value with
// the "0.0 " pattern and appends the hour symbol.
struct Settings {
    bool showDays = false, showHours = false, showWorkers = false, workingDays = false;
    QString symDay, symHour, symWorker;
    bool anyLabel() const { return showDays || showHours || showWorkers; }
    QString hours(double h) const { return FormatFloat(QStringLiteral("0.0 ") + symHour, h); }
};

// The summary after a name: ": " + days + hours + workers as the flags ask.
// The symbols come from the settings and are escaped; the rest is markup text.
QString Summary(const Settings& s, qint64 days, double hours, qint64 workers) {
    // With no flag set the summary is empty. For example, showDays with symDay "d" and 3 days
    // gives ": 3 d-> ". When both hours and workers are shown, the workers follow the hours after
    // three spaces.
    if (!s.anyLabel()) return {};
    QString t = QStringLiteral(": ");
    if (s.showDays) t += N(days) + QLatin1Char(' ') + Xml(s.symDay) + QStringLiteral("-> ");
    if (s.showHours) t += Xml(s.hours(hours));
    if (s.showWorkers && s.showHours)
        t += QStringLiteral("   ") + N(workers) + QLatin1Char(' ') + Xml(s.symWorker);
    else if (s.showWorkers)
        t += N(workers) + QLatin1Char(' ') + Xml(s.symWorker);
    return t;
}

} // namespace

// Counts Monday-to-Friday dates between the two dates, both included, in either order; an invalid
// date gives 0. Each full week adds 5, and the remaining days are walked from the earlier date's
// weekday. For example, Friday to the following Tuesday is 5 days: no full week, and the walk Fri,
// Sat, Sun, Mon, Tue counts 3.
int WorkingDaysBetween(const QDate& a, const QDate& b) {
    if (!a.isValid() || !b.isValid()) return 0;
    const QDate s = std::min(a, b);
    const qint64 n = s.daysTo(std::max(a, b)) + 1;
    qint64 count = 5 * (n / 7);
    int wd = s.dayOfWeek(); // Monday 1 .. Sunday 7
    for (qint64 i = 0; i < n % 7; ++i) {
        if (wd <= 5) ++count;
        wd = wd == 7 ? 1 : wd + 1;
    }
    return static_cast<int>(count);
}

qint64 WholeDay(double days) {
    // Truncation drops the time of day from a day count, moving toward zero, so negative counts
    // are rounded up.
    return static_cast<qint64>(std::trunc(days));
}

// Gives the days from a to b, both ends included, with times of day ignored. For plain days the
// absolute difference makes the order irrelevant. For example, 10.7 to 12.2 gives 12 - 10 + 1 = 3.
int DayCount(double a, double b, bool workingDays) {
    const qint64 da = WholeDay(a);
    const qint64 db = WholeDay(b);
    if (workingDays)
        return WorkingDaysBetween(DaysToDate(static_cast<double>(da)), DaysToDate(static_cast<double>(db)));
    return static_cast<int>(std::llabs(db - da) + 1);
}

Range PlanRange(SqlDatabase& db, int idSection) {
    Range r;
    SqlStatement q = db.prepare(
        QStringLiteral("SELECT MIN(DATEINI),MAX(DATEFIN) FROM GANTTACT WHERE IDSECTION = ") + N(idSection));
    // MIN is NULL when the section has no activities, and then the range is today alone.
    if (q.next() && !q.isNull(0)) {
        r.minDate = WholeDay(q.real(0));
        // The +1 makes the end exclusive, so the last end day keeps its full width: a plan ending
        // on day 100 reaches as far as the x of day 101.
        r.maxDate = WholeDay(q.real(1)) + 1;
    } else {
        r.minDate = DayOf(Clock::today());
        r.maxDate = r.minDate + 1;
    }
    return r;
}

namespace {

// ---- reading ----

Settings ReadSettings(const JsonValue& gantt) {
    Settings st;
    st.showDays = Json::boolean(gantt, "showDays");
    st.showHours = Json::boolean(gantt, "showHours");
    st.showWorkers = Json::boolean(gantt, "showWorkers");
    st.workingDays = Json::boolean(gantt, "workingDays");
    st.symDay = Json::str(gantt, "symDay");
    st.symHour = Json::str(gantt, "symHour");
    st.symWorker = Json::str(gantt, "symWorker");
    return st;
}

// The time axis: day counts to x from kLeft over kAxis points.
struct Axis {
    qint64 minDate = 0, maxDate = 0, total = 0;
    // x(minDate) is kLeft, and so is any day when total is 0. The distance from minDate is taken
    // as an absolute value.
    qint64 x(qint64 day) const {
        const qint64 d = std::llabs(day - minDate);
        if (d <= 0 || total <= 0) return kLeft;
        // d * 900 / total to the nearest integer, a half to the even neighbour.
        const qint64 num = d * kAxis;
        qint64 q = num / total;
        const qint64 rem2 = 2 * (num % total);
        if (rem2 > total || (rem2 == total && (q % 2) != 0)) ++q;
        return kLeft + q;
    }
};

// The height of the picture: a band per task group and per activity, the
// axis bands and the totals band.
qint64 PictureHeight(SqlDatabase& db, const QString& sec, const Settings& st) {
    // The counts match how WriteRows moves down the page: 38 points per group header, 30 per
    // activity (8 before the bar and 22 after it), 62 above the first row, and 20 for the totals
    // band when either of its flags is set.
    qint64 groups = 0, activities = 0;
    {
        SqlStatement q = db.prepare(
            QStringLiteral("SELECT COUNT(DISTINCT(IDTASK)),COUNT(*) FROM GANTTACT WHERE IDSECTION = ") + sec);
        if (q.next()) {
            groups = q.integer(0);
            activities = q.integer(1);
        }
    }
    // COUNT(DISTINCT) leaves out NULL, which the rows read as task 0.
    if (activities > 0) {
        // The extra group is added only when some row has IDTASK NULL and no row has IDTASK 0,
        // because NULL and 0 rows share one band.
        SqlStatement q =
            db.prepare(QStringLiteral("SELECT COUNT(*) FROM GANTTACT WHERE IDSECTION = ") + sec +
                       QStringLiteral(" AND IDTASK IS NULL AND NOT EXISTS (SELECT 1 FROM GANTTACT "
                                      "WHERE IDSECTION = ") +
                       sec + QStringLiteral(" AND IDTASK = 0)"));
        if (q.next() && q.integer(0) > 0) ++groups;
    }
    return 38 * groups + 30 * activities + 62 + ((st.showHours || st.showDays) ? 20 : 0);
}

// The marks of the axis in day order: the first year and month of the range,
// every later month and year an activity reaches, and the start and end day
// of each activity (once per day).
std::vector<DateRow> ReadMarks(SqlDatabase& db, const QString& sec, qint64 minDate) {
    // Starts with a Year and a Month mark at minDate. For each activity read, in date order, it
    // steps month by month up to the start and end days. It adds a Month mark on the first of
    // every month it passes, and a Year mark on 1 January whenever December rolls over.
    std::vector<DateRow> dates;
    const QDate minD = DaysToDate(static_cast<double>(minDate));
    int mo = minD.month();
    int yr = minD.year();
    dates.push_back({Mark::Year, minDate, mo, yr});
    dates.push_back({Mark::Month, minDate, mo, yr});
    // Only Start and End marks are checked here, so a start day that falls on a month's first day
    // still gets its own mark. A day that is the start of one activity and the end of another is
    // marked once, with the kind it was first found as.
    auto hasMarker = [&](qint64 day) {
        return std::any_of(dates.begin(), dates.end(), [&](const DateRow& r) {
            return (r.kind == Mark::Start || r.kind == Mark::End) && r.day == day;
        });
    };
    SqlStatement q = db.prepare(QStringLiteral("SELECT DATEINI,DATEFIN FROM GANTTACT WHERE IDSECTION = ") + sec +
                                QStringLiteral(" ORDER BY DATEINI,DATEFIN"));
    while (q.next()) {
        const qint64 days[2] = {WholeDay(q.real(0)), WholeDay(q.real(1))};
        for (const qint64 day : days) {
            const QDate d = DaysToDate(static_cast<double>(day));
            // Comparing 100·year + month keeps December of one year below January of the next,
            // because 100·y + 12 < 100·(y+1) + 1.
            while (100 * yr + mo < 100 * d.year() + d.month()) {
                if (mo == 12) {
                    mo = 1;
                    ++yr;
                    dates.push_back({Mark::Year, DayOf(QDate(yr, 1, 1)), 1, yr});
                } else {
                    ++mo;
                }
                dates.push_back({Mark::Month, DayOf(QDate(yr, mo, 1)), mo, yr});
            }
        }
        for (int k = 0; k < 2; ++k) {
            if (!hasMarker(days[k])) {
                const QDate d = DaysToDate(static_cast<double>(days[k]));
                dates.push_back({k == 0 ? Mark::Start : Mark::End, days[k], d.month(), d.year()});
            }
        }
    }
    // A stable sort keeps the insertion order among marks on the same day, so a Year mark stays
    // ahead of the Month mark for the same first of January.
    std::stable_sort(dates.begin(), dates.end(), [](const DateRow& a, const DateRow& b) { return a.day < b.day; });
    return dates;
}

// Picks out the marks of the given kinds and keeps their day order.
std::vector<DateRow> MarksOf(const std::vector<DateRow>& dates, std::initializer_list<Mark> kinds) {
    std::vector<DateRow> out;
    for (const DateRow& r : dates)
        if (std::find(kinds.begin(), kinds.end(), r.kind) != kinds.end()) out.push_back(r);
    return out;
}

// ---- writers, one per band ----

void WriteHead(QString& s, qint64 H) {
    s += QStringLiteral("<svg width=\"908\" height=\"") + N(H) +
         QStringLiteral(
             "\" xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">");
    s += QStringLiteral(
        "<style>.fecha { font: 8pt Arial;}.fechaB { font: bold 8pt Arial;}.actif { font: italic 10pt "
        "sans-serif; }"
        ".task {fill:gray;}.taskf {font: bold 10pt sans-serif;fill: white;}"
        ".lineTask {stroke:rgb(255,0,0);stroke-width:2\";}.lineActi {stroke:rgb(255,0,0);stroke-width:1\";}"
        ".lineDay {stroke:#E0E0E0;stroke-width:1;}.lineGap {stroke:brown;stroke-width:1;}"
        ".lineLink {stroke:blue;stroke-width:1;}.yearRe {fill:black;}"
        ".yearMo {fill:black;stroke-width:1;stroke:white}.month {fill:white;stroke-width:1;stroke:gray}"
        ".monthon {fill:rgb(200,200,200)}.monthoff {fill:rgb(220,220,220)}"
        ".year1 {font: bold 11pt sans-serif;fill: white;}.year2 {font: bold 11pt sans-serif;fill: black;}"
        ".monthd {font: 10pt sans-serif;fill: black;}.days {fill:rgb(240,240,240)}"
        ".day {fill:white;stroke-width:1;stroke:silver}</style>");
}

// Year band: one box per year the plan touches.
void WriteYearBand(QString& s, const std::vector<DateRow>& dates, const Axis& axis) {
    const auto years = MarksOf(dates, {Mark::Year});
    auto box = [&](qint64 x, qint64 w, qint64 cx, const char* cls, int year) {
        s += QStringLiteral("<rect x=\"") + N(x) + QStringLiteral("\" y=\"0\" width=\"") + N(w) +
             QStringLiteral("\" height=\"20\" class=\"") + QLatin1String(cls) + QStringLiteral("\" />");
        s += QStringLiteral("<text x=\"") + N(cx) +
             QStringLiteral("\" y=\"14\" class=\"year1\" text-anchor=\"middle\" alignment-baseline=\"central\">") +
             N(year) + QStringLiteral("</text>");
    };
    // A single year fills the whole axis. Otherwise each year's box ends at the x of its 31
    // December; the first box starts at 4 and the last runs to kRight.
    if (years.size() == 1) {
        box(4, 900, 450, "yearRe", years[0].year);
        return;
    }
    qint64 prev = 0;
    for (size_t i = 0; i < years.size(); ++i) {
        const qint64 X = axis.x(DayOf(QDate(years[i].year, 12, 31)));
        if (i == 0) {
            box(4, X, Half(X), "yearMo", years[i].year);
            prev = X;
        } else if (i + 1 < years.size()) {
            box(prev, X - prev, prev + Half(X - prev), "yearMo", years[i].year);
            prev = X;
        } else {
            box(prev, kRight - prev, prev + Half(kRight - prev), "yearMo", years[i].year);
        }
    }
}

// Month band: one box per month, shaded in turn, the name cut to its initial where it does not fit.
void WriteMonthBand(QString& s, const std::vector<DateRow>& dates, const Axis& axis) {
    // Months follow the same pattern as years, each box ending at the x of the month's last day.
    // The single-month case passes full, so its name is never shortened. In the other cases a name
    // is cut to its initial when the available width is under 18 points: X for the first box, the
    // box width for the middle ones, and 896 - prev for the last.
    const auto months = MarksOf(dates, {Mark::Month});
    bool on = true;
    auto box = [&](qint64 x, qint64 w, qint64 cx, qint64 available, qint64 day, bool full) {
        s += QStringLiteral("<rect x=\"") + N(x) + QStringLiteral("\" y=\"20\" width=\"") + N(w) +
             QStringLiteral("\" height=\"14\" class=\"") +
             (on ? QStringLiteral("monthon") : QStringLiteral("monthoff")) + QStringLiteral("\" />");
        s += QStringLiteral("<text x=\"") + N(cx) +
             QStringLiteral("\" y=\"32\" class=\"monthd\" text-anchor=\"middle\" alignment-baseline=\"central\">") +
             Xml(MonthName(day, !full && available < 18)) + QStringLiteral("</text>");
        // Flipping after each box makes neighbouring months alternate between the monthon and
        // monthoff shades.
        on = !on;
    };
    if (months.size() == 1) {
        box(4, 900, 450, 900, months[0].day, true);
        return;
    }
    qint64 prev = 0;
    for (size_t i = 0; i < months.size(); ++i) {
        const QDate first(months[i].year, months[i].month, 1);
        const qint64 X = axis.x(DayOf(first.addDays(first.daysInMonth() - 1)));
        if (i == 0) {
            box(4, X, Half(X), X, months[i].day, false);
            prev = X;
        } else if (i + 1 < months.size()) {
            box(prev, X - prev, prev + Half(X - prev), X - prev, months[i].day, false);
            prev = X;
        } else {
            box(prev, kRight - prev, prev + Half(kRight - prev), 896 - prev, months[i].day, false);
        }
    }
}

// Date band: the first and last day, and a day line with its number at each
// start and end of an activity (numbers on two rows in turn).
void WriteDateBand(QString& s, const std::vector<DateRow>& dates, const Axis& axis, qint64 B) {
    // Day numbers alternate between y 44 and y 54 so that nearby marks do not overlap. The first
    // and last days of the range are written with two digits at x 4 and x 888. Marks on those two
    // days are skipped, and each other mark gets a light line from y 54 down to the frame foot B.
    s += QStringLiteral("<rect x=\"4\" y=\"34\" width=\"900\" height=\"24\" class=\"days\" />");
    qint64 ty = 44;
    auto flip = [&] { ty = ty == 44 ? 54 : 44; };
    auto dayOf = [](qint64 day) { return DaysToDate(static_cast<double>(day)).day(); };
    auto edge = [&](qint64 x, qint64 day) {
        s += QStringLiteral("<text x=\"") + N(x) + QStringLiteral("\" y=\"") + N(ty) +
             QStringLiteral("\" class=\"fechaB\">") + QStringLiteral("%1").arg(dayOf(day), 2, 10, QLatin1Char('0')) +
             QStringLiteral("</text>");
    };
    edge(4, axis.minDate);
    flip();
    for (const DateRow& r : MarksOf(dates, {Mark::Start, Mark::End})) {
        if (r.day == axis.minDate || r.day == axis.maxDate) continue;
        const qint64 X = axis.x(r.day);
        s += QStringLiteral("<line x1=\"") + N(X) + QStringLiteral("\" y1=\"54\" x2=\"") + N(X) +
             QStringLiteral("\" y2=\"") + N(B) + QStringLiteral("\" class=\"lineDay\"/>");
        s += QStringLiteral("<text x=\"") + N(X) + QStringLiteral("\" y=\"") + N(ty) +
             QStringLiteral("\" class=\"fecha\" text-anchor=\"middle\" alignment-baseline=\"central\">") +
             N(dayOf(r.day)) + QStringLiteral("</text>");
        flip();
    }
    edge(888, axis.maxDate);
}

// These are summed over all activities for the totals band. Nothing is added unless some label
// flag is set, and days are added only with showDays.
struct Totals {
    qint64 days = 0;
    float hours = 0;
};

// Rows band: a header bar per task group with its summary, and per activity
// its name and summary, the gap line from the start of the plan, its bar and
// the link from its predecessor.
Totals WriteRows(QString& s, SqlDatabase& db, const QString& sec, const Settings& st, const Axis& axis) {
    struct Pos {
        qint64 x1, y1, x2, y2;
    };
    // Each drawn bar's start and end are kept by activity id, so a later activity linked to it can
    // draw its arrow. A predecessor that has not been drawn yet gets no arrow.
    QHash<qint64, Pos> positions;
    Totals totals;
    qint64 cur = 0;
    qint64 workers = 0, days = 0;
    float hours = 0;
    qsizetype placeholderAt = -1; // where the open group's summary goes
    // A group's summary is known only after its last activity, so it is inserted afterwards at the
    // position saved right after the header label. Inserting before any later text keeps that
    // position valid.
    auto closeGroup = [&] {
        if (placeholderAt < 0) return;
        s.insert(placeholderAt, Summary(st, days, static_cast<double>(hours), workers));
        placeholderAt = -1;
    };
    SqlStatement q = db.prepare(
        QStringLiteral("SELECT IDGANTTACT,IDTASK,IDLINKED,POSIT,NAME,DESCRIP,DATEINI,DATEFIN,PERSONS,HOURS,COLOR "
                       "FROM GANTTACT WHERE IDSECTION = ") +
        sec + QStringLiteral(" ORDER BY IDTASK,IDLINKED,DATEINI"));
    SqlStatement task = db.prepare(QStringLiteral("SELECT NAME FROM TASK WHERE IDTASK = ?"));
    bool first = true;
    qint64 y = 62;
    while (q.next()) {
        const qint64 id = q.integer(0);
        const qint64 idTask = q.integer(1);
        const qint64 idLinked = q.integer(2);
        const QString name = q.text(4);
        const qint64 dIni = WholeDay(q.real(6));
        const qint64 dFin = WholeDay(q.real(7));
        const qint64 persons = q.integer(8);
        const double rowHours = q.real(9);
        const qint64 color = q.integer(10);
        if (first) {
            // When the first row has no task (IDTASK 0, or NULL read as 0), no header bar is drawn
            // and the rows start at 84 instead of 62.
            y = idTask < 1 ? 84 : 62;
            first = false;
        }
        const qint64 xs = axis.x(dIni);
        // Using dFin + 1 makes the bar cover the whole end day; for example, an activity from day
        // 10 to day 10 runs from x(10) to x(11).
        const qint64 xe = axis.x(dFin + 1);
        // A header bar is written only when the task id changes. Rows with task 0 open no group
        // and add nothing to any group's sums.
        if (idTask >= 1 && idTask != cur) {
            closeGroup();
            workers = 0;
            days = 0;
            hours = 0;
            s += QStringLiteral("<rect x=\"8\" y=\"") + N(y) +
                 QStringLiteral("\" width=\"892\" height=\"16\" class=\"task\" />");
            cur = idTask;
            // The single prepared name query is reset and rebound for each group instead of being
            // prepared again.
            task.reset();
            task.clearBindings();
            task.bind(1, cur);
            QString label = QStringLiteral("----");
            if (task.next()) label = Xml(task.text(0));
            s += QStringLiteral("<text x=\"12\" y=\"") + N(y + 14) + QStringLiteral("\" class=\"taskf\">") + label;
            placeholderAt = s.size();
            s += QStringLiteral("</text>");
            y += 38;
        }
        const int count = DayCount(static_cast<double>(dIni), static_cast<double>(dFin), st.workingDays);
        if (idTask >= 1) {
            // In the group summary, workers is the largest PERSONS value in the group, while hours
            // and days are sums.
            workers = std::max(workers, persons);
            hours += static_cast<float>(rowHours);
            days += count;
        }
        // The brown gap line runs from x 8 to 4 points before the bar, and it is drawn only when
        // the activity does not start on the plan's first day.
        if (dIni != axis.minDate)
            s += QStringLiteral("<line x1=\"8\" y1=\"") + N(y + 8) + QStringLiteral("\" x2=\"") + N(xs - 4) +
                 QStringLiteral("\" y2=\"") + N(y + 8) + QStringLiteral("\" class=\"lineGap\"/>");
        if (st.anyLabel()) {
            if (st.showDays) totals.days += count;
            totals.hours += static_cast<float>(rowHours);
        }
        s += QStringLiteral("<text x=\"8\" y=\"") + N(y) + QStringLiteral("\" class=\"actif\">") + Xml(name) +
             Summary(st, count, rowHours, persons) + QStringLiteral("</text>");
        // The name's baseline sits at the row's top y; the bar's centre line is 8 points below it.
        y += 8;
        // The stored end is x(dFin), not x(dFin + 1), so a successor's link starts inside the
        // predecessor's last day.
        positions.insert(id, {xs, y, axis.x(dFin), y});
        s += QStringLiteral("<line x1=\"") + N(xs) + QStringLiteral("\" y1=\"") + N(y) + QStringLiteral("\" x2=\"") +
             N(xe) + QStringLiteral("\" y2=\"") + N(y) + QStringLiteral("\" style=\"stroke: ") +
             TUtils::ColorToHtml1(static_cast<TColor>(color)) + QStringLiteral("; stroke-width: 12;\"/>");
        if (idLinked > 0 && positions.contains(idLinked)) {
            const Pos p = positions.value(idLinked);
            const qint64 qx = p.x2, qy = p.y2, sx = xs, sy = y;
            auto line = [&](qint64 x1, qint64 y1, qint64 x2, qint64 y2) {
                s += QStringLiteral("<line x1=\"") + N(x1) + QStringLiteral("\" y1=\"") + N(y1) +
                     QStringLiteral("\" x2=\"") + N(x2) + QStringLiteral("\" y2=\"") + N(y2) +
                     QStringLiteral("\" class=\"lineLink\"/>");
            };
            qint64 ax = sx;
            // When the predecessor's end is within 8 points of this bar's start, one line runs
            // straight down to 6 points above the bar and the head is drawn under the
            // predecessor's end. Otherwise a horizontal line and then a vertical one lead to the
            // bar's start. For example, an end at 300 and a start at 304 gives one line with its
            // head at x 300.
            if (std::llabs(qx - sx) <= 8) {
                line(qx, qy, sx, sy - 6);
                ax = qx;
            } else {
                line(qx, qy, sx, qy);
                line(sx, qy, sx, sy - 6);
            }
            const qint64 ay = sy;
            s += QStringLiteral("<polygon points=\"") + N(ax - 4) + QLatin1Char(',') + N(ay - 10) + QLatin1Char(' ') +
                 N(ax + 4) + QLatin1Char(',') + N(ay - 10) + QLatin1Char(' ') + N(ax) + QLatin1Char(',') +
                 N(ay - 6) + QStringLiteral("\" style=\"fill:blue\" />");
        }
        // Together with the earlier 8, this makes the 30 points per activity that PictureHeight
        // counts.
        y += 22;
    }
    // The last group's summary is placed after the loop, because no later header closes that
    // group.
    if (cur > 0) closeGroup();
    return totals;
}

// Totals band at the foot of the picture.
void WriteTotalsBand(QString& s, const Settings& st, const Totals& totals, qint64 B) {
    // This band fills the 20 points that PictureHeight adds for the same two flags, and its text
    // is right-aligned at x 900 just above the frame's foot.
    if (!st.showHours && !st.showDays) return;
    QString text;
    if (st.showDays) text += N(totals.days) + QLatin1Char(' ') + Xml(st.symDay) + QStringLiteral("-> ");
    if (st.showHours) text += Xml(st.hours(static_cast<double>(totals.hours)));
    s += QStringLiteral("<rect x=\"4\" y=\"") + N(B - 20) +
         QStringLiteral("\" width=\"900\" height=\"20\" class=\"yearRe\" />");
    s += QStringLiteral("<text x=\"900\" y=\"") + N(B - 4) +
         QStringLiteral("\" class=\"year1\" text-anchor=\"end\" alignment-baseline=\"bottom\">") + text +
         QStringLiteral("</text>");
}

void WriteFrame(QString& s, qint64 B) {
    // The frame is made of a line under the date band at y 58, the two sides from y 34 down to B,
    // and the foot at B; the closing tag then ends the document.
    const qint64 frame[4][4] = {{4, 58, 904, 58}, {4, 34, 4, B}, {904, 34, 904, B}, {4, B, 904, B}};
    for (const auto& f : frame)
        s += QStringLiteral("<line x1=\"") + N(f[0]) + QStringLiteral("\" y1=\"") + N(f[1]) +
             QStringLiteral("\" x2=\"") + N(f[2]) + QStringLiteral("\" y2=\"") + N(f[3]) +
             QStringLiteral("\" class=\"lineDay\"/>");
    s += QStringLiteral("</svg>");
}

} // namespace

QString Svg(SqlDatabase& db, int idSection, const Range& range, const JsonValue& gantt) {
    const Settings st = ReadSettings(gantt);
    const QString sec = N(idSection);
    Axis axis;
    axis.minDate = range.minDate;
    axis.maxDate = range.maxDate;
    // total is the range length in days and is the divisor in Axis::x.
    axis.total = std::llabs(axis.maxDate - axis.minDate);
    const qint64 H = PictureHeight(db, sec, st);
    const qint64 B = H - 4; // the foot of the frame
    const std::vector<DateRow> dates = ReadMarks(db, sec, axis.minDate);

    QString s;
    s.reserve(4096);
    // The bands are appended from top to bottom; later SVG elements paint over earlier ones, so
    // the activity bars cover the date band's day lines.
    WriteHead(s, H);
    WriteYearBand(s, dates, axis);
    WriteMonthBand(s, dates, axis);
    WriteDateBand(s, dates, axis, B);
    const Totals totals = WriteRows(s, db, sec, st, axis);
    WriteTotalsBand(s, st, totals, B);
    WriteFrame(s, B);
    return s;
}

} // namespace GanttPlan
