// The Secret Service keychain through QtKeychain against a real GNOME Keyring on a private
// session bus: the persistent-reference contract the keychain helper and the strongSwan
// facility rely on.
#include "host/mac_keychain_service.h"
#include "host/platform/keychain/secret_service_keychain.h"
#include "tests/support/secret_service_session.h"
#include "tests/support/test_environment.h"
#include "vpn_log_fixture.h"

#include <QTest>
#include <atomic>
#include <thread>

using namespace host::platform;

namespace {

// Shared by most tests below, on one keyring. A test that stores an item under this pair must
// delete it again, or a later test that expects errSecItemNotFound would find it.
const QString kAccount = QStringLiteral("vpn_IKEv2_password");
const QString kService = QStringLiteral("com.kelvane.test.vpn.ikev2");

// The facility calls the keychain from worker threads while the main thread runs its loop.
template<typename Call>
auto onWorker(Call call)
{
    using Result = decltype(call());
    // Empty until the worker has its answer, so the result type needs no default constructor.
    std::optional<Result> result;
    std::atomic_bool done {false};
    std::thread worker([&]() {
        result = call();
        // Set after the result is stored. The atomic flag is the only thing the main thread looks
        // at while the worker may still be writing.
        done = true;
    });
    testsupport::waitUntil([&]() { return bool(done); }, 15000);
    // Joined even if the wait ran out, because the lambda refers to this function's locals and
    // must not outlive them. A call that never returns therefore blocks here, and after the join
    // the result is set and can be read.
    worker.join();
    return *result;
}

} // namespace

// Follows items from storing to deletion through the keychain class, and once through the helper
// built on it. Calls are made both from a worker thread and directly on the main thread, so both
// ways have to work.
class TestSecretServiceKeychain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Skipping in initTestCase skips every test of the class, so a machine without the keyring
        // service reports a skip instead of failures.
        if (!_session.isRunning())
            QSKIP(qPrintable(QStringLiteral("no Secret Service: ") + _session.error()));
    }

    void referencesNameOneItemAndDieWithIt()
    {
        SecretServiceKeychain keychain;
        QCOMPARE(onWorker([&] {
                     return keychain.addGenericPassword(KeychainKind::FileBased, kAccount, kService,
                                                        "first");
                 }),
                 errSecSuccess);
        QByteArray first;
        QCOMPARE(onWorker([&] {
                     return keychain.copyPersistentReference(KeychainKind::FileBased, kAccount,
                                                             kService, &first);
                 }),
                 errSecSuccess);
        QVERIFY(!first.isEmpty());
        // The reference must only point at the item; it may not carry the password itself.
        QVERIFY(!first.contains("first"));
        QCOMPARE(onWorker([&] { return keychain.resolvePersistentReference(first); }),
                 std::optional<QByteArray>("first"));

        // Same item, new data: the reference stays valid and reads the new data.
        keychain.addGenericPassword(KeychainKind::FileBased, kAccount, kService, "second");
        QCOMPARE(onWorker([&] { return keychain.resolvePersistentReference(first); }),
                 std::optional<QByteArray>("second"));

        // A deleted item's reference resolves to nothing, also after a new item took its place.
        QCOMPARE(onWorker([&] {
                     return keychain.deleteGenericPassword(KeychainKind::FileBased, kAccount,
                                                           kService);
                 }),
                 errSecSuccess);
        QCOMPARE(onWorker([&] { return keychain.resolvePersistentReference(first); }),
                 std::optional<QByteArray>());
        keychain.addGenericPassword(KeychainKind::FileBased, kAccount, kService, "third");
        // The new item has the same account and service as the deleted one, yet the old reference
        // must not yield "third". A reference therefore has to identify the single item, not just
        // its names.
        QCOMPARE(onWorker([&] { return keychain.resolvePersistentReference(first); }),
                 std::optional<QByteArray>());
        // Leaves the file-based store without this item, which theTwoStoresAreSeparate depends on.
        QCOMPARE(onWorker([&] {
                     return keychain.deleteGenericPassword(KeychainKind::FileBased, kAccount,
                                                           kService);
                 }),
                 errSecSuccess);
    }

    void deletingNothingSaysSo()
    {
        SecretServiceKeychain keychain;
        QCOMPARE(onWorker([&] {
                     return keychain.deleteGenericPassword(
                         KeychainKind::FileBased, QStringLiteral("never-stored"), kService);
                 }),
                 errSecItemNotFound);
    }

    void theTwoStoresAreSeparate()
    {
        SecretServiceKeychain keychain;
        keychain.addGenericPassword(KeychainKind::DataProtection, kAccount, kService, "dp");
        QByteArray reference;
        // Account and service match the item just stored, so only the store kind can make this
        // lookup miss.
        QCOMPARE(keychain.copyPersistentReference(KeychainKind::FileBased, kAccount, kService,
                                                  &reference),
                 errSecItemNotFound);
        // Success here shows that the item really was stored, so the miss above was not caused by
        // a failed add. It also cleans up for the next test.
        QCOMPARE(keychain.deleteGenericPassword(KeychainKind::DataProtection, kAccount, kService),
                 errSecSuccess);
    }

    void theHelperStoresAnEmptyPasswordToo()
    {
        hosttest::VpnLogFile log;
        SecretServiceKeychain keychain;
        host::MacKeychainService helper(keychain, kService);
        // The password is a null QString, the emptiest input the helper can get, and a reference
        // must still come back.
        const auto reference =
            onWorker([&] { return helper.saveAndLoadPersistentRef(kAccount, QString()); });
        QVERIFY(reference.has_value());
        // An optional holding empty bytes is not the same as an empty optional: the item exists
        // and its password is "", whereas a missing item would give no value at all.
        QCOMPARE(keychain.resolvePersistentReference(*reference), std::optional<QByteArray>(""));
        QVERIFY(log.content().contains("SecItemCopyMatching status=0, bytes="));
        keychain.deleteGenericPassword(KeychainKind::FileBased, kAccount, kService);
    }

    void forgedReferencesResolveToNothing_data()
    {
        QTest::addColumn<QByteArray>("reference");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("foreign") << QByteArray("genp0123456789abcdef");
        // Starts with the same "kvss1" as the next row but has only three bytes after it, so a
        // matching prefix alone must not be enough.
        QTest::newRow("cut short") << QByteArray("kvss1abc");
        // Has 16 filler bytes and then "svc" after the prefix, so it is longer than the row above
        // but still incomplete.
        QTest::newRow("no account") << QByteArray("kvss1") + QByteArray(16, 'x') + "svc";
    }

    void forgedReferencesResolveToNothing()
    {
        QFETCH(QByteArray, reference);
        SecretServiceKeychain keychain;
        // Expects no value rather than empty bytes, which would read as a stored empty password.
        QCOMPARE(keychain.resolvePersistentReference(reference), std::optional<QByteArray>());
    }

private:
    // One session for the whole class: it is created with the test object, before initTestCase
    // asks whether it runs, and ends after the last test.
    testsupport::SecretServiceSession _session;
};

QTEST_MAIN(TestSecretServiceKeychain)
#include "test_secret_service_keychain.moc"
