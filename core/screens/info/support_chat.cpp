/*
 * Builds a chat link with a preset message and hands it to the platform's URL opener.
 * openSupportChat gets the link from configuredChatUrl, which feeds the configured values to
 * chatUrl, which in turn encodes the message.
 */
#include "core/screens/info/support_chat.h"

#include "core/app/app_config.h"
#include "engine/debug_log.h"
#include "engine/errors.h"
#include "engine/platform/url_opener.h"

#include <QRegularExpression>
#include <QUrl>

namespace kelvane::support_chat {

QString encodeMessage(const QString &message)
{
    // The encoded bytes are pure ASCII, so Latin-1 loses nothing: "Ola! Preciso" becomes
    // "Ola!%20Preciso".
    return QString::fromLatin1(QUrl::toPercentEncoding(message, QByteArrayLiteral("!")));
}

QString chatUrl(const QString &baseAddress, const QString &phoneNumber)
{
    // Drops signs, blanks and brackets alike: "+12 (34) 5" becomes "12345".
    static const QRegularExpression nonDigits(QStringLiteral("\\D"));
    QString url = baseAddress;
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url + QString(phoneNumber).remove(nonDigits) + QStringLiteral("?text=") +
        encodeMessage(kPresetMessage);
}

QString configuredChatUrl()
{
    return chatUrl(SupportChatSettings::baseAddress(), SupportChatSettings::phoneNumber());
}

QCoro::Task<bool> openSupportChat()
{
    const QString url = configuredChatUrl();
    // Both awaits stay inside the try, since an exception from either task is rethrown at its
    // co_await.
    try {
        const bool openable = co_await engine::platform::canOpenUrl(url);
        if (!openable)
            co_return false;
        const bool opened = co_await engine::platform::openUrl(url);
        co_return opened;
    } catch (const std::exception &e) {
        // A missing or failing opener is the same as one that cannot open the link.
        engine::log::print(QStringLiteral("Support chat not opened: ") + engine::describeError(e));
    }
    co_return false;
}

} // namespace kelvane::support_chat
