#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

class QTimer;

namespace devbackend {

struct GatewayOptions
{
    std::string viciSocket; // the gateway daemon's VICI socket
    QString address; // what the app connects to (and the gateway's identity)
    std::chrono::seconds credentialLifetime {3600};
    // For trying the app's authentication-failure path: the gateway gets a different password
    // than the one handed out.
    bool wrongPasswords = false;
};

// The operator's half of a real tunnel: each issued EAP credential is loaded into the gateway
// daemon over VICI under an id of its own, and unloaded again when its lifetime ends or when
// the session that used it goes down (a credential serves one session). The client address
// is predicted from the gateway's pool: the lowest address it has never leased.
//
// Lives on the server's thread; the gateway's events are read on a thread of its own and
// handed over as queued calls.
class GatewayProvisioner : public QObject
{
public:
    explicit GatewayProvisioner(GatewayOptions options, QObject *parent = nullptr);
    ~GatewayProvisioner() override;

    struct Credential
    {
        QString username;
        QString password;
        QString clientIp;
        QString expiresAt; // UTC, ISO 8601
    };

    // A fresh credential, loaded into the gateway; nothing (and `error` set) when the gateway
    // cannot be reached or refuses it.
    std::optional<Credential> issue(QString *error);
    const GatewayOptions &options() const { return _options; }
    // Credentials loaded now (for tests and the log).
    int loadedCount() const { return int(_loaded.size()); }

private:
    void unload(const QString &username);
    void sessionEnded(const QString &identity);
    QString predictClientIp();
    void watch();

    const GatewayOptions _options;
    // username -> its expiry timer
    QHash<QString, QTimer *> _loaded;
    std::atomic_bool _stopping {false};
    std::thread _watcher;
};

} // namespace devbackend
