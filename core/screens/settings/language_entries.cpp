/*
 * Holds the fixed table of interface languages and finds an entry by language code. The list is
 * built on the first call and lives until the program ends, so references to its entries can be
 * kept.
 */
#include "core/screens/settings/language_entries.h"

#include "core/l10n/app_localizations.h"

namespace kelvane {

const QList<LanguageEntry> &settingsLanguages()
{
    static const QList<LanguageEntry> entries = [] {
        struct Row
        {
            const char *name;
            const char *code;
            const char16_t *flag;
        };
        const Row rows[] = {
            {"English", "en", u"🇺🇸"},  {"Portuguese", "pt", u"🇧🇷"}, {"Spanish", "es", u"🇪🇸"},
            {"French", "fr", u"🇫🇷"},   {"German", "de", u"🇩🇪"},     {"Italian", "it", u"🇮🇹"},
            {"Japanese", "ja", u"🇯🇵"}, {"Chinese", "zh", u"🇨🇳"},
        };
        QList<LanguageEntry> list;
        for (const Row &row : rows) {
            const QString code = QString::fromLatin1(row.code);
            // The code fills both the code and the locale field.
            list.append({QString::fromLatin1(row.name), code, QString::fromUtf16(row.flag), code});
        }
        return list;
    }();
    return entries;
}

const LanguageEntry &languageEntryFor(const QString &locale)
{
    const QString code = AppLocalizations::languageCodeOf(locale);
    const QList<LanguageEntry> &entries = settingsLanguages();
    for (const LanguageEntry &entry : entries) {
        if (entry.code == code)
            return entry;
    }
    // English has to stay the first row, because the first entry is the fallback.
    return entries.first();
}

} // namespace kelvane
