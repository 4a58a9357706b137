/*
 * Turns an INI file in the style of QSettings into key and value pairs. The text is first joined
 * into logical lines, then each line is sorted into comment, section or entry, and the entry's
 * value is freed of quotes and escapes. Lines that fit none of these are skipped without an error,
 * and a file that cannot be read gives the same empty result as an empty one.
 */
#include "engine/platform/config_file.h"

#include "engine/platform/regular_file.h"

namespace engine::platform::config_file {
namespace {

const QString kGeneralSection = QStringLiteral("General");
constexpr int kMaxHexEscapeDigits = 4;

// Gives -1 for anything but a hex digit, which ends the digit loop in value().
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
// unquoted parts trimmed; backslash escapes count in both. An unquoted ";" starts a comment.
QString value(const QString &raw)
{
    QString out;
    bool quoted = false;
    // For `"a "  ;note` this is 2 after the closing quote, so the two spaces before the comment
    // are trimmed but the quoted one stays.
    qsizetype kept = 0; // what a trailing trim must not remove: quoted text and escapes
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            kept = out.size();
        } else if (c == QLatin1Char(';') && !quoted) {
            break;
        } else if (c == QLatin1Char('\\') && i + 1 < raw.size()) {
            const QChar next = raw.at(++i);
            if (next == QLatin1Char('x')) {
                int digits = 0;
                uint code = 0;
                // Takes at most four digits, so `\x00e9f` is code 0xe9 followed by a plain "f".
                // With no digit at all, the `\x` itself is dropped.
                while (digits < kMaxHexEscapeDigits && i + 1 < raw.size() &&
                       hexValue(raw.at(i + 1)) >= 0) {
                    code = code * 16 + uint(hexValue(raw.at(++i)));
                    ++digits;
                }
                if (digits > 0)
                    out.append(QChar(char16_t(code)));
            } else {
                out.append(escaped(next));
            }
            kept = out.size();
        } else {
            out.append(c);
            if (quoted)
                kept = out.size();
        }
    }
    while (out.size() > kept && out.back().isSpace())
        out.chop(1);
    return out;
}

// The lines of `text`, with a line that ends in a backslash continued by the next one.
QStringList logicalLines(const QString &text)
{
    QStringList lines;
    QString pending;
    for (const QStringView raw : QStringView(text).split(QLatin1Char('\n'))) {
        QStringView line = raw;
        // Files with CRLF line ends would otherwise hide a trailing backslash behind the carriage
        // return.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.endsWith(QLatin1Char('\\'))) {
            // The pieces are joined with nothing between them: `a=1\` followed by `2` reads as
            // `a=12`.
            pending += line.chopped(1);
            continue;
        }
        lines << pending + line.toString();
        pending.clear();
    }
    // Keeps a last line that ends in a backslash but has no successor.
    if (!pending.isEmpty())
        lines << pending;
    return lines;
}

} // namespace

Values parse(const QByteArray &text)
{
    Values values;
    QString section;
    for (const QString &logicalLine : logicalLines(QString::fromUtf8(text))) {
        const QString line = logicalLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Covers both a line without "=" (-1) and one with nothing before it (0). The first "="
        // splits, so a value may contain more of them.
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (key.isEmpty())
            continue;
        // `port=1` under `[net]` is stored as "net/port"; under `[General]` or before any section
        // it is just "port".
        const QString fullKey = section.isEmpty() || section == kGeneralSection
            ? key
            : section + QLatin1Char('/') + key;
        values.insert(fullKey, value(line.mid(equals + 1).trimmed()));
    }
    return values;
}

Values read(const QString &path)
{
    const FileContent content = readRegularFile(path, kMaxBytes);
    return content.read() ? parse(content.bytes) : Values {};
}

} // namespace engine::platform::config_file
