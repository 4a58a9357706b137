#include "core/vpn/secret_redaction.h"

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

} // namespace kelvane
