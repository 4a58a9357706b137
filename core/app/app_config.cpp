#include "core/app/app_config.h"

#include "engine/platform/config_file.h"

#include <QHostAddress>
#include <QStandardPaths>
#include <QUrl>

namespace kelvane {

QString AppConfig::configFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/kelvane/kelvane.conf");
}

QString AppConfig::value(const QString &key, const QString &defaultValue)
{
    // Read afresh each time: the file is tiny and tests point XDG_CONFIG_HOME elsewhere.
    return engine::platform::config_file::read(configFilePath()).value(key, defaultValue);
}

QString AppConfig::value(const char *envName, const QString &key, const QString &defaultValue)
{
    if (qEnvironmentVariableIsSet(envName))
        return qEnvironmentVariable(envName);
    return value(key, defaultValue);
}

QString BackendSettings::backendOrigin()
{
    QString origin =
        AppConfig::value("KELVANE_BACKEND_ORIGIN", QStringLiteral("backendOrigin"), QString());
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    return origin;
}

QString BackendSettings::apiKey()
{
    return AppConfig::value("KELVANE_API_KEY", QStringLiteral("apiKey"), QString());
}

QString SupportChatSettings::baseAddress()
{
    return AppConfig::value("KELVANE_SUPPORT_CHAT_BASE", QStringLiteral("supportChatBase"),
                            kDefaultBaseAddress)
        .trimmed();
}

QString SupportChatSettings::phoneNumber()
{
    return AppConfig::value("KELVANE_SUPPORT_PHONE", QStringLiteral("supportPhone"),
                            kDefaultPhoneNumber)
        .trimmed();
}

std::optional<QString> BackendSettings::originProblem(const QString &origin)
{
    const QUrl url(origin, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("not a valid origin");
    if (!url.userInfo().isEmpty() || !url.path().isEmpty() || url.hasQuery() || url.hasFragment())
        return QStringLiteral("an origin has no path, query or user info");
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("https"))
        return std::nullopt;
    if (scheme == QLatin1String("http")) {
        const QString host = url.host();
        const QHostAddress address(host);
        if (host == QLatin1String("localhost") || (!address.isNull() && address.isLoopback()))
            return std::nullopt;
        return QStringLiteral("plain http is only allowed for a loopback host");
    }
    return QStringLiteral("unsupported scheme");
}

} // namespace kelvane
