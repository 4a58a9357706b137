#pragma once

#include "host/platform/keychain.h"

#include <chrono>

namespace host::platform {

// The keychain on Linux: the desktop's Secret Service (GNOME Keyring, KWallet, ...) through
// QtKeychain.
//
// The Secret Service has no persistent references, so each item carries a random tag in front
// of its data, and a reference is that tag with the item's service and account: it names one
// item, never holds the secret, and dies with the item (a new item of the same account gets a
// new tag). The two stores of a query map onto two service names.
//
// The calls block their thread until the Secret Service answers (at most `timeout`). The
// QtKeychain jobs run on the application's main thread, so call from a worker thread while the
// main thread runs its event loop (the platform's completions are such workers); a call on
// the main thread runs a local event loop.
class SecretServiceKeychain : public Keychain
{
public:
    explicit SecretServiceKeychain(std::chrono::milliseconds timeout = kDefaultTimeout);

    OSStatus deleteGenericPassword(KeychainKind kind, const QString &account,
                                   const QString &service) override;
    OSStatus addGenericPassword(KeychainKind kind, const QString &account, const QString &service,
                                const QByteArray &data) override;
    OSStatus copyPersistentReference(KeychainKind kind, const QString &account,
                                     const QString &service, QByteArray *reference) override;
    std::optional<QByteArray> resolvePersistentReference(const QByteArray &reference) override;

    static constexpr std::chrono::milliseconds kDefaultTimeout {10000};

private:
    const std::chrono::milliseconds _timeout;
};

} // namespace host::platform
