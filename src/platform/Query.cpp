#include "platform/Query.h"

#include <QRegularExpression>
#include <sqlite3.h>

// ---------------------------------------------------------------- Field

QString Field::name() const {
    // at() throws std::out_of_range when the index is past the current fields.
    return m_q->m_fields.at(m_index).name;
}

QVariant Field::value() const {
    // With no current row, because the query is closed or empty, every reader sees a null value.
    if (m_q->m_cur < 0) return {};
    return m_q->readField(m_q->m_cur, m_index);
}

bool Field::isNull() const {
    return value().isNull();
}

QString Field::asString() const {
    const QVariant v = value();
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
    // Doubles use 15 significant digits, so 0.1 reads "0.1" and 1e20 reads "1e+20".
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

qint64 Field::asInteger() const {
    const QVariant v = value();
    if (v.isNull()) return 0;
    // Truncated toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (v.typeId() == QMetaType::Double) return qint64(v.toDouble());
    bool ok = false;
    const qint64 i = v.toLongLong(&ok);
    if (ok) return i;
    // Text that is not an integer is read as a number and truncated, so "3.7" gives 3 and "abc"
    // gives 0.
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? qint64(d) : 0;
}

double Field::asFloat() const {
    const QVariant v = value();
    if (v.isNull()) return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0;
}

bool Field::asBoolean() const {
    const QVariant v = value();
    if (v.isNull()) return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        // "TRUE" in any case, or any non-zero number text such as "2", is true; a word like "yes"
        // converts to 0 and reads false.
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s.toDouble() != 0;
    }
    return v.toDouble() != 0;
}

QByteArray Field::asBytes() const {
    const QVariant v = value();
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    // Non-blob values go through their text form, so the integer 12 gives the bytes "12".
    return v.toString().toUtf8();
}

void Field::setValue(const QVariant& v) const {
    m_q->writeField(m_index, v);
}

// ---------------------------------------------------------------- Query

Query::Query(SqlDatabase* db, const QString& name, QObject* parent) : QObject(parent), m_db(db) {
    setObjectName(name);
}

Query::~Query() = default;

void Query::setSqlLine(int index, const QString& line) {
    while (SQL.size() <= index)
        SQL << QString();
    SQL[index] = line;
}

void Query::setUpdateTable(const QString& table, const QString& keyField) {
    m_table = table;
    m_key = keyField;
    // An empty name makes each Open derive the table from the statement again.
    m_tableGiven = !table.isEmpty();
}

void Query::setExcludedFields(const QStringList& fields) {
    m_excluded.clear();
    // Stored in upper case so fetchAll can compare column names without regard to case.
    for (const QString& f : fields)
        m_excluded << f.toUpper();
}

void Query::setRequired(const QString& field, bool required) {
    // Removing first keeps each name only once, however often it is set.
    m_required.removeAll(field.toUpper());
    if (required) m_required << field.toUpper();
}

void Query::setParam(const QString& name, const QVariant& value) {
    // Keys are upper case, and fetchAll upper-cases the statement's parameter names, so
    // setParam("id") feeds ":ID".
    m_params[name.toUpper()] = value;
}

void Query::fire(const Handler& h) {
    // Only QueryAbort is caught; any other exception leaves the caller.
    if (!h) return;
    try {
        h(*this);
    } catch (const QueryAbort&) {
        // An abort outside a "Before" handler only ends that handler.
    }
}

bool Query::fireBefore(const Handler& h) {
    // An empty handler counts as consent; a QueryAbort becomes false, so the caller stops without
    // an error.
    if (!h) return true;
    try {
        h(*this);
    } catch (const QueryAbort&) {
        return false;
    }
    return true;
}

void Query::setState(QueryState s) {
    // Only real changes are reported: the signal goes first, then OnStateChange.
    if (m_state == s) return;
    m_state = s;
    emit stateChanged(s);
    fire(OnStateChange);
}

void Query::checkActive() const {
    if (m_state == QueryState::Inactive)
        throw QueryError(
            (objectName() + QStringLiteral(": Cannot perform this operation on a closed dataset"))
                .toStdString());
}

void Query::resolveUpdateTable() {
    if (!m_tableGiven) {
        // Only a plain identifier right after the first FROM is taken: "SELECT a FROM items i JOIN
        // ..." gives items.
        static const QRegularExpression from(QStringLiteral("\\bFROM\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                             QRegularExpression::CaseInsensitiveOption);
        const auto m = from.match(SQL.join(QLatin1Char('\n')));
        m_table = m.hasMatch() ? m.captured(1) : QString();
    }
    // Cleared even when no table is found, so fetchAll then marks no field persistent.
    m_tableColumns.clear();
    if (m_table.isEmpty() || !m_db || !m_db->isOpen()) return;
    SqlStatement st =
        m_db->prepare(QStringLiteral("PRAGMA table_info(") + sqlQuote(m_table) + QLatin1Char(')'));
    QString pk;
    int pkCount = 0;
    while (st.next()) {
        const QString col = st.text(1);
        m_tableColumns << col.toUpper();
        // Column 1 of table_info is the column name; column 5 is its position in the primary key,
        // 0 outside it.
        if (st.integer(5) > 0) {
            ++pkCount;
            pk = col;
        }
    }
    // A key is taken only from a single-column primary key; a composite key leaves m_key empty,
    // and a key set earlier is kept.
    if (m_key.isEmpty() && pkCount == 1) m_key = pk;
    // A derived name that matches no table is dropped, so Post and Delete refuse to write.
    if (!m_tableGiven && m_tableColumns.isEmpty()) m_table.clear();
}

void Query::fetchAll() {
    const QString sql = SQL.join(QLatin1Char('\n'));
    SqlStatement st = m_db->prepare(sql);
    sqlite3_stmt* h = st.handle();
    const int n = sqlite3_bind_parameter_count(h);
    for (int i = 1; i <= n; ++i) {
        const char* pname = sqlite3_bind_parameter_name(h, i);
        if (!pname) continue;
        // The parameter's prefix character, such as ':', is skipped. Positional "?" parameters
        // have no name and get no value here.
        const QString key = QString::fromUtf8(pname + 1).toUpper();
        st.bind(i, m_params.value(key));
    }
    // Lookup fields survive the reload and are re-added after the statement's columns, so they
    // always come last.
    std::vector<FieldDef> lookups;
    for (const FieldDef& f : m_fields)
        if (f.lookup) lookups.push_back(f);
    m_fields.clear();
    const int cols = st.columnCount();
    QList<int> source; // statement column of each field
    // Excluded columns shift the fields: with columns A, B and C and B excluded, source is {0, 2}.
    for (int c = 0; c < cols; ++c) {
        if (m_excluded.contains(st.columnName(c).toUpper())) continue;
        source << c;
        FieldDef f;
        f.name = st.columnName(c);
        const char* dt = sqlite3_column_decltype(h, c);
        f.declType = dt ? QString::fromUtf8(dt) : QString();
        // Only columns whose names are columns of the update table are persistent; computed or
        // joined columns are never written.
        f.persistent = m_tableColumns.contains(f.name.toUpper());
        m_fields.push_back(f);
    }
    for (const FieldDef& f : lookups)
        m_fields.push_back(f);
    m_rows.clear();
    while (st.next()) {
        Row r;
        // Lookup slots stay null; readField computes those values.
        r.values.resize(int(m_fields.size()));
        for (int i = 0; i < source.size(); ++i)
            r.values[i] = st.value(source[i]);
        // The values as read are kept for Cancel and for the WHERE clause of postEdit.
        r.original = r.values;
        r.changed = QVector<bool>(int(m_fields.size()), false);
        m_rows.push_back(std::move(r));
    }
}

void Query::Open() {
    // Opening an open query does nothing; Refresh re-runs it.
    if (Active()) return;
    if (!m_db || !m_db->isOpen())
        throw QueryError((objectName() + QStringLiteral(": no connection")).toStdString());
    if (!fireBefore(BeforeOpen)) return;
    resolveUpdateTable();
    fetchAll();
    // An empty result leaves no current row, so RecNo reads 0 and Eof is set.
    m_cur = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    m_modified = false;
    m_insertedAt = -1;
    setState(QueryState::Browse);
    emit rowsReset();
    fire(AfterOpen);
    // AfterScroll fires only when there is a row to land on; currentChanged always follows.
    if (!m_rows.empty()) fire(AfterScroll);
    emit currentChanged(m_cur);
}

void Query::Close() {
    if (!Active()) return;
    // Close drops a pending edit or insert together with the rows, without writing it.
    if (!fireBefore(BeforeClose)) return;
    m_rows.clear();
    m_cur = -1;
    m_bof = m_eof = true;
    m_modified = false;
    m_insertedAt = -1;
    setState(QueryState::Inactive);
    emit rowsReset();
    fire(AfterClose);
    emit currentChanged(-1);
}

void Query::Refresh() {
    checkActive();
    if (!leaveEditing()) return;
    QVariant key;
    const int keyIdx = FieldIndex(m_key);
    // The cursor row's key is remembered so that row can be found among the fresh rows.
    if (m_cur >= 0 && keyIdx >= 0) key = m_rows[m_cur].values[keyIdx];
    const int oldCur = m_cur;
    fetchAll();
    m_cur = -1;
    if (keyIdx >= 0 && !key.isNull()) {
        for (int i = 0; i < int(m_rows.size()); ++i)
            if (m_rows[i].values[keyIdx] == key) {
                m_cur = i;
                break;
            }
    }
    // When the key is gone, the cursor keeps its index, clamped: at index 7 with 5 rows left, it
    // lands on index 4. A refresh fires no scroll handlers.
    if (m_cur < 0 && !m_rows.empty()) m_cur = qBound(0, oldCur, int(m_rows.size()) - 1);
    m_bof = m_cur <= 0;
    m_eof = m_rows.empty();
    emit rowsReset();
    emit currentChanged(m_cur);
}

// ---------------------------------------------------------------- cursor

void Query::afterMove() {
    fire(AfterScroll);
    emit currentChanged(m_cur);
}

bool Query::leaveEditing() {
    // CheckBrowseMode posts a changed row and cancels an untouched one; a QueryError from Post,
    // such as a missing required value, passes through this method.
    CheckBrowseMode();
    // A refused post or cancel keeps the pending row: the caller must not move.
    return m_state != QueryState::Edit && m_state != QueryState::Insert;
}

void Query::doScrollTo(int row) {
    // BeforeScroll runs even when the target is the current row; AfterScroll runs only when the
    // cursor really moves.
    if (!fireBefore(BeforeScroll)) return;
    const bool moved = row != m_cur;
    m_cur = row;
    if (moved) afterMove();
}

void Query::First() {
    checkActive();
    // Posting or dropping a pending row may change the rows: target them after.
    if (!leaveEditing()) return;
    // An empty data set sets both flags and fires no scroll handlers.
    if (m_rows.empty()) {
        m_bof = m_eof = true;
        return;
    }
    doScrollTo(0);
    m_bof = true;
    m_eof = false;
}

void Query::Last() {
    checkActive();
    if (!leaveEditing()) return;
    if (m_rows.empty()) {
        m_bof = m_eof = true;
        return;
    }
    doScrollTo(int(m_rows.size()) - 1);
    m_eof = true;
    m_bof = false;
}

void Query::Next() {
    MoveBy(1);
}

void Query::Prior() {
    MoveBy(-1);
}

int Query::MoveBy(int distance) {
    checkActive();
    if (!leaveEditing()) return 0;
    if (m_rows.empty() || distance == 0) {
        if (m_rows.empty()) m_bof = m_eof = true;
        return 0;
    }
    // Already at the end in that direction: nothing to leave, no events.
    if ((distance > 0 && m_eof) || (distance < 0 && m_bof)) return 0;
    // With 5 rows at index 3, MoveBy(4) clamps the target to 4, moves 1 and sets Eof because the
    // move fell short; MoveBy(-10) from index 1 moves -1 and sets Bof.
    const int target = qBound(0, m_cur + distance, int(m_rows.size()) - 1);
    const int moved = target - m_cur;
    if (!fireBefore(BeforeScroll)) return 0;
    m_cur = target;
    // A move that lands where it was asked clears both flags, so Next onto the last row leaves Eof
    // false until a further Next finds nowhere to go.
    m_bof = distance < 0 && moved != distance;
    m_eof = distance > 0 && moved != distance;
    if (moved != 0) afterMove();
    return moved;
}

void Query::setRecNo(int recNo) {
    checkActive();
    if (!leaveEditing()) return;
    // Numbers outside 1 to RecordCount are ignored, and the cursor does not move.
    if (recNo < 1 || recNo > int(m_rows.size())) return;
    doScrollTo(recNo - 1);
    m_bof = m_eof = false;
}

bool Query::Locate(const QString& field, const QVariant& value) {
    checkActive();
    const int idx = FieldIndex(field);
    // An unknown field throws before any pending row is posted.
    if (idx < 0) throw QueryError((objectName() + ": Field '" + field + "' not found").toStdString());
    if (!leaveEditing()) return false;
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const QVariant v = readField(i, idx);
        // A null value matches only null fields; otherwise equal values or equal text forms match,
        // so the integer 5 finds the text "5".
        if (v.isNull() != value.isNull()) continue;
        if (v.isNull() || v == value || v.toString() == value.toString()) {
            doScrollTo(i);
            m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- fields

QStringList Query::FieldNames() const {
    QStringList l;
    for (const FieldDef& f : m_fields)
        l << f.name;
    return l;
}

int Query::FieldIndex(const QString& name) const {
    // A linear scan: with duplicate names, the first field wins.
    for (int i = 0; i < int(m_fields.size()); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

Field Query::FieldByName(const QString& name) {
    const int i = FieldIndex(name);
    if (i < 0) throw QueryError((objectName() + ": Field '" + name + "' not found").toStdString());
    return Field(this, i);
}

QVariant Query::valueAt(int row, int field) const {
    // Rows or fields out of range read as null instead of throwing.
    if (row < 0 || row >= int(m_rows.size()) || field < 0 || field >= int(m_fields.size())) return {};
    return readField(row, field);
}

void Query::addLookupField(const QString& name, Query* lookup, const QString& lookupKey,
                           const QString& resultField, const QString& keyField) {
    FieldDef f;
    f.name = name;
    f.persistent = false;
    f.lookup = true;
    f.lookupQuery = lookup;
    f.lookupKey = lookupKey;
    f.lookupResult = resultField;
    f.lookupKeyField = keyField;
    m_fields.push_back(f);
    // Existing rows get the new slot too, so every row keeps one value per field.
    for (Row& r : m_rows) {
        r.values.resize(int(m_fields.size()));
        r.original.resize(int(m_fields.size()));
        r.changed.resize(int(m_fields.size()));
    }
}

QVariant Query::readField(int row, int field) const {
    const FieldDef& f = m_fields.at(field);
    // Lookup values are computed on each read and never stored.
    if (!f.lookup) return m_rows.at(row).values.value(field);
    Query* lq = f.lookupQuery;
    if (!lq || !lq->Active()) return {};
    const int keyIdx = FieldIndex(f.lookupKeyField);
    const int lkIdx = lq->FieldIndex(f.lookupKey);
    const int resIdx = lq->FieldIndex(f.lookupResult);
    if (keyIdx < 0 || lkIdx < 0 || resIdx < 0) return {};
    const QVariant key = m_rows.at(row).values.value(keyIdx);
    if (key.isNull()) return {};
    // Each read scans the lookup query's rows from the top and returns the first match by value or
    // text form.
    for (int i = 0; i < lq->RecordCount(); ++i) {
        const QVariant v = lq->m_rows[i].values.value(lkIdx);
        if (!v.isNull() && (v == key || v.toString() == key.toString()))
            return lq->m_rows[i].values.value(resIdx);
    }
    return {};
}

void Query::writeField(int field, const QVariant& v) {
    if (m_state != QueryState::Edit && m_state != QueryState::Insert)
        throw QueryError(
            (objectName() + QStringLiteral(": Dataset not in edit or insert mode")).toStdString());
    // Lookup fields and the key field are read-only; with an empty key, only lookups are refused.
    if (m_fields.at(field).lookup ||
        (!m_key.isEmpty() && m_fields.at(field).name.compare(m_key, Qt::CaseInsensitive) == 0))
        throw QueryError(
            (objectName() + ": Field '" + m_fields[field].name + "' cannot be modified").toStdString());
    Row& r = m_rows.at(m_cur);
    r.values[field] = v;
    // The changed flag decides which columns postInsert and postEdit write.
    r.changed[field] = true;
    m_modified = true;
    emit rowChanged(m_cur);
}

// ---------------------------------------------------------------- editing

void Query::insertRow(bool append) {
    checkActive();
    if (!leaveEditing()) return;
    if (!fireBefore(BeforeInsert)) return;
    // BeforeScroll may have closed the query, so it is checked again before a row is placed.
    if (!fireBefore(BeforeScroll) || !Active()) return;
    // The handlers may have reopened the query: place the row by the rows now.
    const int at = append || m_cur < 0 ? int(m_rows.size()) : m_cur;
    Row r;
    r.values.resize(int(m_fields.size()));
    r.original = r.values;
    r.changed = QVector<bool>(int(m_fields.size()), false);
    // Insert puts the new row at the cursor and pushes the old row down; Append, or having no
    // current row, puts it at the end.
    m_rows.insert(m_rows.begin() + at, std::move(r));
    m_cur = at;
    m_insertedAt = at;
    m_bof = m_eof = false;
    emit rowsReset();
    setState(QueryState::Insert);
    fire(OnNewRecord);
    // Values set by OnNewRecord do not count as changes, so CheckBrowseMode cancels an otherwise
    // untouched row. Their changed flags stay set, so they are written if the row is posted.
    m_modified = false;
    fire(AfterInsert);
    afterMove();
}

bool Query::Append() {
    const int before = RecordCount();
    insertRow(true);
    // The state and row count tell a refused insert apart from one that took place.
    return m_state == QueryState::Insert && RecordCount() == before + 1;
}

bool Query::Insert() {
    const int before = RecordCount();
    insertRow(false);
    return m_state == QueryState::Insert && RecordCount() == before + 1;
}

bool Query::Edit() {
    checkActive();
    if (m_state == QueryState::Edit || m_state == QueryState::Insert) return true;
    // Editing an empty set appends a row instead.
    if (m_rows.empty()) return Append();
    if (!fireBefore(BeforeEdit)) return false;
    Row& r = m_rows[m_cur];
    // This snapshot is what Cancel restores and what the WHERE clause of postEdit matches.
    r.original = r.values;
    r.changed.fill(false);
    m_modified = false;
    setState(QueryState::Edit);
    fire(AfterEdit);
    return true;
}

void Query::reloadRow(Row& row, const QVariant& key) {
    QStringList cols;
    QList<int> idx;
    for (int i = 0; i < int(m_fields.size()); ++i)
        if (m_fields[i].persistent) {
            cols << m_fields[i].name;
            idx << i;
        }
    if (cols.isEmpty() || m_key.isEmpty()) return;
    SqlStatement st =
        m_db->prepare("SELECT " + cols.join(',') + " FROM " + m_table + " WHERE " + m_key + " = ?");
    st.bind(1, key);
    if (!st.next()) return;
    for (int c = 0; c < idx.size(); ++c)
        row.values[idx[c]] = st.value(c);
}

void Query::postInsert(Row& row) {
    QStringList cols, marks;
    QVariantList vals;
    for (int i = 0; i < int(m_fields.size()); ++i) {
        const FieldDef& f = m_fields[i];
        // Only persistent fields that were written are sent, so the other columns take their
        // database defaults.
        if (!f.persistent || !row.changed[i]) continue;
        if (f.name.compare(m_key, Qt::CaseInsensitive) == 0) continue; // the database gives the key
        cols << f.name;
        marks << QStringLiteral("?");
        vals << row.values[i];
    }
    const QString sql = cols.isEmpty() ? "INSERT INTO " + m_table + " DEFAULT VALUES"
                                       : "INSERT INTO " + m_table + " (" + cols.join(',') + ") VALUES (" +
                                             marks.join(',') + ")";
    SqlStatement st = m_db->prepare(sql);
    for (int i = 0; i < vals.size(); ++i)
        st.bind(i + 1, vals[i]);
    st.run();
    // The new rowid becomes the key field's value, and the row is read back by it.
    const qint64 id = m_db->lastInsertId();
    const int keyIdx = FieldIndex(m_key);
    if (keyIdx >= 0) row.values[keyIdx] = QVariant(qlonglong(id));
    if (!m_key.isEmpty()) reloadRow(row, QVariant(qlonglong(id)));
}

void Query::postEdit(Row& row) {
    QStringList sets;
    QVariantList vals;
    for (int i = 0; i < int(m_fields.size()); ++i) {
        if (!m_fields[i].persistent || !row.changed[i]) continue;
        if (m_fields[i].name.compare(m_key, Qt::CaseInsensitive) == 0) continue; // read-only
        sets << m_fields[i].name + " = ?";
        vals << row.values[i];
    }
    // An edit that changed nothing writable runs no statement and counts as posted.
    if (sets.isEmpty()) return;
    QStringList where;
    QVariantList whereVals;
    if (m_where == UpdateWhere::Key) {
        const int keyIdx = FieldIndex(m_key);
        if (keyIdx < 0)
            throw QueryError((objectName() + ": no key field to write the row back").toStdString());
        where << m_key + " = ?";
        whereVals << row.original[keyIdx];
    } else {
        for (int i = 0; i < int(m_fields.size()); ++i) {
            if (!m_fields[i].persistent) continue;
            where << m_fields[i].name + " IS ?";
            whereVals << row.original[i];
        }
    }
    SqlStatement st =
        m_db->prepare("UPDATE " + m_table + " SET " + sets.join(", ") + " WHERE " + where.join(" AND "));
    int n = 1;
    for (const QVariant& v : vals)
        st.bind(n++, v);
    for (const QVariant& v : whereVals)
        st.bind(n++, v);
    st.run();
    // A count of 0 means the WHERE clause found no row; the QueryError leaves the row pending in
    // Edit.
    if (m_db->changes() == 0)
        throw QueryError(
            (objectName() + ": the row to update was not found (changed or deleted by someone else)")
                .toStdString());
}

bool Query::Post() {
    checkActive();
    if (m_state != QueryState::Edit && m_state != QueryState::Insert) return true;
    if (!fireBefore(BeforePost)) return false;
    if (m_table.isEmpty())
        throw QueryError((objectName() + QStringLiteral(": no table to write to")).toStdString());
    Row& row = m_rows[m_cur];
    // Required fields are checked after BeforePost, so that handler may still fill them in.
    for (const QString& req : m_required) {
        const int i = FieldIndex(req);
        if (i >= 0 && row.values[i].isNull())
            throw QueryError(("Field '" + m_fields[i].name + "' must have a value").toStdString());
    }
    if (m_state == QueryState::Insert)
        postInsert(row);
    else
        postEdit(row);
    // The posted values become the new originals, which a later Edit and Cancel build on.
    row.original = row.values;
    row.changed.fill(false);
    m_modified = false;
    m_insertedAt = -1;
    setState(QueryState::Browse);
    emit rowChanged(m_cur);
    fire(AfterPost);
    emit currentChanged(m_cur);
    return true;
}

void Query::Cancel() {
    if (m_state != QueryState::Edit && m_state != QueryState::Insert) return;
    if (!fireBefore(BeforeCancel)) return;
    if (m_state == QueryState::Insert) {
        // A cancelled insert removes the added row; the cursor is clamped and becomes -1 when no
        // rows remain.
        m_rows.erase(m_rows.begin() + m_insertedAt);
        if (m_cur >= int(m_rows.size())) m_cur = int(m_rows.size()) - 1;
        m_insertedAt = -1;
        m_eof = m_rows.empty();
        emit rowsReset();
    } else {
        Row& r = m_rows[m_cur];
        r.values = r.original;
        r.changed.fill(false);
        emit rowChanged(m_cur);
    }
    m_modified = false;
    setState(QueryState::Browse);
    fire(AfterCancel);
    emit currentChanged(m_cur);
}

void Query::CheckBrowseMode() {
    if (m_state == QueryState::Edit || m_state == QueryState::Insert) {
        // m_modified is set only by writeField, so a row with no field written since Edit or
        // OnNewRecord is dropped.
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

bool Query::Delete() {
    checkActive();
    // A pending insert is only dropped; nothing reaches the database.
    if (m_state == QueryState::Insert) {
        Cancel();
        return true;
    }
    if (m_rows.empty()) return false;
    // A pending edit is discarded, not posted, before the delete.
    if (m_state == QueryState::Edit) Cancel();
    if (!fireBefore(BeforeDelete)) return false;
    if (!fireBefore(BeforeScroll)) return false;
    if (m_table.isEmpty())
        throw QueryError((objectName() + QStringLiteral(": no table to write to")).toStdString());
    const Row& row = m_rows[m_cur];
    QStringList where;
    QVariantList vals;
    if (m_where == UpdateWhere::Key) {
        const int keyIdx = FieldIndex(m_key);
        if (keyIdx < 0) throw QueryError((objectName() + ": no key field to delete the row").toStdString());
        where << m_key + " = ?";
        // After the cancel above, the current values equal the originals, so the key is the one
        // read from the table.
        vals << row.values[keyIdx];
    } else {
        for (int i = 0; i < int(m_fields.size()); ++i) {
            if (!m_fields[i].persistent) continue;
            where << m_fields[i].name + " IS ?";
            vals << row.values[i];
        }
    }
    SqlStatement st = m_db->prepare("DELETE FROM " + m_table + " WHERE " + where.join(" AND "));
    for (int i = 0; i < vals.size(); ++i)
        st.bind(i + 1, vals[i]);
    st.run();
    m_rows.erase(m_rows.begin() + m_cur);
    // The cursor keeps its index, which is now the following row, or moves to the new last row; it
    // becomes -1 when the set is empty.
    if (m_cur >= int(m_rows.size())) m_cur = int(m_rows.size()) - 1;
    m_eof = m_rows.empty();
    m_bof = m_cur <= 0;
    emit rowsReset();
    fire(AfterDelete);
    afterMove();
    return true;
}

// ---------------------------------------------------------------- master-detail

void Query::setMaster(Query* master, const QString& paramName, const QString& masterField) {
    // The old master link is cut, so only one master drives this query.
    if (m_masterConn) disconnect(m_masterConn);
    m_master = master;
    m_masterParam = paramName;
    m_masterField = masterField;
    // Forgetting the last value makes the next currentChanged of the master reopen this query.
    m_lastMasterValue = QVariant();
    if (master) m_masterConn = connect(master, &Query::currentChanged, this, [this] { masterChanged(); });
}

void Query::masterChanged() {
    if (!m_master) return;
    if (!m_master->Active()) {
        Close();
        return;
    }
    QVariant v;
    if (!m_master->IsEmpty()) v = m_master->FieldByName(m_masterField).value();
    // An unchanged master value while open needs nothing; the null test keeps a null apart from a
    // non-null value that compares equal.
    if (Active() && v == m_lastMasterValue && v.isNull() == m_lastMasterValue.isNull()) return;
    m_lastMasterValue = v;
    setParam(m_masterParam, v);
    if (Active()) {
        // A pending edit is posted or dropped first, since Close alone would discard it.
        CheckBrowseMode();
        Close();
    }
    // Opens with the new parameter, which is null when the master has no rows.
    Open();
}
