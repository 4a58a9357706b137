// The VICI connection against a stand-in daemon on a real Unix socket: commands, streamed
// answers, events, and the clear errors of a missing, refusing, vanishing or hostile daemon.
#include "tests/support/fake_charon.h"
#include "vici/vici_connection.h"

#include <QTemporaryDir>
#include <QTest>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vici;
using testsupport::FakeCharon;

namespace {

// An upper bound for steps expected to succeed or fail quickly; a test waits this long when
// something hangs.
constexpr Milliseconds kWait {3000};

std::string socketIn(const QTemporaryDir &dir)
{
    return dir.filePath(QStringLiteral("charon.vici")).toStdString();
}

// Gives the kind of error that opening raises. If opening succeeds, it falls through to Io, which
// neither caller expects, so an unwanted success fails the comparison.
Error::Kind openFailure(const std::string &path)
{
    try {
        Connection::open(path, kWait);
    } catch (const Error &e) {
        return e.kind();
    }
    return Error::Kind::Io;
}

} // namespace

class TestViciConnection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesWhyTheDaemonCannotBeReached()
    {
        QTemporaryDir dir;
        // The directory exists but nothing has been created in it, so the path itself is missing.
        QCOMPARE(openFailure(socketIn(dir)), Error::Kind::SocketMissing);

        // A socket file that nobody listens on: a daemon that died without cleaning up.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const std::string path = socketIn(dir);
        // The structure starts zeroed and the copy stops one byte short, so the path stays
        // terminated.
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        // bind() creates the socket file and closing the descriptor does not remove it. With no
        // listen() in between, a client finds the path but its connect is refused, which must be
        // told apart from a missing file.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
        ::close(fd);
        QCOMPARE(openFailure(path), Error::Kind::Refused);
    }

    void commandsAndStreamedAnswers()
    {
        QTemporaryDir dir;
        FakeCharon charon(socketIn(dir));
        charon.addEstablishedSa("kelvane", "10.10.0.44");
        Connection connection = Connection::open(socketIn(dir), kWait);

        Section secret;
        secret.set("id", "s1").set("type", "EAP").set("data", "pw").setList("owners", {"alice"});
        QVERIFY(isYes(connection.command("load-shared", secret, kWait).value("success")));
        QCOMPARE(charon.sharedSecrets().at("s1"), std::string("pw"));

        QVERIFY_THROWS_EXCEPTION(Error, connection.command("no-such-command-", {}, kWait));
        // An unknown command of the daemon answers with an error message, not a broken line.
        QVERIFY(connection.isOpen());

        // The answer comes as "list-sa" events that are gathered into a vector; one established SA
        // makes one element, keyed by the connection's name.
        const std::vector<Section> sas =
            connection.streamedCommand("list-sas", {}, "list-sa", kWait);
        QCOMPARE(sas.size(), std::size_t(1));
        QVERIFY(sas.front().section("kelvane"));
        QCOMPARE(*sas.front().section("kelvane")->list("local-vips"),
                 std::vector<std::string> {"10.10.0.44"});
    }

    void eventsOnTheirOwnConnection()
    {
        QTemporaryDir dir;
        FakeCharon charon(socketIn(dir));
        charon.addEstablishedSa("kelvane", "10.10.0.10");
        Connection events = Connection::open(socketIn(dir), kWait);
        // Registered before the SA is dropped, so that the event has a listener when it is sent.
        events.registerEvent("ike-updown", kWait);
        // Running out of time gives an empty optional, while a lost connection raises. A caller
        // can therefore poll with short waits and still notice a vanished daemon.
        QVERIFY(!events.readEvent(Milliseconds(50)).has_value()); // quiet: nothing, no error

        charon.dropSa("kelvane");
        const std::optional<Packet> event = events.readEvent(kWait);
        QVERIFY(event.has_value());
        QCOMPARE(event->name, std::string("ike-updown"));
        QVERIFY(!isYes(event->message.value("up")));
        QVERIFY(event->message.section("kelvane"));
    }

    void aVanishingDaemonClosesTheConnection()
    {
        QTemporaryDir dir;
        FakeCharon charon(socketIn(dir));
        Connection events = Connection::open(socketIn(dir), kWait);
        events.registerEvent("ike-updown", kWait);
        charon.shutdown();
        try {
            events.readEvent(kWait);
            QFAIL("a closed connection must raise");
        } catch (const Error &e) {
            QCOMPARE(e.kind(), Error::Kind::Closed);
        }
        // The error is also a change of state: the connection counts as closed afterwards and must
        // be opened anew.
        QVERIFY(!events.isOpen());
    }

    void aHostileFrameIsRefusedWithoutReadingIt_data()
    {
        QTest::addColumn<QByteArray>("frame");
        // 0x01000000 is 16777216 bytes, yet only 64 follow. A reader that believed the header
        // would reserve the space and wait for the rest.
        QTest::newRow("announces 16 MiB") << QByteArray::fromHex("01000000") + QByteArray(64, 'x');
        QTest::newRow("announces zero bytes") << QByteArray::fromHex("00000000");
        // The length 3 is right and covers 07 09 78: an event whose name claims nine bytes while
        // one, 'x', is left. The frame is whole, so the error has to come from decoding it.
        QTest::newRow("malformed payload") << QByteArray::fromHex("0000000307") + "\x09x";
    }

    void aHostileFrameIsRefusedWithoutReadingIt()
    {
        QFETCH(QByteArray, frame);
        QTemporaryDir dir;
        FakeCharon charon(socketIn(dir));
        Connection events = Connection::open(socketIn(dir), kWait);
        events.registerEvent("ike-updown", kWait);
        charon.sendRawToWatchers(frame.toStdString());
        try {
            events.readEvent(kWait);
            QFAIL("a hostile frame must raise");
        } catch (const Error &e) {
            QCOMPARE(e.kind(), Error::Kind::Protocol);
        }
        // After a bad frame there is no reliable start for the next one, so the connection must
        // not be read further.
        QVERIFY(!events.isOpen());
    }
};

// No application object is created; the calls here block up to their own timeout and need no event
// loop.
QTEST_APPLESS_MAIN(TestViciConnection)
#include "test_vici_connection.moc"
