/*
 * Files the tunnel password in the file-based keychain and fetches a persistent reference to it.
 * The order is fixed: old items are deleted, the new one is added, and only then is its reference
 * looked up.
 */
#include "host/mac_keychain_service.h"

#include "host/vpn_log.h"

namespace host {

using platform::KeychainKind;
using platform::OSStatus;

// The keychain is held by reference and must outlive this object.
MacKeychainService::MacKeychainService(platform::Keychain &keychain, QString serviceName)
    : serviceName(std::move(serviceName)), _keychain(keychain)
{
}

std::optional<QByteArray> MacKeychainService::saveAndLoadPersistentRef(const QString &key,
                                                                       const QString &value,
                                                                       OSStatus *status)
{
    // A leftover item in either keychain must never be reused: its reference would carry an
    // older password. Nothing to delete is the normal case.
    _keychain.deleteGenericPassword(KeychainKind::DataProtection, key, serviceName);
    _keychain.deleteGenericPassword(KeychainKind::FileBased, key, serviceName);

    const OSStatus added =
        _keychain.addGenericPassword(KeychainKind::FileBased, key, serviceName, value.toUtf8());
    logVpn(QStringLiteral("Keychain Legacy SecItemAdd status=%1").arg(added));

    QByteArray reference;
    // The look-up runs even after a failed add, so the log shows the status of both steps.
    const OSStatus found =
        _keychain.copyPersistentReference(KeychainKind::FileBased, key, serviceName, &reference);
    if (found != platform::errSecSuccess)
        reference.clear();
    logVpn(QStringLiteral("Keychain Legacy SecItemCopyMatching status=%1, bytes=%2")
               .arg(found)
               .arg(reference.size()));
    // The earliest failing step wins; a look-up that succeeds with an empty reference is reported
    // as errSecItemNotFound.
    if (status) {
        *status = added != platform::errSecSuccess ? added
            : found != platform::errSecSuccess     ? found
            : reference.isEmpty()                  ? platform::errSecItemNotFound
                                                   : platform::errSecSuccess;
    }
    // Callers can rely on a returned reference having at least one byte.
    if (found != platform::errSecSuccess || reference.isEmpty())
        return std::nullopt;
    return reference;
}

} // namespace host
