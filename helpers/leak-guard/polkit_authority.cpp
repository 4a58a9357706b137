/*
 * Puts an authorisation question to polkit as an asynchronous bus call and reduces the answer to
 * one boolean. The constructor registers the types that check() marshals, so they are known before
 * the first call. check() names the caller by its bus name, and isAuthorized() accepts only a
 * reply of the exact shape it can read.
 */
#include "helpers/leak-guard/polkit_authority.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QMap>

namespace leakguard {
namespace {

// polkit's subject: a kind and its details, (sa{sv}) on the bus.
struct Subject
{
    QString kind;
    QVariantMap details;
};

// D-Bus structures are positional, so both operators must go through the fields in the same order.
// Registering the type needs the pair, although only writing is used here.
QDBusArgument &operator<<(QDBusArgument &argument, const Subject &subject)
{
    argument.beginStructure();
    argument << subject.kind << subject.details;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Subject &subject)
{
    argument.beginStructure();
    argument >> subject.kind >> subject.details;
    argument.endStructure();
    return argument;
}

using Details = QMap<QString, QString>;

// Kept as `uint` because the C++ type decides the D-Bus type of the argument; a plain int would
// change the call's signature.
constexpr uint kAllowUserInteraction = 1;
// A user typing their password into the agent's dialog takes a while.
constexpr int kCheckTimeoutMs = 120'000;

bool isAuthorized(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const QVariant first = reply.arguments().constFirst();
    if (!first.canConvert<QDBusArgument>())
        return false;
    const QDBusArgument result = first.value<QDBusArgument>();
    // The shape is checked before reading, since extracting from a different structure would not
    // fill the variables below meaningfully.
    if (result.currentSignature() != QLatin1String("(bba{ss})"))
        return false;
    // Starts as false. `challenge` and `details` are read only to get through the structure: an
    // answer of (false, true, ...) still means not authorised.
    bool authorized = false;
    bool challenge = false;
    Details details;
    result.beginStructure();
    result >> authorized >> challenge >> details;
    result.endStructure();
    return authorized;
}

} // namespace
} // namespace leakguard

// The macro specialises a Qt template and has to stand at global scope, so the namespace is closed
// and reopened around it. It must also come before Subject is used in a QVariant below.
Q_DECLARE_METATYPE(leakguard::Subject)

namespace leakguard {

PolkitAuthority::PolkitAuthority(QDBusConnection bus) : _bus(std::move(bus))
{
    qDBusRegisterMetaType<Subject>();
    qDBusRegisterMetaType<Details>();
}

void PolkitAuthority::check(const QString &busName, const QString &action,
                            std::function<void(bool authorized)> done)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.PolicyKit1"),
                                       QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
                                       QStringLiteral("org.freedesktop.PolicyKit1.Authority"),
                                       QStringLiteral("CheckAuthorization"));
    const Subject subject {QStringLiteral("system-bus-name"), {{QStringLiteral("name"), busName}}};
    call << QVariant::fromValue(subject) << action << QVariant::fromValue(Details {})
         << kAllowUserInteraction << QString();
    // The watcher has no parent and deletes itself once finished. A timeout also ends in
    // `finished`, with an error reply, so `done` still gets its answer.
    auto *watcher = new QDBusPendingCallWatcher(_bus.asyncCall(call, kCheckTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [done = std::move(done)](QDBusPendingCallWatcher *finished) {
                         finished->deleteLater();
                         // No polkit, an error or an odd answer: not authorised.
                         done(isAuthorized(finished->reply()));
                     });
}

} // namespace leakguard
