// The host reads kelvane.conf at start to choose its VPN facility. Whatever lies at that path
// must neither hold up the start nor be read beyond the configuration's bound.
#include "engine/platform/config_file.h"
#include "host/platform/facility_settings.h"
#include "tests/support/test_environment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using host::platform::FacilitySettings;
using testsupport::TestEnvironment;

namespace {

constexpr int kReadLimitMs = 5000;
const QByteArray kStrongSwan = QByteArrayLiteral("vpnFacility=strongswan\n");

QString configPath(const TestEnvironment &env)
{
    QDir().mkpath(env.configDir() + QStringLiteral("/kelvane"));
    return env.configDir() + QStringLiteral("/kelvane/kelvane.conf");
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

} // namespace

class TestFacilitySettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { qunsetenv("KELVANE_VPN_FACILITY"); }

    void readsTheConfigurationFile()
    {
        TestEnvironment env;
        writeFile(configPath(env), "; chosen by hand\n" + kStrongSwan + "viciSocket=/run/v.sock\n");
        const FacilitySettings settings = FacilitySettings::fromConfiguration();
        QCOMPARE(settings.facility, FacilitySettings::Facility::StrongSwan);
        QCOMPARE(settings.viciSocket, QStringLiteral("/run/v.sock"));
        QVERIFY(settings.problem.isEmpty());
    }

    // Settings placed beyond the bound are never read: the file is ignored as a whole.
    void oversizedFileIsIgnored()
    {
        TestEnvironment env;
        QByteArray content(configLimit() + 1, ';');
        content += '\n' + kStrongSwan;
        writeFile(configPath(env), content);
        QCOMPARE(FacilitySettings::fromConfiguration().facility, FacilitySettings::Facility::Auto);
    }

    void directoryIsIgnored()
    {
        TestEnvironment env;
        QVERIFY(QDir().mkpath(configPath(env)));
        QCOMPARE(FacilitySettings::fromConfiguration().facility, FacilitySettings::Facility::Auto);
    }

    // A FIFO blocks a plain open until someone writes; the start must not wait for that.
    void fifoDoesNotBlockTheStart()
    {
        TestEnvironment env;
        const QByteArray path = QFile::encodeName(configPath(env));
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        std::atomic<bool> done = false;
        FacilitySettings settings;
        std::thread reader([&] {
            settings = FacilitySettings::fromConfiguration();
            done = true;
        });
        QDeadlineTimer deadline(kReadLimitMs);
        while (!done && !deadline.hasExpired())
            QThread::msleep(10);
        const bool blocked = !done;
        if (blocked) {
            // Free the stuck reader with a writer that sends nothing, so the test can end.
            const int writer = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        reader.join();
        QVERIFY2(!blocked, "reading the configuration blocked on a FIFO");
        QCOMPARE(settings.facility, FacilitySettings::Facility::Auto);
    }

private:
    static int configLimit() { return int(engine::platform::config_file::kMaxBytes); }
};

QTEST_GUILESS_MAIN(TestFacilitySettings)
#include "test_facility_settings.moc"
