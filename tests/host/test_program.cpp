/*
 * Starts the built program as a child process and judges it from outside, by exit code, standard
 * output, standard error and its log file. Each test goes through run(), which assembles a
 * controlled environment, waits for the process to end and returns what it left behind. Tests
 * steer the program by arguments and by environment overrides, and those that let it start fully
 * set KELVANE_QUIT_AFTER_MS so that it ends by itself. One temporary directory serves the whole
 * class, so files written by one run are still there for the next.
 */
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the real program, offscreen, with every file it writes kept in a private directory.
class TestProgram : public QObject
{
    Q_OBJECT
private:
    static constexpr int kRunLimitMs = 30000;

    struct Run
    {
        // Stays -1 when the process did not finish in time or could not be started; run() sets -2
        // for a crash. Neither equals the 0 or 1 that the tests expect.
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    // Starts from the caller's system environment, replaces the variables that matter here, and
    // applies extraEnvironment last, so that a test can override any default.
    Run run(const QStringList &arguments, const QMap<QString, QString> &extraEnvironment = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KELVANE_VPN_FACILITY"), QStringLiteral("simulator"));
        env.insert(QStringLiteral("KELVANE_VPN_LOG"), _dir.filePath(QStringLiteral("vpn.log")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), _dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("KELVANE_DOCUMENTS_DIR"),
                   _dir.filePath(QStringLiteral("documents")));
        // A core path set in the developer's shell would otherwise decide which core gets loaded.
        // missingCoreIsAClearError puts the variable back through extraEnvironment.
        env.remove(QStringLiteral("KELVANE_CORE_PATH"));
        for (auto it = extraEnvironment.cbegin(); it != extraEnvironment.cend(); ++it)
            env.insert(it.key(), it.value());
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kelvane"),
                      arguments);
        Run result;
        // Also returns false when the program never started, for instance because the binary is
        // not beside the test.
        if (!process.waitForFinished(kRunLimitMs)) {
            process.kill();
            // Collects the killed process, so the QProcess is not destroyed while its child is
            // still running.
            process.waitForFinished();
            return result;
        }
        // After a crash exitCode() carries no valid value, so the exit status is looked at first.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    // Removed with its contents when the test object is destroyed.
    QTemporaryDir _dir;

private Q_SLOTS:
    // Where a display is, and where none is: answering these needs no window system.
    void informationalOptions_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("display");
        QTest::addColumn<QByteArray>("expected");
        // Each option is asked once with the offscreen platform and once with no display, giving
        // eight rows whose names end in the case they cover.
        for (const bool display : {true, false}) {
            const char *where = display ? "offscreen" : "no display";
            QTest::addRow("--version, %s", where)
                << "--version" << display << QByteArray("kelvane ");
            QTest::addRow("-v, %s", where) << "-v" << display << QByteArray("kelvane ");
            QTest::addRow("--help, %s", where)
                << "--help" << display << QByteArray("--inspector <path>");
            QTest::addRow("--help lists the facilities, %s", where)
                << "--help" << display
                << QByteArray("auto (default)   NetworkManager with its strongSwan plugin");
        }
    }

    void informationalOptions()
    {
        QFETCH(QString, option);
        QFETCH(bool, display);
        QFETCH(QByteArray, expected);
        // Without a display the window system's plug-in has nothing to connect to.
        const QMap<QString, QString> noDisplay {
            {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
            {QStringLiteral("DISPLAY"), QString()},
            {QStringLiteral("WAYLAND_DISPLAY"), QString()}};
        // The overrides replace run()'s offscreen platform with xcb and an empty DISPLAY. If the
        // program set up its window system before answering, Qt would abort it and run() would
        // report -2 instead of 0.
        const Run r = run({option}, display ? QMap<QString, QString> {} : noDisplay);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY2(r.out.contains(expected), r.out.constData());
        QVERIFY(!r.err.contains("core started")); // nothing was loaded
    }

    // Without a guard to ask (no system bus here), --unblock says so and fails, without a window.
    void unblockWithoutAGuardFails()
    {
        // The bus address names a socket in the temporary directory that nothing creates, so
        // connecting fails the same way whether or not the machine has a system bus. Using xcb
        // with an empty DISPLAY also makes any attempt to open a window fail.
        const Run r = run({QStringLiteral("--unblock")},
                          {{QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                            QStringLiteral("unix:path=") + _dir.filePath(QStringLiteral("no-bus"))},
                           {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
                           {QStringLiteral("DISPLAY"), QString()}});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("could not lift the block"), r.err.constData());
        QVERIFY(!r.err.contains("core started"));
    }

    void unknownOptionIsAnError()
    {
        const Run r = run({QStringLiteral("--no-such-option")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("no-such-option"), r.err.constData());
    }

    void startsCoreAndQuits_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("plain") << QStringList {};
        QTest::newRow("with an inspector path")
            << QStringList {QStringLiteral("--inspector"), _dir.filePath(QStringLiteral("i.sock"))};
    }

    void startsCoreAndQuits()
    {
        QFETCH(QStringList, arguments);
        // One second is far below the 30 second limit in run(), so a program that fails to quit by
        // itself shows up as -1.
        const Run r =
            run(arguments, {{QStringLiteral("KELVANE_QUIT_AFTER_MS"), QStringLiteral("1000")}});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY2(r.err.contains("Kelvane core started"), r.err.constData());
    }

    // A misspelt facility is a configuration error printed at start and logged, never a quiet
    // fall-back to the simulated system.
    void unknownFacilityIsPrintedAtStart()
    {
        // Replaces the "simulator" that run() sets by default. The program is still expected to
        // start and end with 0, so the error has to be found in its output.
        const Run r = run({},
                          {{QStringLiteral("KELVANE_QUIT_AFTER_MS"), QStringLiteral("1000")},
                           {QStringLiteral("KELVANE_VPN_FACILITY"), QStringLiteral("simulatr")}});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY2(r.err.contains("vpnFacility \"simulatr\" is unknown"), r.err.constData());
        // The same path that run() hands over in KELVANE_VPN_LOG, read only after the process has
        // ended.
        QFile log(_dir.filePath(QStringLiteral("vpn.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY2(log.readAll().contains("VPN facility: none"), "the log names no choice");
    }

    void missingCoreIsAClearError()
    {
        // The path lies in the private directory and no such file is made there, so loading must
        // fail. The exit code of 1 tells this apart from the 0 of a run that quits on its timer.
        const Run r =
            run({},
                {{QStringLiteral("KELVANE_CORE_PATH"), _dir.filePath(QStringLiteral("none.so"))},
                 {QStringLiteral("KELVANE_QUIT_AFTER_MS"), QStringLiteral("1000")}});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("kelvane: Cannot load core from"), r.err.constData());
    }
};

// The program under test is a separate process, so the test itself needs no window system.
QTEST_GUILESS_MAIN(TestProgram)
#include "test_program.moc"
