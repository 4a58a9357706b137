#pragma once

#include <QString>
#include <optional>

namespace kelvane {

// Read-only configuration of the running app. Each value comes from its environment variable
// when set, else from $XDG_CONFIG_HOME/kelvane/kelvane.conf, else its default. Nothing secret is
// compiled in.
class AppConfig
{
public:
    // Value of `key` in kelvane.conf, or `defaultValue`.
    static QString value(const QString &key, const QString &defaultValue = {});
    // Like value(), but the environment variable `envName` wins when set.
    static QString value(const char *envName, const QString &key, const QString &defaultValue);
    static QString configFilePath();
};

// The backend's two settings.
class BackendSettings
{
public:
    // KELVANE_BACKEND_ORIGIN or "backendOrigin": scheme and host (and port), no trailing slash.
    static QString backendOrigin();
    // KELVANE_API_KEY or "apiKey"; else the first line of the key file (apiKeyFile()).
    static QString apiKey();
    // KELVANE_API_KEY_FILE or "apiKeyFile", else the location the build names (empty: none).
    static QString apiKeyFile();
    // The origin a packager built in, used when the user has set none (empty: none).
    static QString defaultOrigin();
    // What a user must set before the app can reach its backend (origin or key missing, or an
    // origin that cannot be used), said so that they know what to set and where; nothing when
    // both are set and the origin is usable.
    static std::optional<QString> missingSettingsMessage();
    // Why `origin` cannot be used, or nothing when it can: it must be https, except a loopback
    // host, which may use http for local development; no path, query or user info.
    static std::optional<QString> originProblem(const QString &origin);
};

// Where the help page's WhatsApp card sends the user: the click-to-chat address of the support
// number.
class SupportChatSettings
{
public:
    static inline const QString kDefaultBaseAddress = QStringLiteral("https://wa.me/");
    static inline const QString kDefaultPhoneNumber = QStringLiteral("5521999998888");

    // KELVANE_SUPPORT_CHAT_BASE or "supportChatBase": the click-to-chat address that the number
    // is appended to.
    static QString baseAddress();
    // KELVANE_SUPPORT_PHONE or "supportPhone": the support number in international form; only
    // its digits are used.
    static QString phoneNumber();
};

} // namespace kelvane
