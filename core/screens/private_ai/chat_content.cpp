#include "core/screens/private_ai/chat_content.h"

#include <algorithm>

namespace kelvane::private_ai {
namespace {
constexpr QRgb kFallbackColor = 0xFF3B82F6;
// With the "FF" put in front, at most 16 hexadecimal digits fit one 64-bit reading.
constexpr qsizetype kMaxHexDigits = 16;

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}
} // namespace

ChatMessage welcomeMessage()
{
    // The model names in the text are part of the greeting and do not follow the model list.
    static const QString text =
        QStringList {
            QStringLiteral("Olá! Sou a **Kelvane Private AI**, sua inteligência artificial "
                           "completa, livre e 100% privada."),
            QStringLiteral(
                "🤖 **Escolha o seu modelo favorito:** você pode usar o modelo **Gratuito** "
                "ilimitadamente ou alternar entre **ChatGPT 4o**, **Claude 3.5 Sonnet**, "
                "**DeepSeek V3 / R1**, **Gemini 2.0 Flash**, **Grok 2** e **Kimi**."),
            QStringLiteral("🔒 **Garantia de Privacidade Total:** Todas as mensagens são deletadas "
                           "automaticamente após você fechar o chat. Nada fica salvo."),
        }
            .join(QStringLiteral("\n\n"));
    static const QStringList replies {
        QStringLiteral("💡 Criar ideias de negócios"),
        QStringLiteral("✍️ Escrever um e-mail profissional"),
        QStringLiteral("🛡️ Dicas de segurança e privacidade"),
    };
    return {text, false, false, replies, QStringLiteral("Kelvane Free")};
}

const QStringList &starterPrompts()
{
    static const QStringList prompts {
        QStringLiteral("💡 Ideias de projetos e negócios"),
        QStringLiteral("✍️ Escrever um texto ou e-mail"),
        QStringLiteral("🔍 Tirar uma dúvida rápida"),
        QStringLiteral("🛡️ Como proteger minha privacidade?"),
    };
    return prompts;
}

QColor parseModelColor(const QString &colorHex)
{
    // Every "#" goes and "FF" leads, so six digits read as an opaque colour; the lower 32 bits
    // of the number are alpha, red, green and blue.
    const QString digits = QStringLiteral("FF") + QString(colorHex).remove(QLatin1Char('#'));
    // Only plain digits: no sign, blank or "0x" that a number reader might let through.
    if (digits.size() > kMaxHexDigits || !std::all_of(digits.cbegin(), digits.cend(), isHexDigit))
        return QColor::fromRgba(kFallbackColor);
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok, 16);
    if (!ok)
        return QColor::fromRgba(kFallbackColor);
    return QColor::fromRgba(QRgb(value & 0xFFFFFFFFu));
}

QString modelIconName(const AiModel &model)
{
    return model.isFree ? QStringLiteral("bolt") : QStringLiteral("auto_awesome");
}

} // namespace kelvane::private_ai
