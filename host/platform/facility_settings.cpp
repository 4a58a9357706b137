/*
 * Decides which system VPN facility the app should use. Settings are resolved first, from the
 * environment and the configuration file, into a plain value that carries either a facility or a
 * problem text. The choice then takes that value together with a set of probe functions, which it
 * calls only when the setting is auto. Because the probes are passed in as callables, the decision
 * itself touches neither the bus nor a socket. Each outcome comes with a sentence saying why it
 * was chosen or what is missing.
 */
#include "host/platform/facility_settings.h"

#include "engine/platform/config_file.h"
#include "host/platform/networkmanager/nm_names.h"
#include "vici/vici_connection.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QStandardPaths>

namespace host::platform {
namespace {

using Facility = FacilitySettings::Facility;

const QString kAuto = QStringLiteral("auto");
const QString kSimulator = QStringLiteral("simulator");
const QString kStrongSwan = QStringLiteral("strongswan");
const QString kNetworkManager = QStringLiteral("networkmanager");
const QString kDefaultCaBundle = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
// A bus or socket that does not answer this quickly is not one to build a tunnel on.
constexpr int kProbeTimeoutMs = 2000;
// Long enough for any facility name; more is cut before it reaches a message.
constexpr int kNameShown = 40;

// The generic location does not depend on the application's name, so the path is the same before
// and after the QApplication exists. With default XDG settings it is
// ~/.config/kelvane/kelvane.conf.
QString configFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/kelvane/kelvane.conf");
}

// The environment beats the file, and the file beats the default.
QString setting(const engine::platform::config_file::Values &file, const char *envName,
                const QString &key, const QString &defaultValue)
{
    // Tests for presence, not content: a variable set to an empty string still overrides the
    // file's value and the default.
    if (qEnvironmentVariableIsSet(envName))
        return qEnvironmentVariable(envName);
    return file.value(key, defaultValue);
}

// Blocks the caller until the bus replies or kProbeTimeoutMs passes. No bus, an error reply and a
// timeout all read as false, so the caller cannot tell them from an absent service.
bool nameHasOwner(const QString &name)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    // The question goes to the bus daemon, not to the named service, so asking does not start a
    // service that is merely activatable.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    call << name;
    const QDBusMessage reply = bus.call(call, QDBus::Block, kProbeTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
        reply.arguments().constFirst().toBool();
}

} // namespace

FacilitySettings FacilitySettings::fromConfiguration()
{
    // Through the bounded reader, once: a FIFO or a huge file in the configuration's place must
    // not hold up the start.
    return fromValues(engine::platform::config_file::read(configFilePath()));
}

FacilitySettings FacilitySettings::fromValues(const engine::platform::config_file::Values &file)
{
    FacilitySettings settings;
    // Case and surrounding blanks do not matter here: " StrongSwan " becomes "strongswan" and
    // matches. The socket and bundle paths below are taken exactly as written.
    const QString facility =
        setting(file, "KELVANE_VPN_FACILITY", QStringLiteral("vpnFacility"), kAuto)
            .trimmed()
            .toLower();
    if (facility == kAuto)
        settings.facility = Facility::Auto;
    else if (facility == kSimulator)
        settings.facility = Facility::Simulator;
    else if (facility == kStrongSwan)
        settings.facility = Facility::StrongSwan;
    else if (facility == kNetworkManager)
        settings.facility = Facility::NetworkManager;
    else {
        // An unknown name does not fall back to auto. The problem text travels with the settings,
        // and chooseFacility hands it on as the reason.
        settings.facility = Facility::None;
        // Both values go through one arg call, which substitutes them in a single pass, so a "%2"
        // inside the configured name stays literal text.
        settings.problem =
            QStringLiteral(
                "The VPN is not configured correctly: vpnFacility \"%1\" is unknown. Set "
                "it to auto, networkmanager, strongswan or simulator (in %2 or "
                "KELVANE_VPN_FACILITY).")
                .arg(facility.left(kNameShown), configFilePath());
    }
    settings.viciSocket = setting(file, "KELVANE_VICI_SOCKET", QStringLiteral("viciSocket"),
                                  QString::fromLatin1(vici::kDefaultSocketPath));
    settings.caCertificates = setting(file, "KELVANE_VPN_CA_CERTIFICATES",
                                      QStringLiteral("vpnCaCertificates"), kDefaultCaBundle);
    return settings;
}

QString FacilitySettings::helpText()
{
    return QStringLiteral(
               "Settings (environment variable, else key in %1):\n"
               "  KELVANE_BACKEND_ORIGIN / backendOrigin   the operator's backend\n"
               "  KELVANE_API_KEY / apiKey                 its API key\n"
               "  KELVANE_VPN_FACILITY / vpnFacility       system VPN, one of:\n"
               "      auto (default)   NetworkManager with its strongSwan plugin, else strongSwan\n"
               "                       over VICI, else none (Connect says what to install)\n"
               "      networkmanager   NetworkManager's strongSwan plugin\n"
               "      strongswan       strongSwan's charon over its VICI socket\n"
               "      simulator        a simulated system VPN (development and tests; no tunnel)\n"
               "  KELVANE_VICI_SOCKET / viciSocket         charon's VICI socket (default %2)\n"
               "  KELVANE_VPN_CA_CERTIFICATES / vpnCaCertificates\n"
               "                                           PEM bundle of trusted gateway CAs "
               "(default %3)")
        .arg(configFilePath(), QString::fromLatin1(vici::kDefaultSocketPath), kDefaultCaBundle);
}

// Only builds the probes; nothing is contacted until chooseFacility calls them.
FacilityProbes FacilityProbes::system(const QString &viciSocket)
{
    FacilityProbes probes;
    probes.networkManagerRunning = []() {
        return nameHasOwner(nm::kService);
    };
    probes.strongSwanPluginInstalled = []() {
        return QFile::exists(nm::kStrongSwanPluginFile);
    };
    // Captures its own copy of the path, since the probe may be called after the viciSocket
    // reference has gone.
    probes.viciAnswers = [socket = viciSocket.toStdString()]() {
        try {
            // Opening is the whole test; the result is not kept.
            vici::Connection::open(socket, vici::Milliseconds(kProbeTimeoutMs));
            return true;
        } catch (const vici::Error &) {
            // Only vici::Error counts as "does not answer"; any other exception passes through
            // chooseFacility to its caller.
            return false;
        }
    };
    return probes;
}

// An explicitly configured facility is returned without probing, even if it is not running.
FacilityChoice chooseFacility(const FacilitySettings &settings, const FacilityProbes &probes)
{
    switch (settings.facility) {
    case Facility::Simulator:
        return {Facility::Simulator,
                QStringLiteral("the simulated system VPN, as vpnFacility says")};
    case Facility::StrongSwan:
        return {Facility::StrongSwan, QStringLiteral("strongSwan over VICI, as vpnFacility says")};
    case Facility::NetworkManager:
        return {Facility::NetworkManager, QStringLiteral("NetworkManager, as vpnFacility says")};
    case Facility::None:
        return {Facility::None, settings.problem};
    case Facility::Auto:
        break;
    }
    // Reached only for auto. Both answers are kept because the reasons below depend on which half
    // is missing.
    const bool networkManager = probes.networkManagerRunning();
    const bool plugin = probes.strongSwanPluginInstalled();
    if (networkManager && plugin)
        return {Facility::NetworkManager,
                QStringLiteral("NetworkManager runs and its strongSwan plugin is installed")};
    // Tried only when the NetworkManager pair is incomplete, so a complete pair wins even if
    // charon answers too.
    if (probes.viciAnswers())
        return {Facility::StrongSwan,
                networkManager ? QStringLiteral("NetworkManager's strongSwan plugin is not "
                                                "installed; strongSwan's VICI socket %1 answers")
                                     .arg(settings.viciSocket)
                               : QStringLiteral("NetworkManager is not running; strongSwan's VICI "
                                                "socket %1 answers")
                                     .arg(settings.viciSocket)};
    // NetworkManager running at this point implies that the plugin is missing, as the pair would
    // have returned above.
    if (networkManager)
        return {Facility::None,
                QStringLiteral("No system VPN is available: NetworkManager's strongSwan plugin is "
                               "not installed. Install the packages network-manager-strongswan "
                               "and strongswan-nm, then connect again.")};
    return {Facility::None,
            QStringLiteral("No system VPN is available: neither NetworkManager nor strongSwan's "
                           "charon (VICI socket %1) is running. Install network-manager-strongswan "
                           "and strongswan-nm (or run charon with its VICI socket), then connect "
                           "again.")
                .arg(settings.viciSocket)};
}

} // namespace host::platform
