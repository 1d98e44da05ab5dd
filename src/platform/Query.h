#pragma once
// A data set over one SELECT statement: all rows are fetched when it opens and
// kept in memory with a current row (the cursor). The statement is kept as
// lines; the convention of the program is that the third line holds the filter
// callers replace before reopening. Appended, edited and deleted rows are
// written back to the update table at once, locating the row by its key (or by
// all the values read, for tables edited that way). Events are plain callbacks
// fired in the order of the classic data-set model; a "Before" handler may
// call Query::Abort() to cancel the operation silently.
#include "platform/Sqlite.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class Query;

// Thrown by Query::Abort() inside a handler; the operation is cancelled and
// the public method returns false. Never leaves a Query method.
struct QueryAbort {};

class QueryError : public SqlError {
public:
    using SqlError::SqlError;
};

enum class QueryState { Inactive, Browse, Edit, Insert };

// How a posted row is located in its table.
enum class UpdateWhere { Key, AllColumns };

// A field of the current row, read and written by name.
class Field {
public:
    Field(Query* q, int index) : m_q(q), m_index(index) {}
    QString name() const;
    QVariant value() const;
    bool isNull() const;
    QString asString() const; // null reads ""
    qint64 asInteger() const; // null or text that is no number reads 0
    double asFloat() const;
    bool asBoolean() const;                         // numbers: not 0; texts "true"/"1"
    QByteArray asBytes() const;                     // blobs; texts as UTF-8
    double asDateTime() const { return asFloat(); } // day count
    // Requires the query to be in edit or insert mode; the key and looked-up
    // fields are read-only (QueryError otherwise).
    void setValue(const QVariant& v) const;
    void clear() const { setValue(QVariant()); }

private:
    Query* m_q;
    int m_index;
};

class Query : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(Query&)>;

    Query(SqlDatabase* db, const QString& name, QObject* parent = nullptr);
    ~Query() override;

    // The statement as lines (joined with line feeds when opened).
    QStringList SQL;
    // Replaces line `index` (adding empty lines when short).
    void setSqlLine(int index, const QString& line);

    // Where posted rows go. Without a table the one after the first FROM is
    // used; without a key the table's INTEGER PRIMARY KEY.
    void setUpdateTable(const QString& table, const QString& keyField);
    void setUpdateWhere(UpdateWhere w) { m_where = w; }
    QString updateTable() const { return m_table; }
    QString keyFieldName() const { return m_key; }
    // Columns of the statement left out of the fields (never read or written).
    void setExcludedFields(const QStringList& fields);
    // A field that must have a value when a row is posted.
    void setRequired(const QString& field, bool required = true);

    // Named parameters (":NAME" in the text), by name without the colon.
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const { return m_params.value(name.toUpper()); }

    // --- lifecycle ------------------------------------------------------------
    void Open();
    void Close();
    bool Active() const { return m_state != QueryState::Inactive; }
    void setActive(bool a) { a ? Open() : Close(); }
    // Runs the statement again and keeps the cursor on the same key when it can.
    void Refresh();
    QueryState State() const { return m_state; }

    // --- cursor -------------------------------------------------------------
    int RecordCount() const { return int(m_rows.size()); }
    bool IsEmpty() const { return m_rows.empty(); }
    int RecNo() const { return m_cur + 1; } // 1-based, 0 when empty
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    void setRecNo(int recNo);
    // Moves to the first row whose field equals value; false (cursor kept) when none.
    bool Locate(const QString& field, const QVariant& value);

    // --- fields --------------------------------------------------------------
    int FieldCount() const { return int(m_fields.size()); }
    QStringList FieldNames() const;
    int FieldIndex(const QString& name) const; // -1 when absent (names ignore case)
    Field FieldByName(const QString& name);    // QueryError when absent
    Field FieldByIndex(int index) { return Field(this, index); }
    QVariant FieldValue(const QString& name) { return FieldByName(name).value(); }
    // Value of any row (0-based), for grids.
    QVariant valueAt(int row, int field) const;
    // A looked-up field: its value is `resultField` of the row of `lookup`
    // whose `lookupKey` equals this row's `keyField`.
    void addLookupField(const QString& name, Query* lookup, const QString& lookupKey,
                        const QString& resultField, const QString& keyField);

    // --- editing --------------------------------------------------------------
    bool Append();
    bool Insert();
    bool Edit();
    bool Post();
    void Cancel();
    bool Delete();
    // Posts a pending edit or insert when something was changed, cancels it otherwise.
    void CheckBrowseMode();
    bool Modified() const { return m_modified; }

    // --- master-detail -------------------------------------------------------
    // The parameter `paramName` takes `masterField` of the master's current row;
    // this query reopens whenever that value changes, and closes with the master.
    void setMaster(Query* master, const QString& paramName, const QString& masterField);

    // Cancels the operation from a "Before" handler.
    [[noreturn]] static void Abort() { throw QueryAbort{}; }

    SqlDatabase* database() const { return m_db; }
    QString name() const { return objectName(); }

    // Events (empty when nobody listens).
    Handler BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Handler BeforeScroll, AfterScroll;
    Handler BeforeInsert, AfterInsert, OnNewRecord;
    Handler BeforeEdit, AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel;
    Handler BeforeDelete, AfterDelete;
    // The data source's state change (fired whenever State() changes).
    Handler OnStateChange;

signals:
    // Rows were (re)loaded, added or removed: views reset.
    void rowsReset();
    // One row changed its values.
    void rowChanged(int row);
    // The cursor or its row changed (detail links and views follow).
    void currentChanged(int row);
    void stateChanged(QueryState state);

private:
    friend class Field;
    struct FieldDef {
        QString name;
        QString declType;
        bool persistent = true; // a column of the update table
        bool lookup = false;
        Query* lookupQuery = nullptr;
        QString lookupKey, lookupResult, lookupKeyField;
    };
    struct Row {
        QVector<QVariant> values;
        QVector<QVariant> original; // values as read, for edits and cancel
        QVector<bool> changed;
    };

    void fire(const Handler& h);
    bool fireBefore(const Handler& h); // false when aborted
    void setState(QueryState s);
    void checkActive() const;
    void fetchAll();
    void resolveUpdateTable();
    void doScrollTo(int row);
    void afterMove();
    QVariant readField(int row, int field) const;
    void writeField(int field, const QVariant& v);
    void insertRow(bool append);
    // Posts or drops a pending row; false when a handler refused that.
    bool leaveEditing();
    void postInsert(Row& row);
    void postEdit(Row& row);
    void reloadRow(Row& row, const QVariant& key);
    void masterChanged();

    SqlDatabase* m_db;
    QString m_table, m_key;
    bool m_tableGiven = false;
    UpdateWhere m_where = UpdateWhere::Key;
    QStringList m_required;
    QStringList m_excluded;
    QHash<QString, QVariant> m_params;
    std::vector<FieldDef> m_fields;
    std::vector<Row> m_rows;
    int m_cur = -1;
    bool m_bof = true, m_eof = true;
    QueryState m_state = QueryState::Inactive;
    bool m_modified = false;
    int m_insertedAt = -1; // row being inserted
    QStringList m_tableColumns;

    Query* m_master = nullptr;
    QString m_masterParam, m_masterField;
    QVariant m_lastMasterValue;
    QMetaObject::Connection m_masterConn;
};
