/*
 * Turns each request to the leak guard into a D-Bus method call on the connection it was given.
 * Block, unblock and query share one asynchronous path: callOf builds the message, whenAnswered
 * sends it, and the reply is reduced to what the caller's callback takes. unblockNow waits on the
 * calling thread instead, so it works where no event loop runs.
 */
#include "host/leak_guard/dbus_leak_guard_client.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>

namespace host {
namespace {

const QString kService = QStringLiteral("org.kelvane.LeakGuard");
const QString kPath = QStringLiteral("/org/kelvane/LeakGuard");
const QString kDbusLeakGuardClientInterface = QStringLiteral("org.kelvane.LeakGuard1");
// The helper may wait for polkit, which may wait for the user's password.
constexpr int kCallTimeoutMs = DBusLeakGuardClient::kInteractiveTimeoutMs;

QDBusMessage callOf(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kDbusLeakGuardClientInterface, method);
}

// The watcher has no parent and the callback holds nothing of the client, so an answer is still
// delivered after the client is gone; callers guard their own lifetime. Delivery needs a running
// event loop.
void whenAnswered(const QDBusConnection &bus, const QDBusMessage &call,
                  std::function<void(const QDBusMessage &)> done)
{
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [done = std::move(done)](QDBusPendingCallWatcher *finished) {
                         finished->deleteLater();
                         done(finished->reply());
                     });
}

// Anything but a reply message is a failure, a timeout included, and the remote error text is cut
// to 300 characters.
void answer(const QDBusMessage &reply, const LeakGuardClient::Done &done)
{
    if (reply.type() == QDBusMessage::ReplyMessage)
        done(true, {});
    else
        done(false, reply.errorName() + QStringLiteral(": ") + reply.errorMessage().left(300));
}

} // namespace

DBusLeakGuardClient::DBusLeakGuardClient(QDBusConnection bus) : _bus(std::move(bus))
{
    qDBusRegisterMetaType<QList<quint16>>();
}

void DBusLeakGuardClient::block(const GuardPlan &plan, Done done)
{
    QDBusMessage call = callOf(QStringLiteral("Block"));
    // The port list is wrapped by hand because, unlike a string list, it does not convert to a
    // QVariant implicitly.
    call << plan.gateways << plan.backends << QVariant::fromValue(plan.backendPorts)
         << plan.interfaces;
    whenAnswered(_bus, call,
                 [done = std::move(done)](const QDBusMessage &reply) { answer(reply, done); });
}

void DBusLeakGuardClient::unblock(Done done)
{
    whenAnswered(_bus, callOf(QStringLiteral("Unblock")),
                 [done = std::move(done)](const QDBusMessage &reply) { answer(reply, done); });
}

void DBusLeakGuardClient::queryBlocked(std::function<void(std::optional<bool>)> done)
{
    whenAnswered(_bus, callOf(QStringLiteral("Status")),
                 [done = std::move(done)](const QDBusMessage &reply) {
                     const QVariantList arguments = reply.arguments();
                     // A malformed answer counts as unknown, not as "not blocked": toBool() alone
                     // would hide a wrong type.
                     if (reply.type() != QDBusMessage::ReplyMessage || arguments.size() != 1 ||
                         arguments.constFirst().metaType() != QMetaType::fromType<bool>())
                         return done(std::nullopt);
                     done(arguments.constFirst().toBool());
                 });
}

bool DBusLeakGuardClient::unblockNow(QString *error, int timeoutMs)
{
    const QDBusMessage reply =
        _bus.call(callOf(QStringLiteral("Unblock")), QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    if (error)
        *error = reply.errorName() + QStringLiteral(": ") + reply.errorMessage().left(300);
    return false;
}

} // namespace host
