#pragma once

#include <QString>
#include <optional>

namespace devbackend {

// The IKEv2 gateway host of a catalog server id ("1".."11"); nothing for an unknown id.
std::optional<QString> gatewayHost(const QString &serverId);

constexpr int IkePort = 500;

} // namespace devbackend
