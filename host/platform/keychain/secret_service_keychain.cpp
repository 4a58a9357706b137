/*
 * Keeps generic-password items in the Secret Service as a random tag followed by the data, and
 * hands out references built from that tag, the store name and the account. The keychain methods
 * go through run(), which starts one QtKeychain job on the application's main thread and blocks
 * the caller until the job ends or the time-out passes. Deleting, adding and copying a reference
 * first read the item, because its tag tells whether it is there and which identity it has.
 * Resolving parses the reference, reads the item again and compares the tags.
 */
#include "host/platform/keychain/secret_service_keychain.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <future>
#include <memory>
#include <qt6keychain/keychain.h>

namespace host::platform {
namespace {

// Length of the tag in front of the data. A stored value shorter than this counts as no item, and
// changing it would split items already stored at the wrong place.
constexpr int kTagBytes = 16;
// Lets parse() turn away bytes that are not a reference of this form before it cuts them up.
const QByteArray kReferenceMagic = QByteArrayLiteral("kvss1");
const QString kDataProtectionSuffix = QStringLiteral(".data-protection");
// Service and account names longer than this are not ours.
constexpr int kMaxNameBytes = 1024;

struct JobResult
{
    // Starts as an error, so a result nobody filled in does not read as success.
    QKeychain::Error error = QKeychain::OtherError;
    QByteArray data;
};

enum class Operation { Read, Write, Delete };

// The account is part of the service name too: the back end's look-ups must not confuse two
// accounts of one service.
QString storeService(KeychainKind kind, const QString &service, const QString &account)
{
    // Service "vpn" with account "alice" becomes "vpn.data-protection/alice" in the
    // data-protection store and "vpn/alice" in the file-based one, so the two never meet.
    const QString base =
        kind == KeychainKind::DataProtection ? service + kDataProtectionSuffix : service;
    return base + QLatin1Char('/') + account;
}

// Errors without a case of their own become errSecIO. That includes the OtherError run() gives on
// a time-out, so a slow keychain reads as an I/O error, not as a missing item.
OSStatus status(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return errSecSuccess;
    case QKeychain::EntryNotFound:
        return errSecItemNotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return errSecNotAvailable;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return errSecAuthFailed;
    default:
        return errSecIO;
    }
}

// Creates and starts the job; `done` gets the outcome on the main thread.
void startJob(Operation operation, const QString &service, const QString &key,
              const QByteArray &data, std::function<void(JobResult)> done)
{
    // Nobody here frees the job: QtKeychain jobs delete themselves after finishing by default.
    QKeychain::Job *job = nullptr;
    switch (operation) {
    case Operation::Read:
        job = new QKeychain::ReadPasswordJob(service);
        break;
    case Operation::Write: {
        auto *write = new QKeychain::WritePasswordJob(service);
        // Binary, not text: the tag in front consists of random bytes that need not be valid
        // UTF-8.
        write->setBinaryData(data);
        job = write;
        break;
    }
    case Operation::Delete:
        job = new QKeychain::DeletePasswordJob(service);
        break;
    }
    // Never a plain-text file in place of the Secret Service.
    job->setInsecureFallback(false);
    job->setKey(key);
    // Connected before start(), so the outcome cannot be missed.
    QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job *finished) {
        JobResult result;
        result.error = finished->error();
        // For a write or delete the cast gives null and the data stays empty.
        if (const auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
            result.data = read->binaryData();
        done(result);
    });
    job->start();
}

// A time-out gives OtherError but does not cancel the job, so a write or delete may still take
// effect after the caller was told it failed.
JobResult run(Operation operation, const QString &service, const QString &key,
              const QByteArray &data, std::chrono::milliseconds timeout)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return {QKeychain::NoBackendAvailable, {}};
    // Waiting on a future here would block the very event loop the job needs, so the main thread
    // runs a local loop instead.
    if (QThread::currentThread() == app->thread()) {
        // Shared with the job, which may finish after this wait gave up.
        auto outcome = std::make_shared<std::optional<JobResult>>();
        QEventLoop loop;
        // Becomes null when the loop is destroyed, so a job that ends late does not touch a dead
        // stack object.
        QPointer<QEventLoop> waiting(&loop);
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        startJob(operation, service, key, data, [outcome, waiting](JobResult result) {
            *outcome = std::move(result);
            if (waiting)
                waiting->quit();
        });
        // If the outcome is already there, quit() came before exec() and had no effect; entering
        // the loop now would wait out the whole time-out.
        if (!outcome->has_value())
            loop.exec();
        return outcome->value_or(JobResult {QKeychain::OtherError, {}});
    }
    // The promise outlives a wait that gave up: the job may still finish later.
    auto promise = std::make_shared<std::promise<JobResult>>();
    std::future<JobResult> future = promise->get_future();
    QMetaObject::invokeMethod(
        app,
        [operation, service, key, data, promise]() {
            startJob(operation, service, key, data,
                     [promise](JobResult outcome) { promise->set_value(std::move(outcome)); });
        },
        Qt::QueuedConnection);
    // This also ends the wait when the main thread is not running its event loop and the job never
    // starts.
    if (future.wait_for(timeout) != std::future_status::ready)
        return {QKeychain::OtherError, {}};
    return future.get();
}

QByteArray newTag()
{
    // The tag may contain zero bytes, which is why parse() takes it by length and looks for the
    // separator only after it.
    QByteArray tag(kTagBytes, Qt::Uninitialized);
    for (char &c : tag)
        c = char(QRandomGenerator::system()->bounded(256));
    return tag;
}

// The layout is magic, tag, store name, a zero byte, account. With "vpn/alice" and "alice" that is
// 5 + 16 + 9 + 1 + 5 = 36 bytes. Callers pass the name from storeService(), so resolving needs no
// KeychainKind.
QByteArray reference(const QByteArray &tag, const QString &service, const QString &account)
{
    return kReferenceMagic + tag + service.toUtf8() + '\0' + account.toUtf8();
}

struct ParsedReference
{
    QByteArray tag;
    QString service;
    QString account;
};

std::optional<ParsedReference> parse(const QByteArray &ref)
{
    if (!ref.startsWith(kReferenceMagic) || ref.size() < kReferenceMagic.size() + kTagBytes)
        return std::nullopt;
    const QByteArray rest = ref.mid(kReferenceMagic.size() + kTagBytes);
    const qsizetype split = rest.indexOf('\0');
    // A split of -1 means no separator and 0 an empty store name; both are refused. In the 36-byte
    // example the rest is 15 bytes, the split is 9 and the account has 15 - 9 - 1 = 5 bytes.
    if (split <= 0 || split > kMaxNameBytes || rest.size() - split - 1 > kMaxNameBytes)
        return std::nullopt;
    return ParsedReference {ref.mid(kReferenceMagic.size(), kTagBytes),
                            QString::fromUtf8(rest.left(split)),
                            QString::fromUtf8(rest.mid(split + 1))};
}

} // namespace

SecretServiceKeychain::SecretServiceKeychain(std::chrono::milliseconds timeout) : _timeout(timeout)
{
}

OSStatus SecretServiceKeychain::deleteGenericPassword(KeychainKind kind, const QString &account,
                                                      const QString &service)
{
    // The read comes first so that an absent item gives errSecItemNotFound; when the read fails,
    // nothing is deleted.
    const QString store = storeService(kind, service, account);
    const JobResult existing = run(Operation::Read, store, account, {}, _timeout);
    if (existing.error != QKeychain::NoError)
        return status(existing.error);
    // QtKeychain's Secret Service back end answers a look-up of nothing with empty data.
    if (existing.data.size() < kTagBytes)
        return errSecItemNotFound;
    return status(run(Operation::Delete, store, account, {}, _timeout).error);
}

OSStatus SecretServiceKeychain::addGenericPassword(KeychainKind kind, const QString &account,
                                                   const QString &service, const QByteArray &data)
{
    if (account.isEmpty() || service.isEmpty())
        return errSecParam;
    const QString store = storeService(kind, service, account);
    // An existing item keeps its identity (its tag), as a keychain item does.
    const JobResult existing = run(Operation::Read, store, account, {}, _timeout);
    // A kept tag means references handed out earlier resolve to the new data. A read error other
    // than "not found" stops before the write, since a fresh tag would cut off references to an
    // item that may still exist.
    QByteArray tag;
    if (existing.error == QKeychain::NoError && existing.data.size() >= kTagBytes)
        tag = existing.data.left(kTagBytes);
    else if (existing.error == QKeychain::EntryNotFound || existing.error == QKeychain::NoError)
        tag = newTag();
    else
        return status(existing.error);
    // Empty data is allowed: the stored value is then just the 16-byte tag and still counts as an
    // item.
    return status(run(Operation::Write, store, account, tag + data, _timeout).error);
}

OSStatus SecretServiceKeychain::copyPersistentReference(KeychainKind kind, const QString &account,
                                                        const QString &service, QByteArray *ref)
{
    const QString store = storeService(kind, service, account);
    const JobResult found = run(Operation::Read, store, account, {}, _timeout);
    if (found.error != QKeychain::NoError)
        return status(found.error);
    if (found.data.size() < kTagBytes)
        return errSecItemNotFound; // not an item this keychain wrote
    // A null pointer turns the call into a plain check that the item exists.
    if (ref)
        *ref = reference(found.data.left(kTagBytes), store, account);
    return errSecSuccess;
}

std::optional<QByteArray> SecretServiceKeychain::resolvePersistentReference(const QByteArray &ref)
{
    const std::optional<ParsedReference> parsed = parse(ref);
    if (!parsed)
        return std::nullopt;
    // The service in the reference is already the full store name, so it must not go through
    // storeService() again.
    const JobResult found = run(Operation::Read, parsed->service, parsed->account, {}, _timeout);
    // A different tag means the item was deleted and added anew since the reference was made.
    if (found.error != QKeychain::NoError || found.data.size() < kTagBytes ||
        found.data.left(kTagBytes) != parsed->tag)
        return std::nullopt;
    return found.data.mid(kTagBytes);
}

} // namespace host::platform
