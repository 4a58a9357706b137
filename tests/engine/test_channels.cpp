/*
 * Exercises method calls and event streams over an in-process messenger that has a host side and a
 * core side. A test usually registers a handler on the host side, then calls or listens from the
 * core side under the same channel name. Messages are delivered by the event loop, so results are
 * collected with await() or waitUntil(), and some tests first check that nothing has arrived
 * before the loop has turned. Failures have to reach the caller as exceptions and a listener
 * through its error callback.
 */
#include "engine/channels/event_channel.h"
#include "engine/channels/method_channel.h"
#include "engine/channels/plugin_registry.h"
#include "tests/engine/allocation_probe.h"
#include "tests/support/await.h"
#include "tests/support/test_environment.h"

#include <QTest>

using namespace engine;
using testsupport::waitUntil;

namespace {

// Stands in for a host-side event source. It keeps the sink it was given, so a test can go on
// sending after onListen() has returned. `sink` is empty before the first listen and after a
// cancel, so tests may dereference it only in between.
class RecordingHandler : public StreamHandler
{
public:
    std::optional<StreamError> onListen(const EncodableValue &args, EventSink sink) override
    {
        listenArgs = args;
        // The parameter hides the member of the same name, hence `this->`. The copy has to be
        // stored because the parameter is gone once the call returns.
        this->sink.emplace(sink);
        sink.success(0); // the present state at once, inside the listen call
        return std::nullopt;
    }
    std::optional<StreamError> onCancel(const EncodableValue &) override
    {
        ++cancels;
        sink.reset();
        return std::nullopt;
    }
    std::optional<EventSink> sink;
    EncodableValue listenArgs;
    int cancels = 0;
};

} // namespace

class TestChannels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void callReturnsSuccessValue()
    {
        InProcessMessenger messenger;
        MethodChannel host(&messenger.hostSide(), QStringLiteral("test/control"));
        host.setMethodCallHandler([](const MethodCall &call, const MethodResult &result) {
            if (call.method == QLatin1String("echo"))
                return result.success(call.arguments);
            result.notImplemented();
        });
        MethodChannel core(&messenger.coreSide(), QStringLiteral("test/control"));
        const EncodableMap args {{QStringLiteral("a"), 1}};
        QCOMPARE(testsupport::await(core.invokeMethod(QStringLiteral("echo"), args)),
                 EncodableValue(args));
    }

    // The host channel here is a temporary. Its handler has to stay registered with the messenger
    // after the channel object is gone, or the call would end in MissingPluginException and not in
    // the code checked below.
    void errorReplyRaisesPlatformException()
    {
        InProcessMessenger messenger;
        MethodChannel(&messenger.hostSide(), QStringLiteral("c"))
            .setMethodCallHandler([](const MethodCall &, const MethodResult &result) {
                result.error(QStringLiteral("ARGS_ERR"), QStringLiteral("Arguments missing"));
            });
        MethodChannel core(&messenger.coreSide(), QStringLiteral("c"));
        try {
            testsupport::await(core.invokeMethod(QStringLiteral("connect")));
            QFAIL("no exception");
        } catch (const PlatformException &e) {
            QCOMPARE(e.code(), QStringLiteral("ARGS_ERR"));
            QCOMPARE(e.message(), QStringLiteral("Arguments missing"));
            // The handler passed no details to error(), and they must arrive as null.
            QVERIFY(e.details().isNull());
        }
    }

    // Two different causes must look the same to the caller: a handler that declines the method,
    // and a channel name for which nobody has registered a handler.
    void notImplementedAndMissingHandlerRaiseMissingPlugin()
    {
        InProcessMessenger messenger;
        MethodChannel(&messenger.hostSide(), QStringLiteral("c"))
            .setMethodCallHandler(
                [](const MethodCall &, const MethodResult &result) { result.notImplemented(); });
        MethodChannel core(&messenger.coreSide(), QStringLiteral("c"));
        QVERIFY_THROWS_EXCEPTION(MissingPluginException,
                                 testsupport::await(core.invokeMethod(QStringLiteral("x"))));
        MethodChannel nobody(&messenger.coreSide(), QStringLiteral("nobody"));
        QVERIFY_THROWS_EXCEPTION(MissingPluginException,
                                 testsupport::await(nobody.invokeMethod(QStringLiteral("x"))));
    }

    // The handler returns without touching its result. The caller must still get a reply, or its
    // task would never finish; the reply is the same as for a method that is not implemented.
    void unansweredResultRepliesNotImplemented()
    {
        InProcessMessenger messenger;
        MethodChannel(&messenger.hostSide(), QStringLiteral("c"))
            .setMethodCallHandler([](const MethodCall &, const MethodResult &) {});
        MethodChannel core(&messenger.coreSide(), QStringLiteral("c"));
        QVERIFY_THROWS_EXCEPTION(MissingPluginException,
                                 testsupport::await(core.invokeMethod(QStringLiteral("x"))));
    }

    void handlerRunsOnALaterTurn()
    {
        InProcessMessenger messenger;
        bool handled = false;
        MethodChannel(&messenger.hostSide(), QStringLiteral("c"))
            .setMethodCallHandler([&](const MethodCall &, const MethodResult &result) {
                handled = true;
                result.success(true);
            });
        MethodChannel core(&messenger.coreSide(), QStringLiteral("c"));
        // invokeMethod() only sends the message. If it ran the handler directly, `handled` would
        // already be true on the next line, and callers would have to cope with handlers
        // re-entering them.
        auto task = core.invokeMethod(QStringLiteral("x"));
        QVERIFY(!handled); // not inside the caller's call
        QCOMPARE(testsupport::await(std::move(task)), EncodableValue(true));
        QVERIFY(handled);
    }

    void eventsArriveInOrderAndAsynchronously()
    {
        InProcessMessenger messenger;
        RecordingHandler handler;
        EventChannel(&messenger.hostSide(), QStringLiteral("e")).setStreamHandler(&handler);

        QList<EncodableValue> events;
        QStringList errors;
        bool done = false;
        EventChannel core(&messenger.coreSide(), QStringLiteral("e"));
        auto sub = core.listen({[&](const EncodableValue &v) { events << v; },
                                [&](const std::exception &e) { errors << describeError(e); },
                                [&]() {
                                    done = true;
                                }});
        // Waits for the 0 that onListen() sends. Once it is here the handler has been called, so
        // handler.sink is set and may be dereferenced below.
        QVERIFY(waitUntil([&] { return events.size() == 1; }));
        QCOMPARE(events.at(0), EncodableValue(0));

        handler.sink->success(1);
        handler.sink->success(2);
        QCOMPARE(events.size(), 1); // not delivered inside the sender's call
        // The error is followed by the end of the stream, and both must arrive: an error alone
        // does not close the subscription. Waiting for `done` therefore also guarantees that 1, 2
        // and the error were delivered before the comparisons.
        handler.sink->error(QStringLiteral("E"), QStringLiteral("boom"));
        handler.sink->endOfStream();
        QVERIFY(waitUntil([&] { return done; }));
        QCOMPARE(events, (QList<EncodableValue> {0, 1, 2}));
        QCOMPARE(errors, QStringList {QStringLiteral("PlatformException(E, boom, null, null)")});

        // The cancel also travels as a message, so its effect on the handler is waited for. It
        // empties handler.sink, which is why the 9 below goes out through a sink made anew for the
        // same channel name.
        sub->cancel();
        QVERIFY(waitUntil([&] { return handler.cancels == 1; }));
        // After cancel nothing more reaches the listener.
        EventSink(&messenger.hostSide(), QStringLiteral("e")).success(9);
        // There is no event to wait for when none is expected, so the loop is given 20 ms in which
        // a stray 9 could turn up. The count stays at 3, for 0, 1 and 2.
        QTest::qWait(20);
        QCOMPARE(events.size(), 3);
    }

    // Decoding a message can fail in more ways than a malformed byte: here memory runs out
    // while a large list is reserved. Both sides answer that like any undecodable message.
    void anyDecodeFailureIsADecodeError()
    {
        // The limit applies to a single request, not to the sum. A list of 100000 nulls takes
        // about 100 KB when encoded, which fits below 1 MiB, but reserving room for 100000 decoded
        // values goes above it. So sending works and decoding fails.
        constexpr std::size_t kMemoryLeft = 1024 * 1024;
        const EncodableValue large(EncodableList(100000));
        InProcessMessenger messenger;
        bool handlerRan = false;
        MethodChannel(&messenger.hostSide(), QStringLiteral("c"))
            .setMethodCallHandler([&](const MethodCall &, const MethodResult &result) {
                handlerRan = true;
                result.success();
            });
        RecordingHandler streamHandler;
        EventChannel(&messenger.hostSide(), QStringLiteral("e")).setStreamHandler(&streamHandler);
        QStringList streamErrors;
        int events = 0;
        auto subscription =
            EventChannel(&messenger.coreSide(), QStringLiteral("e"))
                .listen({[&](const EncodableValue &) { ++events; },
                         [&](const std::exception &e) { streamErrors << errorTypeName(e); },
                         {}});
        QVERIFY(waitUntil([&] { return events == 1; }));

        EncodableValue argument = large; // copied while memory is still plentiful
        // From here to the end of the test large requests fail, for the method call and for the
        // event further down. The stream was set up earlier, so that its first event is not
        // affected.
        enginetest::AllocationProbe lowMemory(kMemoryLeft);
        try {
            testsupport::await(MethodChannel(&messenger.coreSide(), QStringLiteral("c"))
                                   .invokeMethod(QStringLiteral("m"), std::move(argument)));
            QFAIL("the call succeeded");
        } catch (const PlatformException &e) {
            QCOMPARE(e.code(), QStringLiteral("DECODE_ERR"));
        }
        // The message failed before it became a call, so the handler must not have seen a
        // half-read one.
        QVERIFY(!handlerRan);

        // This time the core side does the decoding. There is no caller to reply to, so the
        // failure goes to the listener's error callback as the CodecException itself, and the
        // event count stays at the 1 from the start.
        streamHandler.sink->success(large);
        QVERIFY(waitUntil([&] { return !streamErrors.isEmpty(); }));
        QCOMPARE(streamErrors.at(0), QStringLiteral("CodecException"));
        QCOMPARE(events, 1);
    }

    // listen() itself does not throw when no handler exists; the failure comes later through the
    // error callback. The empty data and done callbacks must be accepted.
    void listenWithoutHandlerReportsError()
    {
        InProcessMessenger messenger;
        QStringList errors;
        auto sub =
            EventChannel(&messenger.coreSide(), QStringLiteral("none"))
                .listen({{}, [&](const std::exception &e) { errors << describeError(e); }, {}});
        QVERIFY(waitUntil([&] { return !errors.isEmpty(); }));
        QVERIFY(errors.at(0).startsWith(QStringLiteral("MissingPluginException")));
    }

    // A process-wide subscription may be released at exit, after the connection is gone.
    void subscriptionOutlivingItsMessengerEndsQuietly()
    {
        // Declared outside the inner block so that it outlives the messenger.
        std::unique_ptr<EventSubscription> sub;
        std::weak_ptr<const void> connection;
        {
            InProcessMessenger messenger;
            connection = messenger.coreSide().lifetime();
            sub = EventChannel(&messenger.coreSide(), QStringLiteral("e")).listen({});
            QVERIFY(!connection.expired());
        }
        // The subscription still exists at this point, so an expired token also shows that it does
        // not keep the connection alive by holding a strong reference.
        QVERIFY(connection.expired());
        sub.reset(); // would write to the destroyed messenger (the sanitizer build sees it)
    }

    // Asking again with the same key must return the same pointer, while another key gets a
    // registrar of its own.
    void registryGivesOneRegistrarPerKey()
    {
        InProcessMessenger messenger;
        PluginRegistry registry(&messenger.hostSide(), nullptr);
        PluginRegistrar *a = registry.registrarForPlugin(QStringLiteral("vpn"));
        QCOMPARE(registry.registrarForPlugin(QStringLiteral("vpn")), a);
        QVERIFY(registry.registrarForPlugin(QStringLiteral("url")) != a);
        QCOMPARE(a->messenger(), &messenger.hostSide());
        QCOMPARE(a->key(), QStringLiteral("vpn"));
    }
};

QTEST_GUILESS_MAIN(TestChannels)
#include "test_channels.moc"
