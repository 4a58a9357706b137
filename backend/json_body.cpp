/*
 * Reads JSON request bodies without throwing on bad input, so that a route can answer with an
 * error of its own.
 */
#include "backend/json_body.h"

namespace devbackend {

std::optional<nlohmann::ordered_json> parseObject(const QByteArray &body)
{
    auto parsed = nlohmann::ordered_json::parse(body.constBegin(), body.constEnd(), nullptr,
                                                /*allow_exceptions=*/false);
    // A failed parse gives a discarded value, which is not an object either, so this one test also
    // covers malformed JSON.
    if (!parsed.is_object())
        return std::nullopt;
    return parsed;
}

std::optional<QString> stringMember(const nlohmann::ordered_json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

bool isMissing(const nlohmann::ordered_json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() || it->is_null();
}

} // namespace devbackend
