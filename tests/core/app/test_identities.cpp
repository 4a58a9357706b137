/*
 * Checks how the user id, the device token and the AI user id are created, cached, stored and
 * replaced, and how saves treat whatever already stands at a file's name. A typical test sets up a
 * temporary documents directory, plants a file or an obstacle there, calls a getter or a save, and
 * compares the result with what is then on disk. The helpers fileOf(), hasItsForm() and get() turn
 * a Kind into its file, its pattern and its getter, so one test body serves all three identities.
 * The services cache identities in static members, which init() clears before each test; a test
 * that wants a second fresh identity has to clear the cache itself.
 */
#include "core/app/identities.h"
#include "core/app/local_files.h"
#include "core/services/esim_service.h"
#include "core/services/private_ai_service.h"
#include "core/services/shield_security_service.h"
#include "core/vpn/kelvane_vpn_service.h"
#include "tests/core/services/service_test_support.h"
#include "tests/support/await.h"
#include "tests/support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvane;
using identities::Kind;
using testsupport::await;
using testsupport::TestEnvironment;

namespace {

// The switch has no default, so a compiler can warn when a new Kind is left out. The empty return
// after it only serves a value outside the enum.
QString fileOf(Kind kind)
{
    switch (kind) {
    case Kind::UserId:
        return identities::kUserIdFile;
    case Kind::DeviceToken:
        return identities::kDeviceTokenFile;
    case Kind::AiUserId:
        return identities::kAiUserIdFile;
    }
    return {};
}

// The forms as the backend knows them, written out here rather than taken from the code.
bool hasItsForm(Kind kind, const QString &identity)
{
    // Thirteen digits, then a suffix of one to five digits, as in usr_1700000000000_42.
    static const QRegularExpression userId(QStringLiteral("^usr_\\d{13}_\\d{1,5}$"));
    // 48 lower-case hex digits stand for 24 bytes.
    static const QRegularExpression token(QStringLiteral("^dtok_[0-9a-f]{48}$"));
    // Shares the prefix of a user id, but the suffix runs from 100000 to 999999. With six digits
    // against at most five, no text fits both forms.
    static const QRegularExpression aiUserId(QStringLiteral("^usr_\\d{13}_[1-9]\\d{5}$"));
    const QRegularExpression &form = kind == Kind::UserId ? userId
        : kind == Kind::DeviceToken                       ? token
                                                          : aiUserId;
    return form.match(identity).hasMatch();
}

// Not a coroutine itself: it hands on the service's task for the caller to await. The AI user id
// leaves the switch and is served by the last line, so every path returns a task.
QCoro::Task<QString> get(Kind kind)
{
    switch (kind) {
    case Kind::UserId:
        return KelvaneVpnService::getUserId();
    case Kind::DeviceToken:
        return KelvaneVpnService::getDeviceToken();
    case Kind::AiUserId:
        break;
    }
    return KelvanePrivateAIService::getUserId();
}

} // namespace

// QTest stores data cells by their meta type, so both column types are declared: Kind here and the
// save function below.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(std::function<void()>)

class TestIdentities : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest calls this before each test and each data row. Without it a getter would answer from
    // memory with the identity of an earlier environment and never look at the planted file.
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
        // With 022 a file created the usual way would end up as 0644, readable by everyone, so
        // 0600 can only come from the code that stores it. The mask belongs to the whole process,
        // so it is put back before the first check that could leave the test early.
        const mode_t previous = ::umask(022);
        await(KelvaneVpnService::getUserId());
        await(KelvaneVpnService::getDeviceToken());
        await(KelvanePrivateAIService::getUserId());
        ::umask(previous);
        for (const QString &file :
             {identities::kUserIdFile, identities::kDeviceTokenFile, identities::kAiUserIdFile}) {
            struct stat info;
            QCOMPARE(::stat(env.documentPath(file).toLocal8Bit().constData(), &info), 0);
            // The mask 0777 drops the file type bits, leaving only the permissions to compare.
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
        // Blanks on both sides and a line break, as a hand edit may leave. The value in between is
        // valid, so it has to be returned and not replaced.
        env.writeDocument(identities::kUserIdFile, "  usr_1700000000000_42 \n");
        QCOMPARE(await(KelvaneVpnService::getUserId()), QStringLiteral("usr_1700000000000_42"));
    }

    void blankFileGetsANewIdentity()
    {
        TestEnvironment env;
        // Trimming leaves nothing, which counts as no identity at all: a new one is made and
        // stored over the blanks.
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

    // A stored identity is used only in its own form: anything else (a hand edit, a damaged
    // file, a line break that would end the header it is sent in) is replaced and stored anew.
    void storedIdentityOfAnotherFormIsReplaced_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QByteArray>("stored");
        // True when the stored value has to be used as it is, false when a new identity has to
        // take its place.
        QTest::addColumn<bool>("kept");
        // 24 bytes of 0xab in hex give 48 digits, so this is a token of the right form with a
        // known value.
        const QByteArray token = "dtok_" + QByteArray(24, '\xab').toHex();
        QTest::newRow("user id") << Kind::UserId << QByteArray("usr_1700000000000_0") << true;
        QTest::newRow("user id, five digits")
            << Kind::UserId << QByteArray("usr_1700000000000_99998") << true;
        QTest::newRow("user id, other text") << Kind::UserId << QByteArray("abc") << false;
        QTest::newRow("user id, clock only")
            << Kind::UserId << QByteArray("usr_1700000000000") << false;
        // Six digits would suit an AI user id, but a user id's suffix ends at five.
        QTest::newRow("user id, six digits")
            << Kind::UserId << QByteArray("usr_1700000000000_123456") << false;
        // Trimming removes blanks only at the ends, so the line break in the middle survives it
        // and the form check has to refuse the value.
        QTest::newRow("user id, header after it")
            << Kind::UserId << QByteArray("usr_1700000000000_1\r\nX-Injected: yes") << false;
        QTest::newRow("user id, no clock") << Kind::UserId << QByteArray("usr__1") << false;
        QTest::newRow("user id, empty suffix")
            << Kind::UserId << QByteArray("usr_1700000000000_") << false;
        QTest::newRow("user id, two suffixes")
            << Kind::UserId << QByteArray("usr_1700000000000_1_2") << false;
        // The lowest suffix allowed. The next two rows lie just outside: 99999 has five digits,
        // and 012345 has six but starts with a zero.
        QTest::newRow("AI id") << Kind::AiUserId << QByteArray("usr_1700000000000_100000") << true;
        QTest::newRow("AI id, five digits")
            << Kind::AiUserId << QByteArray("usr_1700000000000_99999") << false;
        QTest::newRow("AI id, leading zero")
            << Kind::AiUserId << QByteArray("usr_1700000000000_012345") << false;
        QTest::newRow("AI id, header after it")
            << Kind::AiUserId << QByteArray("usr_1700000000000_100000\nX-Injected: yes") << false;
        // The length 27 is given because the text holds a NUL. Without it QByteArray would end at
        // usr_1700000000000_1, and the row would no longer test a NUL.
        QTest::newRow("AI id, NUL inside")
            << Kind::AiUserId << QByteArray("usr_1700000000000_1\0_100000", 27) << false;
        QTest::newRow("token") << Kind::DeviceToken << token << true;
        // Accepted after trimming, and the file keeps its blanks: an identity that can be used is
        // not written again.
        QTest::newRow("token with blanks") << Kind::DeviceToken << "  " + token + "\n" << true;
        QTest::newRow("token, 8 chars") << Kind::DeviceToken << QByteArray("dtok_123") << false;
        QTest::newRow("token, 16 chars")
            << Kind::DeviceToken << QByteArray("dtok_12345678901") << false;
        // Decimal digits are valid hex digits too, so only the length tells this one from a real
        // token.
        QTest::newRow("token, clock digits")
            << Kind::DeviceToken << QByteArray("dtok_1700000000000000") << false;
        // toUpper() changes the prefix as well as the digits, so neither part matches.
        QTest::newRow("token, upper case") << Kind::DeviceToken << token.toUpper() << false;
        QTest::newRow("token, one digit short") << Kind::DeviceToken << token.chopped(1) << false;
    }

    void storedIdentityOfAnotherFormIsReplaced()
    {
        QFETCH(Kind, kind);
        QFETCH(QByteArray, stored);
        QFETCH(bool, kept);
        TestEnvironment env;
        env.writeDocument(fileOf(kind), stored);
        const QString identity = await(get(kind));
        QVERIFY2(hasItsForm(kind, identity), qPrintable(identity));
        if (kept)
            QCOMPARE(identity.toUtf8(), stored.trimmed());
        else
            QVERIFY(identity.toUtf8() != stored.trimmed());
        // A kept identity leaves the file byte for byte as it was, blanks included. A replaced one
        // is stored exactly as returned, with nothing around it.
        QCOMPARE(env.readDocument(fileOf(kind)), kept ? stored : identity.toUtf8());
    }

    // Whatever stands at an identity's name, the identity is made the one way: never from the
    // clock alone. A thing that cannot be read is left as it is; a link is replaced by the file
    // itself, and whatever it points to is not touched.
    void identityWhenItsFileCannotBeUsed_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("obstacle");
        // Whether the identity ends up in a regular file at its name. It is true only for the two
        // link rows, where the link can be replaced; in the others the value lives in memory
        // alone.
        QTest::addColumn<bool>("stored");
        const QList<QPair<Kind, const char *>> kinds {{Kind::UserId, "user id"},
                                                      {Kind::DeviceToken, "device token"},
                                                      {Kind::AiUserId, "AI user id"}};
        // Three kinds times seven obstacles give 21 rows. QTest turns the plain literals into
        // QString, which is what the obstacle column holds.
        for (const auto &[kind, name] : kinds) {
            QTest::addRow("%s: directory", name) << kind << "directory" << false;
            QTest::addRow("%s: FIFO", name) << kind << "fifo" << false;
            QTest::addRow("%s: no permission", name) << kind << "unreadable" << false;
            QTest::addRow("%s: oversized", name) << kind << "oversized" << false;
            QTest::addRow("%s: no documents directory", name) << kind << "no documents" << false;
            QTest::addRow("%s: dangling link", name) << kind << "dangling link" << true;
            QTest::addRow("%s: link to another form", name) << kind << "link" << true;
        }
    }

    void identityWhenItsFileCannotBeUsed()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, obstacle);
        QFETCH(bool, stored);
        TestEnvironment env;
        const QString path = env.documentPath(fileOf(kind));
        const QString target = env.documentPath(QStringLiteral("elsewhere.txt"));
        // The POSIX calls below need the path in the file system's own encoding.
        const QByteArray native = QFile::encodeName(path);
        if (obstacle == QLatin1String("directory")) {
            QVERIFY(QDir().mkdir(path));
        } else if (obstacle == QLatin1String("fifo")) {
            // Opening a FIFO for reading normally waits for a writer. None ever comes here, so a
            // getter that simply opened it would hang.
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        } else if (obstacle == QLatin1String("unreadable")) {
            // Permission bits do not stop root, so the file would be readable and the row would
            // test something else.
            if (::geteuid() == 0)
                QSKIP("root reads a file whatever its permissions say");
            env.writeDocument(fileOf(kind), "x");
            QCOMPARE(::chmod(native.constData(), 0), 0);
        } else if (obstacle == QLatin1String("oversized")) {
            // 65536 bytes of plain digits: much longer than any identity, and the row expects the
            // file to stay as it is.
            env.writeDocument(fileOf(kind), QByteArray(64 * 1024, '7'));
        } else if (obstacle == QLatin1String("no documents")) {
            servicetest::makeDocumentsUnavailable(env);
        } else if (obstacle == QLatin1String("dangling link")) {
            // The target is never created, so a save that wrote through the link would make
            // elsewhere.txt appear. That is checked further down.
            QVERIFY(QFile::link(target, path));
        } else {
            // Three digits after the prefix fit none of the three forms, so whichever kind is
            // asked for has to make a new identity.
            env.writeDocument(QStringLiteral("elsewhere.txt"), "dtok_123");
            QVERIFY(QFile::link(target, path));
        }
        // lstat describes the thing at the name itself, not what a link points to. The result is
        // not checked, because without a documents directory there may be nothing to describe; the
        // comparison below leaves that row out.
        struct stat before
        {
        };
        ::lstat(native.constData(), &before);

        const QString identity = await(get(kind));
        QVERIFY2(hasItsForm(kind, identity), qPrintable(identity));
        // The same value for the rest of the run, whether stored or not.
        QCOMPARE(await(get(kind)), identity);

        // The link has to be gone and a file with the identity in its place, while the target is
        // as before: still missing, or still holding its old text.
        if (stored) {
            QVERIFY(!QFileInfo(path).isSymLink());
            QCOMPARE(env.readDocument(fileOf(kind)), identity.toUtf8());
            if (obstacle == QLatin1String("dangling link"))
                QVERIFY(!QFileInfo::exists(target));
            else
                QCOMPARE(env.readDocument(QStringLiteral("elsewhere.txt")), QByteArray("dtok_123"));
        } else if (obstacle != QLatin1String("no documents")) {
            struct stat after
            {
            };
            QCOMPARE(::lstat(native.constData(), &after), 0);
            // Mode, size and inode together show that the same object is still there: a new file
            // renamed over it would change the inode, a rewrite would normally change the size,
            // and a chmod the mode.
            QCOMPARE(after.st_mode, before.st_mode);
            QCOMPARE(after.st_size, before.st_size);
            QCOMPARE(after.st_ino, before.st_ino);
        }
    }

    // Tokens made while nothing can be stored are as random as stored ones: two runs differ
    // from their first digits on, not only in the last few.
    void unstoredTokensAreRandom()
    {
        TestEnvironment env;
        servicetest::makeDocumentsUnavailable(env);
        const QString first = await(KelvaneVpnService::getDeviceToken());
        // Drops the first token from memory. Otherwise the second call would return it again and
        // the comparison would say nothing about randomness.
        KelvaneVpnService::_cachedDeviceToken.clear();
        const QString second = await(KelvaneVpnService::getDeviceToken());
        QVERIFY2(hasItsForm(Kind::DeviceToken, first), qPrintable(first));
        QVERIFY2(hasItsForm(Kind::DeviceToken, second), qPrintable(second));
        // The first 20 characters are "dtok_" and 15 hex digits. Tokens built from the time would
        // share their leading digits in two calls this close together.
        QVERIFY(first.left(20) != second.left(20));
    }

    void unwritableDirectoryFallsBackForTheWholeRun()
    {
        TestEnvironment env;
        servicetest::makeDocumentsUnavailable(env);
        const QString id = await(KelvaneVpnService::getUserId());
        QVERIFY2(QRegularExpression(QStringLiteral("^usr_\\d{13}_\\d{1,5}$")).match(id).hasMatch(),
                 qPrintable(id));
        // Lets the clock move on by a few milliseconds, so an id made anew from the time would
        // differ from the first. Equal values show that the unstored id is remembered.
        QTest::qWait(5);
        QCOMPARE(await(KelvaneVpnService::getUserId()), id);

        const QString token = await(KelvaneVpnService::getDeviceToken());
        QVERIFY2(QRegularExpression(QStringLiteral("^dtok_[0-9a-f]{48}$")).match(token).hasMatch(),
                 qPrintable(token));
    }

    // Unlike the identities, the phone is not cached: each change of the file shows at the next
    // call. A missing file and an empty one both mean no phone, and a trailing line break is
    // trimmed.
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
        // The suffix is random, so one call proves little. If it were drawn evenly from 0 to
        // 999999, about one in ten would fall below 100000, and 200 calls would almost surely show
        // one.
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
        // The second content is shorter on purpose: writing over the first without cutting it
        // would leave "shortg first content".
        QCOMPARE(env.readDocument(QStringLiteral("f.json")), QByteArray("short"));
        // No temporary file is left behind.
        QCOMPARE(QDir(env.documentsDir()).entryList(QDir::Files),
                 QStringList {QStringLiteral("f.json")});
        local_files::remove(QStringLiteral("f.json"));
        local_files::remove(QStringLiteral("f.json")); // a missing file is fine
        // Reading after the removal has to report that there is nothing, not hand back empty
        // content.
        QVERIFY(!local_files::read(QStringLiteral("f.json"), local_files::kMaxRecordBytes));
    }

    void savesReplaceALinkAtTheirName_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<std::function<void()>>("save");
        // The lambda is wrapped explicitly because the value's type has to be exactly the column's
        // type; QTest does not convert it.
        QTest::newRow("Shield state")
            << KelvaneShieldService::kStateFile
            << std::function<void()>([] { await(KelvaneShieldService::saveState()); });
        QTest::newRow("session") << KelvaneVpnService::kSessionFile << std::function<void()>([] {
            await(KelvaneVpnService::saveActiveSessionState(QStringLiteral("1"), std::nullopt));
        });
        QTest::newRow("eSIM profiles")
            << KelvaneEsimService::kProfilesFile
            << std::function<void()>([] { await(KelvaneEsimService::_saveLocalEsims({})); });
        // The getter is the save here. It finds "precious" behind the link, which is not a token,
        // so it makes a new one and stores it.
        QTest::newRow("device token")
            << identities::kDeviceTokenFile
            << std::function<void()>([] { await(KelvaneVpnService::getDeviceToken()); });
    }

    // A link placed at a file's name (by another local user, or a damaged home) never lets a
    // save write elsewhere: the save replaces the link, and its target keeps its content.
    void savesReplaceALinkAtTheirName()
    {
        QFETCH(QString, file);
        QFETCH(std::function<void()>, save);
        TestEnvironment env;
        // saveState() writes the service's static state, so it is reset to keep earlier tests out
        // of the saved file.
        KelvaneShieldService::resetForTesting();
        env.writeDocument(QStringLiteral("victim.txt"), "precious");
        QVERIFY(
            QFile::link(env.documentPath(QStringLiteral("victim.txt")), env.documentPath(file)));

        save();

        QCOMPARE(env.readDocument(QStringLiteral("victim.txt")), QByteArray("precious"));
        const QFileInfo saved(env.documentPath(file));
        QVERIFY(!saved.isSymLink());
        QVERIFY(saved.isFile());
        // Different content shows that the save really wrote its own data and did not just turn
        // the link into a copy of its target.
        QVERIFY(env.readDocument(file) != QByteArray("precious"));
    }

    // A leftover is recognized by its whole shape: the saved file's name, a dot, six letters or
    // digits, and a regular file. Each other planted entry breaks one of these: "tmp" is too
    // short, "Ab-123" has a dash, "Abc1234" has seven characters, and "g.json.XyZ789" belongs to
    // another file.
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
        // This link, the directory and the FIFO all have fitting names, so only their type can
        // save them from removal.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside.txt")),
                            dir.filePath(QStringLiteral("f.json.Lnk456"))));
        QVERIFY(dir.mkdir(QStringLiteral("f.json.Dir789")));
        QCOMPARE(::mkfifo(qPrintable(dir.filePath(QStringLiteral("f.json.Fif012"))), 0600), 0);

        local_files::write(QStringLiteral("f.json"), "saved");

        QStringList expected = planted;
        // The only entry that may disappear. Six planted names less this one, plus the saved file,
        // the link, the directory and the FIFO, make nine.
        expected.removeOne(QStringLiteral("f.json.AbC123"));
        expected << QStringLiteral("f.json") << QStringLiteral("f.json.Lnk456")
                 << QStringLiteral("f.json.Dir789") << QStringLiteral("f.json.Fif012");
        expected.sort();
        // System is needed for the FIFO to be listed at all. Comparing the whole listing also
        // shows that the save left no temporary file of its own.
        QCOMPARE(dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
                 expected);
        // The link's target still has its content, so the cleanup did not reach through the link
        // either.
        QCOMPARE(env.readDocument(QStringLiteral("outside.txt")), QByteArray("{}"));
    }
};

QTEST_GUILESS_MAIN(TestIdentities)
#include "test_identities.moc"
