#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <memory>

namespace kelvane {

// One location of the built-in server catalog. An immutable record with cheap copies: copies
// share one data block, so `isSameObject` can tell a copy of a value from another value that
// merely has the same fields (the globe uses that to decide whether it must redraw). Two servers
// are equal when their ids are equal; no other field takes part in comparisons.
class VpnServer
{
public:
    VpnServer();
    VpnServer(QString id, QString country, QString city, QString flag, int ping, double latitude,
              double longitude);

    const QString &id() const { return _data->id; }
    const QString &country() const { return _data->country; }
    const QString &city() const { return _data->city; }
    const QString &flag() const { return _data->flag; }
    int ping() const { return _data->ping; }
    double latitude() const { return _data->latitude; }
    double longitude() const { return _data->longitude; }

    // True when both values are copies of one and the same record.
    bool isSameObject(const VpnServer &other) const { return _data == other._data; }

    friend bool operator==(const VpnServer &a, const VpnServer &b) { return a.id() == b.id(); }

private:
    struct Data
    {
        QString id;
        QString country;
        QString city;
        QString flag;
        int ping = 0;
        double latitude = 0.0;
        double longitude = 0.0;
    };
    std::shared_ptr<const Data> _data;
};

inline size_t qHash(const VpnServer &server, size_t seed = 0)
{
    return qHash(server.id(), seed);
}

// The catalog: eleven locations in display order, built on first use and never changed.
const QList<VpnServer> &availableServers();

} // namespace kelvane

Q_DECLARE_METATYPE(kelvane::VpnServer)
