#pragma once

#include "host/leak_guard/leak_guard_client.h"

#include <QDBusConnection>

namespace host {

// The helper on the system bus (started by the bus when first called).
class DBusLeakGuardClient : public LeakGuardClient
{
public:
    // Long enough for the user to answer polkit's password prompt.
    static constexpr int kInteractiveTimeoutMs = 130'000;

    // The system bus by default.
    explicit DBusLeakGuardClient(QDBusConnection bus = QDBusConnection::systemBus());

    void block(const GuardPlan &plan, Done done) override;
    void unblock(Done done) override;
    void queryBlocked(std::function<void(std::optional<bool>)> done) override;
    bool unblockNow(QString *error, int timeoutMs = kExitTimeoutMs) override;

private:
    QDBusConnection _bus;
};

} // namespace host
