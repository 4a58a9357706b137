/*
 * Checks the simulator's keychain: adding, finding and deleting generic passwords, and the
 * persistent references that stand for them. An item is found by keychain kind, account and
 * service together; a lookup turns that key into a reference, and resolving the reference gives
 * the data back, which is the way a VPN profile reaches its password. Outcomes are Security
 * framework status codes, or an empty optional where there is no data to return. Each test builds
 * its own keychain, which starts without items.
 */
#include "host/platform/simulator/simulated_keychain.h"

#include <QTest>
#include <thread>
#include <vector>

using namespace host::platform;

namespace {
const QString kAccount = QStringLiteral("vpn_IKEv2_password");
const QString kService = QStringLiteral("com.example.test");
} // namespace

class TestSimulatedKeychain : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void addLookUpResolve()
    {
        SimulatedKeychain keychain;
        QByteArray ref;
        // Looking up an item that isn't there is reported as an error code, not as success with an
        // empty reference.
        QCOMPARE(
            keychain.copyPersistentReference(KeychainKind::FileBased, kAccount, kService, &ref),
            errSecItemNotFound);
        QCOMPARE(keychain.addGenericPassword(KeychainKind::FileBased, kAccount, kService, "s3cret"),
                 errSecSuccess);
        QCOMPARE(
            keychain.copyPersistentReference(KeychainKind::FileBased, kAccount, kService, &ref),
            errSecSuccess);
        QVERIFY(!ref.isEmpty());
        // The reference is written into the stored profile, so whatever it contained could be read
        // there.
        QVERIFY2(!ref.contains("s3cret") && !ref.contains(kAccount.toUtf8()),
                 "a reference is opaque");
        QCOMPARE(keychain.resolvePersistentReference(ref), std::optional<QByteArray>("s3cret"));
    }

    // A second add under the same key succeeds, where SecItemAdd itself would answer
    // errSecDuplicateItem. Because the reference survives, a profile that was saved with it finds
    // the new password without being saved again.
    void addReplacesDataAndKeepsTheReference()
    {
        SimulatedKeychain keychain;
        keychain.addGenericPassword(KeychainKind::FileBased, kAccount, kService, "first");
        QByteArray before;
        keychain.copyPersistentReference(KeychainKind::FileBased, kAccount, kService, &before);
        QCOMPARE(keychain.addGenericPassword(KeychainKind::FileBased, kAccount, kService, "second"),
                 errSecSuccess);
        QByteArray after;
        keychain.copyPersistentReference(KeychainKind::FileBased, kAccount, kService, &after);
        QCOMPARE(after, before);
        QCOMPARE(keychain.resolvePersistentReference(after), std::optional<QByteArray>("second"));
        QCOMPARE(keychain.items().size(), 1);
    }

    // The kind is part of the key: the same account and service name two independent items, and
    // deleting one must leave the other's data alone.
    void theTwoKeychainsAreSeparate()
    {
        SimulatedKeychain keychain;
        keychain.addGenericPassword(KeychainKind::DataProtection, kAccount, kService, "dp");
        keychain.addGenericPassword(KeychainKind::FileBased, kAccount, kService, "file");
        QCOMPARE(keychain.items().size(), 2);
        QCOMPARE(keychain.data(KeychainKind::DataProtection, kAccount, kService),
                 std::optional<QByteArray>("dp"));
        QCOMPARE(keychain.deleteGenericPassword(KeychainKind::FileBased, kAccount, kService),
                 errSecSuccess);
        QCOMPARE(keychain.data(KeychainKind::FileBased, kAccount, kService), std::nullopt);
        QCOMPARE(keychain.data(KeychainKind::DataProtection, kAccount, kService),
                 std::optional<QByteArray>("dp"));
    }

    void deleteKillsTheReference()
    {
        SimulatedKeychain keychain;
        keychain.addGenericPassword(KeychainKind::FileBased, kAccount, kService, "x");
        QByteArray ref;
        keychain.copyPersistentReference(KeychainKind::FileBased, kAccount, kService, &ref);
        QCOMPARE(keychain.deleteGenericPassword(KeychainKind::FileBased, kAccount, kService),
                 errSecSuccess);
        // A second delete reports that nothing was found, so code that clears an item before
        // adding it has to accept this code as well.
        QCOMPARE(keychain.deleteGenericPassword(KeychainKind::FileBased, kAccount, kService),
                 errSecItemNotFound);
        QCOMPARE(keychain.resolvePersistentReference(ref), std::nullopt);
        // A new item under the same key is a new item: the old reference stays dead.
        keychain.addGenericPassword(KeychainKind::FileBased, kAccount, kService, "y");
        // A reference worked out from account and service alone would come back to life here. It
        // has to belong to the one item it was issued for.
        QCOMPARE(keychain.resolvePersistentReference(ref), std::nullopt);
        // An empty reference is answered like an unknown one, with no value.
        QCOMPARE(keychain.resolvePersistentReference({}), std::nullopt);
    }

    void emptyDataIsAnItem()
    {
        SimulatedKeychain keychain;
        QCOMPARE(keychain.addGenericPassword(KeychainKind::FileBased, kAccount, kService, {}),
                 errSecSuccess);
        QByteArray ref;
        QCOMPARE(
            keychain.copyPersistentReference(KeychainKind::FileBased, kAccount, kService, &ref),
            errSecSuccess);
        // The optional has a value, so an item without data differs from a missing item. The data
        // went in as a null QByteArray and is compared with an empty one; Qt treats the two as
        // equal.
        QCOMPARE(keychain.resolvePersistentReference(ref), std::optional<QByteArray>(""));
    }

    void missingAccountOrServiceIsAParameterError()
    {
        SimulatedKeychain keychain;
        QCOMPARE(keychain.addGenericPassword(KeychainKind::FileBased, {}, kService, "x"),
                 errSecParam);
        QCOMPARE(keychain.addGenericPassword(KeychainKind::FileBased, kAccount, {}, "x"),
                 errSecParam);
        // The parameters are checked before anything is stored, so a refused add leaves no partial
        // item behind.
        QVERIFY(keychain.items().isEmpty());
    }

    // Four threads work on one keychain, each with its own account, so they compete for the shared
    // items but not for the same one. That keeps the result predictable however the threads
    // interleave.
    void usableFromManyThreads()
    {
        constexpr int kThreads = 4;
        constexpr int kRounds = 500;
        SimulatedKeychain keychain;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // t is captured by value because the loop goes on changing it while the threads run.
            // The keychain can be captured by reference since the threads are joined before it
            // goes out of scope.
            threads.emplace_back([&keychain, t]() {
                const QString account = QStringLiteral("acct%1").arg(t);
                for (int i = 0; i < kRounds; ++i) {
                    // In the first round there is nothing to delete; from then on each round
                    // removes an item and creates it anew, so the set of items keeps changing
                    // under the other threads.
                    keychain.deleteGenericPassword(KeychainKind::FileBased, account, kService);
                    keychain.addGenericPassword(KeychainKind::FileBased, account, kService,
                                                QByteArray::number(i));
                    QByteArray ref;
                    keychain.copyPersistentReference(KeychainKind::FileBased, account, kService,
                                                     &ref);
                    keychain.resolvePersistentReference(ref);
                }
            });
        }
        // Joined before the first check: a failing QCOMPARE returns from the test, and destroying
        // a thread that is still joinable ends the program.
        for (auto &thread : threads)
            thread.join();
        QCOMPARE(keychain.items().size(), kThreads);
        for (int t = 0; t < kThreads; ++t) {
            // The rounds run from 0 to 499, so the last add of each thread leaves "499".
            QCOMPARE(
                keychain.data(KeychainKind::FileBased, QStringLiteral("acct%1").arg(t), kService),
                std::optional<QByteArray>(QByteArray::number(kRounds - 1)));
        }
    }
};

QTEST_GUILESS_MAIN(TestSimulatedKeychain)
#include "test_simulated_keychain.moc"
