/*
 * Wraps nlohmann's ordered_json with forgiving readers and writers. parse skips a UTF-8 byte-order
 * mark and turns library errors into JsonError, with the line and column counted in characters.
 * The typed readers coerce whatever is stored (number, string or boolean) to the asked type and
 * fall back to empty, zero or false. obj, arr and the setters replace a non-object parent, and obj
 * and arr also a member of the wrong kind, with an empty container before handing it back. Every
 * key lookup goes through member or slot.
 */
#include "platform/Json.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace Json {

namespace {
// Returns null for a non-object parent or an absent key, so the key readers never throw on missing
// data.
const JsonValue* member(const JsonValue& obj, std::string_view key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(std::string(key));
    if (it == obj.end()) return nullptr;
    return &*it;
}
} // namespace

JsonValue parse(std::string_view text) {
    // The three bytes EF BB BF are the UTF-8 byte-order mark; dropping them lets files saved with
    // a signature parse.
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        text.remove_prefix(3);
    try {
        return JsonValue::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        // The place of the fault as a reader counts it: lines from 1, columns in characters.
        const size_t at = std::min<size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
        int line = 1, column = 1;
        for (size_t i = 0; i < at; ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c == '\n') {
                ++line;
                column = 1;
            } else if ((c & 0xC0) != 0x80) {
                ++column;
            }
        }
        // A fault position at the end of non-empty text means the parser ran out of input,
        // reported as incomplete with the place where the text ends. Empty text gets its own
        // sentence.
        const std::string sentence =
            at >= text.size() && !text.empty()
                ? "El texto JSON está incompleto (termina en la línea " + std::to_string(line) + ", columna " +
                      std::to_string(column) + ")"
                : text.empty() ? std::string("El texto JSON está vacío")
                               : "El texto JSON no es válido en la línea " + std::to_string(line) + ", columna " +
                                     std::to_string(column);
        throw JsonError(sentence, e.what());
    } catch (const nlohmann::json::exception& e) {
        // Any other library exception keeps only a general sentence, with the library's text as
        // detail.
        throw JsonError("El texto JSON no es válido", e.what());
    }
}

JsonValue parse(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return parse(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

JsonValue parseObject(const QString& text) {
    JsonValue v = parse(text);
    if (!v.is_object()) throw JsonError("El texto JSON no es un objeto");
    return v;
}

std::string dumpUtf8(const JsonValue& v) {
    // Indent -1 gives compact output and ensure_ascii false keeps non-ASCII as UTF-8. The replace
    // handler writes U+FFFD for invalid UTF-8 in strings instead of throwing.
    return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

QString dump(const JsonValue& v) { return QString::fromStdString(dumpUtf8(v)); }

bool has(const JsonValue& obj, std::string_view key) { return member(obj, key) != nullptr; }

QString asStr(const JsonValue& v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_number_integer()) return QString::number(v.get<qint64>());
    if (v.is_number_unsigned()) return QString::number(v.get<quint64>());
    // Fifteen significant digits print 0.1 as "0.1" rather than with binary noise. Null, arrays
    // and objects fall through to an empty string.
    if (v.is_number_float()) return QString::number(v.get<double>(), 'g', 15);
    if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

qint64 asInt(const JsonValue& v) {
    if (v.is_number_unsigned()) {
        const quint64 u = v.get<quint64>();
        // Values above the qint64 maximum clamp to it instead of wrapping to a negative number.
        return u > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(u);
    }
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Infinity and NaN read as 0, since no integer represents them.
        if (!std::isfinite(d)) return 0;
        // Out of range a number takes the nearest end (2^63 itself is one past the top).
        if (d >= 9223372036854775808.0) return std::numeric_limits<qint64>::max();
        if (d <= -9223372036854775808.0) return std::numeric_limits<qint64>::min();
        // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<qint64>(std::trunc(d));
    }
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_string()) {
        bool ok = false;
        // Only a whole decimal integer converts. " 42 " gives 42 after trimming, while "4.5" or
        // "12abc" give 0.
        qint64 n = QString::fromStdString(v.get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

double asNumber(const JsonValue& v) {
    // Integers convert to double too, so integers beyond 2^53 may lose their last digits.
    if (v.is_number()) return v.get<double>();
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_string()) {
        bool ok = false;
        double d = QString::fromStdString(v.get<std::string>()).trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    return 0.0;
}

bool asBool(const JsonValue& v) {
    if (v.is_boolean()) return v.get<bool>();
    // Any non-zero number is true, including 0.0001 and -1.
    if (v.is_number()) return v.get<double>() != 0.0;
    // Only "true" in any letter case reads as true; "1" or "yes" read as false.
    if (v.is_string()) return QString::fromStdString(v.get<std::string>()).compare("true", Qt::CaseInsensitive) == 0;
    return false;
}

QString str(const JsonValue& obj, std::string_view key) {
    const JsonValue* m = member(obj, key);
    return m ? asStr(*m) : QString();
}
qint64 integer(const JsonValue& obj, std::string_view key) {
    const JsonValue* m = member(obj, key);
    return m ? asInt(*m) : 0;
}
double number(const JsonValue& obj, std::string_view key) {
    const JsonValue* m = member(obj, key);
    return m ? asNumber(*m) : 0.0;
}
bool boolean(const JsonValue& obj, std::string_view key) {
    const JsonValue* m = member(obj, key);
    return m ? asBool(*m) : false;
}

JsonValue& obj(JsonValue& parent, std::string_view key) {
    // A non-object parent is replaced wholesale, dropping an array or scalar held there. A member
    // of another kind is replaced too, so obj(o, "a") on {"a": 5} leaves {"a": {}}.
    if (!parent.is_object()) parent = JsonValue::object();
    // operator[] adds an absent key as null at the end of the member order, and the next line
    // turns it into an object.
    JsonValue& m = parent[std::string(key)];
    if (!m.is_object()) m = JsonValue::object();
    return m;
}

JsonValue& arr(JsonValue& parent, std::string_view key) {
    if (!parent.is_object()) parent = JsonValue::object();
    JsonValue& m = parent[std::string(key)];
    if (!m.is_array()) m = JsonValue::array();
    return m;
}

namespace {
// Shared by all setters: an existing key keeps its place in the order and is overwritten, while a
// new key is appended.
JsonValue& slot(JsonValue& obj, std::string_view key) {
    if (!obj.is_object()) obj = JsonValue::object();
    return obj[std::string(key)];
}
} // namespace

void set(JsonValue& o, std::string_view key, const QString& value) { slot(o, key) = value.toStdString(); }
void set(JsonValue& o, std::string_view key, const char* value) { slot(o, key) = std::string(value); }
// Widened to qint64 so int and qint64 values store as the same JSON integer kind.
void set(JsonValue& o, std::string_view key, int value) { slot(o, key) = static_cast<qint64>(value); }
void set(JsonValue& o, std::string_view key, qint64 value) { slot(o, key) = value; }
void set(JsonValue& o, std::string_view key, double value) { slot(o, key) = value; }
void set(JsonValue& o, std::string_view key, bool value) { slot(o, key) = value; }

bool remove(JsonValue& o, std::string_view key) {
    if (!o.is_object()) return false;
    // erase returns the number of members removed, so false means a non-object or an absent key.
    return o.erase(std::string(key)) > 0;
}

} // namespace Json
