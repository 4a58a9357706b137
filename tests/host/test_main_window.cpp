/*
 * Exercises the main window as the desktop and a loaded core would meet it: size limits, title and
 * placement, the plugins and channels that answer with no core loaded, command-line parsing, and
 * quitting on close. The application-wide delegate is installed once before the first test and
 * then shared by the rest. Each test that opens a window creates its TestEnvironment first, so the
 * window is destroyed before the environment it runs in.
 */
#include "engine/channels/method_channel.h"
#include "engine/channels/vpn_channels.h"
#include "engine/engine_view.h"
#include "host/app_delegate.h"
#include "host/command_line.h"
#include "host/main_window.h"
#include "tests/support/await.h"
#include "tests/support/test_environment.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>
#include <QTest>
#include <QTimer>

using host::MainWindow;

class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { host::AppDelegate::install(*qApp); }

    void sizesTitleAndPlace()
    {
        testsupport::TestEnvironment env;
        MainWindow window;
        QCOMPARE(window.size(), QSize(440, 840));
        QCOMPARE(window.minimumSize(), QSize(390, 700));
        QCOMPARE(window.windowTitle(), QStringLiteral("Kelvane VPN"));
        QCOMPARE(window.centralWidget(), window.engineView());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Centred, give or take the window frame the platform adds once shown.
        constexpr int kFrameSlack = 4;
        // Read after the window is exposed, because the frame is part of the measurement and the
        // platform may only add it once the window is shown.
        const QPoint offset =
            window.frameGeometry().center() - window.screen()->availableGeometry().center();
        QVERIFY2(qAbs(offset.x()) <= kFrameSlack && qAbs(offset.y()) <= kFrameSlack,
                 qPrintable(QStringLiteral("off by %1,%2").arg(offset.x()).arg(offset.y())));
        // Never smaller than the minimum.
        window.resize(200, 300);
        // Qt clamps a resize to the minimum size per dimension, so 200x300 becomes 390x700.
        QCOMPARE(window.size(), QSize(390, 700));
    }

    void channelsExistBeforeCoreStarts()
    {
        testsupport::TestEnvironment env;
        MainWindow window; // core not loaded
        engine::BinaryMessenger *core = &window.engineView()->messenger().coreSide();
        // Compares addresses: the global messenger must be this window's own core side, not merely
        // an equal one.
        QCOMPARE(engine::coreMessenger(), core);
        QVERIFY(window.engineView()->registry().hasPlugin(engine::vpn_channels::kVpnPluginKey));
        QVERIFY(
            window.engineView()->registry().hasPlugin(engine::vpn_channels::kUrlOpenerPluginKey));
        engine::MethodChannel control(core, engine::vpn_channels::kControlChannel);
        QCOMPARE(testsupport::await(control.invokeMethod(QStringLiteral("prepare"))),
                 engine::EncodableValue(true));
        engine::MethodChannel opener(core, engine::vpn_channels::kUrlOpenerChannel);
        QCOMPARE(testsupport::await(opener.invokeMethod(
                     QStringLiteral("canLaunch"),
                     engine::EncodableMap {{QStringLiteral("url"), "https://a.example"}})),
                 engine::EncodableValue(true));
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<QString>("inspector");
        QTest::newRow("nothing") << QStringList {} << true << QString();
        QTest::newRow("inspector")
            << QStringList {QStringLiteral("--inspector"), QStringLiteral("/tmp/i.sock")} << true
            << QStringLiteral("/tmp/i.sock");
        QTest::newRow("inspector without path")
            << QStringList {QStringLiteral("--inspector")} << false << QString();
        QTest::newRow("unknown option")
            << QStringList {QStringLiteral("--frobnicate")} << false << QString();
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, parses);
        QFETCH(QString, inspector);
        QCommandLineParser parser;
        host::configureCommandLine(parser);
        // parse() reports a bad command line through its result instead of ending the process as
        // process() would. It skips the first entry as the program name, so without the prefix
        // "--inspector" itself would be swallowed.
        QCOMPARE(parser.parse(QStringList {QStringLiteral("kelvane")} + arguments), parses);
        if (parses)
            QCOMPARE(host::commandLineOptions(parser).inspectorPath, inspector);
    }

    // Runs the application's own loop, as the program does, and closes the window in it.
    void closingTheWindowQuits()
    {
        testsupport::TestEnvironment env;
        QVERIFY(qApp->quitOnLastWindowClosed());
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        constexpr int kGiveUpMs = 5000;
        constexpr int kTimedOut = 7;
        QTimer giveUp;
        giveUp.setSingleShot(true);
        // Exits with 7 so that a timeout cannot be mistaken for the 0 of a normal quit.
        connect(&giveUp, &QTimer::timeout, qApp, []() { QCoreApplication::exit(kTimedOut); });
        giveUp.start(kGiveUpMs);
        // A zero timer fires only once a loop runs, so the close happens inside exec(). Closing
        // before exec() would leave no running loop to quit, and the test would wait out the
        // limit.
        QTimer::singleShot(0, &window, &QWidget::close);
        QCOMPARE(QApplication::exec(), 0); // ended by the window closing, not by the time limit
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
