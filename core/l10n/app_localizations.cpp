/*
 * Turns a locale string into a language code and serves that language's interface texts from
 * embedded Qt translation tables. A lookup normalises the locale, checks it against the supported
 * list, then takes the table from a process-wide cache that instances share. The accessors pass
 * their ids to text(), which reads the table. Widgets get their texts through the app above them,
 * and an unsupported locale ends in an exception, not in another language's texts.
 */
#include "core/l10n/app_localizations.h"

#include "core/app/kelvane_app.h"
#include "engine/debug_log.h"
#include "engine/errors.h"

#include <QHash>
#include <QRegularExpression>
#include <QTranslator>

namespace kelvane {

namespace {

// The language code replaces %1, so "pt" reads :/l10n/kelvane_pt.qm.
const QString kTablePath = QStringLiteral(":/l10n/kelvane_%1.qm");

// Deprecated language subtags and their preferred values, as the IANA registry lists them.
// None of the preferred values has a table; the step keeps old codes from passing as new ones.
const QHash<QString, QString> &deprecatedLanguages()
{
    static const QHash<QString, QString> aliases {
        {QStringLiteral("in"), QStringLiteral("id")}, {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
    };
    return aliases;
}

// The compiled tables, loaded once each and kept for the life of the process, so a language
// switch reads memory only.
std::shared_ptr<const QTranslator> tableFor(const QString &language)
{
    // The cache is filled without a lock, so calls must not overlap between threads.
    static QHash<QString, std::shared_ptr<const QTranslator>> tables;
    auto found = tables.constFind(language);
    if (found != tables.constEnd())
        return found.value();
    auto table = std::make_shared<QTranslator>();
    // A failed load is logged and the empty table is cached all the same, so the message appears
    // once per language and its texts then show as their ids.
    if (!table->load(kTablePath.arg(language)))
        engine::log::print(QStringLiteral("Missing interface texts for language ") + language);
    tables.insert(language, table);
    return table;
}

} // namespace

const QStringList &AppLocalizations::supportedLanguages()
{
    // A code added here needs an embedded table of the same code; without one it passes the
    // support check and the screens show raw ids.
    static const QStringList languages {
        QStringLiteral("en"), QStringLiteral("pt"), QStringLiteral("es"), QStringLiteral("fr"),
        QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("ja"), QStringLiteral("zh"),
    };
    return languages;
}

QString AppLocalizations::languageCodeOf(const QString &locale)
{
    // Only the part before the first separator counts: "in_ID" gives "in", which the alias step
    // turns into "id". An empty locale gives an empty code, which is not in the supported list.
    static const QRegularExpression separator(QStringLiteral("[-_.@]"));
    const QString code = locale.section(separator, 0, 0).toLower();
    // The code is its own default, so one without an alias passes through unchanged.
    return deprecatedLanguages().value(code, code);
}

bool AppLocalizations::isSupported(const QString &locale)
{
    return supportedLanguages().contains(languageCodeOf(locale));
}

std::optional<AppLocalizations> AppLocalizations::of(const QWidget *context)
{
    const KelvaneApp *app = KelvaneApp::of(context);
    // The empty result stands for a missing app only; an app whose locale has no table still gets
    // the exception from the lookup.
    if (!app)
        return std::nullopt;
    return lookupAppLocalizations(app->locale());
}

AppLocalizations lookupAppLocalizations(const QString &locale)
{
    const QString language = AppLocalizations::languageCodeOf(locale);
    // This check has to precede tableFor(), which would otherwise cache an empty table for
    // whatever code it is given.
    if (!AppLocalizations::supportedLanguages().contains(language)) {
        throw engine::ArgumentError(
            QStringLiteral("The interface texts failed to load for unsupported locale \"%1\"")
                .arg(locale));
    }
    return AppLocalizations(language, tableFor(language));
}

// The table must not be null, since text() dereferences it unchecked.
AppLocalizations::AppLocalizations(QString language, std::shared_ptr<const QTranslator> table)
    : _language(std::move(language)), _table(std::move(table))
{
}

// Looks the id up without a context, the form Qt uses for texts stored by id. Ids have to be
// Latin-1, as the fallback decodes them that way.
QString AppLocalizations::text(const char *id) const
{
    // An id missing from a table shows as itself, never as an empty line.
    const QString found = _table->translate(nullptr, id);
    return found.isEmpty() ? QString::fromLatin1(id) : found;
}

// clang-format off
QString AppLocalizations::settings() const { return text("settings"); }
// The ids are plain strings that the compiler cannot check against the tables: a misspelt one
// still builds and appears on screen as itself.
QString AppLocalizations::connection() const { return text("connection"); }
QString AppLocalizations::protocol() const { return text("protocol"); }
QString AppLocalizations::protocolDesc() const { return text("protocolDesc"); }
QString AppLocalizations::wireguard() const { return text("wireguard"); }
QString AppLocalizations::killSwitch() const { return text("killSwitch"); }
QString AppLocalizations::killSwitchDesc() const { return text("killSwitchDesc"); }
QString AppLocalizations::autoConnectSetting() const { return text("autoConnectSetting"); }
QString AppLocalizations::autoConnectDesc() const { return text("autoConnectDesc"); }
QString AppLocalizations::language() const { return text("language"); }
QString AppLocalizations::selectLanguage() const { return text("selectLanguage"); }
QString AppLocalizations::notifications() const { return text("notifications"); }
QString AppLocalizations::pushNotifications() const { return text("pushNotifications"); }
QString AppLocalizations::pushNotificationsDesc() const { return text("pushNotificationsDesc"); }
QString AppLocalizations::about() const { return text("about"); }
QString AppLocalizations::appVersion() const { return text("appVersion"); }
QString AppLocalizations::termsOfService() const { return text("termsOfService"); }
QString AppLocalizations::privacyPolicy() const { return text("privacyPolicy"); }
QString AppLocalizations::helpSupport() const { return text("helpSupport"); }
// clang-format on

QString AppLocalizations::languageChanged(const QString &name) const
{
    // The table holds the sentence with "%1" where the name goes (the middle, in Japanese).
    return text("languageChanged").arg(name);
}

} // namespace kelvane
