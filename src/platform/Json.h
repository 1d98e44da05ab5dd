#pragma once
// JSON objects of the settings, language file, tables and model-service messages.
// Objects keep the order in which members were first set; output is compact.
// Reading rules: a missing member reads as "", 0 or false; asking for a missing
// object or array member creates it empty. Integers and floats read alike.
#include <QString>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>
#include <utility>

using JsonValue = nlohmann::ordered_json;

// what() is a Spanish sentence (with the line and column of a syntax error);
// detail() the parser's own text, when there is one.
class JsonError : public std::runtime_error {
public:
    explicit JsonError(const std::string& text, std::string detail = {})
        : std::runtime_error(text), m_detail(std::move(detail)) {}
    explicit JsonError(const char* text) : std::runtime_error(text) {}
    QString message() const { return QString::fromUtf8(what()); }
    const std::string& detail() const { return m_detail; }

private:
    std::string m_detail;
};

namespace Json {

// Parses a JSON text (a UTF-8 signature at the start is skipped); throws JsonError.
JsonValue parse(std::string_view text);
JsonValue parse(const QString& text);
inline JsonValue parse(const char* text) { return parse(std::string_view(text)); }
inline JsonValue parse(const std::string& text) { return parse(std::string_view(text)); }
// Parses and requires an object at the top level; throws JsonError otherwise.
JsonValue parseObject(const QString& text);

// Compact UTF-8 text.
std::string dumpUtf8(const JsonValue& v);
QString dump(const JsonValue& v);

bool has(const JsonValue& obj, std::string_view key);

QString str(const JsonValue& obj, std::string_view key);
qint64 integer(const JsonValue& obj, std::string_view key);
double number(const JsonValue& obj, std::string_view key);
bool boolean(const JsonValue& obj, std::string_view key);

// Value readers for one JSON value (array elements and the like), same rules.
QString asStr(const JsonValue& v);
qint64 asInt(const JsonValue& v);
double asNumber(const JsonValue& v);
bool asBool(const JsonValue& v);

// Member object / array, created empty when missing (or when it holds something else).
JsonValue& obj(JsonValue& parent, std::string_view key);
JsonValue& arr(JsonValue& parent, std::string_view key);

// Setters; turn a null parent into an object first.
void set(JsonValue& obj, std::string_view key, const QString& value);
void set(JsonValue& obj, std::string_view key, const char* value);
void set(JsonValue& obj, std::string_view key, int value);
void set(JsonValue& obj, std::string_view key, qint64 value);
void set(JsonValue& obj, std::string_view key, double value);
void set(JsonValue& obj, std::string_view key, bool value);

bool remove(JsonValue& obj, std::string_view key);

inline std::string key(const QString& k) { return k.toStdString(); }

} // namespace Json
