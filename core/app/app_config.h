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
    // KELVANE_API_KEY or "apiKey".
    static QString apiKey();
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
