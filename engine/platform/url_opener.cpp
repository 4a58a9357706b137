/*
 * Sends a URL to the host's opener plug-in under one of two method names and reduces the reply to
 * a yes or no. Both public functions share one coroutine, and exceptions from the call pass
 * through to the awaiting caller.
 */
#include "engine/platform/url_opener.h"

#include "engine/channels/method_channel.h"
#include "engine/channels/vpn_channels.h"

namespace engine::platform {
namespace {

const QString kUrlKey = QStringLiteral("url");

QCoro::Task<bool> ask(QString method, QString url)
{
    const MethodChannel channel(coreMessenger(), vpn_channels::kUrlOpenerChannel);
    // Built before the co_await: g++ 12 cannot keep a QStringLiteral temporary across it.
    EncodableMap arguments {{kUrlKey, std::move(url)}};
    const EncodableValue reply =
        co_await channel.invokeMethod(std::move(method), std::move(arguments));
    // A reply of another type, null included, counts as false.
    co_return reply.isBool() && reply.toBool();
}

} // namespace

QCoro::Task<bool> openUrl(QString url)
{
    return ask(QStringLiteral("launch"), std::move(url));
}

QCoro::Task<bool> canOpenUrl(QString url)
{
    return ask(QStringLiteral("canLaunch"), std::move(url));
}

} // namespace engine::platform
