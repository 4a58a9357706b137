// The leak guard's bus object on a private bus, with a firewall and an authority that record
// what they are asked: garbage gets a D-Bus error and never reaches the firewall, every call
// waits for the authority's answer, and calls are served in order.
#include "helpers/leak-guard/leak_guard_service.h"
#include "tests/support/private_session_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace leakguard;

namespace {

// Takes the place of the real firewall and keeps every batch it is given. An empty return means
// success; any other text is the failure, which firewallFailureIsAnError expects to find in the
// D-Bus error.
class RecordingFirewall : public Firewall
{
public:
    std::string run(const std::string &commands) override
    {
        batches.push_back(commands);
        if (!failWith.empty())
            return failWith;
        // Judges a batch by its text alone: one holding "policy drop" blocks, and any other
        // unblocks. A failing run returns before this line, so blocked keeps its earlier value, as
        // if the batch had not been applied.
        blocked = commands.find("policy drop") != std::string::npos;
        return {};
    }
    bool hasTable() override { return blocked; }

    std::vector<std::string> batches;
    std::string failWith;
    bool blocked = false;
};

// Holds each question until the test answers it.
class ScriptedAuthority : public Authority
{
public:
    // Does not call done here, so a test can look at the service while a question is still open.
    void check(const QString &busName, const QString &action,
               std::function<void(bool)> done) override
    {
        askedFor.append(busName);
        actions.append(action);
        pending.push_back(std::move(done));
    }
    // Answers the oldest question. There must be one, so tests call deliver(1) first.
    void answer(bool authorized)
    {
        // Taken out of the list before it is called: done may lead the service straight to its
        // next question, and check() would then append to the vector while the stored function was
        // still running.
        auto done = std::move(pending.front());
        pending.erase(pending.begin());
        done(authorized);
    }

    QStringList askedFor;
    QStringList actions;
    std::vector<std::function<void(bool)>> pending;
};

} // namespace

// Service and client share this thread, so nothing moves unless the event loop runs. One service
// lives through all the tests, and each test has to leave its queue empty for the next.
class TestLeakGuardService : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the service goes before the firewall and
    // authority it was given, and the bus goes last.
    std::unique_ptr<testsupport::PrivateSessionBus> _bus;
    std::unique_ptr<QDBusConnection> _serviceBus;
    std::unique_ptr<QDBusConnection> _clientBus;
    RecordingFirewall _firewall;
    ScriptedAuthority _authority;
    std::unique_ptr<LeakGuardService> _service;

    QDBusMessage callMessage(const QString &method, const QVariantList &arguments = {})
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kServiceName, kObjectPath, kInterfaceName, method);
        call.setArguments(arguments);
        return call;
    }

    // Returns at once. A blocking call would hold up the very thread that has to serve it.
    std::unique_ptr<QDBusPendingCallWatcher> send(const QDBusMessage &call)
    {
        return std::make_unique<QDBusPendingCallWatcher>(_clientBus->asyncCall(call));
    }

    // The reply, once it has come (the service runs on this thread, so wait with the loop).
    QDBusMessage replyOf(QDBusPendingCallWatcher &watcher)
    {
        // A watcher that has already finished will not signal again, so waiting for it would use
        // up the full five seconds. If no reply comes in time, the message returned is invalid and
        // the callers' comparisons fail.
        if (!watcher.isFinished()) {
            QSignalSpy finished(&watcher, &QDBusPendingCallWatcher::finished);
            finished.wait(5000);
        }
        return watcher.reply();
    }

    // Lets the bus deliver the call to the service.
    void deliver(int questions)
    {
        // Counts questions still open, not calls sent: with three calls waiting the number is
        // still 1, because the service asks about one at a time.
        QTRY_COMPARE_WITH_TIMEOUT(int(_authority.pending.size()), questions, 5000);
    }

    // The order is that of Block's parameters. The ports need fromValue because QVariant has no
    // direct conversion from a list of quint16, as it has from QStringList.
    static QVariantList blockArguments(QStringList gateways, QStringList backends,
                                       QList<quint16> ports, QStringList interfaces)
    {
        return {gateways, backends, QVariant::fromValue(ports), interfaces};
    }

private Q_SLOTS:
    void initTestCase()
    {
        qDBusRegisterMetaType<QList<quint16>>();
        _bus = std::make_unique<testsupport::PrivateSessionBus>();
        // A skip here skips the whole class, so a machine that cannot start the bus reports no
        // failures.
        if (!_bus->isRunning())
            QSKIP(qPrintable(_bus->error()));
        _serviceBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(_bus->address(), QStringLiteral("service")));
        // A connection of its own gives the client a unique bus name different from the service's,
        // which refusedCallerChangesNothing relies on.
        _clientBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(_bus->address(), QStringLiteral("client")));
        QVERIFY(_serviceBus->isConnected() && _clientBus->isConnected());
        _service = std::make_unique<LeakGuardService>(*_serviceBus, _firewall, _authority);
        // Exports scriptable slots only. The object is registered before the service name, so a
        // caller that can see the name also finds the object.
        QVERIFY(_serviceBus->registerObject(kObjectPath, _service.get(),
                                            QDBusConnection::ExportScriptableSlots));
        QVERIFY(_serviceBus->registerService(kServiceName));
    }

    // Runs before each test and each data row. It leaves blocked and pending alone, so a test that
    // sets the one or fills the other must put it back itself.
    void init()
    {
        _firewall.batches.clear();
        _firewall.failWith.clear();
        _authority.askedFor.clear();
        _authority.actions.clear();
    }

    void garbageGetsAnErrorWithoutAskingAnyone_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QString>("error");
        // Two layers refuse: the service rejects values of the right types with its own error,
        // while QtDBus answers UnknownMethod when no exported slot fits the name and argument
        // types.
        const QString invalid = kErrorInvalidArguments;
        const QString unknown = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
        QTest::newRow("host name")
            << "Block" << blockArguments({"vpn.example.test"}, {}, {}, {}) << invalid;
        QTest::newRow("prefix") << "Block" << blockArguments({"0.0.0.0/0"}, {}, {}, {}) << invalid;
        // Interface names stand in quotes in the rules, so the quote inside this one would end the
        // name early and turn the rest into rule text.
        QTest::newRow("rule text")
            << "Block" << blockArguments({"192.0.2.1"}, {"198.51.100.7"}, {443}, {"eth0\" accept"})
            << invalid;
        QTest::newRow("port zero")
            << "Block" << blockArguments({"192.0.2.1"}, {"198.51.100.7"}, {0}, {}) << invalid;
        QTest::newRow("overlong address")
            << "Block" << blockArguments({QString(100000, QLatin1Char('1'))}, {}, {}, {})
            << invalid;
        // Each entry is an address that other tests see accepted, so it is the list that is
        // refused, not something in it.
        QStringList many;
        for (int i = 0; i < 10000; ++i)
            many.append(QStringLiteral("192.0.2.1"));
        QTest::newRow("ten thousand gateways")
            << "Block" << blockArguments(many, {}, {}, {}) << invalid;
        QTest::newRow("wrong types")
            << "Block" << QVariantList {QStringLiteral("192.0.2.1"), 5, 6, 7} << unknown;
        QTest::newRow("missing arguments") << "Block" << QVariantList {QStringList {}} << unknown;
        QTest::newRow("unknown method") << "Flush" << QVariantList {} << unknown;
    }

    void garbageGetsAnErrorWithoutAskingAnyone()
    {
        QFETCH(QString, method);
        QFETCH(QVariantList, arguments);
        QFETCH(QString, error);
        const auto watcher = send(callMessage(method, arguments));
        const QDBusMessage reply = replyOf(*watcher);
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), error);
        QVERIFY(_authority.askedFor.isEmpty());
        QVERIFY(_firewall.batches.empty());
    }

    void refusedCallerChangesNothing_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("arguments");
        // The arguments are valid, so the refusal can only come from the authority. Status is here
        // too: even reading the state needs permission.
        QTest::newRow("block") << "Block" << blockArguments({"192.0.2.1"}, {}, {}, {"ipsec0"});
        QTest::newRow("unblock") << "Unblock" << QVariantList {};
        QTest::newRow("status") << "Status" << QVariantList {};
    }

    void refusedCallerChangesNothing()
    {
        QFETCH(QString, method);
        QFETCH(QVariantList, arguments);
        const auto watcher = send(callMessage(method, arguments));
        deliver(1);
        QVERIFY(!watcher->isFinished()); // nothing is answered before polkit has spoken
        _authority.answer(false);
        const QDBusMessage reply = replyOf(*watcher);
        QCOMPARE(reply.errorName(), kErrorNotAuthorized);
        QVERIFY(_firewall.batches.empty());
        // Asked about the caller itself, for our action.
        QCOMPARE(_authority.askedFor, QStringList {_clientBus->baseService()});
        QCOMPARE(_authority.actions, QStringList {kManageAction});
    }

    void authorisedCallsAreServedInOrder()
    {
        const auto block = send(callMessage(
            QStringLiteral("Block"),
            blockArguments({"192.0.2.1", "2001:db8::1"}, {"198.51.100.7"}, {443}, {"ipsec0"})));
        const auto unblock = send(callMessage(QStringLiteral("Unblock")));
        const auto status = send(callMessage(QStringLiteral("Status")));
        // One question at a time: the Unblock waits behind the Block.
        deliver(1);
        // deliver(1) succeeds as soon as the first question arrives; the pause gives a wrongly
        // early second one time to show up.
        QTest::qWait(50);
        QCOMPARE(int(_authority.pending.size()), 1);
        _authority.answer(true);
        QCOMPARE(replyOf(*block).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(_firewall.batches.size(), std::size_t(1));
        QVERIFY(_firewall.batches[0].find("ip daddr 192.0.2.1 udp dport { 500, 4500 } accept") !=
                std::string::npos);
        QVERIFY(_firewall.batches[0].find("ip6 daddr 2001:db8::1") != std::string::npos);
        QVERIFY(_firewall.batches[0].find("oifname \"ipsec0\" accept") != std::string::npos);

        deliver(1);
        _authority.answer(true);
        QCOMPARE(replyOf(*unblock).type(), QDBusMessage::ReplyMessage);
        // The whole batch must equal the removal text, so Unblock adds nothing of its own.
        QCOMPARE(_firewall.batches.back(), removalText());

        deliver(1);
        _authority.answer(true);
        const QDBusMessage answer = replyOf(*status);
        QCOMPARE(answer.type(), QDBusMessage::ReplyMessage);
        // Block set blocked to true and the removal batch, which has no "policy drop", set it
        // back, so false also shows that Status ran last.
        QCOMPARE(answer.arguments(), QVariantList {false});
    }

    void statusReportsTheTable()
    {
        // Set without any Block call, so a true answer must come from hasTable() and not from what
        // the service remembers.
        _firewall.blocked = true;
        const auto status = send(callMessage(QStringLiteral("Status")));
        deliver(1);
        _authority.answer(true);
        QCOMPARE(replyOf(*status).arguments(), QVariantList {true});
        _firewall.blocked = false;
    }

    void firewallFailureIsAnError()
    {
        _firewall.failWith = "Error: Could not process rule: Operation not permitted";
        const auto block =
            send(callMessage(QStringLiteral("Block"), blockArguments({"192.0.2.1"}, {}, {}, {})));
        deliver(1);
        _authority.answer(true);
        const QDBusMessage reply = replyOf(*block);
        QCOMPARE(reply.errorName(), kErrorFailed);
        QVERIFY(reply.errorMessage().contains(QLatin1String("Operation not permitted")));
    }

    void tooManyWaitingCallsAreRefused()
    {
        std::vector<std::unique_ptr<QDBusPendingCallWatcher>> calls;
        // One call more than the limit. If the limit were 4, five calls would go out, the fifth
        // would get the busy error while the first question is still open, and the loop below
        // would answer the other four.
        for (std::size_t i = 0; i < LeakGuardService::kMaxPending + 1; ++i)
            calls.push_back(send(callMessage(QStringLiteral("Unblock"))));
        deliver(1);
        QCOMPARE(replyOf(*calls.back()).errorName(), kErrorBusy);
        // Answers every accepted call so that no question is left for later tests. Refusing them
        // keeps the firewall out of it.
        for (std::size_t i = 0; i < LeakGuardService::kMaxPending; ++i) {
            deliver(1);
            _authority.answer(false);
        }
        QCOMPARE(replyOf(*calls.front()).errorName(), kErrorNotAuthorized);
    }

    void quitsWhenIdle()
    {
        // Never registered on the bus, so no call can reach it and it stays idle from the start.
        // The spy is attached before the event loop runs, so the signal cannot be missed.
        LeakGuardService quick(*_serviceBus, _firewall, _authority, 50);
        QSignalSpy idle(&quick, &LeakGuardService::idle);
        QVERIFY(idle.wait(2000));
    }

    void cleanupTestCase()
    {
        // The service goes before the connection it uses, and the connection objects go before
        // their names are disconnected. After a skip the pointers are null and reset() does
        // nothing.
        _service.reset();
        _serviceBus.reset();
        _clientBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }
};

// QtDBus needs an event loop but no display, so a core application is enough.
QTEST_GUILESS_MAIN(TestLeakGuardService)
#include "test_leak_guard_service.moc"
