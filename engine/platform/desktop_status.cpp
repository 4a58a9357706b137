/*
 * Turns connection status, failure texts and tray requests into the values the two desktop
 * channels carry, and back. Outgoing calls are encoded first and then go through one coroutine
 * that drops exceptions, so a refusing host does not make the caller's task fail. Incoming events
 * are decoded first, and only a recognised action reaches the callback. Encoding and decoding
 * share the same key constants and name tables, so a change to a text alters both directions at
 * once.
 */
#include "engine/platform/desktop_status.h"

#include "engine/channels/method_channel.h"
#include "engine/channels/vpn_channels.h"

#include <array>
#include <utility>

namespace engine::platform {
namespace {

const QString kStateKey = QStringLiteral("state");
const QString kCountryKey = QStringLiteral("country");
const QString kCityKey = QStringLiteral("city");
const QString kMessageKey = QStringLiteral("message");
const QString kKillSwitchKey = QStringLiteral("killSwitch");

// Read in both directions. A state without a row here would encode as an empty text, which
// decodeStatus rejects, so a new enumerator needs a row and a larger array size.
const std::array<std::pair<DesktopConnectionState, const char *>, 5> kStateNames {{
    {DesktopConnectionState::Disconnected, "disconnected"},
    {DesktopConnectionState::Connecting, "connecting"},
    {DesktopConnectionState::Connected, "connected"},
    {DesktopConnectionState::Disconnecting, "disconnecting"},
    {DesktopConnectionState::KillSwitch, "killSwitch"},
}};

const std::array<std::pair<DesktopAction, const char *>, 2> kActionNames {{
    {DesktopAction::Connect, "connect"},
    {DesktopAction::Disconnect, "disconnect"},
}};

// The text under `key`, cut to the bound; nothing when absent or not a text.
std::optional<QString> boundedText(const EncodableValue &map, const QString &key)
{
    const EncodableValue *value = map.find(key);
    if (!value || !value->isString())
        return std::nullopt;
    // Over-long text is shortened, not rejected: 600 UTF-16 units come back as the first 512.
    return value->toString().left(desktop_wire::kMaxTextLength);
}

template<typename Enum, std::size_t N>
std::optional<Enum> byName(const std::array<std::pair<Enum, const char *>, N> &names,
                           const QString &text)
{
    for (const auto &[value, name] : names) {
        if (text == QLatin1String(name))
            return value;
    }
    return std::nullopt;
}

template<typename Enum, std::size_t N>
QString nameOf(const std::array<std::pair<Enum, const char *>, N> &names, Enum value)
{
    for (const auto &[candidate, name] : names) {
        if (candidate == value)
            return QString::fromLatin1(name);
    }
    return {};
}

// Takes its arguments by value because they must live in the coroutine's frame: the public
// functions that call it return the task at once, and their own locals are gone while the reply is
// still awaited.
QCoro::Task<> callHost(QString method, EncodableValue arguments)
{
    if (!coreMessenger())
        co_return;
    const MethodChannel channel(coreMessenger(), vpn_channels::kDesktopStatusChannel);
    try {
        co_await channel.invokeMethod(std::move(method), std::move(arguments));
    } catch (const std::exception &) {
        // No desktop plug-in, or it refused: the window itself still shows everything.
    }
}

} // namespace

namespace desktop_wire {

EncodableValue encodeStatus(const DesktopStatus &status)
{
    return EncodableMap {{kStateKey, nameOf(kStateNames, status.state)},
                         {kCountryKey, status.country},
                         {kCityKey, status.city},
                         {kKillSwitchKey, status.killSwitchEnabled}};
}

// One bad field rejects the whole status. The three texts are required, while the kill switch may
// be absent: {"state": "connected", "country": "A", "city": "B"} decodes with killSwitchEnabled
// false, but adding "killSwitch": "yes" yields nothing.
std::optional<DesktopStatus> decodeStatus(const EncodableValue &value)
{
    const std::optional<QString> state = boundedText(value, kStateKey);
    const std::optional<QString> country = boundedText(value, kCountryKey);
    const std::optional<QString> city = boundedText(value, kCityKey);
    if (!state || !country || !city)
        return std::nullopt;
    const std::optional<DesktopConnectionState> known = byName(kStateNames, *state);
    if (!known)
        return std::nullopt;
    const EncodableValue *killSwitch = value.find(kKillSwitchKey);
    if (killSwitch && !killSwitch->isBool())
        return std::nullopt;
    return DesktopStatus {*known, *country, *city, killSwitch && killSwitch->toBool()};
}

EncodableValue encodeFailure(const QString &message)
{
    return EncodableMap {{kMessageKey, message}};
}

std::optional<QString> decodeFailure(const EncodableValue &value)
{
    return boundedText(value, kMessageKey);
}

EncodableValue encodeAction(DesktopAction action)
{
    // A bare text, not a map, so decodeAction tests the value itself instead of looking up a key.
    return nameOf(kActionNames, action);
}

std::optional<DesktopAction> decodeAction(const EncodableValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return byName(kActionNames, value.toString());
}

} // namespace desktop_wire

QCoro::Task<> publishDesktopStatus(DesktopStatus status)
{
    return callHost(QStringLiteral("update"), desktop_wire::encodeStatus(status));
}

QCoro::Task<> reportDesktopConnectionFailure(QString message)
{
    return callHost(QStringLiteral("connectionFailed"), desktop_wire::encodeFailure(message));
}

std::unique_ptr<EventSubscription>
listenForDesktopActions(std::function<void(DesktopAction)> onAction)
{
    if (!coreMessenger())
        return nullptr;
    const EventChannel channel(coreMessenger(), vpn_channels::kDesktopActionChannel);
    EventSubscription::Callbacks callbacks;
    // The callback moves into the handler, which keeps it alive after this function returns.
    // Events that decode to nothing are dropped here without a report.
    callbacks.onEvent = [onAction = std::move(onAction)](const EncodableValue &event) {
        if (const std::optional<DesktopAction> action = desktop_wire::decodeAction(event))
            onAction(*action);
    };
    // A host without the plug-in refuses the subscription; there is nothing to report then.
    callbacks.onError = [](const std::exception &) {
    };
    return channel.listen(std::move(callbacks));
}

} // namespace engine::platform
