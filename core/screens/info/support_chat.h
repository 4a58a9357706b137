#pragma once

#include <QCoroTask>
#include <QString>

// The WhatsApp support chat that the help page opens.
namespace kelvane::support_chat {

inline const QString kPresetMessage = QStringLiteral("Ola! Preciso de ajuda com o Kelvane VPN");

// `message` percent-encoded for a query value: "%20" for a blank, "!" and the unreserved
// characters kept, everything else as UTF-8 escapes.
QString encodeMessage(const QString &message);

// The click-to-chat link: `baseAddress` (a "/" added when missing), the digits of `phoneNumber`,
// and the preset message as the "text" parameter.
QString chatUrl(const QString &baseAddress, const QString &phoneNumber);

// The link from the configured base address and support number.
QString configuredChatUrl();

// Asks the host's URL opener whether it can open the link, then opens it. False, and nothing
// visible, when it cannot or when no opener answers.
QCoro::Task<bool> openSupportChat();

} // namespace kelvane::support_chat
