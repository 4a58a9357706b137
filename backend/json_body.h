#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace devbackend {

// The JSON object of a request body; nothing when the body is not JSON or not an object.
std::optional<nlohmann::ordered_json> parseObject(const QByteArray &body);

// A string member; nothing when it is absent, null or of another type.
std::optional<QString> stringMember(const nlohmann::ordered_json &object, const char *key);

// True when the member is absent or null.
bool isMissing(const nlohmann::ordered_json &object, const char *key);

} // namespace devbackend
