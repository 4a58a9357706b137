#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

// Reading the services' JSON (backend answers and stored files) field by field: an absent key
// and null both mean "use the default"; a value of another JSON type raises engine::TypeError.
namespace kelvane {

using json = nlohmann::ordered_json;

// The text form of a JSON value: strings as they are, numbers and booleans in their plain JSON
// form ("5", "2.5", "true"), null as "null", arrays and objects as compact JSON.
QString jsonToText(const json &value);

// Decodes UTF-8 JSON text; raises engine::FormatException when it is not JSON or nests deeper
// than engine::json_nesting::kMaxDepth. The message never quotes the text.
json parseJson(const QByteArray &text);
// Like parseJson, and no object may hold the same key twice (compared once decoded, so
// "a_b" and "a\u005fb" are the same key): which of two values would count is ambiguous, so such
// a text is refused with engine::FormatException rather than read as its last value.
json parseJsonUniqueKeys(const QByteArray &text);
// Like parseJson, and the value must be an object.
json parseJsonObject(const QByteArray &text);

// Compact UTF-8 encoding (no white space), keys in insertion order.
QByteArray encodeJson(const json &value);

namespace json_fields {

// The value under `key`, or nullptr when the key is absent or null. Raises TypeError when
// `object` is not a JSON object.
const json *find(const json &object, const char *key);

// Raises TypeError when `value` is not an object; `what` names it in the message.
void requireObject(const json &value, const QString &what);

QString readString(const json &object, const char *key, const QString &fallback);
std::optional<QString> readOptionalString(const json &object, const char *key);
bool readBool(const json &object, const char *key, bool fallback);
// A JSON number truncated toward zero (2.9 gives 2, -2.9 gives -2).
qint64 readInteger(const json &object, const char *key, qint64 fallback);
double readReal(const json &object, const char *key, double fallback);
// An array whose elements become their text form; absent or null gives an empty list.
QStringList readTextList(const json &object, const char *key);

// The text form of every element of an array.
QStringList textsOf(const json &array);

} // namespace json_fields
} // namespace kelvane
