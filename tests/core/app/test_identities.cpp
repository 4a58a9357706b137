#include "core/app/identities.h"
#include "core/app/local_files.h"
#include "core/services/private_ai_service.h"
#include "core/vpn/kelvane_vpn_service.h"
#include "tests/support/await.h"
#include "tests/support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <sys/stat.h>

using namespace kelvane;
using testsupport::await;
using testsupport::TestEnvironment;

class TestIdentities : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        KelvaneVpnService::_cachedUserId.clear();
        KelvaneVpnService::_cachedDeviceToken.clear();
        KelvanePrivateAIService::_cachedAiUserId.clear();
    }

    // The device token is a secret and the ids tie requests to this user: other local users
    // may not read them, whatever the umask.
    void identityFilesAreReadableByTheUserOnly()
    {
        TestEnvironment env;
        const mode_t previous = ::umask(022);
        await(KelvaneVpnService::getUserId());
        await(KelvaneVpnService::getDeviceToken());
        await(KelvanePrivateAIService::getUserId());
        ::umask(previous);
        for (const QString &file :
             {identities::kUserIdFile, identities::kDeviceTokenFile, identities::kAiUserIdFile}) {
            struct stat info;
            QCOMPARE(::stat(env.documentPath(file).toLocal8Bit().constData(), &info), 0);
            QCOMPARE(int(info.st_mode & 0777), 0600);
        }
    }

    void firstRunCreatesUserIdAndCachesIt()
    {
        TestEnvironment env;
        const QString id = await(KelvaneVpnService::getUserId());
        QVERIFY2(QRegularExpression(QStringLiteral("^usr_\\d{13}_\\d{1,5}$")).match(id).hasMatch(),
                 qPrintable(id));
        QCOMPARE(env.readDocument(identities::kUserIdFile), id.toUtf8()); // no trailing newline
        // The second call answers from memory: a changed file is not read again.
        env.writeDocument(identities::kUserIdFile, "someone-else");
        QCOMPARE(await(KelvaneVpnService::getUserId()), id);
    }

    void storedValuesAreTrimmed()
    {
        TestEnvironment env;
        env.writeDocument(identities::kUserIdFile, "  abc \n");
        QCOMPARE(await(KelvaneVpnService::getUserId()), QStringLiteral("abc"));
    }

    void blankFileGetsANewIdentity()
    {
        TestEnvironment env;
        env.writeDocument(identities::kUserIdFile, " \n\t ");
        const QString id = await(KelvaneVpnService::getUserId());
        QVERIFY(id.startsWith(QStringLiteral("usr_")));
        QCOMPARE(env.readDocument(identities::kUserIdFile), id.toUtf8());
    }

    void deviceTokenForm()
    {
        TestEnvironment env;
        const QString token = await(KelvaneVpnService::getDeviceToken());
        QVERIFY2(QRegularExpression(QStringLiteral("^dtok_[0-9a-f]{48}$")).match(token).hasMatch(),
                 qPrintable(token));
        QCOMPARE(env.readDocument(identities::kDeviceTokenFile), token.toUtf8());
    }

    void shortDeviceTokenIsReplaced_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("kept");
        QTest::newRow("8 chars") << QByteArray("dtok_123") << false;
        QTest::newRow("15 chars") << QByteArray("dtok_1234567890") << false;
        QTest::newRow("16 chars") << QByteArray("dtok_12345678901") << true;
        QTest::newRow("16 chars with blanks") << QByteArray("  dtok_12345678901\n") << true;
    }

    void shortDeviceTokenIsReplaced()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, kept);
        TestEnvironment env;
        env.writeDocument(identities::kDeviceTokenFile, stored);
        const QString token = await(KelvaneVpnService::getDeviceToken());
        if (kept) {
            QCOMPARE(token.toUtf8(), stored.trimmed());
        } else {
            QCOMPARE(token.size(), 53);
            QCOMPARE(env.readDocument(identities::kDeviceTokenFile), token.toUtf8());
        }
    }

    void unwritableDirectoryFallsBackForTheWholeRun()
    {
        TestEnvironment env;
        env.writeDocument(QStringLiteral("blocker"), "x");
        qputenv("KELVANE_DOCUMENTS_DIR",
                env.documentPath(QStringLiteral("blocker")).toUtf8() + "/docs");
        const QString id = await(KelvaneVpnService::getUserId());
        QVERIFY2(QRegularExpression(QStringLiteral("^usr_\\d{13}$")).match(id).hasMatch(),
                 qPrintable(id));
        QTest::qWait(5);
        QCOMPARE(await(KelvaneVpnService::getUserId()), id);

        const QString token = await(KelvaneVpnService::getDeviceToken());
        QVERIFY2(QRegularExpression(QStringLiteral("^dtok_\\d{16}$")).match(token).hasMatch(),
                 qPrintable(token));
    }

    void phoneIsReadEachTime()
    {
        TestEnvironment env;
        QVERIFY(!await(KelvaneVpnService::getUserPhone()).has_value());
        env.writeDocument(identities::kUserPhoneFile, "");
        QVERIFY(!await(KelvaneVpnService::getUserPhone()).has_value());
        env.writeDocument(identities::kUserPhoneFile, "21999998888\n");
        QCOMPARE(await(KelvaneVpnService::getUserPhone()).value(), QStringLiteral("21999998888"));
        env.writeDocument(identities::kUserPhoneFile, "11988887777");
        QCOMPARE(await(KelvaneVpnService::getUserPhone()).value(), QStringLiteral("11988887777"));
    }

    void aiUserIdAlwaysHasSixDigitSuffix()
    {
        for (int i = 0; i < 200; ++i) {
            const QString id = identities::newAiUserId();
            QVERIFY2(QRegularExpression(QStringLiteral("^usr_\\d{13}_[1-9]\\d{5}$"))
                         .match(id)
                         .hasMatch(),
                     qPrintable(id));
        }
    }

    void writesReplaceTheWholeFileAtomically()
    {
        TestEnvironment env;
        local_files::write(QStringLiteral("f.json"), "a long first content");
        local_files::write(QStringLiteral("f.json"), "short");
        QCOMPARE(env.readDocument(QStringLiteral("f.json")), QByteArray("short"));
        // No temporary file is left behind.
        QCOMPARE(QDir(env.documentsDir()).entryList(QDir::Files),
                 QStringList {QStringLiteral("f.json")});
        local_files::remove(QStringLiteral("f.json"));
        local_files::remove(QStringLiteral("f.json")); // a missing file is fine
        QVERIFY(!local_files::read(QStringLiteral("f.json"), local_files::kMaxRecordBytes));
    }

    void aSaveRemovesTheCopyAnInterruptedSaveLeft()
    {
        TestEnvironment env;
        const QDir dir(env.documentsDir());
        // What a save killed between linking its copy in and renaming it leaves, and what only
        // looks like it: other names, another file's copy, a link, a directory and a FIFO.
        const QStringList planted = {
            QStringLiteral("f.json.AbC123"), QStringLiteral("f.json.tmp"),
            QStringLiteral("f.json.Ab-123"), QStringLiteral("f.json.Abc1234"),
            QStringLiteral("g.json.XyZ789"), QStringLiteral("outside.txt")};
        for (const QString &name : planted)
            env.writeDocument(name, "{}");
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside.txt")),
                            dir.filePath(QStringLiteral("f.json.Lnk456"))));
        QVERIFY(dir.mkdir(QStringLiteral("f.json.Dir789")));
        QCOMPARE(::mkfifo(qPrintable(dir.filePath(QStringLiteral("f.json.Fif012"))), 0600), 0);

        local_files::write(QStringLiteral("f.json"), "saved");

        QStringList expected = planted;
        expected.removeOne(QStringLiteral("f.json.AbC123"));
        expected << QStringLiteral("f.json") << QStringLiteral("f.json.Lnk456")
                 << QStringLiteral("f.json.Dir789") << QStringLiteral("f.json.Fif012");
        expected.sort();
        QCOMPARE(dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
                 expected);
        QCOMPARE(env.readDocument(QStringLiteral("outside.txt")), QByteArray("{}"));
    }
};

QTEST_GUILESS_MAIN(TestIdentities)
#include "test_identities.moc"
