#pragma once
// The records of a data-template section (the JSON kept in SECTIONS.DATA):
// its typed fields, each record's values read by field type, the date-time
// text written into the JSON, and an in-memory record set with a cursor and
// an edit buffer that the template editor works on (also a table model for
// its read-only grid).
//
// The document: {"flds": [field, ...], "data": [record, ...], "filt": []}.
// A field: {"id", "ti", "ty" (0-9), "de", "va" (list fields), "fo"}.
// A record: one member per field id.
#include "platform/Json.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

namespace DataTemplate {

enum FieldType {
    ftTextLine = 0,
    ftMultiText = 1,
    ftInteger = 2,
    ftDecimal = 3,
    ftDate = 4,
    ftDateTime = 5,
    ftTime = 6,
    ftBoolean = 7,
    ftList = 8,
    ftImage = 9,
};
constexpr int kFieldTypeCount = 10;

// Caption ids of the ten types, in type order.
QStringList FieldTypeCaptionIds();

struct TemplateField {
    QString id;
    QString ti;
    int ty = 0;
    int de = 0;
    QString va;
    QString fo;
};

// The document a template without DATA starts from.
JsonValue EmptyDocument();
// DATA as a document: empty text gives EmptyDocument(); "flds", "data" and
// "filt" are made arrays when missing. Throws JsonError when the text is not
// a JSON object.
JsonValue ParseDocument(const QString& text);
QList<TemplateField> ReadFields(const JsonValue& doc);
// Writes a field definition with its keys in the order id, ti, ty, de, va, fo
// ("va" only for list fields).
JsonValue FieldToJson(const TemplateField& f);

// --- date-time text of the JSON: "yyyy-mm-ddThh:nn:ss.zZ" in UTC --------------
// A local day count as UTC text (milliseconds without leading zeros). Before
// 1970 the zone's standard offset of 1970 is used, never local mean time, so
// that every value (a time of day alone included) comes back unchanged.
QString DateTimeToText(double localDays);
// The text (or a number taken as a day count) back as a local day count; false
// when it is neither.
bool TextToDateTime(const JsonValue& v, double& localDays);
// While one lives (on its thread), the conversions above use the system time
// zone as it was when it was made instead of looking it up for every value:
// one per rendering of many records.
class SystemZoneScope {
public:
    SystemZoneScope();
    ~SystemZoneScope();
    SystemZoneScope(const SystemZoneScope&) = delete;
    SystemZoneScope& operator=(const SystemZoneScope&) = delete;

private:
    bool m_outer = false;
};

// --- typed values ---------------------------------------------------------------
// The value of field f in record rec, by type: QString for 0, 1, 8, 9; qint64
// for 2; double for 3; bool for 7; a local day count (double) for 4, 5, 6; an
// invalid QVariant for a type outside 0-9. A missing value, or one stored under
// another type, reads as the type's default ("", 0, false, the zero day) and
// never throws.
QVariant ReadValue(const TemplateField& f, const JsonValue& rec);
// The JSON of a value of field f (null QVariant: the type's default); a null
// JSON for a type outside 0-9.
JsonValue WriteValue(const TemplateField& f, const QVariant& value);
// The default value of a type (invalid for a type outside 0-9).
QVariant DefaultValue(int ty);

// Fields and records of a template, read by type: what the data-table
// renderer, the template editor and the CSV export share.
struct TemplateRecords {
    QList<TemplateField> fields;
    // One vector per record, one value per field (ReadValue).
    QList<QVector<QVariant>> records;
};
TemplateRecords ReadRecords(const JsonValue& doc);

// Renames a field's member in every record (values kept; nothing happens when
// the names are equal or the old one is missing).
void RenameFieldInRecords(JsonValue& doc, const QString& oldId, const QString& newId);

// --- the in-memory record set -----------------------------------------------------
class TemplateRecordSet : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit TemplateRecordSet(QObject* parent = nullptr);

    // Rebuilds the set from the fields and records of a template; the fields
    // whose ids are listed in changedIds (compared ignoring case) stay empty.
    void Fill(const JsonValue& flds, const JsonValue& data, const QStringList& changedIds);
    // Empties and closes the set.
    void Close();
    bool Active() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    const QList<TemplateField>& fields() const { return m_fields; }
    int FieldIndex(const QString& id) const; // -1 when absent (ignoring case)

    int RecordCount() const { return int(m_rows.size()); }
    // 0-based current record; -1 when there is none.
    int current() const { return m_cur; }
    // Moves to a record (posting a pending edit first).
    void setCurrent(int row);

    // Value of the current record (the edit buffer while editing).
    QVariant value(int field) const;
    QVariant valueAt(int row, int field) const;
    // Sets a value of the current record, entering edit mode first when browsing.
    void setValue(int field, const QVariant& v);

    void Edit();
    // Appends an empty record and makes it current (insert mode).
    void Append();
    // Writes the edit buffer into the record.
    void Post();
    // Drops the edit buffer (an appended record disappears).
    void Cancel();
    // Deletes the current record.
    void Delete();
    // Whether something was entered since Edit or Append.
    bool Modified() const { return m_modified; }

    // The records as the JSON "data" array, members in field order. A pending
    // edit is posted first; an appended record in which nothing was entered
    // is dropped.
    JsonValue ToJson();

    // Called after every change of state; suspended while `quiet` is set.
    std::function<void()> onStateChange;
    // Called when the current record or its values change (for entry controls).
    std::function<void()> onRecordChange;
    bool quiet = false;

    // Display text of a value (dates as dd/mm/yyyy, times as hh:nn:ss).
    static QString DisplayText(int ty, const QVariant& v);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void setState(State s);
    void fireRecord();

    QList<TemplateField> m_fields;
    QList<QVector<QVariant>> m_rows;
    QVector<QVariant> m_buffer;
    int m_cur = -1;
    State m_state = State::Inactive;
    bool m_modified = false;
};

} // namespace DataTemplate
