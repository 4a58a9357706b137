// A stored file whose content its reader cannot use is replaced at the next save. Before that
// happens the user's data is kept beside it, renamed (never read into memory), and only a few
// such copies are kept.
#include "core/app/local_files.h"
#include "core/services/esim_service.h"
#include "core/services/shield_security_service.h"
#include "core/vpn/kelvane_vpn_service.h"
#include "engine/debug_log.h"
#include "tests/support/await.h"
#include "tests/support/test_environment.h"

#include <QDir>
#include <QTest>
#include <functional>
#include <sys/stat.h>

using namespace kelvane;
using testsupport::await;
using testsupport::TestEnvironment;

namespace {

// Each value is a state a stored file can be in before the app loads it. Truncated, Garbage and
// Oversized hold bytes worth keeping, so damage() returns content for them. The other four leave
// nothing to copy.
enum class Damage { Missing, Empty, Truncated, Garbage, Oversized, Directory, Fifo };

// One stored file: a valid content, the bound of its reader, how the app loads it and the
// operation that then replaces it.
struct StoredFile
{
    // A name relative to the documents directory. Two entries may share it, as the two session
    // cases do, because each row works in a TestEnvironment of its own.
    QString file;
    QByteArray valid;
    // Has to be the same bound the reader applies. The oversized fixture is built one byte past
    // it, so a wrong value here would test nothing.
    qint64 maxBytes;
    std::function<void()> load;
    std::function<void()> replace;
};

// The keys become row names and are looked up again inside the tests, so a renamed key has to be
// changed there too. QHash has no fixed order, so no row may depend on another having run.
QHash<QString, StoredFile> storedFiles()
{
    QHash<QString, StoredFile> all;
    all.insert(QStringLiteral("Shield state"),
               {KelvaneShieldService::kStateFile,
                R"({"familySafeFilter":true,"trustedWifiList":["Minha_Rede","Casa"],)"
                R"("monitoredCredentials":[{"identifier":"ana@example.com","breachesFound":2}]})",
                local_files::kMaxListBytes, [] { await(KelvaneShieldService::_loadState()); },
                [] {
                    await(KelvaneShieldService::saveState());
                }});
    all.insert(QStringLiteral("eSIM profiles"),
               {KelvaneEsimService::kProfilesFile,
                R"([{"orderId":"ord_1","iccid":"8955000000000000001","lpaString":"LPA:1$x$y"}])",
                local_files::kMaxListBytes, [] { await(KelvaneEsimService::loadLocalEsims()); },
                [] {
                    await(KelvaneEsimService::_saveLocalEsims({}));
                }});
    all.insert(
        QStringLiteral("session"),
        {KelvaneVpnService::kSessionFile,
         R"({"serverId":"7","assignedIp":"10.0.0.2","connectedAt":"2025-01-01T10:00:00.000"})",
         local_files::kMaxRecordBytes, [] { await(KelvaneVpnService::loadActiveSessionState()); },
         [] {
             await(KelvaneVpnService::saveActiveSessionState(QStringLiteral("3"), {}));
         }});
    // The same file again with clearing as the operation, since clearing also does away with what
    // was stored. The valid content is taken from the "session" entry, which therefore has to be
    // inserted first: value() on a missing key would give empty bytes.
    all.insert(QStringLiteral("session, cleared"),
               {KelvaneVpnService::kSessionFile, all.value(QStringLiteral("session")).valid,
                local_files::kMaxRecordBytes,
                [] { await(KelvaneVpnService::loadActiveSessionState()); },
                [] {
                    await(KelvaneVpnService::clearActiveSessionState());
                }});
    return all;
}

// Matches the file name, the infix and any ending. System and Hidden are included so that a copy
// of an unusual type or with a dot name would still be counted. Sorting by name puts the newest
// copy last, which onlyTheNewestCopiesAreKept() relies on.
QStringList damagedCopies(const TestEnvironment &env, const QString &file)
{
    return QDir(env.documentsDir())
        .entryList({file + QLatin1String(local_files::kDamagedInfix) + QLatin1Char('*')},
                   QDir::AllEntries | QDir::System | QDir::Hidden, QDir::Name);
}

// Puts the damage in the file's place; returns the bytes a kept copy must hold, if any.
std::optional<QByteArray> damage(const TestEnvironment &env, const StoredFile &stored, Damage kind)
{
    const QString path = env.documentPath(stored.file);
    switch (kind) {
    case Damage::Missing:
        return std::nullopt;
    case Damage::Empty:
        env.writeDocument(stored.file, {});
        return std::nullopt;
    // Half of a valid JSON text loses its closing brackets, so it no longer parses but is still
    // user data.
    case Damage::Truncated:
        env.writeDocument(stored.file, stored.valid.left(stored.valid.size() / 2));
        return stored.valid.left(stored.valid.size() / 2);
    case Damage::Garbage:
        // The explicit length 12 (three raw bytes and nine characters) is needed because the text
        // starts with a NUL. Without a length, QByteArray would stop there and write an empty
        // file, which is a different case.
        env.writeDocument(stored.file, QByteArray("\x00\xff\xfe{not json", 12));
        return QByteArray("\x00\xff\xfe{not json", 12);
    case Damage::Oversized: {
        // Sparse: the file is big on paper only, as in an attack that costs the disk nothing.
        QFile file(path);
        // One byte past the bound is the smallest size the reader has to refuse. A failure here
        // ends the run with qFatal, as QVERIFY can only be used in a function returning void.
        if (!file.open(QIODevice::WriteOnly) || file.write(stored.valid) != stored.valid.size() ||
            !file.resize(stored.maxBytes + 1))
            qFatal("cannot write the oversized fixture");
        return stored.valid; // its start; the size is checked apart
    }
    case Damage::Directory:
        QDir().mkpath(path);
        return std::nullopt;
    case Damage::Fifo:
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

// Lets a test data column hold the enum and QFETCH read it back. The macro specializes a global Qt
// template, so it stands outside the anonymous namespace.
Q_DECLARE_METATYPE(Damage)

class TestDamagedFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every row. Both services keep static state that outlives a TestEnvironment, so
    // without the reset one row would start with what the last one loaded.
    void init()
    {
        KelvaneShieldService::resetForTesting();
        KelvaneEsimService::resetForTesting();
    }

    void unreadableFileIsKeptBeforeItIsReplaced_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<Damage>("kind");
        const std::pair<const char *, Damage> kinds[] = {
            {"missing", Damage::Missing},     {"empty", Damage::Empty},
            {"truncated", Damage::Truncated}, {"garbage", Damage::Garbage},
            {"oversized", Damage::Oversized}, {"directory", Damage::Directory},
            {"FIFO", Damage::Fifo},
        };
        // Every stored file meets every kind of damage: 4 entries times 7 kinds gives 28 rows.
        for (const QString &name : storedFiles().keys()) {
            for (const auto &[label, kind] : kinds)
                QTest::addRow("%s: %s", qPrintable(name), label) << name << kind;
        }
    }

    void unreadableFileIsKeptBeforeItIsReplaced()
    {
        QFETCH(QString, stored);
        QFETCH(Damage, kind);
        TestEnvironment env;
        const StoredFile file = storedFiles().value(stored);
        const std::optional<QByteArray> kept = damage(env, file, kind);

        // Starts after the fixture is in place and before the load, so it catches a message from
        // either the load or the replacement.
        engine::log::Capture log;
        file.load();
        file.replace();

        const QStringList copies = damagedCopies(env, file.file);
        // Checks both directions: exactly one copy when there was data to keep, and none for a
        // missing or empty file, a directory or a FIFO. The log line has to agree with that.
        QCOMPARE(int(copies.size()), kept ? 1 : 0);
        QCOMPARE(log.contains(QStringLiteral("Kept the unreadable ")), kept.has_value());
        // Has to return here, since first() on the empty list below would be invalid.
        if (!kept)
            return;
        const QString copyPath = env.documentPath(copies.first());
        QVERIFY(QFileInfo(copyPath).isFile());
        QFile copy(copyPath);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // Reads only as many bytes as expected. For the oversized file that is just its start, so
        // its full length is compared separately below.
        QCOMPARE(copy.read(kept->size()), *kept);
        if (kind == Damage::Oversized)
            QCOMPARE(copy.size(), file.maxBytes + 1);
        QVERIFY(log.contains(copies.first()));
    }

    // A good file is never moved, however often it is saved.
    void readableFileIsReplacedWithoutACopy_data()
    {
        QTest::addColumn<QString>("stored");
        for (const QString &name : storedFiles().keys())
            QTest::newRow(qPrintable(name)) << name;
    }

    void readableFileIsReplacedWithoutACopy()
    {
        QFETCH(QString, stored);
        TestEnvironment env;
        const StoredFile file = storedFiles().value(stored);
        env.writeDocument(file.file, file.valid);
        file.load();
        file.replace();
        // The second save meets the file the first one left, so the app's own output must not be
        // taken for damage either.
        file.replace();
        QVERIFY(damagedCopies(env, file.file).isEmpty());
    }

    // Damage after damage: only the newest copies stay, and the newest holds the latest damage.
    void onlyTheNewestCopiesAreKept()
    {
        TestEnvironment env;
        const StoredFile file = storedFiles().value(QStringLiteral("Shield state"));
        // Two rounds more than the limit, so the copies of "garbage 0" and "garbage 1" have to be
        // dropped while later ones stay.
        constexpr int kRounds = local_files::kMaxDamagedCopies + 2;
        for (int round = 0; round < kRounds; ++round) {
            // Overwrites the good file the previous round's save left, so each round brings fresh
            // damage with a number that tells the copies apart.
            env.writeDocument(file.file, "garbage " + QByteArray::number(round));
            file.load();
            file.replace();
        }
        const QStringList copies = damagedCopies(env, file.file);
        QCOMPARE(int(copies.size()), local_files::kMaxDamagedCopies);
        QFile newest(env.documentPath(copies.last()));
        QVERIFY(newest.open(QIODevice::ReadOnly));
        // The rounds count from 0, so the latest damage carries kRounds - 1.
        QCOMPARE(newest.readAll(), "garbage " + QByteArray::number(kRounds - 1));
    }
};

QTEST_GUILESS_MAIN(TestDamagedFiles)
#include "test_damaged_files.moc"
