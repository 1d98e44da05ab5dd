/*
 * Reads and writes the Gantt activities, tasks and section data of a plan in SQLite for the Gantt
 * editor. PlanTree turns a section's GANTTACT rows into a list of roots: an activity without a
 * task stands alone, and the activities of a task hang under a group head made when that task is
 * first seen. StoreActivity, ActivityRow and DeleteActivity keep the table and the in-memory rows
 * in step. Task names are compared through FoldCase, so names differing only in case find the same
 * task. SectionJson holds a section's JSON options and writes data it could not parse back
 * untouched.
 */
#include "editors/plans/Editors.Gantt.Core.h"

#include "editors/plans/Gantt.Svg.h"
#include "platform/Sqlite.h"

#include <algorithm>
#include <cmath>

namespace GanttEdit {

namespace {

QString N(qint64 v) {
    return QString::number(v);
}

// Characters whose case folding is more than one character (the "F" rows of
// the Unicode case-folding table); the others fold one to one.
struct MultiFold {
    char32_t from;
    char32_t to[3];
};
// Kept in ascending order of from, which the lower_bound search in FoldCase needs; an entry out of
// order would make lookups miss.
constexpr MultiFold kMultiFolds[] = {
    {0x00DF, {0x0073, 0x0073, 0x0000}},
    {0x0130, {0x0069, 0x0307, 0x0000}},
    {0x0149, {0x02BC, 0x006E, 0x0000}},
    {0x01F0, {0x006A, 0x030C, 0x0000}},
    {0x0390, {0x03B9, 0x0308, 0x0301}},
    {0x03B0, {0x03C5, 0x0308, 0x0301}},
    {0x0587, {0x0565, 0x0582, 0x0000}},
    {0x1E96, {0x0068, 0x0331, 0x0000}},
    {0x1E97, {0x0074, 0x0308, 0x0000}},
    {0x1E98, {0x0077, 0x030A, 0x0000}},
    {0x1E99, {0x0079, 0x030A, 0x0000}},
    {0x1E9A, {0x0061, 0x02BE, 0x0000}},
    {0x1E9E, {0x0073, 0x0073, 0x0000}},
    {0x1F50, {0x03C5, 0x0313, 0x0000}},
    {0x1F52, {0x03C5, 0x0313, 0x0300}},
    {0x1F54, {0x03C5, 0x0313, 0x0301}},
    {0x1F56, {0x03C5, 0x0313, 0x0342}},
    {0x1F80, {0x1F00, 0x03B9, 0x0000}},
    {0x1F81, {0x1F01, 0x03B9, 0x0000}},
    {0x1F82, {0x1F02, 0x03B9, 0x0000}},
    {0x1F83, {0x1F03, 0x03B9, 0x0000}},
    {0x1F84, {0x1F04, 0x03B9, 0x0000}},
    {0x1F85, {0x1F05, 0x03B9, 0x0000}},
    {0x1F86, {0x1F06, 0x03B9, 0x0000}},
    {0x1F87, {0x1F07, 0x03B9, 0x0000}},
    {0x1F88, {0x1F00, 0x03B9, 0x0000}},
    {0x1F89, {0x1F01, 0x03B9, 0x0000}},
    {0x1F8A, {0x1F02, 0x03B9, 0x0000}},
    {0x1F8B, {0x1F03, 0x03B9, 0x0000}},
    {0x1F8C, {0x1F04, 0x03B9, 0x0000}},
    {0x1F8D, {0x1F05, 0x03B9, 0x0000}},
    {0x1F8E, {0x1F06, 0x03B9, 0x0000}},
    {0x1F8F, {0x1F07, 0x03B9, 0x0000}},
    {0x1F90, {0x1F20, 0x03B9, 0x0000}},
    {0x1F91, {0x1F21, 0x03B9, 0x0000}},
    {0x1F92, {0x1F22, 0x03B9, 0x0000}},
    {0x1F93, {0x1F23, 0x03B9, 0x0000}},
    {0x1F94, {0x1F24, 0x03B9, 0x0000}},
    {0x1F95, {0x1F25, 0x03B9, 0x0000}},
    {0x1F96, {0x1F26, 0x03B9, 0x0000}},
    {0x1F97, {0x1F27, 0x03B9, 0x0000}},
    {0x1F98, {0x1F20, 0x03B9, 0x0000}},
    {0x1F99, {0x1F21, 0x03B9, 0x0000}},
    {0x1F9A, {0x1F22, 0x03B9, 0x0000}},
    {0x1F9B, {0x1F23, 0x03B9, 0x0000}},
    {0x1F9C, {0x1F24, 0x03B9, 0x0000}},
    {0x1F9D, {0x1F25, 0x03B9, 0x0000}},
    {0x1F9E, {0x1F26, 0x03B9, 0x0000}},
    {0x1F9F, {0x1F27, 0x03B9, 0x0000}},
    {0x1FA0, {0x1F60, 0x03B9, 0x0000}},
    {0x1FA1, {0x1F61, 0x03B9, 0x0000}},
    {0x1FA2, {0x1F62, 0x03B9, 0x0000}},
    {0x1FA3, {0x1F63, 0x03B9, 0x0000}},
    {0x1FA4, {0x1F64, 0x03B9, 0x0000}},
    {0x1FA5, {0x1F65, 0x03B9, 0x0000}},
    {0x1FA6, {0x1F66, 0x03B9, 0x0000}},
    {0x1FA7, {0x1F67, 0x03B9, 0x0000}},
    {0x1FA8, {0x1F60, 0x03B9, 0x0000}},
    {0x1FA9, {0x1F61, 0x03B9, 0x0000}},
    {0x1FAA, {0x1F62, 0x03B9, 0x0000}},
    {0x1FAB, {0x1F63, 0x03B9, 0x0000}},
    {0x1FAC, {0x1F64, 0x03B9, 0x0000}},
    {0x1FAD, {0x1F65, 0x03B9, 0x0000}},
    {0x1FAE, {0x1F66, 0x03B9, 0x0000}},
    {0x1FAF, {0x1F67, 0x03B9, 0x0000}},
    {0x1FB2, {0x1F70, 0x03B9, 0x0000}},
    {0x1FB3, {0x03B1, 0x03B9, 0x0000}},
    {0x1FB4, {0x03AC, 0x03B9, 0x0000}},
    {0x1FB6, {0x03B1, 0x0342, 0x0000}},
    {0x1FB7, {0x03B1, 0x0342, 0x03B9}},
    {0x1FBC, {0x03B1, 0x03B9, 0x0000}},
    {0x1FC2, {0x1F74, 0x03B9, 0x0000}},
    {0x1FC3, {0x03B7, 0x03B9, 0x0000}},
    {0x1FC4, {0x03AE, 0x03B9, 0x0000}},
    {0x1FC6, {0x03B7, 0x0342, 0x0000}},
    {0x1FC7, {0x03B7, 0x0342, 0x03B9}},
    {0x1FCC, {0x03B7, 0x03B9, 0x0000}},
    {0x1FD2, {0x03B9, 0x0308, 0x0300}},
    {0x1FD3, {0x03B9, 0x0308, 0x0301}},
    {0x1FD6, {0x03B9, 0x0342, 0x0000}},
    {0x1FD7, {0x03B9, 0x0308, 0x0342}},
    {0x1FE2, {0x03C5, 0x0308, 0x0300}},
    {0x1FE3, {0x03C5, 0x0308, 0x0301}},
    {0x1FE4, {0x03C1, 0x0313, 0x0000}},
    {0x1FE6, {0x03C5, 0x0342, 0x0000}},
    {0x1FE7, {0x03C5, 0x0308, 0x0342}},
    {0x1FF2, {0x1F7C, 0x03B9, 0x0000}},
    {0x1FF3, {0x03C9, 0x03B9, 0x0000}},
    {0x1FF4, {0x03CE, 0x03B9, 0x0000}},
    {0x1FF6, {0x03C9, 0x0342, 0x0000}},
    {0x1FF7, {0x03C9, 0x0342, 0x03B9}},
    {0x1FFC, {0x03C9, 0x03B9, 0x0000}},
    {0xFB00, {0x0066, 0x0066, 0x0000}},
    {0xFB01, {0x0066, 0x0069, 0x0000}},
    {0xFB02, {0x0066, 0x006C, 0x0000}},
    {0xFB03, {0x0066, 0x0066, 0x0069}},
    {0xFB04, {0x0066, 0x0066, 0x006C}},
    {0xFB05, {0x0073, 0x0074, 0x0000}},
    {0xFB06, {0x0073, 0x0074, 0x0000}},
    {0xFB13, {0x0574, 0x0576, 0x0000}},
    {0xFB14, {0x0574, 0x0565, 0x0000}},
    {0xFB15, {0x0574, 0x056B, 0x0000}},
    {0xFB16, {0x057E, 0x0576, 0x0000}},
    {0xFB17, {0x0574, 0x056D, 0x0000}},
};

// Column numbers follow the SELECT list in PlanTree; an IdTask of zero or less makes the row a
// loose activity.
TTGanttAc RowFrom(SqlStatement& q) {
    TTGanttAc r;
    r.Id = static_cast<int>(q.integer(0));
    r.IdTask = static_cast<int>(q.integer(1));
    r.IdLink = static_cast<int>(q.integer(2));
    r.Pos = static_cast<qint16>(q.integer(3));
    r.Name = q.text(4);
    r.Descrip = q.text(5);
    r.Desde = q.real(6);
    r.Hasta = q.real(7);
    r.Persons = static_cast<qint16>(q.integer(8));
    r.Hours = q.real(9);
    r.Color = static_cast<qint32>(q.integer(10));
    r.Level = r.IdTask <= 0 ? LooseActivity : GroupedActivity;
    return r;
}

} // namespace

// Works on whole code points from toUcs4, so surrogate pairs are folded as one character; a table
// hit adds two or three code points, so the result can be longer than the input and the reserve is
// only a starting size.
QString FoldCase(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const char32_t cp : text.toUcs4()) {
        const auto hit = std::lower_bound(std::begin(kMultiFolds), std::end(kMultiFolds), cp,
                                          [](const MultiFold& m, char32_t c) { return m.from < c; });
        if (hit != std::end(kMultiFolds) && hit->from == cp) {
            for (const char32_t t : hit->to)
                if (t) out += QString::fromUcs4(&t, 1);
        } else {
            const char32_t f = QChar::toCaseFolded(cp);
            out += QString::fromUcs4(&f, 1);
        }
    }
    return out;
}

// Rows come ordered by IDLINKED and then DATEINI; each group head is appended when its task's
// first activity is read, so groups keep the order of first appearance, and children keep query
// order.
QList<TreeRoot> PlanTree(SqlDatabase& db, int idSection) {
    QList<TreeRoot> roots;
    SqlStatement q = db.prepare(
        QStringLiteral("SELECT IDGANTTACT,IDTASK,IDLINKED,POSIT,NAME,DESCRIP,DATEINI,DATEFIN,PERSONS,HOURS,COLOR "
                       "FROM GANTTACT WHERE IDSECTION = ") +
        N(idSection) + QStringLiteral(" ORDER BY IDLINKED,DATEINI"));
    while (q.next()) {
        const TTGanttAc act = RowFrom(q);
        if (act.Level == LooseActivity) {
            roots.append({act, {}});
            continue;
        }
        auto group = std::find_if(roots.begin(), roots.end(), [&](const TreeRoot& r) {
            return r.row.Level == TaskGroup && r.row.Id == act.IdTask;
        });
        if (group == roots.end()) {
            TTGanttAc head;
            head.Level = TaskGroup;
            head.Id = act.IdTask;
            // A task id with no TASK row gives the head an empty name.
            head.Name = TaskName(db, act.IdTask);
            roots.append({head, {}});
            group = roots.end() - 1;
        }
        group->children.append(act);
    }
    return roots;
}

QStringList TaskNames(SqlDatabase& db) {
    QStringList names;
    SqlStatement q = db.prepare(QStringLiteral("SELECT * FROM TASK ORDER BY NAME"));
    // The NAME column is looked up by name because the query selects every column.
    const int col = q.columnIndex(QStringLiteral("NAME"));
    while (q.next()) names << q.text(col);
    return names;
}

// A missing task and a task with an empty name both return an empty string; only found tells them
// apart.
QString TaskName(SqlDatabase& db, int idTask, bool* found) {
    SqlStatement q = db.prepare(QStringLiteral("SELECT NAME FROM TASK WHERE IDTASK = ?"));
    q.bind(1, idTask);
    const bool hit = q.next();
    if (found) *found = hit;
    return hit ? q.text(0) : QString();
}

// Every task is read and folded; when several fold equal, the lowest IDTASK wins, and 0 means no
// match.
int FindTask(SqlDatabase& db, const QString& name) {
    const QString folded = FoldCase(name);
    SqlStatement q = db.prepare(QStringLiteral("SELECT IDTASK,NAME FROM TASK ORDER BY IDTASK"));
    while (q.next())
        if (FoldCase(q.text(1)) == folded) return static_cast<int>(q.integer(0));
    return 0;
}

// An empty name means no task and inserts nothing; otherwise an existing task is reused, and only
// a new name is inserted, with its case as typed.
int TaskIdFromName(SqlDatabase& db, const QString& name, bool* created) {
    if (created) *created = false;
    if (name.isEmpty()) return 0;
    if (const int id = FindTask(db, name); id > 0) return id;
    SqlStatement ins = db.prepare(QStringLiteral("INSERT INTO TASK (NAME) VALUES (?)"));
    ins.bind(1, name);
    ins.run();
    if (created) *created = true;
    return static_cast<int>(db.lastInsertId());
}

QList<PriorItem> PriorActivities(SqlDatabase& db, int idSection, int idAct, double start, int linkId) {
    QList<PriorItem> items;
    QString sql = QStringLiteral("SELECT IDGANTTACT,NAME FROM GANTTACT WHERE IDSECTION = ") + N(idSection);
    // A new activity lists every activity of the section; an existing one excludes itself and
    // those starting on or after the whole day of its start.
    if (idAct > 0) {
        sql += QStringLiteral(" AND IDGANTTACT <> ") + N(idAct);
        const QString before = QStringLiteral("DATEINI < ") + N(GanttPlan::WholeDay(start));
        // The stored link stays listed even when the start moved before it.
        if (linkId > 0)
            sql += QStringLiteral(" AND (") + before + QStringLiteral(" OR IDGANTTACT = ") + N(linkId) +
                   QLatin1Char(')');
        else
            sql += QStringLiteral(" AND ") + before;
    }
    sql += QStringLiteral(" ORDER BY DATEINI");
    SqlStatement q = db.prepare(sql);
    while (q.next()) items.append({static_cast<int>(q.integer(0)), q.text(1)});
    return items;
}

int ActivityDays(double start, double end, const JsonValue& gantt) {
    // DayCount takes the end first; the workingDays option of the gantt JSON chooses the kind of
    // day counting.
    return GanttPlan::DayCount(end, start, Json::boolean(gantt, "workingDays"));
}

double ActivityHours(double start, double end, int persons, const JsonValue& gantt) {
    // For example, 5 days, 2 persons and an hourDay of 8 give 80 hours.
    return ActivityDays(start, end, gantt) * static_cast<double>(persons) * Json::number(gantt, "hourDay");
}

namespace {
// Binds the named parameters that the UPDATE and the INSERT share; :id and :sec are bound by each
// caller.
void BindFields(SqlStatement& st, const ActivityFields& f) {
    st.bind(":link", f.idLinked);
    st.bind(":name", f.name);
    st.bind(":ini", f.dateIni);
    st.bind(":fin", f.dateFin);
    st.bind(":persons", f.persons);
    st.bind(":descrip", f.descrip);
    st.bind(":hours", f.hours);
    st.bind(":task", f.idTask);
    st.bind(":color", f.color);
}
} // namespace

// POSIT is set to 0 on both paths; the id that now holds the row is returned.
int StoreActivity(SqlDatabase& db, int idSection, int idAct, const ActivityFields& fields) {
    if (idAct > 0) {
        SqlStatement up = db.prepare(QStringLiteral(
            "UPDATE GANTTACT SET IDLINKED = :link, POSIT = 0, NAME = :name, DATEINI = :ini, DATEFIN = :fin, "
            "PERSONS = :persons, DESCRIP = :descrip, HOURS = :hours, IDTASK = :task, COLOR = :color "
            "WHERE IDGANTTACT = :id"));
        BindFields(up, fields);
        up.bind(":id", idAct);
        up.run();
        // When no row matched, for instance because it was deleted meanwhile, the activity is
        // inserted under a new id.
        if (db.changes() > 0) return idAct;
    }
    SqlStatement ins = db.prepare(
        QStringLiteral("INSERT INTO GANTTACT (IDSECTION,IDLINKED,POSIT,NAME,DATEINI,DATEFIN,PERSONS,DESCRIP,"
                       "HOURS,IDTASK,COLOR) VALUES (:sec,:link,0,:name,:ini,:fin,:persons,:descrip,:hours,:task,"
                       ":color)"));
    BindFields(ins, fields);
    ins.bind(":sec", idSection);
    ins.run();
    return static_cast<int>(db.lastInsertId());
}

TTGanttAc ActivityRow(int idAct, const ActivityFields& f) {
    TTGanttAc r;
    // Uses the same rule as RowFrom, task id above 0 for grouped, so a stored row and a rebuilt
    // one agree.
    r.Level = f.idTask > 0 ? GroupedActivity : LooseActivity;
    r.Id = idAct;
    r.IdLink = f.idLinked;
    r.IdTask = f.idTask;
    r.Pos = 0;
    r.Desde = f.dateIni;
    r.Hasta = f.dateFin;
    r.Persons = static_cast<qint16>(f.persons);
    r.Hours = f.hours;
    r.Name = f.name;
    r.Descrip = f.descrip;
    r.Color = f.color;
    return r;
}

void DeleteActivity(SqlDatabase& db, int idAct) {
    if (idAct <= 0) return;
    // The delete and the unlinking of its successors commit together, so no activity is left
    // pointing at the removed id.
    SqlTransaction tr(db);
    db.exec(QStringLiteral("DELETE FROM GANTTACT WHERE IDGANTTACT = ") + N(idAct));
    db.exec(QStringLiteral("UPDATE GANTTACT SET IDLINKED = 0 WHERE IDLINKED = ") + N(idAct));
    tr.commit();
}

QStringList Successors(SqlDatabase& db, int idAct) {
    QStringList names;
    if (idAct <= 0) return names;
    SqlStatement q = db.prepare(
        QStringLiteral("SELECT NAME FROM GANTTACT WHERE IDLINKED = ? AND IDGANTTACT <> ? ORDER BY DATEINI, NAME"));
    q.bind(1, idAct);
    q.bind(2, idAct);
    while (q.next()) names << q.text(0);
    return names;
}

// followersText must hold two placeholders: the count and the names.
QString DeleteQuestion(const QString& question, const QString& followersText, const QStringList& successors) {
    if (successors.isEmpty()) return question;
    constexpr int kNamed = 8;
    QStringList quoted;
    // For example, 10 successors give 8 quoted names followed by ", …", and the count 10.
    for (const QString& name : successors.mid(0, kNamed))
        quoted << QStringLiteral("«") + name + QStringLiteral("»");
    QString names = quoted.join(QStringLiteral(", "));
    if (successors.size() > kNamed) names += QStringLiteral(", …");
    return question + QStringLiteral("\n\n") + followersText.arg(QString::number(successors.size()), names);
}

void SectionJson::load(const QString& data) {
    m_original = data;
    m_readable = true;
    // Blank data starts from a width of 100.
    if (data.trimmed().isEmpty()) {
        m_json = Json::parse("{\"width\":100}");
        return;
    }
    try {
        m_json = Json::parseObject(data);
    } catch (const JsonError&) {
        // Unparsable data keeps the default options in memory, but data() returns the original
        // text, so a setWidth made then is not written out.
        m_readable = false;
        m_json = Json::parse("{\"width\":100}");
    }
}

int SectionJson::width() const {
    const qint64 w = Json::integer(m_json, "width");
    // An out-of-range stored width such as 5 reads as 100, while setWidth(5) clamps it to 10.
    return w >= 10 && w <= 100 ? static_cast<int>(w) : 100;
}

void SectionJson::setWidth(int width) {
    Json::set(m_json, "width", std::clamp(width, 10, 100));
}

QString SectionJson::data() const {
    return m_readable ? Json::dump(m_json) : m_original;
}

QString SectionData(SqlDatabase& db, int idSection) {
    SqlStatement q = db.prepare(QStringLiteral("SELECT DATA FROM SECTIONS WHERE IDSECTION = ?"));
    q.bind(1, idSection);
    // An empty string when the section has no row.
    return q.next() ? q.text(0) : QString();
}

} // namespace GanttEdit
