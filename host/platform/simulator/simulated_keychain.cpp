/*
 * Stores passwords in a map and gives each item a random reference when it is first added. A
 * caller adds an item, copies its reference and can later resolve that reference to the secret,
 * until the item is deleted. The methods lock _mutex themselves and hand out copies; since the
 * mutex is not recursive, none may call another while holding it.
 */
#include "host/platform/simulator/simulated_keychain.h"

#include <QRandomGenerator>

namespace host::platform {
namespace {

// Real persistent references are short opaque blobs; ours are a tag and random bytes, so a
// reference never reveals the account or the secret.
constexpr int kReferenceRandomBytes = 16;
const QByteArray kReferenceTag = QByteArrayLiteral("genp");

// Gives 20 bytes: the 4-byte tag and 16 random ones. bounded(256) excludes its limit, so each byte
// covers 0 to 255.
QByteArray newReference()
{
    QByteArray bytes = kReferenceTag;
    for (int i = 0; i < kReferenceRandomBytes; ++i)
        bytes.append(char(QRandomGenerator::system()->bounded(256)));
    return bytes;
}

} // namespace

OSStatus SimulatedKeychain::deleteGenericPassword(KeychainKind kind, const QString &account,
                                                  const QString &service)
{
    std::lock_guard lock(_mutex);
    // erase() returns how many items it removed, 0 or 1, which selects the status.
    return _items.erase({kind, account, service}) ? errSecSuccess : errSecItemNotFound;
}

OSStatus SimulatedKeychain::addGenericPassword(KeychainKind kind, const QString &account,
                                               const QString &service, const QByteArray &data)
{
    if (account.isEmpty() || service.isEmpty())
        return errSecParam;
    std::lock_guard lock(_mutex);
    // try_emplace leaves an existing item in place, so adding again replaces the data but keeps
    // the reference. A profile holding that reference then resolves to the new password.
    auto [it, inserted] = _items.try_emplace({kind, account, service});
    if (inserted)
        it->second.reference = newReference();
    it->second.data = data;
    return errSecSuccess;
}

OSStatus SimulatedKeychain::copyPersistentReference(KeychainKind kind, const QString &account,
                                                    const QString &service, QByteArray *reference)
{
    std::lock_guard lock(_mutex);
    const auto it = _items.find({kind, account, service});
    if (it == _items.end())
        return errSecItemNotFound;
    // A null pointer is accepted; the call then only tells whether the item exists.
    if (reference)
        *reference = it->second.reference;
    return errSecSuccess;
}

std::optional<QByteArray> SimulatedKeychain::resolvePersistentReference(const QByteArray &reference)
{
    if (reference.isEmpty())
        return std::nullopt;
    std::lock_guard lock(_mutex);
    // The map is ordered by item key, so finding a reference takes a scan.
    for (const auto &[key, item] : _items) {
        if (item.reference == reference)
            return item.data;
    }
    return std::nullopt;
}

QList<SimulatedKeychain::ItemKey> SimulatedKeychain::items() const
{
    std::lock_guard lock(_mutex);
    QList<ItemKey> keys;
    for (const auto &entry : _items)
        keys.append(entry.first);
    return keys;
}

std::optional<QByteArray> SimulatedKeychain::data(KeychainKind kind, const QString &account,
                                                  const QString &service) const
{
    std::lock_guard lock(_mutex);
    const auto it = _items.find({kind, account, service});
    if (it == _items.end())
        return std::nullopt;
    return it->second.data;
}

} // namespace host::platform
