/*
 * Takes an EngineView through locating, loading and starting a core library, and through three
 * ways that can fail. The test libraries lie beside the test program; FAKE_CORE_STATUS makes the
 * fake one refuse to start, and the effects of a started core are read back from the view's root
 * container. The environment belongs to the whole process, so tests set or clear the variables
 * they depend on before using the view.
 */
#include "engine/engine_view.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>

using engine::EngineView;

namespace {
QString libraryBesideTests(const char *name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}
} // namespace

class TestEngineView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void ownsCoresChannelConnection()
    {
        EngineView view;
        QCOMPARE(engine::coreMessenger(), &view.messenger().coreSide());
        QVERIFY(view.rootContainer() && view.rootContainer()->parent() == &view);
        QVERIFY(!view.isCoreLoaded());
    }

    void corePath()
    {
        const QByteArray old = qgetenv("KELVANE_CORE_PATH");
        qunsetenv("KELVANE_CORE_PATH");
        QCOMPARE(EngineView::coreLibraryPath(), libraryBesideTests("libkelvane_core.so"));
        qputenv("KELVANE_CORE_PATH", "/opt/elsewhere/core.so");
        QCOMPARE(EngineView::coreLibraryPath(), QStringLiteral("/opt/elsewhere/core.so"));
        // A null array means the variable was unset, an empty one that it was set to nothing, so
        // isNull() decides between removing it and putting the old value back.
        if (old.isNull())
            qunsetenv("KELVANE_CORE_PATH");
        else
            qputenv("KELVANE_CORE_PATH", old);
    }

    void runsTheEntryPointWithItsContext()
    {
        qunsetenv("FAKE_CORE_STATUS");
        EngineView view;
        QVERIFY2(view.loadCore(libraryBesideTests("libtest_fake_core.so")),
                 qPrintable(view.errorString()));
        QVERIFY(view.isCoreLoaded());
        QVERIFY(view.errorString().isEmpty());
        QVERIFY(view.rootContainer()->findChild<QLabel *>(QStringLiteral("fakeCore")));
        QCOMPARE(view.rootContainer()->property("contextVersion").toInt(),
                 engine::kEngineContextVersion);
        QVERIFY(view.rootContainer()->property("sameMessenger").toBool());
    }

    void failuresAreReported_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("no library")
            << QStringLiteral("/nonexistent/libkelvane_core.so") << QByteArray()
            << QStringLiteral("Cannot load core from /nonexistent/libkelvane_core.so");
        QTest::newRow("no entry point")
            << libraryBesideTests("libtest_no_entry_core.so") << QByteArray()
            << QStringLiteral("has no entry point kelvane_core_main");
        QTest::newRow("core refuses")
            << libraryBesideTests("libtest_fake_core.so") << QByteArray("3")
            << QStringLiteral("Core failed to start (status 3)");
    }

    void failuresAreReported()
    {
        QFETCH(QString, library);
        QFETCH(QByteArray, status);
        QFETCH(QString, error);
        if (status.isEmpty())
            qunsetenv("FAKE_CORE_STATUS");
        else
            qputenv("FAKE_CORE_STATUS", status);
        EngineView view;
        QVERIFY(!view.loadCore(library));
        // Cleared straight after the load, because a failing check below returns at once and would
        // leave the refusal in place for later tests.
        qunsetenv("FAKE_CORE_STATUS");
        QVERIFY(!view.isCoreLoaded());
        QVERIFY2(view.errorString().contains(error), qPrintable(view.errorString()));
        const auto *shown =
            view.rootContainer()->findChild<QLabel *>(QStringLiteral("engineError"));
        QVERIFY(shown);
        QCOMPARE(shown->text(), view.errorString());
        // A label left on automatic format could take a path with angle brackets for rich text.
        QCOMPARE(shown->textFormat(), Qt::PlainText);
    }

    void inspectorPathIsKept()
    {
        EngineView view;
        QVERIFY(view.inspectorPath().isEmpty());
        // Set by name to go through the meta-object: were the property not declared, Qt would only
        // store a dynamic one and the getter would stay empty.
        view.setProperty("inspectorPath", QStringLiteral("/tmp/inspector.sock"));
        QCOMPARE(view.inspectorPath(), QStringLiteral("/tmp/inspector.sock"));
    }
};

QTEST_MAIN(TestEngineView)
#include "test_engine_view.moc"
