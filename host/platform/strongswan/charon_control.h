#pragma once

#include "vici/vici_connection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// What the host asks of charon over VICI, one blocking call each: the trust anchors, the EAP
// secret, the connection, initiate, terminate, and what the daemon holds. Every call has its
// own time limit and throws vici::Error.
namespace host::platform::charon {

// The names under which the app's objects live in the daemon.
inline constexpr char kConnectionName[] = "kelvane";
inline constexpr char kSecretId[] = "kelvane-eap";

// The tunnel the profile describes.
struct TunnelRequest
{
    QString serverAddress;
    QString remoteIdentifier;
    QString username;
};

// The outcome of an initiate: success, or the reason the system keeps for the failure.
struct InitiateResult
{
    bool established = false;
    QString reason;
};

// The reasons kept after a failed or dropped tunnel.
inline const QString kReasonAuthentication = QStringLiteral("authentication failed");
inline const QString kReasonServerNotResponding = QStringLiteral("server not responding");
inline const QString kReasonResolution = QStringLiteral("server address resolution failed");
inline const QString kReasonCertificate = QStringLiteral("server certificate not trusted");
inline const QString kReasonServiceStopped = QStringLiteral("the VPN service stopped");
inline const QString kReasonServiceUnavailable = QStringLiteral("the VPN service is not running");
inline const QString kReasonServiceDenied = QStringLiteral("no permission to use the VPN service");
inline const QString kReasonConnectionLost = QStringLiteral("connection lost");

// The daemon's failure as the reason a user reads.
QString reasonFor(const vici::Error &error);
// Why an initiate failed, judged from the daemon's log lines of that attempt and its error.
QString reasonFromLog(const QStringList &logLines, const QString &errmsg);

// The PEM certificates of a bundle file (at most a few hundred certificates; any beyond are
// ignored). Nothing when the file cannot be read, is not a regular file or is over a few MiB.
std::optional<QList<QByteArray>> readCertificateBundle(const QString &path);

void loadCaCertificates(vici::Connection &connection, const QList<QByteArray> &certificates);
// The password goes to the daemon only in this message, under kSecretId so it can be unloaded.
void loadEapSecret(vici::Connection &connection, const QString &username, const QByteArray &secret);
void unloadEapSecret(vici::Connection &connection);
void loadConnection(vici::Connection &connection, const TunnelRequest &request);
void unloadConnection(vici::Connection &connection);
// Blocks until the tunnel is up, has failed, or `timeout` passed.
InitiateResult initiate(vici::Connection &connection, vici::Milliseconds timeout);
void terminate(vici::Connection &connection);

// What the daemon knows of the app's IKE SA.
struct SaState
{
    bool exists = false;
    bool established = false; // IKE SA established with an installed child SA
    QString virtualIp;
};
SaState listSa(vici::Connection &connection);
// The same from one list-sa or updown section of the daemon.
SaState saState(const vici::Section &ikeSa);

} // namespace host::platform::charon
