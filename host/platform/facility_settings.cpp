#include "host/platform/facility_settings.h"

#include "engine/platform/config_file.h"
#include "host/platform/vici/vici_connection.h"

#include <QStandardPaths>

namespace host::platform {
namespace {

const QString kSimulator = QStringLiteral("simulator");
const QString kStrongSwan = QStringLiteral("strongswan");
const QString kDefaultCaBundle = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");

QString configFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/kelvane/kelvane.conf");
}

QString setting(const engine::platform::config_file::Values &file, const char *envName,
                const QString &key, const QString &defaultValue)
{
    if (qEnvironmentVariableIsSet(envName))
        return qEnvironmentVariable(envName);
    return file.value(key, defaultValue);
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
    const QString facility =
        setting(file, "KELVANE_VPN_FACILITY", QStringLiteral("vpnFacility"), kSimulator)
            .trimmed()
            .toLower();
    if (facility == kStrongSwan)
        settings.facility = Facility::StrongSwan;
    else if (facility != kSimulator)
        settings.problem = QStringLiteral("unknown vpnFacility \"%1\"; using the simulator")
                               .arg(facility.left(40));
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
               "  KELVANE_VPN_FACILITY / vpnFacility       system VPN: simulator (default) or "
               "strongswan\n"
               "  KELVANE_VICI_SOCKET / viciSocket         charon's VICI socket (default %2)\n"
               "  KELVANE_VPN_CA_CERTIFICATES / vpnCaCertificates\n"
               "                                           PEM bundle of trusted gateway CAs "
               "(default %3)")
        .arg(configFilePath(), QString::fromLatin1(vici::kDefaultSocketPath), kDefaultCaBundle);
}

} // namespace host::platform
