/*
 * Looks up the app's settings at the moment they are asked for and decides whether they suffice to
 * reach the backend. A lookup tries the environment variable, then kelvane.conf, then a default,
 * and keeps nothing between calls, so a change counts from the next call on. The backend origin
 * loses its trailing slashes before originProblem judges it, and the API key may come from a
 * separate key file instead. missingSettingsMessage runs these lookups in turn and words the first
 * obstacle for the user.
 */
#include "core/app/app_config.h"

#include "engine/platform/config_file.h"
#include "engine/platform/regular_file.h"

#include <QHostAddress>
#include <QStandardPaths>
#include <QUrl>

namespace kelvane {

QString AppConfig::configFilePath()
{
    // GenericConfigLocation adds no application name of its own, so the path does not depend on
    // what QCoreApplication is called.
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
    // Being set is what counts, not being non-empty: a variable set to an empty string hides the
    // value in the file.
    if (qEnvironmentVariableIsSet(envName))
        return qEnvironmentVariable(envName);
    return value(key, defaultValue);
}

#ifndef KELVANE_DEFAULT_BACKEND_ORIGIN
#define KELVANE_DEFAULT_BACKEND_ORIGIN ""
#endif
#ifndef KELVANE_DEFAULT_API_KEY_FILE
#define KELVANE_DEFAULT_API_KEY_FILE ""
#endif

namespace {

// A key file holds one line of 64 hex digits; anything much larger is not one.
constexpr qint64 kMaxKeyFileBytes = 4096;

} // namespace

QString BackendSettings::defaultOrigin()
{
    return QStringLiteral(KELVANE_DEFAULT_BACKEND_ORIGIN);
}

QString BackendSettings::apiKeyFile()
{
    return AppConfig::value("KELVANE_API_KEY_FILE", QStringLiteral("apiKeyFile"),
                            QStringLiteral(KELVANE_DEFAULT_API_KEY_FILE));
}

std::optional<QString> BackendSettings::missingSettingsMessage()
{
    // Only the file path is filled in here; %2 stays open so that each message can name the
    // variables that concern it.
    const QString where =
        QStringLiteral("%1 (or the environment variables %2)").arg(AppConfig::configFilePath());
    const QString origin = backendOrigin();
    if (origin.isEmpty()) {
        return QStringLiteral("No backend is configured: set backendOrigin (for example "
                              "https://api.example.com) and apiKey in %1.")
            .arg(where.arg(QStringLiteral("KELVANE_BACKEND_ORIGIN and KELVANE_API_KEY")));
    }
    if (const auto problem = originProblem(origin)) {
        return QStringLiteral("The backend origin cannot be used (%1): correct backendOrigin in "
                              "%2.")
            .arg(*problem, where.arg(QStringLiteral("KELVANE_BACKEND_ORIGIN")));
    }
    if (apiKey().isEmpty()) {
        return QStringLiteral("No API key is configured: set apiKey in %1.")
            .arg(where.arg(QStringLiteral("KELVANE_API_KEY")));
    }
    return std::nullopt;
}

QString BackendSettings::backendOrigin()
{
    QString origin = AppConfig::value("KELVANE_BACKEND_ORIGIN", QStringLiteral("backendOrigin"),
                                      defaultOrigin());
    // Endpoint paths begin with a slash and originProblem rejects any path, so an origin typed
    // with one or more trailing slashes is made usable here.
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    return origin;
}

QString BackendSettings::apiKey()
{
    const QString key = AppConfig::value("KELVANE_API_KEY", QStringLiteral("apiKey"), QString());
    // An empty key, even from a variable set to nothing, falls through to the key file.
    if (!key.isEmpty())
        return key;
    const QString file = apiKeyFile();
    if (file.isEmpty())
        return {};
    const auto content = engine::platform::readRegularFile(file, kMaxKeyFileBytes);
    // A key file that cannot be read counts as no key, which missingSettingsMessage then reports
    // as a missing apiKey.
    if (!content.read())
        return {};
    // Trimming also removes the carriage return of a Windows line ending, which
    // BackendClient::send would refuse as a control character in a header.
    return QString::fromUtf8(content.bytes).section(QLatin1Char('\n'), 0, 0).trimmed();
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
        // QHostAddress parses address literals and looks nothing up, so a name other than
        // localhost gives a null address and is refused over http, even if it resolves to
        // loopback.
        const QHostAddress address(host);
        if (host == QLatin1String("localhost") || (!address.isNull() && address.isLoopback()))
            return std::nullopt;
        return QStringLiteral("plain http is only allowed for a loopback host");
    }
    return QStringLiteral("unsupported scheme");
}

} // namespace kelvane
