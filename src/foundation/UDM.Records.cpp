/*
 * Converts a data-template section's JSON document to and from typed values and keeps its records
 * in an in-memory set with a cursor. ParseDocument makes sure "flds", "data" and "filt" exist.
 * ReadFields and ReadValue turn each record member into a QVariant by field type, and WriteValue
 * and ToJson turn values back into JSON. Date-time fields are stored as UTC text and held as local
 * day counts; the conversion uses the system zone, cached per thread by SystemZoneScope, with a
 * fixed standard offset before 1970. TemplateRecordSet holds the rows, the current index and an
 * edit buffer: Edit and Append fill the buffer, Post writes it back and Cancel drops it, with
 * callbacks on each change; it also serves as a Qt table model.
 */
#include "foundation/UDM.Records.h"

#include "platform/Formats.h"

#include <algorithm>
#include <limits>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>

namespace DataTemplate {

// The list index is the FieldType value, so this order must follow the enum from 0 to 9.
QStringList FieldTypeCaptionIds() {
    return {QStringLiteral("fdeTextLine"), QStringLiteral("fdeMultTextLine"), QStringLiteral("fdeInteger"),
            QStringLiteral("fdeDecimal"),  QStringLiteral("fdeDate"),         QStringLiteral("fdeDateTime"),
            QStringLiteral("fdeTime"),     QStringLiteral("fdeBoolean"),      QStringLiteral("fdeList"),
            QStringLiteral("fdeImage")};
}

JsonValue EmptyDocument() {
    return Json::parse("{\"flds\": [],\"data\": [],\"filt\": []}");
}

JsonValue ParseDocument(const QString& text) {
    // Text that is only whitespace counts as empty.
    if (text.trimmed().isEmpty()) return EmptyDocument();
    JsonValue doc = Json::parseObject(text);
    // The return values are ignored; these calls are relied on, as the header states, to create
    // each member as an array when it is missing.
    Json::arr(doc, "flds");
    Json::arr(doc, "data");
    Json::arr(doc, "filt");
    return doc;
}

QList<TemplateField> ReadFields(const JsonValue& doc) {
    QList<TemplateField> out;
    if (!doc.is_object()) return out;
    const auto it = doc.find("flds");
    if (it == doc.end() || !it->is_array()) return out;
    for (const JsonValue& f : *it) {
        TemplateField t;
        t.id = Json::str(f, "id");
        t.ti = Json::str(f, "ti");
        // ty is not range-checked here; a value outside 0-9 later reads as an invalid QVariant and
        // is left out by ToJson.
        t.ty = static_cast<int>(Json::integer(f, "ty"));
        // Clamped to the int range, so for example 5000000000 becomes 2147483647.
        t.de = static_cast<int>(std::clamp<qint64>(Json::integer(f, "de"), std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
        t.va = Json::str(f, "va");
        t.fo = Json::str(f, "fo");
        out.append(t);
    }
    return out;
}

JsonValue FieldToJson(const TemplateField& f) {
    JsonValue o = JsonValue::object();
    Json::set(o, "id", f.id);
    Json::set(o, "ti", f.ti);
    Json::set(o, "ty", f.ty);
    Json::set(o, "de", f.de);
    if (f.ty == ftList) Json::set(o, "va", f.va);
    Json::set(o, "fo", f.fo);
    return o;
}

// --- dates -----------------------------------------------------------------------

namespace {

// The boundary between the fixed early offset and the zone's real offset.
const QDateTime kEpochUtc(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);

// The system zone and its offset before 1970, kept while a SystemZoneScope lives.
struct ZoneCache {
    QTimeZone zone;
    int early = 0;
};
// Per-thread cache; while it is null, every conversion looks the system zone up again.
thread_local ZoneCache* g_zone = nullptr;

QTimeZone SystemZone() { return g_zone ? g_zone->zone : QTimeZone::systemTimeZone(); }

// The zone's standard offset in seconds at the 1970 boundary; an invalid zone counts as UTC.
int EarlyOffsetOf(const QTimeZone& tz) { return tz.isValid() ? tz.standardTimeOffset(kEpochUtc) : 0; }

// The offset used for instants before 1970: the zone's standard offset then.
int EarlyOffset() { return g_zone ? g_zone->early : EarlyOffsetOf(QTimeZone::systemTimeZone()); }

// Offset in seconds for a UTC instant: the fixed early offset before 1970, otherwise the zone's
// real offset, daylight saving included.
int OffsetAtUtc(const QDateTime& utc) {
    if (utc < kEpochUtc) return EarlyOffset();
    return SystemZone().offsetFromUtc(utc);
}

// Local wall-clock value (a naive date-time) to UTC.
QDateTime LocalToUtc(const QDateTime& naive) {
    // The wall time is first read as if it were UTC and shifted by the early offset. If the result
    // falls before 1970 it is returned as is, matching OffsetAtUtc's rule. For example, offset
    // +3600 and 1970-01-01 00:30 give 1969-12-31 23:30 UTC.
    const QDateTime wall(naive.date(), naive.time(), Qt::UTC);
    const QDateTime early = wall.addSecs(-EarlyOffset());
    if (early < kEpochUtc) return early;
    const QDateTime local(naive.date(), naive.time(), SystemZone());
    return local.toUTC();
}

} // namespace

// Only the outermost scope creates the cache. Nested scopes find g_zone set and leave m_outer
// false, so they never delete it.
SystemZoneScope::SystemZoneScope() {
    if (g_zone) return;
    m_outer = true;
    g_zone = new ZoneCache;
    g_zone->zone = QTimeZone::systemTimeZone();
    g_zone->early = EarlyOffsetOf(g_zone->zone);
}

SystemZoneScope::~SystemZoneScope() {
    if (!m_outer) return;
    delete g_zone;
    g_zone = nullptr;
}

// %d leaves the milliseconds unpadded: 5 ms gives ".5Z" and 120 ms gives ".120Z".
QString DateTimeToText(double localDays) {
    const QDateTime utc = LocalToUtc(DaysToDateTime(localDays));
    const QDate d = utc.date();
    const QTime t = utc.time();
    return QString::asprintf("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%dZ", d.year(), d.month(), d.day(), t.hour(),
                             t.minute(), t.second(), t.msec());
}

bool TextToDateTime(const JsonValue& v, double& localDays) {
    // A JSON number is taken directly as a local day count, with no zone shift.
    if (v.is_number()) {
        localDays = Json::asNumber(v);
        return true;
    }
    // Accepts a date alone or a date with a time (after T or a space), with optional seconds and
    // fraction. A trailing Z is optional, and text without it is still read as UTC.
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{1,4})-(\\d{1,2})-(\\d{1,2})(?:[T ](\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d+))?)?)?(Z?)$"));
    const auto m = re.match(Json::asStr(v).trimmed());
    if (!m.hasMatch()) return false;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid()) return false;
    // The milliseconds are written without leading zeros ("5" is 5 ms).
    const QString ms = m.captured(7).left(3);
    // Missing time captures are empty strings, which toInt reads as 0, so a date alone means
    // midnight UTC.
    const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                  ms.isEmpty() ? 0 : ms.toInt());
    if (!t.isValid()) return false;
    const QDateTime utc(d, t, Qt::UTC);
    // Applies the offset that holds at that UTC instant, the reverse of LocalToUtc.
    const QDateTime local = utc.addSecs(OffsetAtUtc(utc));
    localDays = DateTimeToDays(local.date(), local.time());
    return true;
}

// --- typed values -------------------------------------------------------------------

QVariant DefaultValue(int ty) {
    // These defaults have the same QVariant types that ReadValue returns for each field type.
    switch (ty) {
    case ftTextLine:
    case ftMultiText:
    case ftList:
    case ftImage:
        return QString();
    case ftInteger:
        return qint64(0);
    case ftDecimal:
    case ftDate:
    case ftDateTime:
    case ftTime:
        return 0.0;
    case ftBoolean:
        return false;
    default:
        return {};
    }
}

QVariant ReadValue(const TemplateField& f, const JsonValue& rec) {
    // A missing member, or a rec that is not an object, is read as JSON null, which the Json
    // helpers turn into the type's default.
    static const JsonValue kNull;
    const JsonValue* v = &kNull;
    if (rec.is_object()) {
        const auto it = rec.find(f.id.toStdString());
        if (it != rec.end()) v = &*it;
    }
    switch (f.ty) {
    case ftTextLine:
    case ftMultiText:
    case ftList:
    case ftImage:
        return Json::asStr(*v);
    case ftInteger:
        return Json::asInt(*v);
    case ftDecimal: {
        const double d = Json::asNumber(*v);
        // NaN and infinities become 0.0.
        return std::isfinite(d) ? d : 0.0;
    }
    case ftDate:
    case ftDateTime:
    case ftTime: {
        double days = 0;
        // Text that does not parse becomes day 0.
        if (!TextToDateTime(*v, days)) days = 0;
        return days;
    }
    case ftBoolean:
        return Json::asBool(*v);
    default:
        return {};
    }
}

JsonValue WriteValue(const TemplateField& f, const QVariant& value) {
    // An invalid or null value is replaced by the type's default, so an empty date cell is written
    // as the text of day 0.
    const QVariant v = value.isValid() && !value.isNull() ? value : DefaultValue(f.ty);
    switch (f.ty) {
    case ftTextLine:
    case ftMultiText:
    case ftList:
    case ftImage:
        return v.toString().toStdString();
    case ftInteger:
        return static_cast<qint64>(v.toLongLong());
    case ftDecimal:
        return v.toDouble();
    case ftDate:
    case ftDateTime:
    case ftTime:
        return DateTimeToText(v.toDouble()).toStdString();
    case ftBoolean:
        return v.toBool();
    default:
        return nullptr;
    }
}

TemplateRecords ReadRecords(const JsonValue& doc) {
    TemplateRecords out;
    out.fields = ReadFields(doc);
    if (!doc.is_object()) return out;
    const auto it = doc.find("data");
    if (it == doc.end() || !it->is_array()) return out;
    out.records.reserve(qsizetype(it->size()));
    // Every record gets exactly one value per field, even a record that lacks members or is not an
    // object.
    for (const JsonValue& rec : *it) {
        QVector<QVariant> row;
        row.reserve(out.fields.size());
        for (const TemplateField& f : out.fields)
            row.append(ReadValue(f, rec));
        out.records.append(row);
    }
    return out;
}

void RenameFieldInRecords(JsonValue& doc, const QString& oldId, const QString& newId) {
    if (oldId == newId || !doc.is_object()) return;
    const auto it = doc.find("data");
    if (it == doc.end() || !it->is_array()) return;
    const std::string from = oldId.toStdString();
    const std::string to = newId.toStdString();
    for (JsonValue& rec : *it) {
        // Records without the old member are left untouched.
        if (!rec.is_object() || !rec.contains(from)) continue;
        // Rebuilt so that the renamed member keeps its place.
        JsonValue copy = JsonValue::object();
        // Any existing member named newId is dropped, and the old value takes the old member's
        // place. For example, renaming "a" to "c" in {"a":1,"b":2,"c":3} gives {"c":1,"b":2}.
        for (auto m = rec.begin(); m != rec.end(); ++m) {
            if (m.key() == from)
                copy[to] = m.value();
            else if (m.key() != to)
                copy[m.key()] = m.value();
        }
        rec = std::move(copy);
    }
}

// --- record set -------------------------------------------------------------------------

TemplateRecordSet::TemplateRecordSet(QObject* parent) : QAbstractTableModel(parent) {}

void TemplateRecordSet::Fill(const JsonValue& flds, const JsonValue& data, const QStringList& changedIds) {
    beginResetModel();
    m_fields.clear();
    m_rows.clear();
    m_buffer.clear();
    // The fields are wrapped in a document so that ReadFields can parse them.
    JsonValue doc = JsonValue::object();
    doc["flds"] = flds.is_array() ? flds : JsonValue::array();
    m_fields = ReadFields(doc);
    // A skipped field stays an invalid QVariant in each row, so ToJson writes that field as the
    // type's default.
    QVector<bool> skip(m_fields.size(), false);
    for (int i = 0; i < m_fields.size(); ++i)
        skip[i] = changedIds.contains(m_fields[i].id, Qt::CaseInsensitive);
    if (data.is_array()) {
        for (const JsonValue& rec : data) {
            QVector<QVariant> row(m_fields.size());
            for (int i = 0; i < m_fields.size(); ++i)
                if (!skip[i]) row[i] = ReadValue(m_fields[i], rec);
            m_rows.append(row);
        }
    }
    // The cursor is put on the first row, or -1 when there are none. onStateChange fires even if
    // the state was already Browse, and fireRecord always fires.
    m_cur = m_rows.isEmpty() ? -1 : 0;
    m_modified = false;
    m_state = State::Browse;
    endResetModel();
    if (onStateChange && !quiet) onStateChange();
    fireRecord();
}

// No callbacks fire on Close.
void TemplateRecordSet::Close() {
    beginResetModel();
    m_fields.clear();
    m_rows.clear();
    m_buffer.clear();
    m_cur = -1;
    m_state = State::Inactive;
    m_modified = false;
    endResetModel();
}

int TemplateRecordSet::FieldIndex(const QString& id) const {
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].id.compare(id, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void TemplateRecordSet::setCurrent(int row) {
    // Moving to the current row does nothing at all.
    if (row < 0 || row >= m_rows.size() || row == m_cur) return;
    // Posting before the cursor moves saves the buffer into the row being left.
    if (m_state == State::Edit || m_state == State::Insert) Post();
    if (row >= m_rows.size()) return;
    m_cur = row;
    fireRecord();
}

QVariant TemplateRecordSet::value(int field) const {
    if (field < 0 || field >= m_fields.size()) return {};
    // While editing, the value comes from the buffer, so unposted changes are visible.
    if (m_state == State::Edit || m_state == State::Insert) return m_buffer.value(field);
    if (m_cur < 0) return {};
    return m_rows[m_cur].value(field);
}

QVariant TemplateRecordSet::valueAt(int row, int field) const {
    if (row < 0 || row >= m_rows.size() || field < 0 || field >= m_fields.size()) return {};
    // Only the current row is read from the buffer, so the grid shows its pending edit.
    if (row == m_cur && (m_state == State::Edit || m_state == State::Insert)) return m_buffer.value(field);
    return m_rows[row].value(field);
}

void TemplateRecordSet::setValue(int field, const QVariant& v) {
    if (field < 0 || field >= m_fields.size() || m_state == State::Inactive) return;
    if (m_state == State::Browse) {
        if (m_cur < 0) return;
        Edit();
    }
    // Equal values with the same nullness cause no signal and do not set m_modified. The null
    // check keeps a null value distinct from an empty one.
    if (m_buffer.value(field) == v && m_buffer.value(field).isNull() == v.isNull()) return;
    m_buffer[field] = v;
    m_modified = true;
    // Only the model is notified; onRecordChange is not called for a value change.
    emit dataChanged(index(m_cur, field), index(m_cur, field));
}

void TemplateRecordSet::Edit() {
    if (m_state != State::Browse || m_cur < 0) return;
    m_buffer = m_rows[m_cur];
    m_modified = false;
    setState(State::Edit);
}

void TemplateRecordSet::Append() {
    if (m_state == State::Inactive) return;
    // Any pending edit is posted first, so at most one record is ever unposted.
    if (m_state == State::Edit || m_state == State::Insert) Post();
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    // The empty row goes into m_rows at once, so RecordCount includes it; Cancel removes it again.
    m_rows.append(QVector<QVariant>(m_fields.size()));
    endInsertRows();
    m_cur = row;
    m_buffer = QVector<QVariant>(m_fields.size());
    m_modified = false;
    setState(State::Insert);
    fireRecord();
}

void TemplateRecordSet::Post() {
    if (m_state != State::Edit && m_state != State::Insert) return;
    m_rows[m_cur] = m_buffer;
    m_buffer.clear();
    m_modified = false;
    // The signal covers the whole row, and qMax keeps the range valid when there are no fields.
    emit dataChanged(index(m_cur, 0), index(m_cur, qMax(0, int(m_fields.size()) - 1)));
    setState(State::Browse);
}

void TemplateRecordSet::Cancel() {
    if (m_state == State::Insert) {
        beginRemoveRows({}, m_cur, m_cur);
        m_rows.removeAt(m_cur);
        endRemoveRows();
        // The cursor keeps its index, clamped to the last row. For example, cancelling row 2 of 3
        // leaves the cursor on row 1.
        m_cur = m_rows.isEmpty() ? -1 : qMin(m_cur, int(m_rows.size()) - 1);
    } else if (m_state != State::Edit) {
        return;
    }
    m_buffer.clear();
    m_modified = false;
    setState(State::Browse);
    fireRecord();
}

void TemplateRecordSet::Delete() {
    if (m_state == State::Insert) {
        Cancel();
        return;
    }
    if (m_state == State::Inactive || m_cur < 0) return;
    // Deleting during an edit discards the buffer and then removes the row.
    if (m_state == State::Edit) {
        m_buffer.clear();
        m_state = State::Browse;
    }
    beginRemoveRows({}, m_cur, m_cur);
    m_rows.removeAt(m_cur);
    endRemoveRows();
    // The next row moves up into the cursor's index; if the last row was deleted, the cursor moves
    // to the new last row.
    m_cur = m_rows.isEmpty() ? -1 : qMin(m_cur, int(m_rows.size()) - 1);
    setState(State::Browse);
    fireRecord();
}

JsonValue TemplateRecordSet::ToJson() {
    // An appended record that was never touched is dropped rather than written out with all
    // default values.
    if (m_state == State::Insert && !m_modified)
        Cancel();
    else
        Post();
    JsonValue out = JsonValue::array();
    for (const QVector<QVariant>& row : m_rows) {
        JsonValue rec = JsonValue::object();
        for (int i = 0; i < m_fields.size(); ++i) {
            // Fields whose type is outside 0-9 are left out of every record.
            if (m_fields[i].ty < 0 || m_fields[i].ty >= kFieldTypeCount) continue;
            rec[m_fields[i].id.toStdString()] = WriteValue(m_fields[i], row.value(i));
        }
        out.push_back(std::move(rec));
    }
    return out;
}

void TemplateRecordSet::setState(State s) {
    m_state = s;
    // quiet suppresses only the state callback; onRecordChange still fires.
    if (onStateChange && !quiet) onStateChange();
}

void TemplateRecordSet::fireRecord() {
    if (onRecordChange) onRecordChange();
}

QString TemplateRecordSet::DisplayText(int ty, const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    switch (ty) {
    case ftDecimal:
        // Shows up to 15 significant digits.
        return QString::number(v.toDouble(), 'g', 15);
    case ftDate:
        return FormatDateTime(QStringLiteral("dd/mm/yyyy"), v.toDouble());
    case ftDateTime:
        return FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), v.toDouble());
    case ftTime:
        return FormatDateTime(QStringLiteral("hh:nn:ss"), v.toDouble());
    case ftBoolean:
        // Booleans have no text because the grid shows them through CheckStateRole.
        return {};
    default:
        return v.toString();
    }
}

int TemplateRecordSet::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TemplateRecordSet::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant TemplateRecordSet::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int ty = m_fields.value(index.column()).ty;
    const QVariant v = valueAt(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole: {
        QString text = DisplayText(ty, v);
        // Line breaks become spaces so that the text fits a single-line cell.
        if (ty == ftMultiText) text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace('\n', ' ');
        return text;
    }
    case Qt::CheckStateRole:
        if (ty == ftBoolean) return v.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (ty == ftBoolean) return int(Qt::AlignCenter);
        if (ty == ftInteger || ty == ftDecimal) return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant TemplateRecordSet::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_fields.size())
        return m_fields[section].ti;
    // Row headers are 1-based record numbers.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) return section + 1;
    return {};
}

} // namespace DataTemplate
