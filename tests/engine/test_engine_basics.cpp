/*
 * These tests exercise the engine's basic building blocks one at a time: observable values, scaled
 * time, log lines, the documents directory, file replacement and broadcast streams. Each slot
 * builds its own objects on the stack, so the simulated speed and the process environment are what
 * one test can pass on to the next. Time tests raise the speed so that long simulated waits take
 * milliseconds, and set it back to 1 at their end. Where a result arrives through the event loop,
 * await() or waitUntil() keeps the loop running until it is there.
 */
#include "engine/broadcast_stream.h"
#include "engine/debug_log.h"
#include "engine/observable_value.h"
#include "engine/platform/documents.h"
#include "engine/platform/regular_file.h"
#include "engine/time.h"
#include "tests/support/test_environment.h"

#include "tests/support/await.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace engine;
using testsupport::waitUntil;

class TestEngineBasics : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Subscribing does not report the value already held, and writing an equal value reports
    // nothing. Starting at 1, the writes 1, 2, 2, 3 therefore leave only 2 and 3 in the list.
    void observableNotifiesOnlyOnChange()
    {
        ObservableValue<int> value(1);
        QObject context;
        QList<int> seen;
        value.subscribe(&context, [&](const int &v) { seen << v; });
        value = 1;
        value = 2;
        value = 2;
        value = 3;
        QCOMPARE(seen, (QList<int> {2, 3}));
    }

    // A list notifies on each assignment, even when the new content equals the old: two writes of
    // the same single "a" give two calls. Subscribers to lists cannot read a call as proof of a
    // difference.
    void observableListAlwaysNotifies()
    {
        ObservableValue<QStringList> list(QStringList {QStringLiteral("a")});
        QObject context;
        int calls = 0;
        list.subscribe(&context, [&](const QStringList &) { ++calls; });
        list = QStringList {QStringLiteral("a")};
        list = QStringList {QStringLiteral("a")};
        QCOMPARE(calls, 2);
    }

    void observableSubscriptionEndsWithContext()
    {
        ObservableValue<bool> flag(true);
        int calls = 0;
        {
            // The context lives only in this inner scope. Its destruction at the closing brace
            // must drop the subscription, so the first write counts and the later one does not.
            QObject context;
            flag.subscribe(&context, [&](const bool &) { ++calls; });
            flag = false;
        }
        flag = true;
        QCOMPARE(calls, 1);
        QCOMPARE(flag.listenerCount(), 0);
    }

    void delayRunsFasterWhenSpedUp()
    {
        // At speed 1000 the simulated 30000 ms take about 30 ms of real time. The QElapsedTimer
        // reads real time and the Stopwatch simulated time, so the two checks together show that
        // both the delay and the stopwatch are scaled.
        time::setSpeed(1000);
        QElapsedTimer real;
        real.start();
        time::Stopwatch watch;
        testsupport::await(time::delay(time::Millis(30000)));
        QVERIFY(real.elapsed() < 3000);
        // The 1000 ms of slack is simulated too, and amounts to 1 ms of real timer inaccuracy.
        QVERIFY(watch.elapsed() >= time::Millis(29000));
        time::setSpeed(1);
    }

    // Covers the three ways a limited task can end: the limit comes first, the task returns first,
    // or the task throws first. The value and the exception must both come out through
    // withTimeout() to the awaiting code.
    void timeoutRaisesAfterLimit()
    {
        time::setSpeed(1000);
        auto never = []() -> QCoro::Task<int> {
            co_await time::delay(time::Millis(3600 * 1000));
            co_return 1;
        };
        QVERIFY_THROWS_EXCEPTION(TimeoutException,
                                 testsupport::await(time::withTimeout(never(), time::Millis(5000),
                                                                      QStringLiteral("health"))));
        // Sped up, 5 s would be 5 ms of real time, which a busy machine can spend between two
        // timers: the tasks that end first get a limit they cannot reach (3.6 s of real time).
        const time::Millis unreachable(3600 * 1000);
        auto quick = []() -> QCoro::Task<int> {
            co_await time::delay(time::Millis(10));
            co_return 7;
        };
        QCOMPARE(testsupport::await(time::withTimeout(quick(), unreachable, QString())), 7);
        // The throw comes after a suspension, so the exception is raised when the event loop
        // resumes the task and not during the call that creates it.
        auto failing = []() -> QCoro::Task<int> {
            co_await time::delay(time::Millis(10));
            throw KelvaneException(QStringLiteral("bad"));
        };
        QVERIFY_THROWS_EXCEPTION(
            KelvaneException,
            testsupport::await(time::withTimeout(failing(), unreachable, QString())));
        time::setSpeed(1);
    }

    void wakeableDelayEndsAtWakeOrLimit()
    {
        time::WakeableDelay delay;
        // The pointers are passed as parameters because a coroutine copies its parameters into its
        // own frame. Captures would stay in the lambda object instead.
        auto waitAndMark = [](time::WakeableDelay *d, bool *ended) -> QCoro::Task<> {
            co_await d->wait(time::Millis(3600 * 1000));
            *ended = true;
        };
        // A wake ends an hour's wait at once, from the event loop rather than inside wake().
        bool ended = false;
        // The task runs at once up to its first suspension, so the wait is already under way when
        // wake() is called on the next line.
        auto waiting = waitAndMark(&delay, &ended);
        delay.wake();
        QVERIFY(!ended);
        QVERIFY(waitUntil([&] { return ended; }, 2000));

        // A wake with no wait under way is not kept: the next wait runs to its limit.
        delay.wake();
        time::Stopwatch watch;
        testsupport::await(delay.wait(time::Millis(50)));
        QVERIFY(watch.elapsed() >= time::Millis(50));
    }

    void periodicTimerFirstTickAfterOnePeriod()
    {
        // At speed 100 the 7000 ms period lasts 70 ms of real time. A timer that ticked on start
        // would record a first tick near 0 and fail the 6900 ms check, whose 100 ms of slack is 1
        // ms of real time.
        time::setSpeed(100);
        time::PeriodicTimer timer;
        time::Stopwatch watch;
        int ticks = 0;
        time::Millis firstTickAt {0};
        timer.start(time::Millis(7000), [&]() {
            if (++ticks == 1)
                firstTickAt = watch.elapsed();
        });
        QVERIFY(waitUntil([&] { return ticks >= 2; }));
        QVERIFY(firstTickAt >= time::Millis(6900));
        timer.stop();
        QVERIFY(!timer.isActive());
        time::setSpeed(1);
    }

    void logLineFormatAndCapture()
    {
        // The capture has to exist before the first line is written. One tagged line plus 2000
        // burst lines give 2001, and the last one being "burst 1999" shows that the end of the
        // burst was kept as well.
        log::Capture capture;
        log::line(log::kProgress, QStringLiteral("VPN"), QStringLiteral("STEP 1: Initialization"));
        for (int i = 0; i < 2000; ++i) // a burst far beyond the rate limit keeps every line
            log::print(QStringLiteral("burst %1").arg(i));
        QCOMPARE(capture.lines().first(), QStringLiteral("🔵 [VPN] STEP 1: Initialization"));
        QCOMPARE(capture.lines().size(), 2001);
        QCOMPARE(capture.lines().last(), QStringLiteral("burst 1999"));
    }

    // Outside text (an endpoint, a body, a name) can neither start a line of its own nor send
    // escape sequences to the terminal.
    void logLinesEscapeControlCharacters()
    {
        log::Capture capture;
        log::line(log::kProgress, QStringLiteral("VPN"),
                  QStringLiteral(
                      "Raw endpoint: gw\n🟢 [VPN] CONNECT() RETURNING SUCCESS\r\x1b[2J\t\u2028"));
        // The doubled backslashes stand for single ones in the output, so each control character
        // becomes visible text. U+2028 is included because it is a line separator too. The whole
        // message stays one list entry, while the emoji passes unchanged.
        QCOMPARE(capture.lines(),
                 QStringList {QStringLiteral("🔵 [VPN] Raw endpoint: gw\\n🟢 [VPN] CONNECT() "
                                             "RETURNING SUCCESS\\r\\x1b[2J\\t\\u2028")});
    }

    void documentsDirectoryFollowsEnvironment()
    {
        testsupport::TestEnvironment env;
        QCOMPARE(platform::documentsDirectory().value(), QDir::cleanPath(env.documentsDir()));
        // A path below a regular file cannot be a directory.
        QFile blocker(env.documentPath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("KELVANE_DOCUMENTS_DIR", blocker.fileName().toUtf8() + "/sub");
        QVERIFY(!platform::documentsDirectory().has_value());
    }

    // The first column names what already stands at the path before the save. A directory is the
    // one case where the save must fail and report an error.
    void saveReplacesTheNameItself_data()
    {
        QTest::addColumn<QString>("atName");
        QTest::addColumn<bool>("saved");
        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("regular file") << "file" << true;
        QTest::newRow("link to a file") << "link" << true;
        QTest::newRow("dangling link") << "dangling link" << true;
        QTest::newRow("link to a directory") << "directory link" << true;
        QTest::newRow("FIFO") << "fifo" << true;
        QTest::newRow("directory") << "directory" << false;
    }

    // A save puts a new file at the name: never writes through a link to its target, never
    // blocks on a FIFO, and leaves nothing but the file behind.
    void saveReplacesTheNameItself()
    {
        QFETCH(QString, atName);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("state.json"));
        const QString target = dir.filePath(QStringLiteral("target"));
        // True only when the file opened and all bytes were accepted; write() returns -1 on
        // failure, which never equals the size.
        const auto write = [](const QString &file, const QByteArray &content) {
            QFile f(file);
            return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
        };
        if (atName == QLatin1String("file")) {
            QVERIFY(write(path, "old content, longer than the new"));
        } else if (atName == QLatin1String("link")) {
            QVERIFY(write(target, "the target's own"));
            QVERIFY(QFile::link(target, path));
        } else if (atName == QLatin1String("dangling link")) {
            QVERIFY(QFile::link(target, path));
        } else if (atName == QLatin1String("directory link")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("target")));
            QVERIFY(QFile::link(target, path));
        } else if (atName == QLatin1String("fifo")) {
            // Opening a FIFO for writing normally blocks until a reader appears, so a save that
            // opened this name directly would hang here.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (atName == QLatin1String("directory")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("state.json")));
        }
        // System is needed to list FIFOs and dangling links, and Hidden to list dot files, so a
        // leftover temporary file with such a name would also show up in the comparison at the
        // end.
        const QStringList before =
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);

        // An empty string means success; otherwise it holds the error.
        const QString error = platform::replaceFile(path, "{\"saved\":true}");

        QCOMPARE(error.isEmpty(), saved);
        if (saved) {
            const QFileInfo info(path);
            // isFile() follows links, so the link check has to come first to prove that the name
            // itself is now a plain file.
            QVERIFY(!info.isSymLink());
            QVERIFY(info.isFile());
            struct stat mode
            {
            };
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &mode), 0);
            // The mask keeps the permission bits and drops the file type. What remains must be
            // read and write for the owner alone.
            QCOMPARE(int(mode.st_mode & 0777), 0600);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("{\"saved\":true}"));
        }
        // Whatever a link pointed to is as it was.
        if (atName == QLatin1String("link")) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("the target's own"));
        } else if (atName == QLatin1String("dangling link")) {
            QVERIFY(!QFileInfo::exists(target));
        } else if (atName == QLatin1String("directory link")) {
            QVERIFY(QDir(target).isEmpty());
        }
        // No copy is left beside the file, saved or not.
        QStringList after =
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        // The only permitted difference is the saved name itself: the "nothing" row starts empty
        // and ends with state.json, while a link row lists the same names before and after.
        QStringList expected = before;
        if (!expected.contains(QStringLiteral("state.json")))
            expected << QStringLiteral("state.json");
        expected.sort();
        after.sort();
        QCOMPARE(after, expected);
    }

    // A value goes to those listening when add() is called, though it is delivered later. The
    // second listener joins after 1 was added, so it receives only 2.
    void broadcastDeliversLaterToCurrentListeners()
    {
        BroadcastStream<int> stream;
        QList<int> a, b;
        auto subA = stream.listen([&](const int &v) { a << v; });
        stream.add(1);
        auto subB = stream.listen([&](const int &v) { b << v; });
        stream.add(2);
        QVERIFY(a.isEmpty()); // asynchronous
        QVERIFY(waitUntil([&] { return a.size() == 2 && b.size() == 1; }));
        QCOMPARE(a, (QList<int> {1, 2}));
        QCOMPARE(b, QList<int> {2});
        subA->cancel();
        stream.add(3);
        // The second listener receiving 3 shows that the delivery has taken place, so the
        // cancelled one still holding two values is a real result and not just an early look.
        QVERIFY(waitUntil([&] { return b.size() == 2; }));
        QCOMPARE(a.size(), 2);
    }
};

// Creates a QCoreApplication without a GUI; timers and queued calls in these tests need its event
// loop.
QTEST_GUILESS_MAIN(TestEngineBasics)
#include "test_engine_basics.moc"
