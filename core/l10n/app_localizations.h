#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QTranslator;
class QWidget;

namespace kelvane {

// The interface texts that follow the selected language, one read-only accessor per text.
// The texts themselves are Qt Linguist files (core/l10n/translations/kelvane_<code>.ts), compiled
// by the build and embedded; an instance reads one language's compiled table. Instances are
// cheap to copy and carry nothing but their language.
class AppLocalizations
{
public:
    // The languages with a table, in the order the app offers them.
    static const QStringList &supportedLanguages();
    // The language code of `locale` ("pt_BR", "zh-Hant-TW", "ja"): its first subtag, lower-cased,
    // with a deprecated code replaced by its preferred one ("iw" → "he"). Country, script and
    // anything after them are ignored.
    static QString languageCodeOf(const QString &locale);
    // Whether `locale`'s language has a table.
    static bool isSupported(const QString &locale);
    // The texts in effect for the screens at `context`: the language of the app above it, or
    // nothing when `context` is not inside an app.
    static std::optional<AppLocalizations> of(const QWidget *context);

    // The language code of this instance's table ("en", "ja", ...).
    QString languageCode() const { return _language; }

    QString settings() const;
    QString connection() const;
    QString protocol() const;
    QString protocolDesc() const;
    QString wireguard() const;
    QString killSwitch() const;
    QString killSwitchDesc() const;
    QString autoConnectSetting() const;
    QString autoConnectDesc() const;
    QString language() const;
    QString selectLanguage() const;
    QString notifications() const;
    QString pushNotifications() const;
    QString pushNotificationsDesc() const;
    QString about() const;
    QString appVersion() const;
    QString termsOfService() const;
    QString privacyPolicy() const;
    QString helpSupport() const;
    // The confirmation of a language change; `name` (an English language name) goes in as it is.
    QString languageChanged(const QString &name) const;

private:
    friend AppLocalizations lookupAppLocalizations(const QString &locale);
    AppLocalizations(QString language, std::shared_ptr<const QTranslator> table);
    QString text(const char *id) const;

    QString _language;
    std::shared_ptr<const QTranslator> _table;
};

// The texts for `locale`'s language (see languageCodeOf). A language without a table raises
// engine::ArgumentError naming the locale.
AppLocalizations lookupAppLocalizations(const QString &locale);

} // namespace kelvane
