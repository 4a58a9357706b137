#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace host {

// What a block leaves open besides the link itself.
struct GuardPlan
{
    QStringList gateways; // addresses of the gateway being reconnected to
    QStringList backends; // addresses of the operator's backend
    QList<quint16> backendPorts; // its TCP ports
    QStringList interfaces; // the tunnel's own interfaces

    bool operator==(const GuardPlan &) const = default;
};

// The app's side of the leak guard helper. Completions run later on the main thread.
class LeakGuardClient
{
public:
    using Done = std::function<void(bool ok, const QString &error)>;

    virtual ~LeakGuardClient() = default;
    virtual void block(const GuardPlan &plan, Done done) = 0;
    virtual void unblock(Done done) = 0;
    // Whether our block is in place; nothing when the guard cannot be asked.
    virtual void queryBlocked(std::function<void(std::optional<bool>)> done) = 0;
    // At exit or from a terminal, when nothing runs the loop: lifts the block and waits up to
    // `timeoutMs` for the answer.
    static constexpr int kExitTimeoutMs = 10'000;
    virtual bool unblockNow(QString *error, int timeoutMs = kExitTimeoutMs) = 0;
};

} // namespace host
