#include "core/app/outside_text.h"

#include <QRegularExpression>

namespace kelvane {

QString redactSecrets(const QString &text, const QStringList &knownSecrets)
{
    static const QRegularExpression secretField(QStringLiteral(
        "(\"(?:ikev2_password|deviceToken)\"\\s*:\\s*)(\"(?:[^\"\\\\]|\\\\.)*\"?|[^,}\\s]+)"));
    QString out = text;
    out.replace(secretField, QStringLiteral("\\1\"") + kRedacted + QStringLiteral("\""));
    for (const QString &secret : knownSecrets) {
        if (!secret.isEmpty())
            out.replace(secret, kRedacted);
    }
    return out;
}

QString outsideText(const QString &text, const QStringList &knownSecrets)
{
    QString out = redactSecrets(text, knownSecrets);
    if (out.size() > kOutsideTextLimit) {
        qsizetype keep = kOutsideTextLimit;
        if (out.at(keep - 1).isHighSurrogate())
            --keep; // never half a character
        const qsizetype omitted = out.size() - keep;
        out.truncate(keep);
        out += QStringLiteral("... (%1 more characters)").arg(omitted);
    }
    return out;
}

} // namespace kelvane
