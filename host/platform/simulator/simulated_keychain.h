/*
 * Declares an in-memory keychain whose items are found either by kind, account and service or by
 * an opaque reference. One mutex guards the map, so calls may come from several threads.
 */
#pragma once

#include "host/platform/keychain.h"

#include <QList>
#include <map>
#include <mutex>
#include <tuple>

namespace host::platform {

// The keychain stand-in: items in memory only, gone with the process.
class SimulatedKeychain : public Keychain
{
public:
    // Identifies an item and orders the map. Both operators must cover the same fields: one left
    // out of operator< would make items that differ only there share an entry.
    struct ItemKey
    {
        KeychainKind kind;
        QString account;
        QString service;
        bool operator==(const ItemKey &) const = default;
        bool operator<(const ItemKey &other) const
        {
            return std::tie(kind, account, service) <
                std::tie(other.kind, other.account, other.service);
        }
    };

    OSStatus deleteGenericPassword(KeychainKind kind, const QString &account,
                                   const QString &service) override;
    OSStatus addGenericPassword(KeychainKind kind, const QString &account, const QString &service,
                                const QByteArray &data) override;
    OSStatus copyPersistentReference(KeychainKind kind, const QString &account,
                                     const QString &service, QByteArray *reference) override;
    std::optional<QByteArray> resolvePersistentReference(const QByteArray &reference) override;

    // For tests: what the keychain holds.
    QList<ItemKey> items() const;
    // No value means no such item, which differs from an item holding empty data.
    std::optional<QByteArray> data(KeychainKind kind, const QString &account,
                                   const QString &service) const;

private:
    struct Item
    {
        QByteArray reference;
        QByteArray data;
    };

    // Mutable so that the const queries can lock it.
    mutable std::mutex _mutex;
    std::map<ItemKey, Item> _items;
};

} // namespace host::platform
