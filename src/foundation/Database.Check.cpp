#include "foundation/Database.Check.h"

#include "foundation/Shared.AsyncTask.h"

#include <sqlite3.h>
#include <chrono>
#include <thread>

namespace DatabaseCheck {

namespace {

enum class Outcome { Done, Busy, Stopped };

// Runs one statement to its end on the raw connection, the first column of
// each row into `rows` (when given). Damage and every other error but a busy
// file or an interruption are problems.
Outcome Run(sqlite3* db, const QString& sql, QStringList& problems, QStringList* rows) {
    sqlite3_stmt* st = nullptr;
    const QByteArray s = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db, s.constData(), int(s.size()), &st, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            if (rows) *rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    switch (rc & 0xff) {
    case SQLITE_DONE: return Outcome::Done;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Outcome::Busy;
    case SQLITE_INTERRUPT: return Outcome::Stopped;
    default:
        if (problems.size() < kMaxProblems) problems << message;
        return Outcome::Done;
    }
}

// How the checks read: one statement, its problems and its rows.
using Reader = std::function<Outcome(const QString& sql, QStringList& problems, QStringList* rows)>;

Reader Once(sqlite3* db) {
    return [db](const QString& sql, QStringList& problems, QStringList* rows) { return Run(db, sql, problems, rows); };
}

// The reading of the whole file: a connection that gives way to the
// program's writes (see SqlDatabase::setGivesWay). A statement interrupted for
// a write, or that found the file busy, runs again from its start once the
// writers have been done for kQuietMs; only a run to the end counts. Stopped
// only when `stop` says so.
class GivingWay {
public:
    static constexpr qint64 kQuietMs = 250;

    GivingWay(SqlDatabase& db, const std::function<bool()>& stop) : m_db(db), m_stop(stop) {
        m_db.setGivesWay(true);
        // Asked between statements and inside long ones; the interruption of a
        // write reaches also the long steps (the check of a table's pages).
        sqlite3_progress_handler(
            m_db.handle(), 100, [](void* self) { return static_cast<GivingWay*>(self)->mustEnd() ? 1 : 0; }, this);
    }
    ~GivingWay() { sqlite3_progress_handler(m_db.handle(), 0, nullptr, nullptr); }

    Outcome operator()(const QString& sql, QStringList& problems, QStringList* rows) {
        for (;;) {
            while (SqlDatabase::SinceWayAsked() < kQuietMs)
                if (!pause(10)) return Outcome::Stopped;
            if (stopped()) return Outcome::Stopped;
            m_requests = SqlDatabase::WayRequests();
            QStringList found, read;
            const Outcome o = Run(m_db.handle(), sql, found, rows ? &read : nullptr);
            if (o == Outcome::Done) {
                for (const QString& p : found)
                    if (problems.size() < kMaxProblems) problems << p;
                if (rows) *rows << read;
                return o;
            }
            if (stopped()) return Outcome::Stopped;
            // Busy without a write of this program asking: another program
            // holds the file; try again a while later.
            if (o == Outcome::Busy && !pause(kQuietMs)) return Outcome::Stopped;
        }
    }

private:
    bool stopped() const { return m_stop && m_stop(); }
    // Sleeps `ms` in short steps; false when stopped meanwhile.
    bool pause(int ms) const {
        for (int slept = 0; slept < ms; slept += 10) {
            if (stopped()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return !stopped();
    }
    bool mustEnd() const { return stopped() || SqlDatabase::WayRequests() != m_requests; }

    SqlDatabase& m_db;
    const std::function<bool()>& m_stop;
    quint64 m_requests = 0;
};

// The tables of the file (all when `wanted` is empty); false when stopped.
bool ExistingTables(const Reader& read, const QStringList& wanted, QStringList& found) {
    QStringList ignored, names;
    if (read(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY rootpage"), ignored,
             &names) == Outcome::Stopped)
        return false;
    for (const QString& name : names)
        if (wanted.isEmpty() || wanted.contains(name, Qt::CaseInsensitive)) found << name;
    return true;
}

QString Quoted(const QString& name) { return QLatin1Char('"') + QString(name).replace('"', "\"\"") + QLatin1Char('"'); }

// The quick check of one table; false when it was stopped.
bool CheckOne(const Reader& read, const QString& table, QStringList& problems) {
    QStringList rows;
    const Outcome o = read(QStringLiteral("PRAGMA quick_check(%1)").arg(Quoted(table)), problems, &rows);
    for (const QString& text : rows) {
        if (text == QLatin1String("ok")) continue;
        // One row may hold several problems, a line each.
        for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (problems.size() < kMaxProblems) problems << line;
    }
    return o != Outcome::Stopped;
}

} // namespace

QStringList CheckTables(SqlDatabase& db, const QStringList& tables) {
    const Reader read = Once(db.handle());
    QStringList problems, present;
    // The schema first: a table of a damaged schema cannot even be named.
    CheckOne(read, QStringLiteral("sqlite_schema"), problems);
    if (!problems.isEmpty()) return problems;
    ExistingTables(read, tables, present);
    for (const QString& t : present) {
        CheckOne(read, t, problems);
        if (problems.size() >= kMaxProblems) break;
    }
    return problems;
}

QStringList AtStart(SqlDatabase& db) {
    QStringList problems = CheckTables(db, {QStringLiteral("SETTING"), QStringLiteral("DOTASK")});
    if (!problems.isEmpty()) return problems;
    // The home page lists the newest projects, code snippets and diagrams
    // from every row of their tables: those pages are read here, the columns
    // it reads and no more (not the documents, code or drawings they hold).
    static const char* const lists[][2] = {
        {"PROJECTS", "SELECT IDPROJECT, NAME, DATEMOD FROM PROJECTS"},
        {"CODE", "SELECT IDCODE, NAME, DATEM FROM CODE"},
        {"DRAWS", "SELECT IDDRAW, NAME, DATEMOD FROM DRAWS"},
    };
    QStringList present;
    ExistingTables(Once(db.handle()), {}, present);
    for (const auto& [table, sql] : lists) {
        if (!present.contains(QLatin1String(table), Qt::CaseInsensitive)) continue;
        QStringList found;
        if (Run(db.handle(), QLatin1String(sql), found, nullptr) == Outcome::Busy)
            found << QString::fromUtf8(sqlite3_errmsg(db.handle()));
        for (const QString& p : found)
            problems << QLatin1String(table) + QStringLiteral(": ") + p;
    }
    return problems;
}

QStringList Whole(const QString& path, const std::function<bool()>& stop) {
    SqlDatabase db;
    db.open(path, true);
    GivingWay reader(db, stop);
    const Reader read = [&reader](const QString& sql, QStringList& problems, QStringList* rows) {
        return reader(sql, problems, rows);
    };
    QStringList problems, tables;
    if (!CheckOne(read, QStringLiteral("sqlite_schema"), problems) || !problems.isEmpty()) return problems;
    if (!ExistingTables(read, {}, tables)) return problems;
    for (const QString& t : tables)
        if (!CheckOne(read, t, problems) || problems.size() >= kMaxProblems) break;
    return problems;
}

void WholeInBackground::Start(QObject* context, const QString& path, std::function<void(const QStringList&)> onDone) {
    const auto stop = m_stop;
    Async::Run<QStringList>(
        context, [path, stop] { return Whole(path, [stop] { return stop->load(); }); },
        [stop, onDone = std::move(onDone)](const QStringList& problems) {
            // A check cut short says nothing about the file.
            if (!stop->load() && onDone) onDone(problems);
        },
        [](std::exception_ptr, const QString&) {});
}

void WholeInBackground::Stop() {
    m_stop->store(true);
    SqlDatabase::AskToGiveWay();
}

QString DamagedText(const QString& path, const QStringList& problems, const QString& advice) {
    return QStringLiteral("La base de datos está dañada:\r\n") + path + QStringLiteral("\r\n\r\n") +
           problems.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n") + advice;
}

} // namespace DatabaseCheck
