// One running app per user and home: the key, the user-only socket, the hand-over to a running
// app, what a crashed run leaves behind, and the real program started twice.
#include "host/single_instance.h"
#include "tests/support/test_environment.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using host::SingleInstance;
using Outcome = SingleInstance::Outcome;

namespace {

constexpr int kProgramLimitMs = 30000;
const QString kKey = QStringLiteral("kelvane-test");

// What a crash leaves: a socket file nobody listens on.
bool leaveDeadSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}

// A client that asks for the window and gives the answer it got.
QByteArray askForWindow(const QString &path, const QByteArray &request)
{
    QLocalSocket client;
    client.connectToServer(path);
    if (!testsupport::waitUntil([&] { return client.state() == QLocalSocket::ConnectedState; }))
        return "(no connection)";
    client.write(request);
    QByteArray answer;
    testsupport::waitUntil([&] {
        answer += client.readAll();
        return answer.endsWith('\n') || client.state() == QLocalSocket::UnconnectedState;
    });
    return answer;
}

// The kelvane program with its own home and runtime directory.
class Program
{
public:
    explicit Program(const QString &home, const QString &runtime)
    {
        _environment = QProcessEnvironment::systemEnvironment();
        _environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        _environment.insert(QStringLiteral("KELVANE_VPN_FACILITY"), QStringLiteral("simulator"));
        _environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        _environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        _environment.insert(QStringLiteral("KELVANE_DOCUMENTS_DIR"),
                            home + QStringLiteral("/documents"));
        _environment.insert(QStringLiteral("KELVANE_VPN_LOG"), home + QStringLiteral("/vpn.log"));
        _environment.remove(QStringLiteral("KELVANE_CORE_PATH"));
        _environment.remove(QStringLiteral("KELVANE_QUIT_AFTER_MS"));
    }

    void start(const QString &quitAfterMs = {})
    {
        QProcessEnvironment environment = _environment;
        if (!quitAfterMs.isEmpty())
            environment.insert(QStringLiteral("KELVANE_QUIT_AFTER_MS"), quitAfterMs);
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kelvane"));
    }

    // Runs to the end; the exit code, or -1 when it had to be stopped.
    int run(const QString &quitAfterMs = {})
    {
        start(quitAfterMs);
        if (!process.waitForFinished(kProgramLimitMs)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        output = process.readAllStandardOutput() + process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }

    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    QProcess process;
    QByteArray output;

private:
    QProcessEnvironment _environment;
};

QStringList socketsIn(const QString &directory)
{
    return QDir(directory).entryList({QStringLiteral("*.sock")}, QDir::System);
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Separate homes get separate keys; one home spelled two ways gets one.
    void keyFollowsTheHome_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("sameKey");
        QTest::newRow("nothing") << "" << true;
        QTest::newRow("documents spelled differently") << "documents/." << true;
        QTest::newRow("configuration spelled differently") << "config/" << true;
        QTest::newRow("other documents") << "documents" << false;
        QTest::newRow("other configuration") << "config" << false;
    }

    void keyFollowsTheHome()
    {
        QFETCH(QString, change);
        QFETCH(bool, sameKey);
        testsupport::TestEnvironment env;
        const QString before = SingleInstance::defaultKey();
        QVERIFY(before.startsWith(QStringLiteral("kelvane-")));
        QCOMPARE(before.size(), 8 + 16);
        QTemporaryDir other;
        if (change == QLatin1String("documents/."))
            qputenv("KELVANE_DOCUMENTS_DIR", (env.documentsDir() + QStringLiteral("/.")).toUtf8());
        else if (change == QLatin1String("config/"))
            qputenv("XDG_CONFIG_HOME", (env.configDir() + QStringLiteral("/")).toUtf8());
        else if (change == QLatin1String("documents"))
            qputenv("KELVANE_DOCUMENTS_DIR", other.path().toUtf8());
        else if (change == QLatin1String("config"))
            qputenv("XDG_CONFIG_HOME", other.path().toUtf8());
        QCOMPARE(SingleInstance::defaultKey() == before, sameKey);
    }

    // A socket left by a crash does not stop the next start, which listens user-only and
    // answers a request for its window.
    void deadSocketIsTakenOver()
    {
        testsupport::TestEnvironment env;
        QTemporaryDir runtime;
        SingleInstance instance(runtime.path(), kKey);
        QVERIFY(leaveDeadSocket(instance.socketPath()));

        QCOMPARE(instance.claim(), Outcome::Primary);
        QVERIFY(instance.isPrimary());
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(instance.socketPath()).constData(), &info), 0);
        QVERIFY(S_ISSOCK(info.st_mode));
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
        QCOMPARE(info.st_uid, ::geteuid());

        QSignalSpy activations(&instance, &SingleInstance::activationRequested);
        QCOMPARE(askForWindow(instance.socketPath(), "activate\n"), QByteArray("ok\n"));
        QCOMPARE(activations.size(), 1);
    }

    // A second claim with the same key, from another thread as from another process, asks the
    // first for its window and is told to end.
    void secondClaimHandsOver()
    {
        testsupport::TestEnvironment env;
        QTemporaryDir runtime;
        SingleInstance first(runtime.path(), kKey);
        QCOMPARE(first.claim(), Outcome::Primary);
        QSignalSpy activations(&first, &SingleInstance::activationRequested);

        std::future<Outcome> second = std::async(std::launch::async, [&runtime]() {
            SingleInstance later(runtime.path(), kKey);
            return later.claim();
        });
        QVERIFY(testsupport::waitUntil(
            [&] { return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        QCOMPARE(second.get(), Outcome::HandedOver);
        QCOMPARE(activations.size(), 1);
        QVERIFY(first.isPrimary());
    }

    // Anything but the one request, within its bounds, is dropped without showing the window.
    void strayClientsAreDropped_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("another word") << QByteArray("quit\n");
        QTest::newRow("too long") << QByteArray(200, 'a');
        QTest::newRow("silent") << QByteArray();
    }

    void strayClientsAreDropped()
    {
        QFETCH(QByteArray, request);
        testsupport::TestEnvironment env; // the silent client's time limit runs 100× faster
        QTemporaryDir runtime;
        SingleInstance instance(runtime.path(), kKey);
        QCOMPARE(instance.claim(), Outcome::Primary);
        QSignalSpy activations(&instance, &SingleInstance::activationRequested);
        QCOMPARE(askForWindow(instance.socketPath(), request), QByteArray());
        QCOMPARE(activations.size(), 0);
    }

    // Without a runtime directory only the user can write to, the app runs unguarded rather than
    // trusting a shared place.
    void sharedRuntimeDirectoryIsNotUsed()
    {
        QTemporaryDir runtime;
        QVERIFY(QFile::setPermissions(runtime.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::WriteOther | QFile::ReadOther | QFile::ExeOther));
        SingleInstance instance(runtime.path(), kKey);
        QString why;
        QCOMPARE(instance.claim(&why), Outcome::Unavailable);
        QVERIFY2(why.contains(QStringLiteral("runtime directory")), qPrintable(why));
        QVERIFY(socketsIn(runtime.path()).isEmpty());
    }

    // The real program: a second start with the same home hands over and ends at once, one with
    // another home starts beside it, and after the first is killed the next start takes over
    // what it left.
    void programStartsOncePerHome()
    {
        QTemporaryDir home;
        QTemporaryDir otherHome;
        QTemporaryDir runtime;
        Program first(home.path(), runtime.path());
        first.start();
        QVERIFY(testsupport::waitUntil([&] { return socketsIn(runtime.path()).size() == 1; },
                                       kProgramLimitMs));

        Program second(home.path(), runtime.path());
        QCOMPARE(second.run(), 0);
        QVERIFY2(second.output.contains("already running"), second.output.constData());
        QVERIFY(!second.output.contains("core started"));
        QCOMPARE(first.process.state(), QProcess::Running);

        Program beside(otherHome.path(), runtime.path());
        QCOMPARE(beside.run(QStringLiteral("1000")), 0);
        QVERIFY2(beside.output.contains("Kelvane core started"), beside.output.constData());

        first.process.kill(); // no chance to tidy up
        first.process.waitForFinished();
        QCOMPARE(socketsIn(runtime.path()).size(), 1);
        Program next(home.path(), runtime.path());
        QCOMPARE(next.run(QStringLiteral("1000")), 0);
        QVERIFY2(next.output.contains("Kelvane core started"), next.output.constData());
        QVERIFY(socketsIn(runtime.path()).isEmpty()); // a clean end removes its socket
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
