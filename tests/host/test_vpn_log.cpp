/*
 * Checks the host's VPN log through the file it leaves behind: its path, its permissions, the form
 * of its lines, and what happens when something else already sits under its name. Most tests
 * create a VpnLogFile first, which redirects the log through the environment, then call logVpn()
 * and read the file back. Logging has no result to check, so a refused write shows as a file, pipe
 * or link target that stayed as it was.
 */
#include "host/vpn_log.h"
#include "tests/host/vpn_log_fixture.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using hosttest::VpnLogFile;

namespace {
// Group 1 is the UTC time in whole seconds, group 2 the message. The anchors make a line with
// anything before the stamp fail.
const QRegularExpression
    kLinePattern(QStringLiteral(R"(^\[(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z)\] (.*)$)"));
}

class TestVpnLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaultPath()
    {
        // Saved by hand because this test changes the variable itself. A null array means it was
        // unset, which is not the same as set but empty.
        const QByteArray old = qgetenv("KELVANE_VPN_LOG");
        qunsetenv("KELVANE_VPN_LOG");
        QCOMPARE(host::vpnLogPath(), QStringLiteral("/tmp/kelvane_macos_vpn.log"));
        qputenv("KELVANE_VPN_LOG", "/somewhere/else.log");
        QCOMPARE(host::vpnLogPath(), QStringLiteral("/somewhere/else.log"));
        if (old.isNull())
            qunsetenv("KELVANE_VPN_LOG");
        else
            qputenv("KELVANE_VPN_LOG", old);
    }

    void firstLineCreatesTheFileForItsOwnerOnly()
    {
        VpnLogFile log;
        // The fixture sets the path without creating the file, so the log has to do that.
        QVERIFY(!QFile::exists(log.path()));
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        host::logVpn(QStringLiteral("first line"));
        const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);

        struct stat st
        {
        };
        // lstat() looks at the name itself, so a symbolic link could not pass as a regular file.
        QCOMPARE(::lstat(log.path().toLocal8Bit().constData(), &st), 0);
        QVERIFY(S_ISREG(st.st_mode));
        QCOMPARE(int(st.st_mode & 0777), 0600);

        const QByteArray content = log.content();
        QVERIFY(content.endsWith('\n'));
        QCOMPARE(content.count('\n'), 1);
        const auto match = kLinePattern.match(QString::fromUtf8(content.chopped(1)));
        QVERIFY2(match.hasMatch(), content.constData());
        QCOMPARE(match.captured(2), QStringLiteral("first line"));
        const QDateTime stamp = QDateTime::fromString(match.captured(1), Qt::ISODate);
        QCOMPARE(stamp.timeSpec(), Qt::UTC);
        // The stamp has no milliseconds, so the lower bound is cut to a whole second too. For a
        // line written at 12:00:05.700, `before` is 12:00:04.700, cut to 12:00:04, and the stamp
        // is 12:00:05.
        QVERIFY(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after);
    }

    void laterLinesAppend()
    {
        VpnLogFile log;
        {
            // The inner block closes the file, so its line is on disk before the log appends.
            QFile existing(log.path());
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.write("[2000-01-01T00:00:00Z] from an earlier run\n");
        }
        host::logVpn(QStringLiteral("second"));
        host::logVpn(QStringLiteral("third: 100% %s %n")); // no format reading anywhere
        QCOMPARE(log.messages(),
                 (QStringList {QStringLiteral("from an earlier run"), QStringLiteral("second"),
                               QStringLiteral("third: 100% %s %n")}));
        // Splitting gives a fourth, empty piece after the final newline; the first three are the
        // lines.
        for (const QByteArray &line : log.content().split('\n').mid(0, 3))
            QVERIFY2(kLinePattern.match(QString::fromUtf8(line)).hasMatch(), line.constData());
    }

    void aMessageStaysOnOneLine()
    {
        VpnLogFile log;
        // The text after the line break looks like a complete log line. Written raw, a user name
        // could add entries that were never logged.
        host::logVpn(
            QStringLiteral("connectIkev2 start: server=a user=x\n[2000-01-01T00:00:00Z] forged\r"));
        const QByteArray content = log.content();
        QCOMPARE(content.count('\n'), 1);
        QVERIFY(!content.contains('\r'));
        QVERIFY(content.endsWith("user=x\\n[2000-01-01T00:00:00Z] forged\\r\n"));
    }

    void controlCharactersAreEscaped()
    {
        VpnLogFile log;
        // Escape and bell become two-digit hex and the tab becomes \t, so showing the log in a
        // terminal does not run control sequences.
        host::logVpn(QStringLiteral("user=\x1b[2J\x07x\ty"));
        QCOMPARE(log.messages(), QStringList {QStringLiteral("user=\\x1b[2J\\x07x\\ty")});
    }

    // Another local user may create the name before us; nothing is written to what they made.
    void aPlantedFifoGetsNothingAndDoesNotBlock()
    {
        VpnLogFile log;
        const QByteArray path = log.path().toLocal8Bit();
        QCOMPARE(::mkfifo(path.constData(), 0666), 0);
        // Opened before logging so that a writer would find a reader and could succeed. O_NONBLOCK
        // is needed here, since opening a FIFO for reading otherwise waits for a writer.
        const int reader = ::open(path.constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        host::logVpn(QStringLiteral("server=gw.example user=eap-user"));
        char buffer[256];
        // With no writer left, an empty pipe reads as 0. Bytes that were written would be returned
        // here, and a writer still holding the pipe open would give -1.
        const ssize_t got = ::read(reader, buffer, sizeof buffer);
        ::close(reader);
        QCOMPARE(got, ssize_t(0)); // end of file: the writer never wrote a byte
        // Without a reader, opening for writing must not block either.
        host::logVpn(QStringLiteral("second line"));
    }

    void aFileOfAnotherUserGetsNothing()
    {
        // Giving a file to another user takes root, so an ordinary run skips this test.
        if (::geteuid() != 0)
            QSKIP("needs root to create a file owned by another user");
        VpnLogFile log;
        {
            QFile planted(log.path());
            QVERIFY(planted.open(QIODevice::WriteOnly));
        }
        constexpr uid_t kNobody = 65534;
        QCOMPARE(::chown(log.path().toLocal8Bit().constData(), kNobody, kNobody), 0);
        // Root could write to this file regardless of its mode, so permissions alone would not
        // stop the line; the owner has to be checked.
        host::logVpn(QStringLiteral("server=gw.example user=eap-user"));
        QCOMPARE(log.content(), QByteArray());
    }

    void aPlantedSymbolicLinkIsNotFollowed()
    {
        VpnLogFile log;
        const QString target = log.dir() + QStringLiteral("/victim");
        {
            QFile victim(target);
            QVERIFY(victim.open(QIODevice::WriteOnly));
            victim.write("precious\n");
        }
        QVERIFY(QFile::link(target, log.path()));
        host::logVpn(QStringLiteral("should not land in the target"));
        QFile victim(target);
        QVERIFY(victim.open(QIODevice::ReadOnly));
        QCOMPARE(victim.readAll(), QByteArray("precious\n"));
        // The link must also still be there: the log neither writes through it nor replaces it.
        QVERIFY(QFileInfo(log.path()).isSymLink());
    }

    void linesFromManyThreadsStayWhole()
    {
        constexpr int kThreads = 4;
        constexpr int kLinesEach = 200;
        VpnLogFile log;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // `t` is captured by value, since the loop changes it while the threads run.
            threads.emplace_back([t]() {
                for (int i = 0; i < kLinesEach; ++i)
                    host::logVpn(QStringLiteral("thread %1 line %2 ").arg(t).arg(i) +
                                 QString(64, QLatin1Char('x')));
            });
        }
        for (auto &thread : threads)
            thread.join();
        const QList<QByteArray> lines = log.content().split('\n');
        // 4 threads with 200 lines each give 800 lines, so 801 pieces. A torn line would break the
        // pattern below, and a lost one the counts per thread.
        QCOMPARE(lines.size(), kThreads * kLinesEach + 1); // the last is after the final '\n'
        QVERIFY(lines.last().isEmpty());
        for (int i = 0; i < lines.size() - 1; ++i)
            QVERIFY2(kLinePattern.match(QString::fromUtf8(lines[i])).hasMatch(),
                     lines[i].constData());
        for (int t = 0; t < kThreads; ++t)
            QCOMPARE(log.content().count(QStringLiteral("thread %1 line").arg(t).toUtf8()),
                     kLinesEach);
    }
};

QTEST_GUILESS_MAIN(TestVpnLog)
#include "test_vpn_log.moc"
