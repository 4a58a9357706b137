/*
 * Issues short-lived VPN credentials by loading them into a strongSwan gateway over its VICI
 * socket, and takes them out again. A credential is unloaded when its timer fires, when its
 * session ends or when this object is destroyed, whichever comes first. A separate thread listens
 * for session events on its own connection and posts the ended identities to this object's thread,
 * where the table of loaded credentials is used. Commands block the calling thread while they wait
 * for the gateway.
 */
#include "backend/gateway_provisioner.h"

#include "backend/random_tokens.h"
#include "vici/vici_connection.h"

#include <QDateTime>
#include <QHostAddress>
#include <QMetaObject>
#include <QSet>
#include <QTimer>
#include <cstdio>

namespace devbackend {
namespace {

using vici::Milliseconds;

constexpr Milliseconds kCommandTimeout {3000};
constexpr Milliseconds kWatchSlice {200};
constexpr std::chrono::milliseconds kReconnectPause {500};
constexpr int UsernameRandomBytes = 6;
constexpr int PasswordLength = 24;
// A pool larger than this is not scanned address by address.
constexpr quint32 kMaxPoolScan = 65536;

// Loading and unloading must name the secret alike, so both build its id here.
QString secretId(const QString &username)
{
    return QStringLiteral("kelvane-") + username;
}

void note(const QString &message)
{
    std::fprintf(stderr, "gateway: %s\n", message.toUtf8().constData());
    std::fflush(stderr);
}

// Opens a new connection for each command, so nothing is shared with the watcher's event
// connection and a restarted gateway needs no special handling. The timeout applies to opening and
// to the command separately. Failures arrive as vici::Error, which the callers catch.
vici::Section command(const std::string &socket, const std::string &name,
                      const vici::Section &arguments)
{
    vici::Connection connection = vici::Connection::open(socket, kCommandTimeout);
    return connection.command(name, arguments, kCommandTimeout);
}

// The identities an updown event names: the EAP identity, else the IKE identity.
QStringList identities(const vici::Section &event)
{
    QStringList names;
    for (const auto &entry : event.entries()) {
        // Plain values in the event, such as "up", are not sections and name no session.
        if (entry.kind != vici::Section::Entry::Kind::Section)
            continue;
        const vici::Section &sa = entry.section.front();
        const std::string id = sa.text("remote-eap-id", sa.text("remote-id"));
        if (!id.empty())
            names.append(QString::fromStdString(id));
    }
    return names;
}

} // namespace

GatewayProvisioner::GatewayProvisioner(GatewayOptions options, QObject *parent)
    : QObject(parent), _options(std::move(options))
{
    // Started in the body, after the options are set, because the thread reads the socket path at
    // once.
    _watcher = std::thread([this]() { watch(); });
}

GatewayProvisioner::~GatewayProvisioner()
{
    // The flag must be set before the join, or the watcher would never leave its loop. Joining
    // before the unloading means no thread still uses this object while it is taken apart.
    _stopping = true;
    _watcher.join();
    // keys() returns a separate list, so unload() may remove entries during the loop.
    for (const QString &username : _loaded.keys())
        unload(username);
}

// On failure the result is empty and the reason is written to `error`, which must not be null.
std::optional<GatewayProvisioner::Credential> GatewayProvisioner::issue(QString *error)
{
    Credential credential;
    credential.username =
        QStringLiteral("kv-") + QString::fromLatin1(random::hex(UsernameRandomBytes));
    credential.password = random::alphanumeric(PasswordLength);
    const QString loadedPassword =
        _options.wrongPasswords ? random::alphanumeric(PasswordLength) : credential.password;
    vici::Section message;
    // The owner ties the secret to this username, while the id is what unload() later names to
    // remove it.
    message.set("id", secretId(credential.username).toStdString())
        .set("type", "EAP")
        .set("data", loadedPassword.toStdString())
        .setList("owners", {credential.username.toStdString()});
    try {
        const vici::Section answer = command(_options.viciSocket, "load-shared", message);
        if (!vici::isYes(answer.value("success"))) {
            *error = QStringLiteral("the gateway refused the credential");
            return std::nullopt;
        }
        // An empty prediction is no failure; the credential is then issued without a client
        // address.
        credential.clientIp = predictClientIp();
    } catch (const vici::Error &e) {
        *error = QString::fromStdString(e.what());
        return std::nullopt;
    }

    // The timer is both the expiry and the table's mark that this username is loaded. Being a
    // child of this object, it cannot outlive it.
    auto *expiry = new QTimer(this);
    expiry->setSingleShot(true);
    const QString username = credential.username;
    connect(expiry, &QTimer::timeout, this, [this, username]() { unload(username); });
    expiry->start(
        std::chrono::duration_cast<std::chrono::milliseconds>(_options.credentialLifetime));
    _loaded.insert(username, expiry);
    credential.expiresAt = QDateTime::currentDateTimeUtc()
                               .addSecs(_options.credentialLifetime.count())
                               .toString(Qt::ISODate);
    note(QStringLiteral("loaded the credential of ") + username);
    return credential;
}

void GatewayProvisioner::unload(const QString &username)
{
    // Taking the entry out first makes a second call for the same username do nothing, for
    // instance when a session ends after the timer has fired.
    QTimer *expiry = _loaded.take(username);
    if (!expiry)
        return;
    // Deleted later because this may be running inside the timer's own timeout signal.
    expiry->deleteLater();
    vici::Section message;
    message.set("id", secretId(username).toStdString());
    try {
        command(_options.viciSocket, "unload-shared", message);
        note(QStringLiteral("unloaded the credential of ") + username);
    } catch (const vici::Error &e) {
        // A gateway that restarted has forgotten it anyway.
        note(QStringLiteral("could not unload the credential of %1: %2")
                 .arg(username, QString::fromStdString(e.what())));
    }
}

void GatewayProvisioner::sessionEnded(const QString &identity)
{
    // The gateway may report sessions of users that were not issued here; those are left alone.
    if (_loaded.contains(identity))
        unload(identity);
}

// Only a forecast: nothing is reserved, so two credentials issued before either client connects
// can name the same address. Returns an empty string when no pool yields one, and lets vici::Error
// through to issue().
QString GatewayProvisioner::predictClientIp()
{
    vici::Section request;
    request.set("leases", "yes");
    const vici::Section pools = command(_options.viciSocket, "get-pools", request);
    for (const auto &entry : pools.entries()) {
        if (entry.kind != vici::Section::Entry::Kind::Section)
            continue;
        const vici::Section &pool = entry.section.front();
        const QHostAddress base(QString::fromStdString(pool.text("base")));
        bool sizeOk = false;
        const quint32 size = QString::fromStdString(pool.text("size")).toUInt(&sizeOk);
        // Pools that are not IPv4, or whose size is missing or zero, are passed over, since the
        // scan below counts up from a 32-bit base.
        if (base.protocol() != QAbstractSocket::IPv4Protocol || !sizeOk || size == 0)
            continue;
        QSet<QString> leased;
        QString firstOffline;
        if (const vici::Section *leases = pool.section("leases")) {
            for (const auto &lease : leases->entries()) {
                if (lease.kind != vici::Section::Entry::Kind::Section)
                    continue;
                const QString address =
                    QString::fromStdString(lease.section.front().text("address"));
                leased.insert(address);
                if (firstOffline.isEmpty() && lease.section.front().text("status") == "offline")
                    firstOffline = address;
            }
        }
        // The daemon hands out never-used addresses in order before it reuses offline ones.
        for (quint32 i = 0; i < std::min(size, kMaxPoolScan); ++i) {
            const QString candidate = QHostAddress(base.toIPv4Address() + i).toString();
            if (!leased.contains(candidate))
                return candidate;
        }
        if (!firstOffline.isEmpty())
            return firstOffline;
    }
    return {};
}

void GatewayProvisioner::watch()
{
    // The outer loop connects and registers again after an error, since a registration belongs to
    // its connection. The inner loop reads events until then.
    while (!_stopping) {
        try {
            vici::Connection events = vici::Connection::open(_options.viciSocket, kCommandTimeout);
            events.registerEvent("ike-updown", kCommandTimeout);
            while (!_stopping) {
                // Waits in short slices so that the stop flag is noticed soon even when no events
                // come.
                const std::optional<vici::Packet> event = events.readEvent(kWatchSlice);
                if (!event || vici::isYes(event->message.value("up")))
                    continue;
                // Only sessions going down get this far. The names are copied into the queued call
                // because the event is gone by the time it runs.
                const QStringList ended = identities(event->message);
                // Dropped with this object: its destructor waits for this thread first.
                QMetaObject::invokeMethod(
                    this,
                    [this, ended]() {
                        for (const QString &identity : ended)
                            sessionEnded(identity);
                    },
                    Qt::QueuedConnection);
            }
        } catch (const vici::Error &) {
            // The gateway is down or restarting: look again shortly.
        }
        // Pauses in slices to keep shutdown quick: the checks at 0, 200 and 400 ms each allow a
        // sleep, about 600 ms in all unless stopping.
        for (auto waited = std::chrono::milliseconds(0); waited < kReconnectPause && !_stopping;
             waited += kWatchSlice)
            std::this_thread::sleep_for(kWatchSlice);
    }
}

} // namespace devbackend
