// Every reader of core's local files against what a damaged disk or another local user can put
// in a file's place: a FIFO (which would block open() for good), a file far beyond anything the
// app writes, and JSON nested deeper than any record. Each gets its reader's fallback for an
// unreadable file, and nothing hangs.
#include "core/app/app_config.h"
#include "core/app/identities.h"
#include "core/services/esim_service.h"
#include "core/services/private_ai_service.h"
#include "core/services/shield_security_service.h"
#include "core/vpn/kelvane_vpn_service.h"
#include "engine/debug_log.h"
#include "tests/support/await.h"
#include "tests/support/test_environment.h"

#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <sys/stat.h>

using namespace kelvane;
using testsupport::await;
using testsupport::TestEnvironment;

namespace {

// Puts damaged files in front of the readers and checks what each one hands back. readers() ties a
// file to its damaged contents and to a check of the fallback, and the data function crosses that
// table with the kinds of damage. A row carries just the reader's name and a Damage value, so the
// test builds the table again and looks the entry up. For each row init() first clears the
// services' static state, then a new TestEnvironment supplies the directories, the damaged file is
// placed, and the reader runs last.
enum class Damage { Fifo, Oversized, TooDeep };

// The brackets balance, so with a fitting prefix and suffix the result is well-formed JSON and its
// depth is the one thing wrong with it.
QByteArray deeplyNested(const QByteArray &prefix, const QByteArray &suffix)
{
    constexpr int kLevels = 100000;
    return prefix + QByteArray(kLevels, '[') + QByteArray(kLevels, ']') + suffix;
}

// hasMatch() accepts a match anywhere in the text, so a pattern must carry its own ^ and $ to
// cover the whole value.
bool matches(const QString &pattern, const QString &text)
{
    return QRegularExpression(pattern).match(text).hasMatch();
}

// One reader: where its file is, a well-formed content that is merely too big, a too-deep
// content (empty when the file is not JSON), and the check that it fell back.
struct Reader
{
    QString file;
    // A function rather than bytes, because the table is rebuilt for each row and some contents
    // exceed 9 MiB; they are built when an oversized row asks for them.
    std::function<QByteArray()> oversized;
    QByteArray tooDeep;
    // The QtTest macros inside return from this function alone, so the caller has to ask whether
    // the test has failed.
    std::function<void(const TestEnvironment &)> readAndExpectFallback;
};

// Serves as a marker that pathOf() compares against; the real path comes from AppConfig.
const QString kConfigFile = QStringLiteral("kelvane.conf");

QHash<QString, Reader> readers()
{
    // The inner lambda copies head, size and tail, so it stays valid after padded() has returned.
    // With "usr_" and 8 * 1024 it yields 4 + 8192 = 8196 bytes.
    const auto padded = [](QByteArray head, qsizetype size, QByteArray tail) {
        return [=]() {
            return head + QByteArray(size, 'x') + tail;
        };
    };
    QHash<QString, Reader> all;
    all.insert(QStringLiteral("user id"),
               {identities::kUserIdFile, padded("usr_", 8 * 1024, ""), {}, [](const auto &) {
                    const QString id = await(KelvaneVpnService::getUserId());
                    // The fallback is a fresh id, such as usr_1700000000000_42. The padded file
                    // also starts with usr_ but goes on with x, which \d refuses, so returning its
                    // content would fail here.
                    QVERIFY2(matches(QStringLiteral("^usr_\\d{13}_\\d{1,5}$"), id),
                             qPrintable(id.left(40)));
                }});
    all.insert(QStringLiteral("device token"),
               {identities::kDeviceTokenFile, padded("dtok_", 8 * 1024, ""), {}, [](const auto &) {
                    const QString token = await(KelvaneVpnService::getDeviceToken());
                    QVERIFY2(matches(QStringLiteral("^dtok_[0-9a-f]{48}$"), token),
                             qPrintable(token.left(40)));
                }});
    all.insert(QStringLiteral("AI user id"),
               {identities::kAiUserIdFile, padded("usr_", 8 * 1024, ""), {}, [](const auto &) {
                    const QString id = await(KelvanePrivateAIService::getUserId());
                    // This reader's ids end in exactly six digits, while the VPN service's user id
                    // ends in one to five.
                    QVERIFY2(matches(QStringLiteral("^usr_\\d{13}_\\d{6}$"), id),
                             qPrintable(id.left(40)));
                }});
    all.insert(
        QStringLiteral("phone"),
        {identities::kUserPhoneFile, padded("21999998888", 8 * 1024, ""), {}, [](const auto &) {
             // A phone number cannot be made up, so the fallback is no number at all.
             QVERIFY(!await(KelvaneVpnService::getUserPhone()));
         }});
    // The padding sits inside a JSON string that the tail closes, so the oversized file still
    // parses and size is the sole objection to it.
    all.insert(QStringLiteral("session"),
               {KelvaneVpnService::kSessionFile,
                padded("{\"serverId\":\"1\",\"assignedIp\":null,\"connectedAt\":\"2025-01-01T00:00:"
                       "00.000\",\"pad\":\"",
                       128 * 1024, "\"}"),
                deeplyNested(R"({"serverId":"1","pad":)", "}"), [](const auto &) {
                    QVERIFY(!await(KelvaneVpnService::loadActiveSessionState()));
                }});
    all.insert(QStringLiteral("Shield state"),
               {KelvaneShieldService::kStateFile,
                padded("{\"familySafeFilter\":true,\"pad\":\"", 9 * 1024 * 1024, "\"}"),
                deeplyNested(R"({"familySafeFilter":true,"trustedWifiList":[)", "]}"),
                [](const auto &) {
                    // The capture must exist before the load starts, because the error line is
                    // written during it.
                    engine::log::Capture log;
                    await(KelvaneShieldService::_loadState());
                    QVERIFY(log.contains(QStringLiteral("Error loading Shield state: ")));
                    // Both damaged files set the filter to true, so false shows that nothing was
                    // taken from them.
                    QCOMPARE(KelvaneShieldService::familySafeFilter().value(), false);
                    QCOMPARE(KelvaneShieldService::trustedWifiList().value().size(), 2);
                }});
    all.insert(QStringLiteral("eSIM profiles"),
               {KelvaneEsimService::kProfilesFile,
                padded("[{\"orderId\":\"ord_1\",\"pad\":\"", 9 * 1024 * 1024, "\"}]"),
                deeplyNested(R"([{"orderId":"ord_1"},)", "]"), [](const auto &) {
                    engine::log::Capture log;
                    await(KelvaneEsimService::loadLocalEsims());
                    QVERIFY(log.contains(QStringLiteral("Error loading local eSIMs: ")));
                    // Both contents begin with a record for ord_1, so an empty list also rules out
                    // keeping what was parsed before the failure.
                    QVERIFY(KelvaneEsimService::myEsimsNotifier().value().isEmpty());
                }});
    // The setting comes complete on the first line, ahead of the padding, so a reader that took
    // just the start of the file would return evil.example instead of the caller's default.
    all.insert(QStringLiteral("configuration"),
               {kConfigFile,
                padded("smdpAddress=evil.example\n;", 128 * 1024, "\n"),
                {},
                [](const auto &) {
                    QCOMPARE(
                        AppConfig::value(QStringLiteral("smdpAddress"), QStringLiteral("fallback")),
                        QStringLiteral("fallback"));
                }});
    return all;
}

// The environment must already exist. The configuration's directory is created here, since neither
// mkfifo() nor QFile creates missing parents.
QString pathOf(const TestEnvironment &env, const QString &file)
{
    if (file == kConfigFile) {
        QDir().mkpath(env.configDir() + QStringLiteral("/kelvane"));
        return AppConfig::configFilePath();
    }
    return env.documentPath(file);
}

} // namespace

Q_DECLARE_METATYPE(Damage)

class TestLocalFileLimits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each row. The cached values are static and would otherwise carry over from one
    // row to the next.
    void init()
    {
        KelvaneVpnService::_cachedUserId.clear();
        KelvaneVpnService::_cachedDeviceToken.clear();
        KelvanePrivateAIService::_cachedAiUserId.clear();
        KelvaneShieldService::resetForTesting();
        KelvaneEsimService::resetForTesting();
    }

    void damagedFileGetsTheReadersFallback_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<Damage>("damage");
        const auto all = readers();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            // QHash has no fixed order, so rows may come in a different order between runs; the
            // reader's name in the tag identifies them.
            QTest::addRow("%s: FIFO", qPrintable(it.key())) << it.key() << Damage::Fifo;
            QTest::addRow("%s: oversized", qPrintable(it.key())) << it.key() << Damage::Oversized;
            if (!it->tooDeep.isEmpty())
                QTest::addRow("%s: too deep", qPrintable(it.key())) << it.key() << Damage::TooDeep;
        }
    }

    void damagedFileGetsTheReadersFallback()
    {
        QFETCH(QString, reader);
        QFETCH(Damage, damage);
        TestEnvironment env;
        const Reader r = readers().value(reader);
        const QString path = pathOf(env, r.file);
        if (damage == Damage::Fifo) {
            // mkfifo() fails if the name is already taken, so this relies on the row's new
            // environment.
            QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
        } else {
            // The block ends the QFile's life, which flushes and closes it before the reader opens
            // the path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(damage == Damage::Oversized ? r.oversized() : r.tooDeep);
        }
        r.readAndExpectFallback(env);
        if (QTest::currentTestFailed())
            return;
        // What the reader could not use is left as it was for the user to inspect.
        QVERIFY(QFileInfo::exists(path));
        // A FIFO is not a regular file, so this also notices a reader that replaced it with one.
        QCOMPARE(QFileInfo(path).isFile(), damage != Damage::Fifo);
    }
};

QTEST_GUILESS_MAIN(TestLocalFileLimits)
#include "test_local_file_limits.moc"
