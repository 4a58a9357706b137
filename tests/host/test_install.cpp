// The installed program: `cmake --install` into a temporary prefix puts the program, core, the
// desktop entry and the icon where a desktop looks for them, and the program starts from there
// on its own, finding core through its install-relative search path. CPack's Debian package
// holds the same files under /usr and declares the libraries and fonts the program needs.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace {

// Both limits are in milliseconds and hold for one child process; installing and packaging get the
// longer one.
constexpr int kInstallLimitMs = 120000;
constexpr int kRunLimitMs = 30000;

struct Run
{
    // Stays -1 when the process could not be started or ran out of time, and becomes -2 when it
    // crashed, so a check against 0 catches these cases too.
    int exitCode = -1;
    QByteArray output;
};

// Runs a program to its end and returns its exit code with stdout and stderr in one stream, so
// that a failed check can print everything the program said.
Run run(const QString &program, const QStringList &arguments,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
        int limitMs = kRunLimitMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run result;
    // False for a program that never started as well as for one still running at the limit. The
    // second wait lets the killed process end before QProcess is destroyed; its output is dropped.
    if (!process.waitForFinished(limitMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.output = process.readAll();
    // exitCode() means something only after a normal exit, hence the separate value for a crash.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    return result;
}

} // namespace

// The tests share one installation: initTestCase fills _prefix once, and if it fails Qt Test runs
// none of the others. Both temporary directories are removed together with the test object.
class TestInstall : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir _prefix;
    QTemporaryDir _home;

    // Takes a path relative to the prefix, such as bin/kelvane.
    QString installed(const QString &path) const { return _prefix.filePath(path); }

    // The program's environment with nothing that points into the build tree.
    QProcessEnvironment installedEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Either variable could lead the program to libraries outside the prefix, and the test
        // would then pass even with a broken install-relative search path.
        env.remove(QStringLiteral("KELVANE_CORE_PATH"));
        env.remove(QStringLiteral("LD_LIBRARY_PATH"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The simulator set by name keeps the run independent of NetworkManager and strongSwan on
        // this machine.
        env.insert(QStringLiteral("KELVANE_VPN_FACILITY"), QStringLiteral("simulator"));
        // Configuration, runtime files, documents and the log all go below the temporary home,
        // away from the files of the user running the tests.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), _home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), _home.path());
        env.insert(QStringLiteral("KELVANE_DOCUMENTS_DIR"),
                   _home.filePath(QStringLiteral("documents")));
        env.insert(QStringLiteral("KELVANE_VPN_LOG"), _home.filePath(QStringLiteral("vpn.log")));
        return env;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const Run install = run(QStringLiteral(KELVANE_CMAKE_COMMAND),
                                {QStringLiteral("--install"), QStringLiteral(KELVANE_BINARY_DIR),
                                 QStringLiteral("--prefix"), _prefix.path()},
                                QProcessEnvironment::systemEnvironment(), kInstallLimitMs);
        QVERIFY2(install.exitCode == 0, install.output.constData());
    }

    void filesInTheirPlaces_data()
    {
        QTest::addColumn<QString>("path");
        // The library directory comes from the build configuration because its name differs
        // between systems; the other paths are fixed.
        const QString libraries = QStringLiteral(KELVANE_INSTALL_LIBDIR "/");
        QTest::newRow("program") << QStringLiteral("bin/kelvane");
        QTest::newRow("core") << libraries + QStringLiteral("libkelvane_core.so");
        QTest::newRow("engine") << libraries + QStringLiteral("libkelvane_engine.so");
        QTest::newRow("desktop entry") << QStringLiteral("share/applications/kelvane.desktop");
        QTest::newRow("icon") << QStringLiteral("share/icons/hicolor/scalable/apps/kelvane.svg");
        QTest::newRow("leak guard") << QStringLiteral("libexec/kelvane/kelvane-leak-guard");
        QTest::newRow("leak guard's bus policy")
            << QStringLiteral("share/dbus-1/system.d/org.kelvane.LeakGuard.conf");
        QTest::newRow("leak guard's activation")
            << QStringLiteral("share/dbus-1/system-services/org.kelvane.LeakGuard.service");
        QTest::newRow("leak guard's polkit action")
            << QStringLiteral("share/polkit-1/actions/org.kelvane.leakguard.policy");
    }

    // The bus starts the installed helper, as root, by its full path.
    void leakGuardIsActivatedFromWhereItIsInstalled()
    {
        QFile file(installed(
            QStringLiteral("share/dbus-1/system-services/org.kelvane.LeakGuard.service")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.startsWith("[D-BUS Service]\n"));
        // The line breaks on both sides make this match a whole line, so a longer name that merely
        // begins the same way does not pass.
        QVERIFY(text.contains("\nName=org.kelvane.LeakGuard\n"));
        QVERIFY(text.contains("\nUser=root\n"));
        // The prefix is a fresh temporary directory, so the expected path differs on each run and
        // a path fixed when the build was configured would not match.
        const QByteArray exec =
            "\nExec=" + installed(QStringLiteral("libexec/kelvane/kelvane-leak-guard")).toUtf8() +
            "\n";
        QVERIFY2(text.contains(exec), text.constData());
    }

    void filesInTheirPlaces()
    {
        QFETCH(QString, path);
        QVERIFY2(QFileInfo(installed(path)).isFile(), qPrintable(path));
    }

    void nothingElseBesideTheProgram()
    {
        // Compares the complete list, so a test program or tool installed into bin by mistake
        // fails here.
        QCOMPARE(QDir(installed(QStringLiteral("bin"))).entryList(QDir::Files),
                 QStringList {QStringLiteral("kelvane")});
    }

    void desktopEntryIsValid()
    {
        const QString entry = installed(QStringLiteral("share/applications/kelvane.desktop"));
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY(text.contains("\nExec=kelvane\n"));
        QVERIFY(text.contains("\nIcon=kelvane\n"));
        const QString validator =
            QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        // The checks above have already run by now; only the validator's part is skipped.
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is not installed (scripts/install-deps installs it)");
        const Run check = run(validator, {entry});
        // Output counts as failure as well, since the validator can print warnings and still exit
        // with 0.
        QVERIFY2(check.exitCode == 0 && check.output.isEmpty(), check.output.constData());
    }

    void installedProgramAnswers()
    {
        const Run version = run(installed(QStringLiteral("bin/kelvane")),
                                {QStringLiteral("--version")}, installedEnvironment());
        QCOMPARE(version.exitCode, 0);
        // stderr is merged in, so a warning printed ahead of the version also fails this.
        QVERIFY2(version.output.startsWith("kelvane " KELVANE_VERSION), version.output.constData());
    }

    // A short real start: the window opens with core loaded from the prefix, then it quits.
    void installedProgramStarts()
    {
        QProcessEnvironment env = installedEnvironment();
        // One second is far below the thirty that run() allows; a program that did not quit by
        // itself would be killed and reported as -1.
        env.insert(QStringLiteral("KELVANE_QUIT_AFTER_MS"), QStringLiteral("1000"));
        const Run start = run(installed(QStringLiteral("bin/kelvane")), {}, env);
        QVERIFY2(start.exitCode == 0, start.output.constData());
        // Exit code 0 alone would not show that core was loaded, so its start message is required
        // too.
        QVERIFY2(start.output.contains("Kelvane core started"), start.output.constData());
    }

    void debianPackage()
    {
        const QString dpkgDeb = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
        // dpkg-deb is called below; dpkg-shlibdeps is looked up because packaging uses it to work
        // out the library dependencies.
        if (dpkgDeb.isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("dpkg-shlibdeps")).isEmpty())
            QSKIP("dpkg-dev is not installed (scripts/install-deps installs it)");
        QTemporaryDir out;
        const Run pack = run(QStringLiteral(KELVANE_CPACK_COMMAND),
                             {QStringLiteral("--config"),
                              QStringLiteral(KELVANE_BINARY_DIR "/CPackConfig.cmake"),
                              QStringLiteral("-B"), out.path()},
                             QProcessEnvironment::systemEnvironment(), kInstallLimitMs);
        QVERIFY2(pack.exitCode == 0, pack.output.constData());
        const QStringList debs =
            QDir(out.path()).entryList({QStringLiteral("kelvane_" KELVANE_VERSION "_*.deb")});
        // Also guards first() on the next line, which must not be called on an empty list.
        QCOMPARE(debs.size(), 1);
        const QString deb = out.filePath(debs.first());

        const Run depends =
            run(dpkgDeb, {QStringLiteral("--field"), deb, QStringLiteral("Depends")});
        QCOMPARE(depends.exitCode, 0);
        // Found from what the program and core link, and named for what they open at run time:
        // the icon font and every text face (Latin, emoji, Chinese and Japanese).
        const QList<QByteArray> declared = depends.output.trimmed().split(',');
        // Entries may carry a version condition: " libnftables1 (>= 1)" is trimmed and cut at the
        // first space, leaving "libnftables1". Comparing the whole name keeps fonts-noto-cjk-extra
        // from passing for fonts-noto-cjk.
        const auto declares = [&declared](const char *package) {
            return std::any_of(declared.begin(), declared.end(), [package](const QByteArray &d) {
                return d.trimmed().split(' ').value(0) == package;
            });
        };
        for (const char *package : {"libqt6widgets6", "libqcoro6core0", "libqt6keychain1",
                                    "libnftables1", "fonts-material-design-icons-iconfont",
                                    "fonts-noto-core", "fonts-noto-color-emoji", "fonts-noto-cjk"})
            QVERIFY2(
                declares(package),
                qPrintable(QStringLiteral("%1 missing from: %2")
                               .arg(QLatin1String(package), QString::fromUtf8(depends.output))));

        const Run contents = run(dpkgDeb, {QStringLiteral("--contents"), deb});
        QCOMPARE(contents.exitCode, 0);
        // Each line of the listing also holds mode, owner, size and time, so the path is searched
        // for within the output; the archive's paths begin with "./".
        for (const char *path :
             {"./usr/bin/kelvane", "./usr/" KELVANE_INSTALL_LIBDIR "/libkelvane_core.so",
              "./usr/share/applications/kelvane.desktop",
              "./usr/share/icons/hicolor/scalable/apps/kelvane.svg",
              "./usr/libexec/kelvane/kelvane-leak-guard",
              "./usr/share/dbus-1/system-services/org.kelvane.LeakGuard.service",
              "./usr/share/dbus-1/system.d/org.kelvane.LeakGuard.conf",
              "./usr/share/polkit-1/actions/org.kelvane.leakguard.policy"})
            QVERIFY2(contents.output.contains(path), path);

        // The packaged activation file starts the helper where the package puts it.
        QTemporaryDir unpacked;
        // Unpacks the files without installing the package, so neither root rights nor the
        // declared dependencies are needed.
        QCOMPARE(run(dpkgDeb, {QStringLiteral("-x"), deb, unpacked.path()}).exitCode, 0);
        QFile service(unpacked.filePath(
            QStringLiteral("usr/share/dbus-1/system-services/org.kelvane.LeakGuard.service")));
        QVERIFY(service.open(QIODevice::ReadOnly));
        const QByteArray activation = service.readAll();
        // The same file that named the temporary prefix after cmake --install must name /usr here,
        // so the path has to follow the prefix of each installation.
        QVERIFY2(activation.contains("\nExec=/usr/libexec/kelvane/kelvane-leak-guard\n"),
                 activation.constData());
    }
};

// The test itself opens no window; the installed program runs as a child process with its own
// offscreen platform.
QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
