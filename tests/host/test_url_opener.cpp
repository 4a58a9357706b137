/*
 * Drives the URL opener from the core call down to the desktop, over an in-process messenger with
 * the host plugin registered on its other side. QDesktopServices is redirected to a recorder, so a
 * launch ends up as an entry in a list and no browser starts. The tests check which links are
 * accepted, that refused ones leave the list empty, and which errors come back for bad arguments,
 * an unknown method or an absent plugin.
 */
#include "engine/channels/method_channel.h"
#include "engine/channels/plugin_registry.h"
#include "engine/channels/vpn_channels.h"
#include "engine/errors.h"
#include "engine/platform/url_opener.h"
#include "host/url_opener_plugin.h"
#include "tests/support/await.h"

#include <QDesktopServices>
#include <QTest>
#include <QUrl>

using testsupport::await;

// Stands in for the desktop's handler of a scheme.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // Has to be a slot called "open": setUrlHandler() finds it by that name at run time.
    void open(const QUrl &url) { opened.append(url); }
};

class TestUrlOpener : public QObject
{
    Q_OBJECT
private:
    engine::InProcessMessenger *_messenger = nullptr;
    engine::PluginRegistry *_registry = nullptr;
    UrlRecorder _recorder;

private Q_SLOTS:
    // Runs before each test function and each data row, so every case gets a fresh messenger and
    // registry.
    void init()
    {
        _messenger = new engine::InProcessMessenger;
        _registry = new engine::PluginRegistry(&_messenger->hostSide(), nullptr);
        host::registerUrlOpenerPlugin(
            _registry->registrarForPlugin(engine::vpn_channels::kUrlOpenerPluginKey));
        // canOpenUrl() and openUrl() take no messenger argument; they reach the host through the
        // one set here.
        engine::setCoreMessenger(&_messenger->coreSide());
        // The schemes that must be refused get a handler too. If "file" or "javascript" slipped
        // through, the recorder would show it and the real desktop would not be asked to open it.
        for (const char *scheme : {"http", "https", "mailto", "whatsapp", "file", "javascript"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &_recorder, "open");
        // The recorder is a member and lives through the whole run, so links from an earlier test
        // must be dropped.
        _recorder.opened.clear();
    }

    void cleanup()
    {
        for (const char *scheme : {"http", "https", "mailto", "whatsapp", "file", "javascript"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        // The registry was built on the messenger's host side, so it goes first.
        delete _registry;
        delete _messenger;
    }

    void canOpen_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("openable");
        QTest::newRow("https") << QStringLiteral("https://kelvane.example/privacy") << true;
        QTest::newRow("http") << QStringLiteral("http://example.com") << true;
        QTest::newRow("chat link")
            << QStringLiteral("https://wa.me/5511999999999?text=Ola!%20Preciso") << true;
        QTest::newRow("whatsapp scheme")
            << QStringLiteral("whatsapp://send?phone=5511999999999") << true;
        QTest::newRow("mail") << QStringLiteral("mailto:support@kelvane.example") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("no scheme") << QStringLiteral("kelvane.example") << false;
        // Parses as a URL with a known scheme, so the missing host has to be the reason for the
        // refusal.
        QTest::newRow("web without host") << QStringLiteral("https://") << false;
        QTest::newRow("invalid") << QStringLiteral("http://exa mple.com") << false;
        QTest::newRow("local file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << false;
    }

    void canOpen()
    {
        QFETCH(QString, url);
        QFETCH(bool, openable);
        QCOMPARE(await(engine::platform::canOpenUrl(url)), openable);
        QVERIFY(_recorder.opened.isEmpty()); // asking opens nothing
    }

    void launchHandsTheUrlToTheDesktop()
    {
        const QString link = QStringLiteral("https://wa.me/5511999999999?text=Ola!%20Preciso");
        QVERIFY(await(engine::platform::openUrl(link)));
        // The escaped space (%20) and the query must arrive unchanged, or the prepared chat text
        // would be damaged.
        QCOMPARE(_recorder.opened, QList<QUrl> {QUrl(link)});
    }

    void launchRefusesWhatItCannotOpen()
    {
        QVERIFY(!await(engine::platform::openUrl(QStringLiteral("file:///etc/passwd"))));
        QVERIFY(_recorder.opened.isEmpty());
    }

    void badArguments_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<engine::EncodableValue>("args");
        // Three ways to lack a usable address: no arguments, a map without "url", and a "url" that
        // holds a number.
        QTest::newRow("launch, null") << QStringLiteral("launch") << engine::EncodableValue();
        QTest::newRow("launch, no url") << QStringLiteral("launch")
                                        << engine::EncodableValue(engine::EncodableMap {
                                               {QStringLiteral("link"), "https://a.b"}});
        QTest::newRow("canLaunch, url not text")
            << QStringLiteral("canLaunch")
            << engine::EncodableValue(engine::EncodableMap {{QStringLiteral("url"), 5}});
    }

    void badArguments()
    {
        QFETCH(QString, method);
        QFETCH(engine::EncodableValue, args);
        // openUrl() takes a string and cannot produce such arguments, so the test speaks to the
        // channel directly.
        engine::MethodChannel channel(&_messenger->coreSide(),
                                      engine::vpn_channels::kUrlOpenerChannel);
        try {
            await(channel.invokeMethod(method, args));
            QFAIL("no error reply");
        } catch (const engine::PlatformException &e) {
            QCOMPARE(e.code(), QStringLiteral("ARGS_ERR"));
        }
        QVERIFY(_recorder.opened.isEmpty());
    }

    void unknownMethod()
    {
        engine::MethodChannel channel(&_messenger->coreSide(),
                                      engine::vpn_channels::kUrlOpenerChannel);
        QVERIFY_THROWS_EXCEPTION(engine::MissingPluginException,
                                 await(channel.invokeMethod(QStringLiteral("closeUrl"))));
    }

    void withoutTheHostPlugin()
    {
        engine::InProcessMessenger bare;
        // This messenger has no plugin behind it. The call must raise, so that a missing plugin is
        // not mistaken for a link that cannot be opened.
        engine::setCoreMessenger(&bare.coreSide());
        QVERIFY_THROWS_EXCEPTION(
            engine::MissingPluginException,
            await(engine::platform::canOpenUrl(QStringLiteral("https://a.b"))));
    }
};

// QDesktopServices is part of Qt Gui, so the test needs the application object that the guiless
// variant does not create.
QTEST_MAIN(TestUrlOpener)
#include "test_url_opener.moc"
