#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// The system keychain as the host uses it: generic-password items keyed by account and service.
// Shaped after the platform facility; statuses use its codes.
namespace host::platform {

using OSStatus = std::int32_t;
inline constexpr OSStatus errSecSuccess = 0;
inline constexpr OSStatus errSecParam = -50;
inline constexpr OSStatus errSecDuplicateItem = -25299;
inline constexpr OSStatus errSecItemNotFound = -25300;
inline constexpr OSStatus errSecNotAvailable = -25291; // no keychain service to talk to
inline constexpr OSStatus errSecAuthFailed = -25293; // the keychain refused access
inline constexpr OSStatus errSecIO = -36;

// The two stores a query can address: the data-protection keychain and the older file-based one.
enum class KeychainKind { DataProtection, FileBased };

// Every method may be called from any thread.
class Keychain
{
public:
    virtual ~Keychain() = default;

    virtual OSStatus deleteGenericPassword(KeychainKind kind, const QString &account,
                                           const QString &service) = 0;
    // Adds the item; an item with the same account and service keeps its identity and gets the
    // new data.
    virtual OSStatus addGenericPassword(KeychainKind kind, const QString &account,
                                        const QString &service, const QByteArray &data) = 0;
    // Looks one item up and gives its persistent reference: opaque bytes that stay valid until
    // the item is deleted.
    virtual OSStatus copyPersistentReference(KeychainKind kind, const QString &account,
                                             const QString &service, QByteArray *reference) = 0;
    // What the system's VPN agent does with a profile's password reference: the item's data, or
    // nothing when the reference does not name a living item.
    virtual std::optional<QByteArray> resolvePersistentReference(const QByteArray &reference) = 0;
};

} // namespace host::platform
