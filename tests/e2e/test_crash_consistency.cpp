// Power-cut behaviour: the program is killed (SIGKILL) at random moments while it connects,
// while it disconnects, and while the Shield saves its state. After every kill each file the app
// keeps still parses, nothing already saved is lost, and the next start reaches the home page
// showing what the system really has.
//
// The Shield's saves come from this binary itself, run as a child in a writer mode that saves in
// a loop until it is killed: far more kills land inside a save than toggling on its page would
// give.
#include "core/services/shield_security_service.h"
#include "tests/e2e/app_process.h"
#include "tests/support/test_environment.h"

#include <QCoroTask>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

using e2e::AppProcess;

namespace {

const char *const kWriterMode = "--shield-writer";
const char *const kSeedVariable = "KELVANE_CRASH_SEED";

// Rounds of each kind, within an overall time bound: on a slow machine fewer rounds run, but
// never fewer than kMinimumRounds of each.
constexpr int kRoundsPerKind = 10;
constexpr int kMinimumRounds = 3;
constexpr qint64 kTimeBudgetMs = 45000;
// How long after the action the kill may come (real milliseconds).
constexpr int kConnectKillWindowMs = 2500;
constexpr int kDisconnectKillWindowMs = 400;
constexpr int kShieldKillWindowMs = 150;
constexpr int kWriterStartMs = 10000;

// The writer: saves the Shield's state over and over, a little different each time (the trusted
// list grows and shrinks, so the file's length changes), and reports each finished save with the
// tracker count it wrote.
int runShieldWriter(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    []() -> QCoro::Task<> {
        using kelvane::KelvaneShieldService;
        co_await KelvaneShieldService::initialize();
        for (qint64 i = 1;; ++i) {
            const qint64 trackers = KelvaneShieldService::blockedTrackersCount().value() + 1;
            KelvaneShieldService::blockedTrackersCount() = trackers;
            KelvaneShieldService::adTrackerBlocker() = i % 2 == 0;
            QStringList names;
            for (qint64 n = 0; n < i % 40; ++n)
                names << QStringLiteral("Rede_%1_%2").arg(i).arg(n);
            KelvaneShieldService::trustedWifiList() = names;
            co_await KelvaneShieldService::saveState();
            std::printf("saved %lld\n", static_cast<long long>(trackers));
            std::fflush(stdout);
        }
    }();
    return app.exec();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What each file the app keeps must look like; any other JSON file must at least parse.
struct FileRule
{
    const char *name;
    const char *pattern; // for text files: the whole trimmed content
};

const FileRule kTextFiles[] = {
    {"kelvane_user_id.txt", "^usr_\\d+_\\d+$"},
    {"kelvane_device_token.txt", "^dtok_[0-9a-f]{48}$"},
    {"kelvane_ai_user_id.txt", "^usr_\\d+_\\d{6}$"},
};

bool isKept(const QString &name)
{
    return name.endsWith(QLatin1String(".json")) ||
        std::any_of(std::begin(kTextFiles), std::end(kTextFiles),
                    [&](const FileRule &rule) { return name == QLatin1String(rule.name); });
}

// The file a name stands for: a save killed between linking its finished copy in and renaming
// it over the file leaves that copy as "<file>.<six letters or digits>" (the next save of the
// file removes it), and the copy must be as whole as the file.
QString storedName(const QString &name)
{
    static const QRegularExpression copy(QStringLiteral("^(.+)\\.[A-Za-z0-9]{6}$"));
    const QRegularExpressionMatch match = copy.match(name);
    return match.hasMatch() && isKept(match.captured(1)) ? match.captured(1) : name;
}

// Every stored file parses; returns a description of the first that does not.
QString damagedFile(const AppProcess &a)
{
    for (const QString &dir : {a.documentsDir(), a.configDir() + QStringLiteral("/kelvane")}) {
        QDirIterator it(dir, QDir::Files | QDir::Hidden);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString file = it.fileName();
            const QString name = storedName(file);
            const QByteArray bytes = readAll(path);
            if (name.endsWith(QLatin1String(".json"))) {
                const auto json = nlohmann::json::parse(bytes.toStdString(), nullptr, false);
                if (!json.is_object())
                    return file + QStringLiteral(" does not parse: ") + QString::fromUtf8(bytes);
                continue;
            }
            bool known = false;
            for (const FileRule &rule : kTextFiles) {
                if (name != QLatin1String(rule.name))
                    continue;
                known = true;
                const QRegularExpression pattern(QString::fromLatin1(rule.pattern));
                if (!pattern.match(QString::fromUtf8(bytes).trimmed()).hasMatch())
                    return file + QStringLiteral(" is damaged: ") + QString::fromUtf8(bytes);
            }
            // Anything else is a leftover that does not belong there (a half-written copy).
            if (!known)
                return QStringLiteral("unexpected file ") + file;
        }
    }
    return {};
}

bool systemTunnelUp(const AppProcess &a)
{
    const auto stored =
        nlohmann::json::parse(readAll(a.systemVpnFile()).toStdString(), nullptr, false);
    return stored.is_object() &&
        stored.value("tunnel", nlohmann::json::object()).value("up", false);
}

qint64 storedTrackers(const AppProcess &a)
{
    const auto stored = nlohmann::json::parse(
        readAll(a.documentPath(kelvane::KelvaneShieldService::kStateFile)).toStdString(), nullptr,
        false);
    return stored.is_object() ? stored.value("blockedTrackersCount", qint64(-1)) : -1;
}

} // namespace

class TestCrashConsistency : public QObject
{
    Q_OBJECT

    enum class Kind { Connect, Disconnect, ShieldSave };

    QRandomGenerator _random;

    int randomDelay(int windowMs) { return int(_random.bounded(windowMs + 1)); }

    // Starts the app and checks that it reaches the home page showing what the system has.
    bool startToHome(AppProcess &a)
    {
        if (!a.startApp())
            return false;
        const QString expected =
            systemTunnelUp(a) ? QStringLiteral("Protected") : QStringLiteral("Not Protected");
        return a.inspector.waitForText(expected, e2e::kStartMs);
    }

    void appRound(AppProcess &app, Kind kind)
    {
        QVERIFY2(startToHome(app), "the app did not start to its home page");
        const bool up = systemTunnelUp(app);
        if (kind == Kind::Connect) {
            if (up) {
                QVERIFY(app.inspector.clickText(QStringLiteral("Disconnect")));
                QVERIFY(app.inspector.waitForText(QStringLiteral("Not Protected"), e2e::kTunnelMs));
            }
            QVERIFY(app.inspector.clickText(QStringLiteral("Connect")));
            QTest::qWait(randomDelay(kConnectKillWindowMs));
        } else {
            if (!up) {
                QVERIFY(app.inspector.clickText(QStringLiteral("Connect")));
                QVERIFY(app.inspector.waitForText(QStringLiteral("Protected"), e2e::kTunnelMs));
            }
            QVERIFY(app.inspector.clickText(QStringLiteral("Disconnect")));
            QTest::qWait(randomDelay(kDisconnectKillWindowMs));
        }
        app.killApp();
    }

    void shieldRound(const AppProcess &a)
    {
        const qint64 before = storedTrackers(a);
        QProcess writer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KELVANE_DOCUMENTS_DIR"), a.documentsDir());
        writer.setProcessEnvironment(environment);
        writer.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kWriterMode)});
        QByteArray output;
        QVERIFY(testsupport::waitUntil(
            [&] {
                output += writer.readAllStandardOutput();
                return output.contains("saved ") || writer.state() == QProcess::NotRunning;
            },
            kWriterStartMs));
        QVERIFY2(output.contains("saved "), writer.readAllStandardError().constData());
        QTest::qWait(randomDelay(kShieldKillWindowMs));
        writer.kill();
        writer.waitForFinished();
        output += writer.readAllStandardOutput();

        // The file holds at least the last save the writer saw finish, and never less than it
        // held before this round.
        static const QRegularExpression savedLine(QStringLiteral("saved (\\d+)\\n"));
        qint64 lastFinished = -1;
        for (const auto &match : savedLine.globalMatch(QString::fromLatin1(output)))
            lastFinished = match.captured(1).toLongLong();
        const qint64 after = storedTrackers(a);
        QVERIFY2(after >= lastFinished && after > before,
                 qPrintable(QStringLiteral("before %1, last finished save %2, file %3")
                                .arg(before)
                                .arg(lastFinished)
                                .arg(after)));
    }

private Q_SLOTS:
    void killedAtRandomMomentsLosesNothing()
    {
        // A failure names its seed, so the same moments can be tried again.
        bool given = false;
        const quint32 fixed = qgetenv(kSeedVariable).toUInt(&given);
        const quint32 seed = given ? fixed : QRandomGenerator::global()->generate();
        _random.seed(seed);
        qInfo("crash rounds with %s=%u", kSeedVariable, seed);

        AppProcess app;
        QVERIFY2(app.backendReady(), "the development backend did not start");
        app.stopApp(); // each round starts it afresh

        QElapsedTimer clock;
        clock.start();
        int rounds[3] = {0, 0, 0};
        for (int round = 0; round < 3 * kRoundsPerKind; ++round) {
            const auto kind = Kind(round % 3);
            // Past the budget only the minimum is still made up.
            if (clock.elapsed() > kTimeBudgetMs && rounds[int(kind)] >= kMinimumRounds)
                continue;
            if (kind == Kind::ShieldSave)
                shieldRound(app);
            else
                appRound(app, kind);
            if (QTest::currentTestFailed())
                return;
            ++rounds[int(kind)];
            const QString damaged = damagedFile(app);
            QVERIFY2(damaged.isEmpty(), qPrintable(damaged));
        }
        qInfo("rounds: %d connect, %d disconnect, %d Shield saves in %lld ms", rounds[0], rounds[1],
              rounds[2], clock.elapsed());

        // After all that, a plain start still reaches the home page.
        QVERIFY2(startToHome(app), "the app did not start to its home page");
        QVERIFY(QFile::exists(app.documentPath(QStringLiteral("kelvane_user_id.txt"))));
        QVERIFY(QFile::exists(app.documentPath(kelvane::KelvaneShieldService::kStateFile)));
    }
};

int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], kWriterMode) == 0)
        return runShieldWriter(argc, argv);
    QCoreApplication app(argc, argv);
    TestCrashConsistency test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_crash_consistency.moc"
