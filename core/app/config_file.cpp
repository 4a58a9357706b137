/*
 * Turns the text of an INI file in the style of QSettings into a flat map from keys to decoded
 * values. read fetches the file and hands its bytes to parse, which walks the lines while
 * remembering the current section and passes each right-hand side to value for unquoting and
 * unescaping. Lines that fit no known form are skipped without an error.
 */
#include "core/app/config_file.h"

#include "engine/platform/regular_file.h"

namespace kelvane::config_file {
namespace {

const QString kGeneralSection = QStringLiteral("General");
constexpr int kMaxHexEscapeDigits = 4;

// Gives 0 to 15 for a hex digit in either case and -1 for anything else, which ends a hex escape
// in value().
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

QChar escaped(QChar c)
{
    switch (c.unicode()) {
    case u'n':
        return QLatin1Char('\n');
    case u'r':
        return QLatin1Char('\r');
    case u't':
        return QLatin1Char('\t');
    case u'a':
        return QLatin1Char('\a');
    case u'b':
        return QLatin1Char('\b');
    case u'f':
        return QLatin1Char('\f');
    case u'v':
        return QLatin1Char('\v');
    default:
        return c; // \\ \" \' \? and anything else stand for themselves
    }
}

// A value as QSettings writes it: quoted parts are taken literally apart from escapes,
// unquoted parts trimmed; backslash escapes count in both.
QString value(const QString &raw)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c == QLatin1Char('"')) {
            // The mark itself is dropped from the result; an escaped one is consumed by the branch
            // below and never gets here.
            quoted = !quoted;
        } else if (c == QLatin1Char('\\') && i + 1 < raw.size()) {
            const QChar next = raw.at(++i);
            if (next == QLatin1Char('x')) {
                int digits = 0;
                uint code = 0;
                while (digits < kMaxHexEscapeDigits && i + 1 < raw.size() &&
                       hexValue(raw.at(i + 1)) >= 0) {
                    // Digits are taken greedily up to the limit of four, so the code always fits a
                    // char16_t: \xe9 gives 14 * 16 + 9 = 233.
                    code = code * 16 + uint(hexValue(raw.at(++i)));
                    ++digits;
                }
                if (digits > 0)
                    out.append(QChar(char16_t(code)));
            } else {
                out.append(escaped(next));
            }
        } else {
            out.append(c);
        }
    }
    return out;
}

} // namespace

Values parse(const QByteArray &text)
{
    Values values;
    QString section;
    const QString decoded = QString::fromUtf8(text);
    for (const QStringView rawLine : QStringView(decoded).split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed().toString();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Without an equals sign, or with nothing before it, there is no key to store.
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (key.isEmpty())
            continue;
        // Keys under [General] or before any section stay bare, while host under [net] becomes
        // net/host.
        const QString fullKey = section.isEmpty() || section == kGeneralSection
            ? key
            : section + QLatin1Char('/') + key;
        values.insert(fullKey, value(line.mid(equals + 1).trimmed()));
    }
    return values;
}

Values read(const QString &path)
{
    const engine::platform::FileContent content =
        engine::platform::readRegularFile(path, kMaxBytes);
    // A file that cannot be read gives an empty map, so callers cannot tell it from one without
    // settings.
    return content.read() ? parse(content.bytes) : Values {};
}

} // namespace kelvane::config_file
