/*
 * Answers two calls on the URL opener channel: canLaunch checks a link, and launch checks it the
 * same way and then hands it to the desktop. Both pass through isOpenableUrl, so a link refused by
 * one is refused by the other.
 */
#include "host/url_opener_plugin.h"

#include "engine/channels/method_channel.h"
#include "engine/channels/plugin_registry.h"
#include "engine/channels/vpn_channels.h"

#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

namespace host {
namespace {

// Links the app shows: its pages, support mail and the chat link. Anything else (files, local
// programs) is not the opener's business.
const QStringList kOpenableSchemes = {QStringLiteral("http"), QStringLiteral("https"),
                                      QStringLiteral("mailto"), QStringLiteral("tel"),
                                      QStringLiteral("whatsapp")};

} // namespace

bool isOpenableUrl(const QString &text)
{
    // Strict parsing rejects malformed text instead of repairing it. The launch below parses in
    // the same mode, so the URL that was checked is the one that opens.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    if (!kOpenableSchemes.contains(url.scheme().toLower()))
        return false;
    // A web link needs a host to go to.
    const bool web = url.scheme().startsWith(QLatin1String("http"), Qt::CaseInsensitive);
    return !web || !url.host().isEmpty();
}

void registerUrlOpenerPlugin(engine::PluginRegistrar *registrar)
{
    engine::MethodChannel(registrar->messenger(), engine::vpn_channels::kUrlOpenerChannel)
        .setMethodCallHandler(
            [](const engine::MethodCall &call, const engine::MethodResult &result) {
                const bool launch = call.method == QLatin1String("launch");
                if (!launch && call.method != QLatin1String("canLaunch"))
                    return result.notImplemented();
                const engine::EncodableValue *url = call.arguments.find(QStringLiteral("url"));
                // A missing or non-string argument is an error, unlike a well-formed call with a
                // link that is not allowed, which gets a plain false.
                if (!url || !url->isString())
                    return result.error(QStringLiteral("ARGS_ERR"),
                                        QStringLiteral("Argument \"url\" missing"));
                const QString &text = url->toString();
                if (!isOpenableUrl(text))
                    return result.success(false);
                // True means the link is of an accepted kind; whether the desktop has a program
                // for it is not tested.
                if (!launch)
                    return result.success(true);
                result.success(QDesktopServices::openUrl(QUrl(text, QUrl::StrictMode)));
            });
}

} // namespace host
