/*
 * Works out the addresses, ports and interfaces that a block leaves open. All look-ups of one plan
 * share a Pending object, which counts those still outstanding and hands the plan over when the
 * count reaches zero. If nothing has to be looked up, the callback runs before resolveGuardPlan
 * returns.
 */
#include "host/leak_guard/guard_plan.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QSettings>
#include <QStandardPaths>
#include <memory>

namespace host {
namespace {

constexpr int kHttpsPort = 443;
constexpr int kHttpPort = 80;
constexpr qsizetype kMaxAddresses = 8;

struct Pending
{
    GuardPlan plan;
    int lookups = 0;
    std::function<void(GuardPlan)> done;

    // With a gateway name and a literal backend address the count goes from 1 to 2, back to 1 when
    // resolveGuardPlan ends, and to 0 when the look-up answers.
    void finishOne()
    {
        if (--lookups != 0)
            return;
        // Within the helper's bounds, which refuses a whole request that exceeds one.
        plan.gateways = plan.gateways.mid(0, kMaxAddresses);
        plan.backends = plan.backends.mid(0, kMaxAddresses);
        // Ports belong to backend addresses; with none resolved there is nothing to open them for.
        if (plan.backends.isEmpty())
            plan.backendPorts.clear();
        done(plan);
    }
};

QStringList addressTexts(const QList<QHostAddress> &addresses)
{
    QStringList texts;
    for (const QHostAddress &address : addresses) {
        // A scoped (link-local) address cannot be written into a rule without its zone.
        const bool known = address.protocol() == QAbstractSocket::IPv4Protocol ||
            address.protocol() == QAbstractSocket::IPv6Protocol;
        if (known && address.scopeId().isEmpty())
            texts.append(address.toString());
    }
    return texts;
}

// Adds the addresses of `host` to `into`, looking the name up when it is not an address.
void addAddresses(const std::shared_ptr<Pending> &pending, const QString &host,
                  QStringList GuardPlan::*into)
{
    if (host.isEmpty())
        return;
    const QHostAddress literal(host);
    // The address stays null when the text is a name rather than an IP address.
    if (!literal.isNull()) {
        (pending->plan.*into).append(addressTexts({literal}));
        return;
    }
    ++pending->lookups;
    // The callback's shared pointer keeps the plan alive after resolveGuardPlan has returned. A
    // failed look-up brings an empty list but must still count down, or the plan would never be
    // handed over.
    QHostInfo::lookupHost(host, [pending, into](const QHostInfo &info) {
        (pending->plan.*into).append(addressTexts(info.addresses()));
        pending->finishOne();
    });
}

} // namespace

QUrl configuredBackendOrigin()
{
    QString origin = qEnvironmentVariable("KELVANE_BACKEND_ORIGIN");
    if (origin.isEmpty()) {
        const QSettings settings(
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                QStringLiteral("/kelvane/kelvane.conf"),
            QSettings::IniFormat);
        origin = settings.value(QStringLiteral("backendOrigin")).toString();
    }
    return QUrl(origin.trimmed());
}

void resolveGuardPlan(const QString &gateway, const QUrl &backendOrigin,
                      std::function<void(GuardPlan)> done)
{
    auto pending = std::make_shared<Pending>();
    pending->done = std::move(done);
    pending->plan.interfaces = kTunnelInterfaces;
    // Holds the count above zero until every lookup has been started.
    pending->lookups = 1;
    addAddresses(pending, gateway.trimmed(), &GuardPlan::gateways);
    if (backendOrigin.isValid() && !backendOrigin.host().isEmpty()) {
        const bool https = backendOrigin.scheme() == QLatin1String("https");
        pending->plan.backendPorts.append(
            quint16(backendOrigin.port(https ? kHttpsPort : kHttpPort)));
        addAddresses(pending, backendOrigin.host(), &GuardPlan::backends);
    }
    pending->finishOne();
}

} // namespace host
