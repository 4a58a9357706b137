// The start-up font warm-up runs on a thread of its own across the application object's life.
// Each way a program can go is run in a child process of this program (the warm-up is once per
// process), which must end on its own, cleanly: a warm-up that waited for an application object
// that never comes, or outlived it, would hang or crash the program on its way out.
#include "engine/ui/font_warmup.h"
#include "engine/ui/text.h"

#include <QApplication>
#include <QFontDatabase>
#include <QProcess>
#include <QTest>

namespace {

constexpr int kEndMs = 20000;
const char *const kScenarioOption = "--scenario";

int runScenario(const QByteArray &name, int argc, char **argv)
{
    engine::ui::startFontWarmup();
    if (name == "no-application") // e.g. a mistake on the command line, reported before any window
        return 0;
    QApplication app(argc, argv);
    const engine::ui::FontWarmupApplication warmup;
    if (name == "application-ends-at-once")
        return 0;
    // The usual way: the main thread waits for the warm-up before its first text.
    engine::ui::finishFontWarmup();
    engine::ui::finishFontWarmup();
    return QFontDatabase::families().contains(engine::ui::kTextFontFamily) ? 0 : 3;
}

} // namespace

class TestFontWarmup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyWayEndsCleanly_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("before any application object") << QStringLiteral("no-application");
        QTest::newRow("application object ends at once")
            << QStringLiteral("application-ends-at-once");
        QTest::newRow("waited for, then text laid out") << QStringLiteral("usual");
    }

    void everyWayEndsCleanly()
    {
        QFETCH(QString, scenario);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QLatin1String(kScenarioOption), scenario});
        const bool ended = child.waitForFinished(kEndMs);
        if (!ended)
            child.kill();
        QVERIFY2(ended, "the program did not end");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], kScenarioOption) == 0)
        return runScenario(QByteArray(argv[2]), 1, argv);
    QCoreApplication app(argc, argv);
    TestFontWarmup test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_font_warmup.moc"
