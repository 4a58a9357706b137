/*
 * Registers a handler on the URL opener channel that logs each method call before answering it, so
 * even an unsupported method ends up in calls. The answers are read from canOpen and launches when
 * a call arrives, so a test may change them between calls.
 */
#include "tests/support/recording_url_opener.h"

#include "engine/channels/method_channel.h"
#include "engine/channels/vpn_channels.h"

namespace testsupport {

using namespace engine;

RecordingUrlOpener::RecordingUrlOpener(BinaryMessenger *hostSide) : _messenger(hostSide)
{
    MethodChannel(hostSide, vpn_channels::kUrlOpenerChannel)
        .setMethodCallHandler([this](const MethodCall &call, const MethodResult &result) {
            const EncodableValue *url = call.arguments.find(QStringLiteral("url"));
            // A missing or non-string url is logged as an empty string.
            calls.append({call.method, url && url->isString() ? url->toString() : QString()});
            if (call.method == QLatin1String("canLaunch"))
                result.success(canOpen);
            else if (call.method == QLatin1String("launch"))
                result.success(launches);
            else
                result.notImplemented();
        });
}

RecordingUrlOpener::~RecordingUrlOpener()
{
    // The handler captures this, so it is replaced by an empty one here; the messenger must
    // outlive this object.
    MethodChannel(_messenger, vpn_channels::kUrlOpenerChannel).setMethodCallHandler({});
}

QStringList RecordingUrlOpener::launched() const
{
    QStringList urls;
    for (const Call &call : calls) {
        if (call.method == QLatin1String("launch"))
            urls << call.url;
    }
    return urls;
}

} // namespace testsupport
