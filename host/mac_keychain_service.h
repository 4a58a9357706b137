#pragma once

#include "host/platform/keychain.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace host {

// The keychain service under which the tunnel password is filed.
inline const QString kKeychainServiceName = QStringLiteral("com.kelvane.vpn.ikev2");

// Turns the tunnel password into a keychain item and hands back the item's persistent
// reference, which is all the system VPN profile takes. Runs on whatever thread calls it.
class MacKeychainService
{
public:
    MacKeychainService(platform::Keychain &keychain, QString serviceName);

    // Replaces the item of account `key` with `value` and returns its persistent reference, or
    // nothing. Never throws; the outcome shows in the VPN log. `status`, when given, receives
    // the keychain's status of the step that failed (the add, else the look-up), or success.
    std::optional<QByteArray> saveAndLoadPersistentRef(const QString &key, const QString &value,
                                                       platform::OSStatus *status = nullptr);

    const QString serviceName;

private:
    platform::Keychain &_keychain;
};

} // namespace host
