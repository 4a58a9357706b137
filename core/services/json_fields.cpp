/*
 * Decodes JSON text and reads typed fields out of the result, turning failures into the engine's
 * own exceptions: FormatException for text that cannot be accepted, TypeError for a value of the
 * wrong kind. Text enters through parseWith, which checks the nesting before the parser runs. The
 * field readers then go through find, where absent and null become the same nullptr, and check the
 * type before taking the value. Nothing is kept between calls.
 */
#include "core/services/json_fields.h"

#include "engine/errors.h"
#include "engine/json_nesting.h"

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace kelvane {
namespace {

QString typeNameOf(const json &value)
{
    switch (value.type()) {
    case json::value_t::null:
        return QStringLiteral("null");
    case json::value_t::boolean:
        return QStringLiteral("boolean");
    case json::value_t::string:
        return QStringLiteral("string");
    case json::value_t::array:
        return QStringLiteral("array");
    case json::value_t::object:
        return QStringLiteral("object");
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
        return QStringLiteral("number");
    default:
        return QStringLiteral("value");
    }
}

// Declared noreturn because the readers take the value right after calling it, with no else
// branch, so it has to throw.
[[noreturn]] void wrongType(const char *key, const json &value, const char *expected)
{
    throw engine::TypeError(
        QStringLiteral("\"%1\" holds a %2 where a %3 was expected")
            .arg(QString::fromUtf8(key), typeNameOf(value), QString::fromLatin1(expected)));
}

// Truncation toward zero, refusing what no 64-bit integer can hold.
qint64 truncatedInteger(const char *key, const json &value)
{
    // is_number_integer() also holds for unsigned values, so those come first.
    if (value.is_number_unsigned()) {
        // Values above 2^63 - 1 are stored as unsigned, so 9223372036854775808 is refused here
        // instead of turning negative in the cast.
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > std::uint64_t(std::numeric_limits<qint64>::max()))
            throw engine::TypeError(
                QStringLiteral("\"%1\" is too large for an integer").arg(QString::fromUtf8(key)));
        return qint64(unsignedValue);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    const double truncated = std::trunc(value.get<double>());
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    // The range is tested before the cast, since casting a double outside it is undefined. -2^63
    // itself fits and passes; 1e19 is refused, and so are infinities and NaN.
    if (!std::isfinite(truncated) || truncated >= kLimit || truncated < -kLimit)
        throw engine::TypeError(
            QStringLiteral("\"%1\" cannot be converted to an integer").arg(QString::fromUtf8(key)));
    return qint64(truncated);
}

QString fromStd(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

QString jsonToText(const json &value)
{
    if (value.is_string())
        return fromStd(value.get_ref<const std::string &>());
    // With the replace handler, bytes that are not valid UTF-8 come out as U+FFFD; the default
    // handler would throw from dump.
    return fromStd(value.dump(-1, ' ', false, json::error_handler_t::replace));
}

namespace {

json parseWith(const QByteArray &text, const json::parser_callback_t &callback)
{
    // Runs before the parser, so the callback's stack in parseJsonUniqueKeys cannot outgrow this
    // limit.
    if (!engine::json_nesting::within(text))
        throw engine::FormatException(QStringLiteral("JSON nested deeper than %1 levels")
                                          .arg(engine::json_nesting::kMaxDepth));
    try {
        return json::parse(text.constData(), text.constData() + text.size(), callback);
    } catch (const json::exception &e) {
        // The parser quotes the text it stopped at ("last read: '...'"): outside data that may
        // hold a password. The position is all a reader of the message needs.
        std::string message = e.what();
        // Keeps what stands before the marker, such as the line and column, and drops everything
        // after it.
        if (const auto quoted = message.find("; last read:"); quoted != std::string::npos)
            message.erase(quoted);
        throw engine::FormatException(QString::fromStdString(message));
    }
}

} // namespace

json parseJson(const QByteArray &text)
{
    return parseWith(text, nullptr);
}

json parseJsonUniqueKeys(const QByteArray &text)
{
    // The keys seen so far in each object being read, innermost last (at most kMaxDepth).
    std::vector<std::set<std::string>> open;
    bool duplicate = false;
    // The callback only watches: returning true keeps each parsed value. A duplicate is noted and
    // raised after the parse, so text that is also malformed further on reports its syntax error
    // instead.
    json value = parseWith(text, [&](int, json::parse_event_t event, json &parsed) {
        switch (event) {
        case json::parse_event_t::object_start:
            open.emplace_back();
            break;
        case json::parse_event_t::object_end:
            if (!open.empty())
                open.pop_back();
            break;
        case json::parse_event_t::key:
            // insert reports false for a key already in the set. In {"a":{"a":1},"a":2} the inner
            // "a" goes into its own set, and the second outer "a" raises the flag.
            if (!open.empty() && !open.back().insert(parsed.get<std::string>()).second)
                duplicate = true;
            break;
        default:
            break;
        }
        return true;
    });
    if (duplicate)
        // The key is outside text (possibly a secret's own name, spelled any way): not quoted.
        throw engine::FormatException(QStringLiteral("an object of the JSON text has a key twice"));
    return value;
}

json parseJsonObject(const QByteArray &text)
{
    json value = parseJson(text);
    if (!value.is_object())
        throw engine::FormatException(
            QStringLiteral("the JSON text is a %1, not an object").arg(typeNameOf(value)));
    return value;
}

QByteArray encodeJson(const json &value)
{
    return QByteArray::fromStdString(value.dump(-1, ' ', false, json::error_handler_t::replace));
}

namespace json_fields {

void requireObject(const json &value, const QString &what)
{
    if (!value.is_object())
        throw engine::TypeError(
            QStringLiteral("%1 is a %2, not an object").arg(what, typeNameOf(value)));
}

const json *find(const json &object, const char *key)
{
    requireObject(object, QStringLiteral("the value read for \"%1\"").arg(QString::fromUtf8(key)));
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    // Points into the caller's object, so it is valid only while that object lives and is not
    // changed.
    return &*it;
}

QString readString(const json &object, const char *key, const QString &fallback)
{
    // An empty string in the JSON counts as present and is returned; the fallback is for absent or
    // null.
    return readOptionalString(object, key).value_or(fallback);
}

std::optional<QString> readOptionalString(const json &object, const char *key)
{
    const json *value = find(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongType(key, *value, "string");
    return fromStd(value->get_ref<const std::string &>());
}

bool readBool(const json &object, const char *key, bool fallback)
{
    const json *value = find(object, key);
    if (!value)
        return fallback;
    if (!value->is_boolean())
        wrongType(key, *value, "boolean");
    return value->get<bool>();
}

qint64 readInteger(const json &object, const char *key, qint64 fallback)
{
    const json *value = find(object, key);
    if (!value)
        return fallback;
    // Integers and fractions both pass; a number in quotes, such as "5", is refused.
    if (!value->is_number())
        wrongType(key, *value, "number");
    return truncatedInteger(key, *value);
}

double readReal(const json &object, const char *key, double fallback)
{
    const json *value = find(object, key);
    if (!value)
        return fallback;
    if (!value->is_number())
        wrongType(key, *value, "number");
    return value->get<double>();
}

QStringList readTextList(const json &object, const char *key)
{
    const json *value = find(object, key);
    if (!value)
        return {};
    if (!value->is_array())
        wrongType(key, *value, "array");
    return textsOf(*value);
}

QStringList textsOf(const json &array)
{
    QStringList texts;
    texts.reserve(qsizetype(array.size()));
    // Elements may be of mixed types: ["a", 5, null] gives "a", "5" and "null", so a null element
    // stays in the list, unlike a null field.
    for (const json &element : array)
        texts << jsonToText(element);
    return texts;
}

} // namespace json_fields
} // namespace kelvane
