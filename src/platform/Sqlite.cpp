/*
 * Wraps SQLite connections and prepared statements in C++ classes that throw SqlError, replaces
 * LIKE with a case- and accent-blind matcher, and lets background reader connections be
 * interrupted while another connection waits for the file. SqlDatabase opens a connection,
 * installs the busy handler and LIKE, and hands out SqlStatement objects that own their
 * sqlite3_stmt and point back to it. Connections that give way sit in a process-wide list under a
 * mutex, and each busy wait calls AskToGiveWay to interrupt them. SqlCacheSize and SqlTransaction
 * are scope guards that restore the cache size or undo unfinished work.
 */
#include "platform/Sqlite.h"
#include "platform/SearchText.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
// Builds the message from the connection's last error, with context in brackets when given;
// without a connection a fixed text is used.
[[noreturn]] void fail(sqlite3* db, const QString& context = {}) {
    QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("sin conexión");
    if (!context.isEmpty()) msg += QStringLiteral(" [") + context + QStringLiteral("]");
    throw SqlError(msg.toStdString());
}

// LIKE as a Spanish writer searches: blind to letter case for every letter, not
// only ASCII, and to accents ("GUIA" matches "Guía", "ÁRBOL" matches "arbol");
// the eñe is a letter of its own ("ñandu" matches "Ñandú", "nandu" does not).
// Same arguments as SQLite's own like(pattern, text [, escape]); '%' and '_' as usual.
struct LikeToken {
    // Char matches one given letter, One is '_' (any single letter), Many is '%' (any run, empty
    // included).
    enum Kind { Char, One, Many } kind;
    char32_t ch;
};

// A case-folded letter without its accents: the first letter of its canonical
// decomposition ("á" -> "a", "ǘ" -> "u"); "ñ" stays.
char32_t withoutAccents(char32_t c) {
    // The eñe is returned before decomposing, which would otherwise reduce it to n.
    if (c == U'\u00F1') return c;
    while (c >= 0xC0 && QChar::decompositionTag(c) == QChar::Canonical) {
        const QString d = QChar::decomposition(c);
        // A base outside the basic plane arrives as a surrogate pair and is rebuilt into one code
        // point.
        const char32_t base = d.isEmpty() ? 0 : d.at(0).isHighSurrogate() && d.size() > 1
                                                    ? QChar::surrogateToUcs4(d.at(0), d.at(1))
                                                    : d.at(0).unicode();
        if (base == 0 || base == c) break;
        c = base;
    }
    return c;
}

// Folded letters are looked up once: the ones a writer of Latin scripts types most.
char32_t foldLetter(char32_t c) {
    // Filled on first use with the folded form of every code point below 0x250; static
    // initialisation runs once even with several threads.
    static const std::vector<char32_t> latin = [] {
        std::vector<char32_t> t(0x250);
        for (char32_t i = 0; i < t.size(); ++i) t[i] = withoutAccents(QChar::toCaseFolded(i));
        return t;
    }();
    return c < latin.size() ? latin[c] : withoutAccents(QChar::toCaseFolded(c));
}

// Decodes UTF-8 into folded code points. Example: bytes C3 89 give ((0xC3 & 0x1F) << 6) | (0x89 &
// 0x3F) = 0xC9, "É", folded to "e".
void decodeFolded(const unsigned char* s, int n, std::u32string& out) {
    out.clear();
    for (int i = 0; i < n;) {
        const unsigned char b = s[i];
        char32_t c = b;
        int len = 1;
        // A lead byte without enough bytes left is taken alone, its byte value becoming the code
        // point.
        if (b >= 0xF0 && i + 3 < n) {
            c = ((b & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
            len = 4;
        } else if (b >= 0xE0 && i + 2 < n) {
            c = ((b & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
            len = 3;
        } else if (b >= 0xC0 && i + 1 < n) {
            c = ((b & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
            len = 2;
        }
        i += len;
        if (c < 0x80) {
            out.push_back(c >= 'A' && c <= 'Z' ? c + 32 : c);
        } else if (c >= 0x300 && c <= 0x36F) {
            // A combining accent typed apart: dropped, as the accent of a whole
            // letter is; the tilde after an "n" makes the eñe.
            if (c == 0x303 && !out.empty() && out.back() == U'n') out.back() = U'\u00F1';
        } else {
            out.push_back(foldLetter(c));
        }
    }
}

// On a mismatch it goes back to just after the last '%' and lets that '%' take one more letter:
// "a%c" on "abxc" matches a, lets '%' take b and x, then matches c.
bool likeMatch(const std::vector<LikeToken>& pat, const std::u32string& text) {
    size_t p = 0, t = 0;
    size_t starP = SIZE_MAX, starT = 0;
    while (t < text.size()) {
        if (p < pat.size() && pat[p].kind == LikeToken::Many) {
            starP = ++p;
            starT = t;
        } else if (p < pat.size() && (pat[p].kind == LikeToken::One || pat[p].ch == text[t])) {
            ++p;
            ++t;
        } else if (starP != SIZE_MAX) {
            p = starP;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p].kind == LikeToken::Many) ++p;
    // Trailing '%' tokens match the empty rest, so "ab%" matches "ab".
    return p == pat.size();
}

void unicodeLike(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    char32_t escape = 0;
    bool hasEscape = false;
    if (argc == 3) {
        std::u32string e;
        decodeFolded(sqlite3_value_text(argv[2]), sqlite3_value_bytes(argv[2]), e);
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e[0];
        hasEscape = true;
    }
    // The pattern is the same for every row of a statement: keep its tokens.
    auto* pat = static_cast<std::vector<LikeToken>*>(sqlite3_get_auxdata(ctx, 0));
    // Holds the tokens for this call; the heap copy goes to SQLite, which owns it and may free it
    // at any moment.
    std::vector<LikeToken> local;
    if (!pat) {
        std::u32string p;
        decodeFolded(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]), p);
        for (size_t i = 0; i < p.size(); ++i) {
            // An escape before another letter makes that letter literal, '%' and '_' included; an
            // escape as the last letter is read as an ordinary token.
            if (hasEscape && p[i] == escape && i + 1 < p.size())
                local.push_back({LikeToken::Char, p[++i]});
            else if (p[i] == U'%')
                local.push_back({LikeToken::Many, 0});
            else if (p[i] == U'_')
                local.push_back({LikeToken::One, 0});
            else
                local.push_back({LikeToken::Char, p[i]});
        }
        sqlite3_set_auxdata(ctx, 0, new std::vector<LikeToken>(local),
                            [](void* v) { delete static_cast<std::vector<LikeToken>*>(v); });
        pat = &local;
    }
    thread_local std::u32string text;
    decodeFolded(sqlite3_value_text(argv[1]), sqlite3_value_bytes(argv[1]), text);
    sqlite3_result_int(ctx, likeMatch(*pat, text) ? 1 : 0);
}
// The connections that give way to writes, and the requests made to them.
struct GiveWay {
    std::mutex mutex;
    std::vector<sqlite3*> readers;
    // Counts every call to AskToGiveWay, so a reader can tell whether new requests came in since
    // it last looked.
    std::atomic<quint64> requests{0};
    std::atomic<qint64> lastAskedNs{0}; // steady clock; 0 never
};

GiveWay& giveWay() {
    static GiveWay g;
    return g;
}

qint64 steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Waits for a busy file as long as SQLite's own busy timeout of five seconds
// would, asking the background readers to step aside at every turn: a write
// waits for them about a millisecond, for anything else (another program
// holding the file) up to five seconds. A connection that gives way does not
// wait at all.
int waitForFile(void* connection, int count) {
    // The pointer is the connection's m_givesWay flag: a giving-way connection returns 0 at once,
    // so SQLite reports the file busy instead of waiting.
    if (*static_cast<const bool*>(connection)) return 0;
    SqlDatabase::AskToGiveWay();
    static constexpr int kDelaysMs[] = {1, 1, 1, 2, 2, 5, 10, 10, 20, 25, 25, 50, 50, 100};
    static constexpr int kTimeoutMs = 5000;
    constexpr int n = int(std::size(kDelaysMs));
    int prior = 0;
    // prior is the time spent in earlier turns: at count 3 it is 1+1+1 = 3 and this turn waits 2
    // ms; from count 14 on each turn waits 100 ms.
    for (int i = 0; i < std::min(count, n); ++i) prior += kDelaysMs[i];
    int delay = kDelaysMs[std::min(count, n - 1)];
    if (count > n) prior += delay * (count - n);
    // The last turn ends at 5000 ms: at count 60 prior is 302 + 100*46 = 4902, so delay is 98; at
    // count 61 delay is negative and waiting stops.
    if (prior + delay > kTimeoutMs) delay = kTimeoutMs - prior;
    if (delay <= 0) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return 1;
}
} // namespace

SqlDatabase::~SqlDatabase() { close(); }

void SqlDatabase::setGivesWay(bool on) {
    GiveWay& g = giveWay();
    const std::lock_guard<std::mutex> lock(g.mutex);
    // Removing first keeps each handle in the list at most once, whether the flag is set again or
    // cleared.
    g.readers.erase(std::remove(g.readers.begin(), g.readers.end(), m_db), g.readers.end());
    m_givesWay = on && m_db;
    if (m_givesWay) g.readers.push_back(m_db);
}

void SqlDatabase::AskToGiveWay() {
    GiveWay& g = giveWay();
    // The request is recorded before interrupting, so a reader that polls WayRequests or
    // SinceWayAsked sees it even with no statement running.
    g.requests.fetch_add(1);
    g.lastAskedNs.store(steadyNs());
    const std::lock_guard<std::mutex> lock(g.mutex);
    for (sqlite3* db : g.readers) sqlite3_interrupt(db);
}

quint64 SqlDatabase::WayRequests() { return giveWay().requests.load(); }

qint64 SqlDatabase::SinceWayAsked() {
    const qint64 last = giveWay().lastAskedNs.load();
    // Milliseconds since the last request, or the largest qint64 when none was ever made.
    return last == 0 ? std::numeric_limits<qint64>::max() : (steadyNs() - last) / 1000000;
}

void SqlDatabase::open(const QString& path, bool readOnly) {
    close();
    sqlite3* db = nullptr;
    const QByteArray p = path.toUtf8();
    int rc = sqlite3_open_v2(p.constData(), &db, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    // On failure SQLite may still hand back a handle, which is closed here after its message is
    // read.
    if (rc != SQLITE_OK) {
        QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("unable to open database file");
        sqlite3_close(db);
        throw SqlError(msg.toStdString());
    }
    m_db = db;
    m_path = path;
    m_givesWay = false;
    // The handler gets the address of m_givesWay, so setGivesWay takes effect without reinstalling
    // it; the object must keep its address while open.
    sqlite3_busy_handler(m_db, waitForFile, &m_givesWay);
    sqlite3_extended_result_codes(m_db, 1);
    // Registering like with two and three arguments replaces SQLite's own LIKE and LIKE ... ESCAPE
    // on this connection.
    for (int args : {2, 3})
        sqlite3_create_function(m_db, "like", args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, unicodeLike,
                                nullptr, nullptr);
    // Touch the file so that an unreadable or non-database file fails here.
    try {
        exec(QStringLiteral("PRAGMA schema_version"));
    } catch (...) {
        close();
        throw;
    }
}

void SqlDatabase::close() {
    if (m_db) {
        // Leaves the readers list before the handle is closed, so AskToGiveWay never interrupts a
        // closed handle.
        if (m_givesWay) setGivesWay(false);
        // close_v2 lets statements still alive be finalized later; the handle is freed when the
        // last one goes.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void SqlDatabase::exec(const QString& sql) {
    if (!m_db) fail(nullptr);
    char* err = nullptr;
    const QByteArray s = sql.toUtf8();
    // sqlite3_exec runs every statement in the text in order, so several may be joined with ';'.
    if (sqlite3_exec(m_db, s.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_free(err);
        throw SqlError(msg.toStdString());
    }
}

SqlStatement SqlDatabase::prepare(const QString& sql) {
    if (!m_db) fail(nullptr);
    sqlite3_stmt* st = nullptr;
    const QByteArray s = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, s.constData(), static_cast<int>(s.size()), &st, nullptr) != SQLITE_OK)
        fail(m_db);
    return SqlStatement(this, st);
}

QVariant SqlDatabase::scalar(const QString& sql) {
    SqlStatement st = prepare(sql);
    // The first column of the first row, or an invalid QVariant when there are no rows.
    if (!st.next()) return {};
    return st.value(0);
}

qint64 SqlDatabase::lastInsertId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }
int SqlDatabase::changes() const { return m_db ? sqlite3_changes(m_db) : 0; }
bool SqlDatabase::inTransaction() const { return m_db && sqlite3_get_autocommit(m_db) == 0; }

bool SqlDatabase::tableExists(const QString& table) {
    // Both sides are upper-cased, so the case of table is ignored.
    SqlStatement st = prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND upper(name)=upper(?)"));
    st.bind(1, table);
    return st.next();
}

int SqlDatabase::tableCount() {
    return scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"))
        .toInt();
}

// Applies the same folding as the LIKE above, so text compared in code folds as the database does.
QString searchFolded(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::u32string folded;
    decodeFolded(reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()), folded);
    return QString::fromUcs4(folded.data(), qsizetype(folded.size()));
}

// Doubles every single quote and wraps the text in quotes: it's becomes 'it''s'.
QString sqlQuote(const QString& text) {
    QString r = text;
    r.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

SqlStatement::~SqlStatement() {
    if (m_stmt) sqlite3_finalize(m_stmt);
}

SqlStatement::SqlStatement(SqlStatement&& o) noexcept : m_db(o.m_db), m_stmt(o.m_stmt) {
    o.m_stmt = nullptr;
}

SqlStatement& SqlStatement::operator=(SqlStatement&& o) noexcept {
    if (this != &o) {
        if (m_stmt) sqlite3_finalize(m_stmt);
        m_db = o.m_db;
        m_stmt = o.m_stmt;
        o.m_stmt = nullptr;
    }
    return *this;
}

void SqlStatement::bind(int index, const QVariant& value) {
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::ULong:
            // Every integer kind is bound as 64-bit; bool becomes 0 or 1.
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since b is gone after this block.
            rc = sqlite3_bind_blob64(m_stmt, index, b.constData(), static_cast<sqlite3_uint64>(b.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray s = value.toString().toUtf8();
            rc = sqlite3_bind_text64(m_stmt, index, s.constData(), static_cast<sqlite3_uint64>(s.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        }
    }
    if (rc != SQLITE_OK) fail(m_db ? m_db->handle() : nullptr);
}

void SqlStatement::bind(const char* name, const QVariant& value) {
    // The name must carry its prefix as written in the SQL, such as ":id"; an unknown name throws.
    int idx = sqlite3_bind_parameter_index(m_stmt, name);
    if (idx <= 0) throw SqlError(std::string("parámetro desconocido: ") + name);
    bind(idx, value);
}

void SqlStatement::bindNull(int index) { sqlite3_bind_null(m_stmt, index); }

void SqlStatement::bindBlob(int index, const QByteArray& data) { bind(index, QVariant(data)); }

void SqlStatement::bindUtf8(int index, const QByteArray& utf8) {
    if (sqlite3_bind_text64(m_stmt, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT,
                            SQLITE_UTF8) != SQLITE_OK)
        fail(m_db ? m_db->handle() : nullptr);
}

// SQLITE_STATIC binds without a copy: utf8 must stay alive and unchanged until the statement is
// reset, rebound or finalized.
void SqlStatement::bindUtf8Uncopied(int index, const QByteArray& utf8) {
    if (sqlite3_bind_text64(m_stmt, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()), SQLITE_STATIC,
                            SQLITE_UTF8) != SQLITE_OK)
        fail(m_db ? m_db->handle() : nullptr);
}

void SqlStatement::clearBindings() { sqlite3_clear_bindings(m_stmt); }

void SqlStatement::reset() { sqlite3_reset(m_stmt); }

bool SqlStatement::next() {
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3* h = m_db ? m_db->handle() : nullptr;
    QString msg = h ? QString::fromUtf8(sqlite3_errmsg(h)) : QStringLiteral("error");
    // The message is read first, then the statement is reset so it can be stepped again after the
    // error.
    sqlite3_reset(m_stmt);
    throw SqlError(msg.toStdString());
}

void SqlStatement::run() {
    while (next()) {
    }
}

int SqlStatement::columnCount() const { return sqlite3_column_count(m_stmt); }

QString SqlStatement::columnName(int i) const { return QString::fromUtf8(sqlite3_column_name(m_stmt, i)); }

int SqlStatement::columnIndex(const QString& name) const {
    const int n = columnCount();
    for (int i = 0; i < n; ++i)
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

bool SqlStatement::isNull(int i) const { return sqlite3_column_type(m_stmt, i) == SQLITE_NULL; }

// Maps the current row's storage class to qlonglong, double, QString or QByteArray, and NULL to an
// invalid QVariant.
QVariant SqlStatement::value(int i) const {
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(m_stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, i));
    case SQLITE_TEXT:
        return QVariant(text(i));
    case SQLITE_BLOB:
        return QVariant(blob(i));
    default:
        return QVariant();
    }
}

QString SqlStatement::text(int i) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    if (!p) return {};
    // The byte count is passed so text holding zero bytes is kept whole.
    return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i));
}

qint64 SqlStatement::integer(int i) const { return sqlite3_column_int64(m_stmt, i); }

double SqlStatement::real(int i) const { return sqlite3_column_double(m_stmt, i); }

QByteArray SqlStatement::blob(int i) const {
    const void* p = sqlite3_column_blob(m_stmt, i);
    int n = sqlite3_column_bytes(m_stmt, i);
    if (!p || n <= 0) return {};
    return QByteArray(static_cast<const char*>(p), n);
}

// A view into SQLite's own buffer, valid only until the statement is stepped, reset or finalized.
QByteArrayView SqlStatement::bytes(int i) const {
    const void* p = sqlite3_column_blob(m_stmt, i);
    const int n = sqlite3_column_bytes(m_stmt, i);
    if (!p || n <= 0) return {};
    return QByteArrayView(static_cast<const char*>(p), n);
}

SqlCacheSize::SqlCacheSize(SqlDatabase& db, int kib) : m_db(db) {
    // Saves the setting as SQLite reports it; a negative cache_size counts KiB, so -kib sets kib
    // KiB.
    m_previous = m_db.scalar(QStringLiteral("PRAGMA cache_size")).toLongLong();
    m_db.exec(QStringLiteral("PRAGMA cache_size = -") + QString::number(kib));
}

SqlCacheSize::~SqlCacheSize() {
    try {
        m_db.exec(QStringLiteral("PRAGMA cache_size = ") + QString::number(m_previous));
    } catch (const SqlError&) {
    }
}

// Inside a transaction already open, a savepoint stands in for it: the inner
// work commits with the outer one, and a rollback undoes only the inner work.
SqlTransaction::SqlTransaction(SqlDatabase& db) : m_db(db), m_nested(db.inTransaction()) {
    // Every level uses the savepoint name sqltr; RELEASE and ROLLBACK TO act on the most recent
    // savepoint of that name, so nesting works.
    m_db.exec(m_nested ? QStringLiteral("SAVEPOINT sqltr") : QStringLiteral("BEGIN"));
}

SqlTransaction::~SqlTransaction() {
    // A transaction neither committed nor rolled back is undone when the object goes out of scope.
    if (m_open) {
        try {
            m_db.exec(m_nested ? QStringLiteral("ROLLBACK TO sqltr; RELEASE sqltr") : QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
    }
}

void SqlTransaction::commit() {
    if (!m_open) return;
    m_db.exec(m_nested ? QStringLiteral("RELEASE sqltr") : QStringLiteral("COMMIT"));
    // Cleared only after the COMMIT succeeds, so a failed commit is still rolled back by the
    // destructor.
    m_open = false;
}

void SqlTransaction::rollback() {
    if (!m_open) return;
    // Cleared first, so a rollback that throws is not tried again by the destructor.
    m_open = false;
    m_db.exec(m_nested ? QStringLiteral("ROLLBACK TO sqltr; RELEASE sqltr") : QStringLiteral("ROLLBACK"));
}
