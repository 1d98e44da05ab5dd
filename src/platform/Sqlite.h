#pragma once
// A thin layer over the SQLite C API: one connection, prepared statements with
// bound values, scalar reads and transactions that roll back unless committed.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

class SqlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromUtf8(what()); }
};

class SqlStatement;

class SqlDatabase {
public:
    SqlDatabase() = default;
    ~SqlDatabase();
    SqlDatabase(const SqlDatabase&) = delete;
    SqlDatabase& operator=(const SqlDatabase&) = delete;

    // Opens (creating when missing) the file; throws SqlError. A read-only
    // connection never creates nor writes the file.
    void open(const QString& path, bool readOnly = false);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

    // Runs one or more statements without results; throws SqlError.
    void exec(const QString& sql);
    // Runs a statement and returns the first column of the first row (null QVariant when no row).
    QVariant scalar(const QString& sql);
    SqlStatement prepare(const QString& sql);

    qint64 lastInsertId() const;
    int changes() const;
    bool inTransaction() const;
    bool tableExists(const QString& table);
    int tableCount();

    // Background reading that gives way to the program's writes. A connection
    // marked so only reads; whenever another connection of this process waits
    // for the file (a write wanting it whole), the statement running on this
    // one is interrupted: it ends with SQLITE_INTERRUPT and lets the file go,
    // so that the writer waits about as long as that takes. Such a connection
    // does not wait for the file itself: a busy file is reported at once.
    void setGivesWay(bool on);
    // Asks every connection that gives way to step aside now.
    static void AskToGiveWay();
    // How many times that has been asked, and how long ago it was last asked
    // (milliseconds; a large number when never): a reader reads again once
    // the writers have been done for a while.
    static quint64 WayRequests();
    static qint64 SinceWayAsked();

private:
    sqlite3* m_db = nullptr;
    QString m_path;
    bool m_givesWay = false;
};

// Quotes a text as an SQL string literal: single quotes, inner quotes doubled.
QString sqlQuote(const QString& text);

class SqlStatement {
public:
    SqlStatement() = default;
    SqlStatement(SqlDatabase* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    ~SqlStatement();
    SqlStatement(SqlStatement&& o) noexcept;
    SqlStatement& operator=(SqlStatement&& o) noexcept;
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    // 1-based positions, or names such as ":p".
    void bind(int index, const QVariant& value);
    void bind(const char* name, const QVariant& value);
    void bindNull(int index);
    void bindBlob(int index, const QByteArray& data);
    // Text already encoded as UTF-8 (no conversion, no temporary copy).
    void bindUtf8(int index, const QByteArray& utf8);
    // The same without any copy: utf8 must stay as it is until the statement
    // has been run (large texts).
    void bindUtf8Uncopied(int index, const QByteArray& utf8);
    void clearBindings();
    void reset();

    // Steps once; true while a row is available.
    bool next();
    // Runs to completion (for statements without rows).
    void run();

    int columnCount() const;
    QString columnName(int i) const;
    int columnIndex(const QString& name) const; // -1 when absent; names compared ignoring case
    bool isNull(int i) const;
    QVariant value(int i) const;
    QString text(int i) const;
    qint64 integer(int i) const;
    double real(int i) const;
    QByteArray blob(int i) const;
    // The column's bytes without a copy, valid until the next step or reset.
    QByteArrayView bytes(int i) const;

    sqlite3_stmt* handle() const { return m_stmt; }

private:
    SqlDatabase* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

// A page cache of `kib` KiB on the connection for the length of a piece of
// work; the previous size comes back at the end, also on failure. Made before
// the work's transaction, it lasts until that transaction has been committed:
// a cache made smaller earlier would write the changed pages out before the
// commit, at a cost.
class SqlCacheSize {
public:
    SqlCacheSize(SqlDatabase& db, int kib);
    ~SqlCacheSize();
    SqlCacheSize(const SqlCacheSize&) = delete;
    SqlCacheSize& operator=(const SqlCacheSize&) = delete;

private:
    SqlDatabase& m_db;
    qint64 m_previous = 0;
};

// Begins a transaction; rolls it back on destruction unless commit() was called.
// Opened inside another transaction it is a savepoint of that one.
class SqlTransaction {
public:
    explicit SqlTransaction(SqlDatabase& db);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;
    void commit();
    void rollback();

private:
    SqlDatabase& m_db;
    bool m_nested = false;
    bool m_open = true;
};
