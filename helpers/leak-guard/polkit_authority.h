#pragma once

#include "helpers/leak-guard/leak_guard_service.h"

#include <QDBusConnection>

namespace leakguard {

// Asks polkit on `bus` whether the calling bus name may use the action; the user may be asked
// for a password by their agent when the action's policy says so.
class PolkitAuthority : public Authority
{
public:
    explicit PolkitAuthority(QDBusConnection bus);

    void check(const QString &busName, const QString &action,
               std::function<void(bool authorized)> done) override;

private:
    QDBusConnection _bus;
};

} // namespace leakguard
