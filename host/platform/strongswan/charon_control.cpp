/*
 * Turns the host's tunnel operations into VICI commands for charon, and the daemon's answers into
 * plain results and readable reasons. A connect loads the CA certificates, the EAP secret and the
 * connection before initiate, which refers to that connection by name; terminate and the two
 * unloads undo this. A refused secret or connection throws, whereas a refused certificate, unload
 * or terminate is passed over. No state is kept here between calls: it lives in the daemon, under
 * two fixed names.
 */
#include "host/platform/strongswan/charon_control.h"

#include "engine/platform/regular_file.h"

namespace host::platform::charon {
namespace {

using vici::Milliseconds;

// Ordinary commands answer in milliseconds; a daemon that takes longer is stuck.
constexpr Milliseconds kCommandTimeout {5000};
// terminate waits for the peer's answer to the delete, which a dead peer never sends.
constexpr int kTerminateWaitMs = 3000;
// 3000 + 2000 = 5000 ms: the daemon's own answer after its 3000 ms has time to arrive before this
// side gives up.
constexpr Milliseconds kTerminateTimeout {kTerminateWaitMs + 2000};
// The daemon answers initiate itself once this passes (and keeps trying in the background,
// which a terminate then ends).
constexpr Milliseconds kInitiateGrace {5000};
// Log lines kept from one initiate: the reason is in the last few.
constexpr int kMaxLogLines = 200;
// A CA bundle is a few hundred KiB; more is not a bundle.
constexpr qint64 kMaxBundleBytes = 4 * 1024 * 1024;
constexpr int kMaxBundleCertificates = 1000;

const QByteArray kPemBegin = QByteArrayLiteral("-----BEGIN CERTIFICATE-----");
const QByteArray kPemEnd = QByteArrayLiteral("-----END CERTIFICATE-----");

std::string text(const QString &s)
{
    return s.toStdString();
}

// An answer without success becomes an exception whose text reasonFor hands on, for example
// "loading the connection failed: no reason given" when the daemon sends no errmsg.
void expectSuccess(const vici::Section &answer, const char *what)
{
    if (vici::isYes(answer.value("success")))
        return;
    throw vici::Error(vici::Error::Kind::Protocol,
                      std::string(what) + " failed: " + answer.text("errmsg", "no reason given"));
}

bool containsAny(const QString &line, std::initializer_list<const char *> needles)
{
    for (const char *needle : needles) {
        if (line.contains(QLatin1String(needle), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

QString reasonFor(const vici::Error &error)
{
    switch (error.kind()) {
    case vici::Error::Kind::SocketMissing:
    case vici::Error::Kind::Refused:
        return kReasonServiceUnavailable;
    case vici::Error::Kind::PermissionDenied:
        return kReasonServiceDenied;
    case vici::Error::Kind::Closed:
        return kReasonServiceStopped;
    default:
        return QString::fromStdString(error.what());
    }
}

QString reasonFromLog(const QStringList &logLines, const QString &errmsg)
{
    // The latest line that names a cause wins: earlier ones may describe retries.
    for (auto it = logLines.crbegin(); it != logLines.crend(); ++it) {
        const QString &line = *it;
        // The two words may stand apart, so "EAP method failed" counts as well. This test comes
        // first, so a line that also matches a later group is still read as authentication.
        if (containsAny(line, {"AUTHENTICATION_FAILED", "EAP_FAILURE", "verification failed"}) ||
            (line.contains(QLatin1String("EAP"), Qt::CaseInsensitive) &&
             line.contains(QLatin1String("failed"), Qt::CaseInsensitive)))
            return kReasonAuthentication;
        if (containsAny(line,
                        {"no trusted", "constraint check failed", "not trusted",
                         "signature validation failed"}))
            return kReasonCertificate;
        if (containsAny(line, {"unable to resolve", "resolving", "no address found"}))
            return kReasonResolution;
        if (containsAny(line, {"giving up after", "peer not responding"}))
            return kReasonServerNotResponding;
    }
    // Reached only when no kept line named a cause; an errmsg without "timeout" is then shown as
    // it stands.
    if (errmsg.contains(QLatin1String("timeout"), Qt::CaseInsensitive))
        return kReasonServerNotResponding;
    return errmsg.isEmpty() ? QStringLiteral("the VPN connection failed") : errmsg;
}

std::optional<QList<QByteArray>> readCertificateBundle(const QString &path)
{
    // A FIFO named as the bundle would block a plain open for good.
    const engine::platform::FileContent content =
        engine::platform::readRegularFile(path, kMaxBundleBytes);
    if (!content.read())
        return std::nullopt;
    const QByteArray &bytes = content.bytes;
    // Stays empty for a readable file without a complete PEM block, which callers can tell from
    // nullopt, the unreadable file.
    QList<QByteArray> certificates;
    qsizetype from = 0;
    while (certificates.size() < kMaxBundleCertificates) {
        const qsizetype begin = bytes.indexOf(kPemBegin, from);
        if (begin < 0)
            break;
        // A last block cut off before its end marker is dropped; those before it are kept.
        const qsizetype end = bytes.indexOf(kPemEnd, begin);
        if (end < 0)
            break;
        // With begin at 10 and the 25-character end marker at 1000, this takes 1015 bytes and the
        // next search starts at 1025. The copy stops at the marker, hence the added newline.
        certificates.append(bytes.mid(begin, end + kPemEnd.size() - begin) + '\n');
        from = end + kPemEnd.size();
    }
    return certificates;
}

void loadCaCertificates(vici::Connection &connection, const QList<QByteArray> &certificates)
{
    for (const QByteArray &pem : certificates) {
        vici::Section message;
        message.set("type", "X509").set("flag", "CA").set("data", pem.toStdString());
        // A bundle may hold certificates the daemon cannot parse; the others still count, so
        // one refusal is not a failure.
        connection.command("load-cert", message, kCommandTimeout);
    }
}

void loadEapSecret(vici::Connection &connection, const QString &username, const QByteArray &secret)
{
    vici::Section message;
    // The owner is the same username that loadConnection sends as eap_id, which is how the daemon
    // finds this secret for the connection.
    message.set("id", kSecretId)
        .set("type", "EAP")
        .set("data", secret.toStdString())
        .setList("owners", {text(username)});
    expectSuccess(connection.command("load-shared", message, kCommandTimeout),
                  "loading the EAP secret");
}

void unloadEapSecret(vici::Connection &connection)
{
    vici::Section message;
    message.set("id", kSecretId);
    // Nothing loaded is fine: unloading is idempotent for the caller.
    connection.command("unload-shared", message, kCommandTimeout);
}

void loadConnection(vici::Connection &connection, const TunnelRequest &request)
{
    vici::Section message;
    vici::Section &conn = message.addSection(kConnectionName);
    conn.set("version", "2")
        .setList("remote_addrs", {text(request.serverAddress)})
        .setList("vips", {"0.0.0.0"})
        .set("dpd_delay", "30s")
        .set("keyingtries", "1");
    conn.addSection("local")
        .set("auth", "eap-mschapv2")
        .set("id", text(request.username))
        .set("eap_id", text(request.username));
    conn.addSection("remote").set("auth", "pubkey").set("id", text(request.remoteIdentifier));
    // The child bears the connection's name too, so initiate can use one name for both. Its
    // selector covers all IPv4 destinations, and start_action none leaves the start to initiate.
    conn.addSection("children")
        .addSection(kConnectionName)
        .setList("remote_ts", {"0.0.0.0/0"})
        .set("start_action", "none");
    expectSuccess(connection.command("load-conn", message, kCommandTimeout),
                  "loading the connection");
}

void unloadConnection(vici::Connection &connection)
{
    vici::Section message;
    message.set("name", kConnectionName);
    connection.command("unload-conn", message, kCommandTimeout);
}

InitiateResult initiate(vici::Connection &connection, Milliseconds timeout)
{
    // Registered before the command, or the lines that explain a failure would not reach the
    // callback.
    connection.registerEvent("control-log", kCommandTimeout);
    vici::Section message;
    // The daemon gets the bare timeout and this side waits longer: 30000 ms there means 35000 ms
    // here, so its own verdict normally comes first.
    message.set("child", kConnectionName)
        .set("ike", kConnectionName)
        .set("timeout", std::to_string(timeout.count()))
        .set("init-limits", "no")
        .set("loglevel", "1");
    QStringList log;
    const vici::Section answer = connection.command(
        "initiate", message, timeout + kInitiateGrace, [&log](const vici::Packet &event) {
            if (event.name != "control-log")
                return;
            // At 200 lines the oldest goes, keeping the end of the log, which reasonFromLog reads
            // first.
            if (log.size() == kMaxLogLines)
                log.removeFirst();
            log.append(QString::fromStdString(event.message.text("msg")));
        });
    if (vici::isYes(answer.value("success")))
        return {true, {}};
    return {false, reasonFromLog(log, QString::fromStdString(answer.text("errmsg")))};
}

void terminate(vici::Connection &connection)
{
    vici::Section message;
    message.set("ike", kConnectionName).set("timeout", std::to_string(kTerminateWaitMs));
    // "no matching SA" when nothing runs: the wanted end state either way.
    connection.command("terminate", message, kTerminateTimeout);
}

SaState saState(const vici::Section &ikeSa)
{
    SaState state;
    state.exists = true;
    bool childInstalled = false;
    if (const vici::Section *children = ikeSa.section("child-sas")) {
        for (const auto &child : children->entries()) {
            if (child.kind == vici::Section::Entry::Kind::Section &&
                child.section.front().text("state") == "INSTALLED")
                childInstalled = true;
        }
    }
    // An IKE SA alone carries no tunnel traffic, so both states are required.
    state.established = ikeSa.text("state") == "ESTABLISHED" && childInstalled;
    if (const auto *vips = ikeSa.list("local-vips"); vips && !vips->empty())
        state.virtualIp = QString::fromStdString(vips->front());
    return state;
}

SaState listSa(vici::Connection &connection)
{
    vici::Section filter;
    filter.set("ike", kConnectionName).set("noblock", "yes");
    const std::vector<vici::Section> events =
        connection.streamedCommand("list-sas", filter, "list-sa", kCommandTimeout);
    SaState best;
    for (const vici::Section &event : events) {
        if (const vici::Section *ikeSa = event.section(kConnectionName)) {
            const SaState state = saState(*ikeSa);
            // The first SA is taken, then only an established one replaces it: connecting,
            // established, connecting yields the second. With no SA listed, exists stays false.
            if (!best.exists || state.established)
                best = state;
        }
    }
    return best;
}

} // namespace host::platform::charon
