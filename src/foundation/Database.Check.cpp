#include "foundation/Database.Check.h"

#include <sqlite3.h>

namespace DatabaseCheck {

namespace {

enum class Outcome { Done, Busy, Stopped };

// Runs one statement to its end on the raw connection, handing each row's
// first column to `row`. Damage and every other error but a busy file or a
// stop are problems.
Outcome Run(sqlite3* db, const QString& sql, QStringList& problems, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* st = nullptr;
    const QByteArray s = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db, s.constData(), int(s.size()), &st, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            if (row) row(st);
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

QStringList ExistingTables(sqlite3* db, const QStringList& wanted) {
    QStringList found, ignored;
    Run(db, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY rootpage"), ignored,
        [&](sqlite3_stmt* st) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            if (wanted.isEmpty() || wanted.contains(name, Qt::CaseInsensitive)) found << name;
        });
    return found;
}

QString Quoted(const QString& name) { return QLatin1Char('"') + QString(name).replace('"', "\"\"") + QLatin1Char('"'); }

// The quick check of one table; false when it was stopped.
bool CheckOne(sqlite3* db, const QString& table, QStringList& problems) {
    const Outcome o = Run(db, QStringLiteral("PRAGMA quick_check(%1)").arg(Quoted(table)), problems,
                          [&](sqlite3_stmt* st) {
                              // One row may hold several problems, a line each.
                              const QString text =
                                  QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
                              if (text == QLatin1String("ok")) return;
                              for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                                  if (problems.size() < kMaxProblems) problems << line;
                          });
    return o != Outcome::Stopped;
}

} // namespace

QStringList CheckTables(SqlDatabase& db, const QStringList& tables) {
    QStringList problems;
    // The schema first: a table of a damaged schema cannot even be named.
    CheckOne(db.handle(), QStringLiteral("sqlite_schema"), problems);
    if (!problems.isEmpty()) return problems;
    for (const QString& t : ExistingTables(db.handle(), tables)) {
        CheckOne(db.handle(), t, problems);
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
    const QStringList present = ExistingTables(db.handle(), {});
    for (const auto& [table, sql] : lists) {
        if (!present.contains(QLatin1String(table), Qt::CaseInsensitive)) continue;
        QStringList found;
        if (Run(db.handle(), QLatin1String(sql), found, {}) == Outcome::Busy)
            found << QString::fromUtf8(sqlite3_errmsg(db.handle()));
        for (const QString& p : found)
            problems << QLatin1String(table) + QStringLiteral(": ") + p;
    }
    return problems;
}

QStringList Whole(const QString& path, const std::function<bool()>& stop) {
    SqlDatabase db;
    db.open(path, true);
    if (stop)
        sqlite3_progress_handler(
            db.handle(), 1000, [](void* f) { return (*static_cast<const std::function<bool()>*>(f))() ? 1 : 0; },
            const_cast<std::function<bool()>*>(&stop));
    QStringList problems;
    if (!CheckOne(db.handle(), QStringLiteral("sqlite_schema"), problems) || !problems.isEmpty()) return problems;
    for (const QString& t : ExistingTables(db.handle(), {})) {
        if ((stop && stop()) || !CheckOne(db.handle(), t, problems) || problems.size() >= kMaxProblems) break;
    }
    sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
    return problems;
}

QString DamagedText(const QString& path, const QStringList& problems, const QString& advice) {
    return QStringLiteral("La base de datos está dañada:\r\n") + path + QStringLiteral("\r\n\r\n") +
           problems.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n") + advice;
}

} // namespace DatabaseCheck
