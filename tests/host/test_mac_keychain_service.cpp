/*
 * Checks how the VPN password is stored in a keychain and handed back as a persistent reference,
 * against a simulated keychain. Each test sets up a log, a keychain and a service over that
 * keychain, calls saveAndLoadPersistentRef(), and then examines the reference, the items left
 * behind or the log lines. A save that works leaves one file-based item for the account and
 * service, and its reference resolves to the password's UTF-8 bytes.
 */
#include "host/mac_keychain_service.h"
#include "host/platform/simulator/simulated_keychain.h"
#include "tests/host/vpn_log_fixture.h"

#include <QRegularExpression>
#include <QTest>

using namespace host;
using namespace host::platform;
using hosttest::VpnLogFile;

namespace {
const QString kAccount = QStringLiteral("vpn_IKEv2_password");
// Anchored at both ends, so a line with anything added is not counted. The status may be negative:
// "status=-25300, bytes=0" gives the pair (-25300, 0).
const QRegularExpression kLookupLine(
    QStringLiteral(R"(^Keychain Legacy SecItemCopyMatching status=(-?\d+), bytes=(\d+)$)"));

// The status and byte count of every look-up line.
QList<QPair<int, int>> lookups(const VpnLogFile &log)
{
    QList<QPair<int, int>> result;
    for (const QString &m : log.messages()) {
        const auto match = kLookupLine.match(m);
        if (match.hasMatch())
            result.append({match.captured(1).toInt(), match.captured(2).toInt()});
    }
    return result;
}
} // namespace

class TestMacKeychainService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void storesThePasswordAndHandsBackItsReference()
    {
        // Declared first and so destroyed last: the log is still there while the service and the
        // keychain go away.
        VpnLogFile log;
        SimulatedKeychain keychain;
        MacKeychainService kcs(keychain, kKeychainServiceName);
        QCOMPARE(kcs.serviceName, QStringLiteral("com.kelvane.vpn.ikev2"));
        const auto ref = kcs.saveAndLoadPersistentRef(kAccount, QStringLiteral("pässword"));
        QVERIFY(ref && !ref->isEmpty());
        // The "ä" takes two bytes in UTF-8, so storing the text in a one-byte encoding would fail
        // here.
        QCOMPARE(keychain.resolvePersistentReference(*ref),
                 std::optional(QStringLiteral("pässword").toUtf8()));
        QCOMPARE(keychain.items().size(), 1);
        QCOMPARE(keychain.items().first().kind, KeychainKind::FileBased);
        QCOMPARE(keychain.items().first().service, kKeychainServiceName);

        QCOMPARE(log.count(QStringLiteral("Keychain Legacy SecItemAdd status=0")), 1);
        // Exactly one look-up is logged, and its byte count is the size of the reference that was
        // returned, not of the password.
        QCOMPARE(lookups(log), (QList<QPair<int, int>> {{0, int(ref->size())}}));
        QVERIFY(lookups(log).first().second > 0);
        QVERIFY(!log.content().contains(QStringLiteral("pässword").toUtf8()));
    }

    void twoCallsLeaveOneItemWithTheSecondPassword()
    {
        VpnLogFile log;
        SimulatedKeychain keychain;
        MacKeychainService kcs(keychain, kKeychainServiceName);
        const auto first = kcs.saveAndLoadPersistentRef(kAccount, QStringLiteral("one"));
        const auto second = kcs.saveAndLoadPersistentRef(kAccount, QStringLiteral("two"));
        QVERIFY(first && second);
        QCOMPARE(keychain.items().size(), 1);
        // The second save wins and replaces the first item instead of adding one beside it.
        QCOMPARE(keychain.data(KeychainKind::FileBased, kAccount, kKeychainServiceName),
                 std::optional<QByteArray>("two"));
        QCOMPARE(keychain.resolvePersistentReference(*second), std::optional<QByteArray>("two"));
        // The first reference named an item that no longer exists.
        QCOMPARE(keychain.resolvePersistentReference(*first), std::nullopt);
    }

    void aLeftoverItemInEitherKeychainIsRemoved()
    {
        VpnLogFile log;
        SimulatedKeychain keychain;
        // Both keychains get an item under the very account and service the service will use, so
        // the save has to clear two places.
        keychain.addGenericPassword(KeychainKind::DataProtection, kAccount, kKeychainServiceName,
                                    "old");
        keychain.addGenericPassword(KeychainKind::FileBased, kAccount, kKeychainServiceName,
                                    "older");
        // Taken before the save, to show below that the file-based item was made anew and not just
        // given other data.
        QByteArray oldRef;
        keychain.copyPersistentReference(KeychainKind::FileBased, kAccount, kKeychainServiceName,
                                         &oldRef);
        MacKeychainService kcs(keychain, kKeychainServiceName);
        const auto ref = kcs.saveAndLoadPersistentRef(kAccount, QStringLiteral("new"));
        QVERIFY(ref);
        QVERIFY(*ref != oldRef);
        QCOMPARE(keychain.items().size(), 1);
        QCOMPARE(keychain.data(KeychainKind::DataProtection, kAccount, kKeychainServiceName),
                 std::nullopt);
        QCOMPARE(keychain.resolvePersistentReference(*ref), std::optional<QByteArray>("new"));
    }

    void itemsOfOtherAccountsAreLeftAlone()
    {
        VpnLogFile log;
        SimulatedKeychain keychain;
        keychain.addGenericPassword(KeychainKind::FileBased, QStringLiteral("other"),
                                    kKeychainServiceName, "x");
        MacKeychainService kcs(keychain, kKeychainServiceName);
        QVERIFY(kcs.saveAndLoadPersistentRef(kAccount, QStringLiteral("new")));
        // The other item shares the service name and differs only in its account, so a removal
        // that matched by service alone would leave one item here instead of two.
        QCOMPARE(keychain.items().size(), 2);
    }

    void anEmptyPasswordStillGivesAnItem()
    {
        VpnLogFile log;
        SimulatedKeychain keychain;
        MacKeychainService kcs(keychain, kKeychainServiceName);
        const auto ref = kcs.saveAndLoadPersistentRef(kAccount, QString());
        QVERIFY(ref && !ref->isEmpty());
        // An optional holding empty bytes, which is not the same as nullopt: the item exists and
        // has no content.
        QCOMPARE(keychain.resolvePersistentReference(*ref), std::optional<QByteArray>(""));
        QCOMPARE(lookups(log).size(), 1);
        QCOMPARE(lookups(log).first().first, 0);
        QVERIFY(lookups(log).first().second > 0);
    }

    void aFailedAddGivesNothing()
    {
        VpnLogFile log;
        SimulatedKeychain keychain;
        MacKeychainService kcs(keychain, QString()); // the keychain refuses an item without service
        QCOMPARE(kcs.saveAndLoadPersistentRef(kAccount, QStringLiteral("pw")), std::nullopt);
        QCOMPARE(log.count(QStringLiteral("Keychain Legacy SecItemAdd status=%1").arg(errSecParam)),
                 1);
        // The look-up is still made after the refused add, so the log holds both statuses.
        QCOMPARE(log.count(QStringLiteral("Keychain Legacy SecItemCopyMatching status=%1, bytes=0")
                               .arg(errSecItemNotFound)),
                 1);
    }
};

QTEST_GUILESS_MAIN(TestMacKeychainService)
#include "test_mac_keychain_service.moc"
