#pragma once

#include "helpers/leak-guard/guard_rules.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>

namespace leakguard {

inline const QString kServiceName = QStringLiteral("org.kelvane.LeakGuard");
inline const QString kObjectPath = QStringLiteral("/org/kelvane/LeakGuard");
inline const QString kInterfaceName = QStringLiteral("org.kelvane.LeakGuard1");
// The polkit action every call needs.
inline const QString kManageAction = QStringLiteral("org.kelvane.leakguard.manage");

inline const QString kErrorInvalidArguments =
    QStringLiteral("org.kelvane.LeakGuard1.Error.InvalidArguments");
inline const QString kErrorNotAuthorized =
    QStringLiteral("org.kelvane.LeakGuard1.Error.NotAuthorized");
inline const QString kErrorFailed = QStringLiteral("org.kelvane.LeakGuard1.Error.Failed");
inline const QString kErrorBusy = QStringLiteral("org.kelvane.LeakGuard1.Error.Busy");

// Where the table lives; nftables through its library in the helper, a fake in tests.
class Firewall
{
public:
    virtual ~Firewall() = default;
    // Runs a batch of nft commands; the error text when it fails, empty on success.
    virtual std::string run(const std::string &commands) = 0;
    virtual bool hasTable() = 0;
};

// Who may manage the guard: polkit in the helper, a fake in tests.
class Authority
{
public:
    virtual ~Authority() = default;
    // Calls `done` once, later, with whether the bus peer `busName` may use `action`.
    virtual void check(const QString &busName, const QString &action,
                       std::function<void(bool authorized)> done) = 0;
};

// The bus object: Block, Unblock and Status, one call at a time and each authorised first. It
// asks the application to quit once it has been idle for `idleMs`.
class LeakGuardService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kelvane.LeakGuard1")
public:
    static constexpr int kDefaultIdleMs = 60'000;
    // Calls waiting for polkit beyond this many are refused at once.
    static constexpr std::size_t kMaxPending = 16;

    // Replies go out on `bus`, the connection the object is registered on.
    LeakGuardService(QDBusConnection bus, Firewall &firewall, Authority &authority,
                     int idleMs = kDefaultIdleMs, QObject *parent = nullptr);
    ~LeakGuardService() override;

public Q_SLOTS:
    // Replaces any block with one that passes only the link, these gateways (IKE, NAT-T,
    // ESP), these backends on these TCP ports and these tunnel interfaces.
    Q_SCRIPTABLE void Block(const QStringList &gateways, const QStringList &backends,
                            const QList<quint16> &backendPorts, const QStringList &interfaces);
    Q_SCRIPTABLE void Unblock();
    Q_SCRIPTABLE bool Status();

Q_SIGNALS:
    void idle();

private:
    enum class Kind { Block, Unblock, Status };
    struct Call
    {
        Kind kind;
        ValidRequest request;
        QDBusMessage message;
    };

    void enqueue(Call call);
    void next();
    void perform(const Call &call);

    QDBusConnection _bus;
    Firewall &_firewall;
    Authority &_authority;
    std::deque<Call> _queue;
    bool _busy = false;
    QTimer _idle;
};

} // namespace leakguard
