#pragma once

#include <QList>
#include <QString>

namespace kelvane {

// One interface language as the settings page offers it.
struct LanguageEntry
{
    QString name; // the English name, shown in the list and in the change confirmation
    QString code; // the language code
    QString flag; // a flag emoji
    QString locale; // what the app is switched to: the code alone, no country
};

// The eight languages, in the order the selector lists them.
const QList<LanguageEntry> &settingsLanguages();

// The entry for `locale`'s language; English when the language has no entry.
const LanguageEntry &languageEntryFor(const QString &locale);

} // namespace kelvane
