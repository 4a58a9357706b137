// The development backend's endpoints, exercised through real HTTP on a free port.
#include "backend/dev_backend_server.h"
#include "backend/esim_issuer.h"
#include "tests/backend/http_probe.h"
#include "tests/support/test_environment.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

using backendtest::fetch;
using backendtest::Headers;
using nlohmann::ordered_json;

namespace {
// Every server built here is configured with ApiKey, and the requests that must pass the key check
// send it. OtherKey stands for a caller with the wrong key.
const QByteArray ApiKey = "5b176b45df9d5c784d18ff60bcd435958142e7c69b367e1655e3a7ef5b34aa88";
const QByteArray OtherKey = "0000000000000000000000000000000000000000000000000000000000000000";
const QByteArray Json = "application/json";

// The extra headers follow Content-Type and are set in that order, so an extra entry with the same
// name replaces the JSON type.
Headers jsonHeaders(const Headers &extra = {})
{
    Headers headers {{"Content-Type", Json}};
    headers += extra;
    return headers;
}

// A JSON value as text, for readable comparisons ("" when it is not a string).
QString text(const ordered_json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// What comes back for raw bytes sent on a fresh connection, and whether the server closed it.
struct Exchange
{
    QByteArray answer;
    bool closedByServer = false;
};

// Talks over a bare socket, because the malformed and half-finished requests below cannot be sent
// through the network manager. The wait ends when the server closes; if it keeps the connection
// open, the full waitMs passes and closedByServer stays false. A failed connect returns an empty
// answer, also with closedByServer false.
Exchange exchange(quint16 port, const QByteArray &bytes, int waitMs = 5000)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    Exchange result;
    if (!testsupport::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; },
                                waitMs))
        return result;
    socket.write(bytes);
    result.closedByServer = testsupport::waitUntil(
        [&] {
            result.answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        waitMs);
    // Picks up whatever arrived after the last poll, so a timed-out wait still returns all bytes
    // received so far.
    result.answer += socket.readAll();
    return result;
}

// The id is pasted between the quotes unescaped, so pass only text that needs no JSON escaping:
// "1" gives {"serverId":"1",...}. The device token is the text requestLogNamesNoSecret searches
// the log for; change both together.
QByteArray connectBody(const QByteArray &serverId)
{
    return R"({"serverId":")" + serverId +
        R"(","protocol":"ikev2","userId":"usr_1","deviceToken":"dev_tok_secret"})";
}
} // namespace

// Most tests share one server that lives in this process, so its answers depend on the event loop
// running while a test waits. Tests that need other connection limits build their own server and
// leave the shared one alone. A slot named with the suffix _data supplies the rows for the slot of
// the same name, which then runs once per row.
class TestDevBackend : public QObject
{
    Q_OBJECT

private:
    // Set in initTestCase, before the tests run; url() and connectTo() dereference it unchecked.
    std::unique_ptr<devbackend::DevBackendServer> _server;

    QUrl url(const QString &path) const { return QUrl(_server->origin() + path); }
    // QVERIFY returns without a value and so cannot be used in this function. A bad status is only
    // logged and the body returned as it is, leaving the caller's checks to fail.
    ordered_json connectTo(const QByteArray &serverId)
    {
        const auto result = fetch("POST", url("/api/connect"), jsonHeaders({{"X-API-Key", ApiKey}}),
                                  connectBody(serverId));
        if (result.status != 200)
            qWarning() << "connect answered" << result.status << result.body;
        return result.json();
    }

private Q_SLOTS:
    // Qt Test runs this once before the tests and skips them if it fails. Port 0 lets the system
    // choose the port, so port() and origin() are meaningful only after listenOn has succeeded.
    void initTestCase()
    {
        _server =
            std::make_unique<devbackend::DevBackendServer>(devbackend::BackendConfig {ApiKey});
        QVERIFY(_server->listenOn(QHostAddress::LocalHost, 0));
        QVERIFY(_server->port() != 0);
        QCOMPARE(_server->origin(), QStringLiteral("http://127.0.0.1:%1").arg(_server->port()));
    }

    // One request per row with the status it must get. The values in a row have to follow the
    // order and types of the columns: method, path, headers, body, status.
    void statuses_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<Headers>("headers");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");

        const Headers withKey = jsonHeaders({{"X-API-Key", ApiKey}});
        const Headers aiHeaders =
            jsonHeaders({{"X-Privacy-Mode", "zero-logging-ephemeral"}, {"X-User-Id", "usr_ai"}});

        // This route takes the key in X-API-Key only. The body is valid in the four refused rows,
        // so the key alone decides the 401.
        QTest::newRow("connect without key")
            << QByteArray("POST") << "/api/connect" << jsonHeaders() << connectBody("1") << 401;
        QTest::newRow("connect with wrong key")
            << QByteArray("POST") << "/api/connect" << jsonHeaders({{"X-API-Key", OtherKey}})
            << connectBody("1") << 401;
        // Sends the first 32 of the key's 64 characters. A comparison that stopped at the shorter
        // length would let this through.
        QTest::newRow("connect with key prefix")
            << QByteArray("POST") << "/api/connect" << jsonHeaders({{"X-API-Key", ApiKey.left(32)}})
            << connectBody("1") << 401;
        QTest::newRow("connect with key as bearer")
            << QByteArray("POST") << "/api/connect"
            << jsonHeaders({{"Authorization", "Bearer " + ApiKey}}) << connectBody("1") << 401;
        // The closing brace is missing, so the text does not parse. The next rows do parse but
        // have the wrong shape: an array, no serverId, and a number where text is required.
        QTest::newRow("connect malformed JSON") << QByteArray("POST") << "/api/connect" << withKey
                                                << QByteArray(R"({"serverId":"1")") << 400;
        QTest::newRow("connect array body")
            << QByteArray("POST") << "/api/connect" << withKey << QByteArray(R"(["1"])") << 400;
        QTest::newRow("connect without serverId") << QByteArray("POST") << "/api/connect" << withKey
                                                  << QByteArray(R"({"protocol":"ikev2"})") << 400;
        QTest::newRow("connect numeric serverId") << QByteArray("POST") << "/api/connect" << withKey
                                                  << QByteArray(R"({"serverId":1})") << 400;
        // Ids run from 1 to 11, so 12 is the first one past the end and must give 404, while 11
        // must still be found.
        QTest::newRow("connect unknown server")
            << QByteArray("POST") << "/api/connect" << withKey << connectBody("12") << 404;
        QTest::newRow("connect server 11")
            << QByteArray("POST") << "/api/connect" << withKey << connectBody("11") << 200;
        // The key is right and only the method is wrong. For a 405, statuses() also demands an
        // Allow header.
        QTest::newRow("connect with GET")
            << QByteArray("GET") << "/api/connect" << withKey << QByteArray() << 405;

        // Health is the reverse of connect: it takes the key as a bearer token and refuses it in
        // X-API-Key. The right key under another scheme name, "Token", is refused as well.
        QTest::newRow("health without key")
            << QByteArray("GET") << "/api/health" << Headers {} << QByteArray() << 401;
        QTest::newRow("health with wrong bearer")
            << QByteArray("GET") << "/api/health"
            << Headers {{"Authorization", "Bearer " + OtherKey}} << QByteArray() << 401;
        QTest::newRow("health with other scheme")
            << QByteArray("GET") << "/api/health" << Headers {{"Authorization", "Token " + ApiKey}}
            << QByteArray() << 401;
        QTest::newRow("health with X-API-Key only")
            << QByteArray("GET") << "/api/health" << Headers {{"X-API-Key", ApiKey}} << QByteArray()
            << 401;
        QTest::newRow("health with bearer")
            << QByteArray("GET") << "/api/health" << Headers {{"Authorization", "Bearer " + ApiKey}}
            << QByteArray() << 200;
        QTest::newRow("health with POST")
            << QByteArray("POST") << "/api/health"
            << Headers {{"Authorization", "Bearer " + ApiKey}} << QByteArray("{}") << 405;

        // The phone must be text made of digits only, with at least ten of them: nine give 400 and
        // ten give 200. "(21) 99999-8888" holds eleven digits but is refused for its separators,
        // and a JSON number is refused for its type.
        QTest::newRow("link without key")
            << QByteArray("POST") << "/api/link-whatsapp" << jsonHeaders()
            << QByteArray(R"({"userId":"usr_1","phone":"21999998888"})") << 401;
        QTest::newRow("link 9 digits")
            << QByteArray("POST") << "/api/link-whatsapp" << withKey
            << QByteArray(R"({"userId":"usr_1","phone":"219999988"})") << 400;
        QTest::newRow("link 10 digits")
            << QByteArray("POST") << "/api/link-whatsapp" << withKey
            << QByteArray(R"({"userId":"usr_1","phone":"2199999888"})") << 200;
        QTest::newRow("link with separators")
            << QByteArray("POST") << "/api/link-whatsapp" << withKey
            << QByteArray(R"({"userId":"usr_1","phone":"(21) 99999-8888"})") << 400;
        QTest::newRow("link numeric phone")
            << QByteArray("POST") << "/api/link-whatsapp" << withKey
            << QByteArray(R"({"userId":"usr_1","phone":21999998888})") << 400;
        QTest::newRow("link malformed") << QByteArray("POST") << "/api/link-whatsapp" << withKey
                                        << QByteArray("phone=21999998888") << 400;

        // No key is sent here, and the expected answer is 400 rather than 401: this route is open
        // and judges only the body.
        QTest::newRow("breach malformed") << QByteArray("POST") << "/api/security/breach-check"
                                          << jsonHeaders() << QByteArray("{") << 400;
        QTest::newRow("breach without identifier")
            << QByteArray("POST") << "/api/security/breach-check" << jsonHeaders()
            << QByteArray("{}") << 400;

        QTest::newRow("plans") << QByteArray("GET") << "/api/esim/plans" << Headers {}
                               << QByteArray() << 200;
        // A well-formed request for a plan that does not exist gives 404, while a request that
        // names no plan gives 400.
        QTest::newRow("purchase unknown plan")
            << QByteArray("POST") << "/api/esim/purchase" << jsonHeaders()
            << QByteArray(R"({"userId":"usr_1","planId":"esim_mars_1gb"})") << 404;
        QTest::newRow("purchase without planId")
            << QByteArray("POST") << "/api/esim/purchase" << jsonHeaders()
            << QByteArray(R"({"userId":"usr_1"})") << 400;

        // The user id is in the body but the X-User-Id header is absent. The header is required,
        // and the body's copy does not stand in for it.
        QTest::newRow("chat without user id")
            << QByteArray("POST") << "/api/ai/chat"
            << jsonHeaders({{"X-Privacy-Mode", "zero-logging-ephemeral"}})
            << QByteArray(R"({"prompt":"oi","model":"free","userId":"usr_ai","history":[]})")
            << 400;
        QTest::newRow("chat unknown model")
            << QByteArray("POST") << "/api/ai/chat" << aiHeaders
            << QByteArray(R"({"prompt":"oi","model":"acme/none","userId":"usr_ai","history":[]})")
            << 404;
        // An empty object instead of an empty list: the type of history is checked even when it
        // holds nothing.
        QTest::newRow("chat history not a list")
            << QByteArray("POST") << "/api/ai/chat" << aiHeaders
            << QByteArray(R"({"prompt":"oi","model":"free","userId":"usr_ai","history":{}})")
            << 400;

        QTest::newRow("unknown path")
            << QByteArray("GET") << "/api/nothing-here" << Headers {} << QByteArray() << 404;
        // Paths must match exactly: "/api/esim/plans" exists, but the same path with a slash at
        // the end does not.
        QTest::newRow("path with trailing slash")
            << QByteArray("GET") << "/api/esim/plans/" << Headers {} << QByteArray() << 404;
        QTest::newRow("root") << QByteArray("GET") << "/" << Headers {} << QByteArray() << 404;
    }

    // Beyond the status, every answer must be a JSON object, errors included. A body that does not
    // parse becomes a discarded value, fails is_object(), and is printed raw in the failure
    // message.
    void statuses()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(Headers, headers);
        QFETCH(QByteArray, body);
        QFETCH(int, status);

        const auto result = fetch(method, url(path), headers, body);
        QCOMPARE(result.status, status);
        const ordered_json json = result.json();
        QVERIFY2(json.is_object(), result.body.constData());
        if (status != 200)
            QVERIFY(json.contains("error"));
        if (status == 405)
            QVERIFY(!result.header("Allow").isEmpty());
    }

    // A request line that is not HTTP gets 400 at once, not a wait for more.
    void garbageRequestLineAnswers400_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The length is given because the data holds zero bytes; without it the array would end at
        // the first one, after four bytes. No line end is sent either, so the refusal cannot
        // depend on a complete line.
        QTest::newRow("binary") << QByteArray("\x16\x03\x01\x02\x00\x01\x00", 7);
        QTest::newRow("words") << QByteArray("HELLO THERE\r\n\r\n");
        QTest::newRow("no path") << QByteArray("GET api HTTP/1.1\r\n\r\n");
        QTest::newRow("other protocol") << QByteArray("GET / SPDY/3\r\n\r\n");
        // The line starting with a blank would continue the header before it. Such folding has to
        // be refused, not joined.
        QTest::newRow("folded header")
            << QByteArray("GET /api/esim/plans HTTP/1.1\r\nA: b\r\n c\r\n\r\n");
        QTest::newRow("line feeds only") << QByteArray("GET /api/esim/plans HTTP/1.1\nHost: x\n\n");
        // The request line ends properly but the header ends in bare line feeds, so "\r\n\r\n"
        // never arrives. A server that simply waited for that sequence would leave the client
        // hanging.
        QTest::newRow("line feed after a header")
            << QByteArray("GET /api/esim/plans HTTP/1.1\r\nHost: x\n\n");
    }

    // The client never closes its side, so closedByServer shows that the server ended the
    // connection after its answer.
    void garbageRequestLineAnswers400()
    {
        QFETCH(QByteArray, bytes);
        const Exchange result = exchange(_server->port(), bytes);
        QVERIFY2(result.answer.startsWith("HTTP/1.1 400 "), result.answer.constData());
        QVERIFY(result.closedByServer);
    }

    // The key is checked from the headers: a stranger's body is never waited for, let alone read.
    void unauthenticatedBodyIsRefusedBeforeItArrives()
    {
        // Announces 400,000,000 bytes and sends none. The expected 401, rather than 413, also
        // fixes the order of the checks: the key comes before the size.
        const Exchange result =
            exchange(_server->port(),
                     "POST /api/connect HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                     "Content-Length: 400000000\r\n\r\n");
        QVERIFY2(result.answer.startsWith("HTTP/1.1 401 "), result.answer.constData());
        QVERIFY(result.closedByServer);
    }

    // Only the head is sent, so the refusal has to come from Content-Length alone. The keyed row
    // carries the valid key, since without it the answer would be 401. Each length must stay above
    // its route's limit, so raise it if that limit grows.
    void oversizedBodyAnswers413_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("keyed route") << "POST /api/connect HTTP/1.1\r\nX-API-Key: " + ApiKey +
                "\r\nContent-Length: 300000\r\n\r\n";
        QTest::newRow("open route")
            << QByteArray("POST /api/ai/chat HTTP/1.1\r\nContent-Length: 10000000\r\n\r\n");
    }

    void oversizedBodyAnswers413()
    {
        QFETCH(QByteArray, head);
        const Exchange result = exchange(_server->port(), head);
        QVERIFY2(result.answer.startsWith("HTTP/1.1 413 "), result.answer.constData());
        QVERIFY(result.closedByServer);
    }

    // Uses its own server, because a 100 ms idle limit on the shared one could cut off other
    // tests. The 5000 ms that exchange waits is far longer, so a connection still open at its end
    // means the limit did not work.
    void idleConnectionIsClosed()
    {
        devbackend::DevBackendServer server(devbackend::BackendConfig {ApiKey});
        devbackend::ConnectionLimits limits;
        limits.idleTimeout = std::chrono::milliseconds(100);
        server.setLimits(limits);
        QVERIFY(server.listenOn(QHostAddress::LocalHost, 0));
        // Silent, and then half a request: neither holds the connection open.
        for (const QByteArray &bytes :
             {QByteArray(), QByteArray("GET /api/esim/plans HTTP/1.1\r\n")}) {
            const Exchange result = exchange(server.port(), bytes);
            QVERIFY(result.closedByServer);
            // The server closes without a word; even the half request gets no error answer.
            QCOMPARE(result.answer, QByteArray());
        }
    }

    // Idle connections beyond the limit give way: a real request still gets its answer at
    // once, and the connections that waited longest are the ones closed.
    void idleConnectionsCannotCrowdOutRequests()
    {
        // Twelve connections against a limit of four, so at least eight of them have to be closed.
        devbackend::DevBackendServer server(devbackend::BackendConfig {ApiKey});
        devbackend::ConnectionLimits limits;
        limits.maxConnections = 4;
        server.setLimits(limits);
        QVERIFY(server.listenOn(QHostAddress::LocalHost, 0));
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < 12; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(QHostAddress::LocalHost, server.port());
            // This blocks without running the event loop, yet it succeeds because the system
            // completes the connection for a listening port by itself. The server accepts it only
            // during the qWait below; without that pause the connections would be taken in a batch
            // and their ages would hardly differ.
            QVERIFY(idle.back()->waitForConnected(2000));
            QTest::qWait(5); // accepted in this order
        }
        // The clients learn of a close only while events run, so the count is polled until no more
        // than four are still connected.
        QVERIFY(testsupport::waitUntil([&] {
            return std::count_if(idle.begin(), idle.end(), [](const auto &socket) {
                       socket->readAll();
                       return socket->state() == QAbstractSocket::ConnectedState;
                   }) <= limits.maxConnections;
        }));
        // The front socket connected first, has waited longest, and so must be among the closed
        // ones.
        QCOMPARE(idle.front()->state(), QAbstractSocket::UnconnectedState);

        // The request is the thirteenth connection. The measured time covers connecting, the
        // answer and the close, and its 2 s bound is tighter than the 5 s exchange would allow.
        QElapsedTimer watch;
        watch.start();
        const Exchange result =
            exchange(server.port(), "GET /api/esim/plans HTTP/1.1\r\nConnection: close\r\n\r\n");
        QVERIFY2(result.answer.startsWith("HTTP/1.1 200 "), result.answer.constData());
        QVERIFY(watch.elapsed() < 2000);
    }

    // All three requests go out in one write, so the server has to find where each one ends. The
    // refused one in the middle has a two-byte body, "{}", which must not be read as the start of
    // the next request, and its 401 must not end the connection. The last one asks for the close
    // that lets exchange return early.
    void requestsFollowOneAnotherOnOneConnection()
    {
        const QByteArray plans = "GET /api/esim/plans HTTP/1.1\r\nHost: x\r\n\r\n";
        const QByteArray refused = "POST /api/connect HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}";
        const Exchange result =
            exchange(_server->port(),
                     plans + refused + "GET /api/esim/plans HTTP/1.1\r\nConnection: close\r\n\r\n");
        QCOMPARE(result.answer.count("HTTP/1.1 200 OK"), 2);
        QCOMPARE(result.answer.count("HTTP/1.1 401 "), 1);
        QVERIFY(result.closedByServer);
    }

    // Two connects to the same server must differ in user name and password but share the
    // endpoint. Each is also checked on its own, so a repeat that is malformed does not pass
    // merely by being different.
    void connectIssuesFreshCredentials()
    {
        const ordered_json first = connectTo("1");
        const ordered_json second = connectTo("1");
        for (const ordered_json &config : {first, second}) {
            QVERIFY(config["ikev2_username"].is_string());
            const auto password =
                QString::fromStdString(config["ikev2_password"].get<std::string>());
            QVERIFY(password.size() >= 16);
            // Neither the password nor the user name may contain '|'.
            QVERIFY(!password.contains(QLatin1Char('|')));
            QVERIFY(!QString::fromStdString(config["ikev2_username"].get<std::string>())
                         .contains(QLatin1Char('|')));

            const QHostAddress clientIp(
                QString::fromStdString(config["client_ip"].get<std::string>()));
            QVERIFY(!clientIp.isNull());
            QVERIFY(clientIp.isInSubnet(QHostAddress(QStringLiteral("10.10.0.0")), 16));

            const auto endpoint =
                QString::fromStdString(config["server_endpoint"].get<std::string>());
            QVERIFY2(
                QRegularExpression(QStringLiteral("^[a-z0-9.-]+:500$")).match(endpoint).hasMatch(),
                qPrintable(endpoint));
        }
        QVERIFY(first["ikev2_password"] != second["ikev2_password"]);
        QVERIFY(first["ikev2_username"] != second["ikev2_username"]);
        QCOMPARE(text(first["server_endpoint"]), text(second["server_endpoint"]));
    }

    // The set drops duplicates, so a size of 11 proves that no two ids share an endpoint. A change
    // in the number of servers has to be made here and in the rows for ids 11 and 12 in
    // statuses_data.
    void everyCatalogServerHasItsOwnGateway()
    {
        QSet<QString> hosts;
        for (int id = 1; id <= 11; ++id) {
            const ordered_json config = connectTo(QByteArray::number(id));
            // Indexing a const JSON object with a missing key is undefined behaviour, so the key
            // is checked before it is read.
            QVERIFY2(config.contains("server_endpoint"), qPrintable(QString::number(id)));
            hosts.insert(QString::fromStdString(config["server_endpoint"].get<std::string>()));
        }
        QCOMPARE(hosts.size(), 11);
    }

    // The server logs from this same process, so its lines can be caught by pointing the stderr
    // descriptor at a temporary file. Keep checks out of the redirected stretch: a failing QVERIFY
    // returns at once and would leave stderr pointing at the file.
    void requestLogNamesNoSecret()
    {
        QTemporaryFile capture;
        QVERIFY(capture.open());
        // Flushed before each switch, so that buffered text lands in the target it was written
        // for.
        std::fflush(stderr);
        const int savedStderr = ::dup(STDERR_FILENO);
        ::dup2(capture.handle(), STDERR_FILENO);
        // A status other than 200 makes connectTo print a warning, which would also be captured
        // and upset the line count below.
        const ordered_json config = connectTo("2");
        fetch("GET", url("/api/health"), {{"Authorization", "Bearer " + ApiKey}});
        std::fflush(stderr);
        ::dup2(savedStderr, STDERR_FILENO);
        ::close(savedStderr);

        // The redirected descriptor shares its file position with the capture, which therefore
        // stands at the end after the writes.
        capture.seek(0);
        const QByteArray log = capture.readAll();
        // Trimming removes the last line end, which would otherwise add an empty third entry to
        // the two lines.
        const QList<QByteArray> lines = log.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY2(QRegularExpression(QStringLiteral("^POST /api/connect 200 \\d+ ms$"))
                     .match(QString::fromUtf8(lines[0]))
                     .hasMatch(),
                 lines[0].constData());
        QVERIFY2(QRegularExpression(QStringLiteral("^GET /api/health 200 \\d+ ms$"))
                     .match(QString::fromUtf8(lines[1]))
                     .hasMatch(),
                 lines[1].constData());
        QVERIFY(!log.contains(ApiKey));
        QVERIFY(!log.contains("dev_tok_secret"));
        // The password is new with each connect, so the one to look for is taken from the answer
        // made during the capture.
        QVERIFY(
            !log.contains(QByteArray::fromStdString(config["ikev2_password"].get<std::string>())));
    }

    void healthAnswersOk()
    {
        const auto result =
            fetch("GET", url("/api/health"), {{"Authorization", "Bearer " + ApiKey}});
        QCOMPARE(result.status, 200);
        QCOMPARE(text(result.json()["status"]), QStringLiteral("ok"));
    }

    // Letter case, surrounding blanks and CPF punctuation must not matter, but the whole
    // identifier has to match: the last row starts with a listed address and goes on with ".br",
    // so it is not a hit.
    void breachCheck_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<bool>("exposed");

        QTest::newRow("sample e-mail") << "maria.silva@example.com" << true;
        QTest::newRow("sample e-mail in capitals") << "Maria.Silva@EXAMPLE.com" << true;
        QTest::newRow("sample e-mail with blanks") << "  john.doe@example.org " << true;
        QTest::newRow("sample CPF") << "123.456.789-09" << true;
        QTest::newRow("sample CPF digits only") << "12345678909" << true;
        QTest::newRow("unknown e-mail") << "nobody@example.net" << false;
        QTest::newRow("unknown CPF") << "987.654.321-00" << false;
        QTest::newRow("sample e-mail as prefix") << "maria.silva@example.com.br" << false;
    }

    void breachCheck()
    {
        QFETCH(QString, identifier);
        QFETCH(bool, exposed);

        // Built as JSON and dumped, so that the identifier is escaped properly whatever a new row
        // contains.
        const ordered_json body {{"identifier", identifier.toStdString()}};
        const auto result = fetch("POST", url("/api/security/breach-check"), jsonHeaders(),
                                  QByteArray::fromStdString(body.dump()));
        QCOMPARE(result.status, 200);
        const ordered_json json = result.json();
        QVERIFY(json["breachesFound"].is_number_integer());
        // The count and isSafe have to agree: an exposed identifier has a count above zero and
        // isSafe false. Recommendations are required in both cases.
        QCOMPARE(json["breachesFound"].get<int>() > 0, exposed);
        QCOMPARE(json["isSafe"].get<bool>(), !exposed);
        QVERIFY(json["recommendations"].is_array());
        QVERIFY(!json["recommendations"].empty());
    }

    void esimPlansCarryEveryPlanKey()
    {
        const auto result = fetch("GET", url("/api/esim/plans"));
        QCOMPARE(result.status, 200);
        const ordered_json plans = result.json()["plans"];
        QVERIFY(plans.is_array());
        // The number of plans is fixed here, so adding or removing one means changing this line.
        QCOMPARE(plans.size(), size_t(10));
        for (const auto &plan : plans) {
            for (const char *key : {"id", "countryCode", "region", "countryName", "flagEmoji",
                                    "networkType", "carrier", "recommendedVpnServerId"})
                QVERIFY2(plan[key].is_string(), key);
            for (const char *key : {"dataGb", "validityDays"})
                QVERIFY2(plan[key].is_number_integer(), key);
            // Prices may be whole or fractional numbers, whereas the data volume and validity
            // above must be integers.
            for (const char *key : {"priceBrl", "priceUsd"})
                QVERIFY2(plan[key].is_number(), key);
            for (const char *key : {"hotspotAllowed", "isPopular"})
                QVERIFY2(plan[key].is_boolean(), key);
            QVERIFY(plan["features"].is_array());
        }
        QCOMPARE(text(plans[0]["id"]), QStringLiteral("esim_br_1gb_7d"));
    }

    // Buys one plan and checks that the fields of the issued profile agree with each other, not
    // just that they are present.
    void esimPurchaseIssuesInstallableProfile()
    {
        const auto result = fetch("POST", url("/api/esim/purchase"), jsonHeaders(),
                                  R"({"userId":"usr_1","planId":"esim_us_5gb_30d"})");
        QCOMPARE(result.status, 200);
        const ordered_json esim = result.json()["esim"];
        QVERIFY(esim.is_object());

        const QStringList keys {"orderId",
                                "iccid",
                                "planId",
                                "countryCode",
                                "countryName",
                                "flagEmoji",
                                "carrier",
                                "networkType",
                                "totalDataMb",
                                "usedDataMb",
                                "remainingDataMb",
                                "validityDays",
                                "status",
                                "smdpAddress",
                                "matchingId",
                                "lpaString",
                                "appleUniversalLink",
                                "recommendedVpnServerId",
                                "purchasedAt",
                                "expiresAt"};
        // ordered_json keeps the keys in the order they were received, so this comparison covers
        // their order as well as their names. An added key fails it too.
        QStringList actual;
        for (const auto &item : esim.items())
            actual << QString::fromStdString(item.key());
        QCOMPARE(actual, keys);

        QCOMPARE(text(esim["planId"]), QStringLiteral("esim_us_5gb_30d"));
        // The 5 GB plan is counted in units of 1024: 5 * 1024 = 5120 MB.
        QCOMPARE(esim["totalDataMb"].get<int>(), 5 * 1024);
        QCOMPARE(text(esim["status"]), QStringLiteral("ACTIVE_READY"));

        const auto iccid = QString::fromStdString(esim["iccid"].get<std::string>());
        // The four fixed digits plus 15 or 16 more make 19 or 20 in all.
        QVERIFY2(QRegularExpression(QStringLiteral("^8955\\d{15,16}$")).match(iccid).hasMatch(),
                 qPrintable(iccid));
        // The last digit is the Luhn check digit of those before it, so chopped(1) removes it
        // before the digit is computed again.
        QCOMPARE(devbackend::esim::luhnCheckDigit(iccid.chopped(1)), iccid.back().digitValue());

        const QString lpa = text(esim["lpaString"]);
        QCOMPARE(lpa,
                 QStringLiteral("LPA:1$") + text(esim["smdpAddress"]) + QLatin1Char('$') +
                     text(esim["matchingId"]));
        // The comparison above would also hold with an empty matching id, so that case is ruled
        // out separately.
        QVERIFY(!text(esim["matchingId"]).isEmpty());

        const QUrl link(QString::fromStdString(esim["appleUniversalLink"].get<std::string>()));
        QCOMPARE(link.scheme(), QStringLiteral("https"));
        QCOMPARE(link.path(), QStringLiteral("/esim_qrcode_provisioning"));
        // The encoded form keeps the escapes visible: ':' must appear as %3A and '$' as %24.
        const QString encoded = link.query(QUrl::FullyEncoded);
        QVERIFY2(encoded.startsWith(QStringLiteral("carddata=LPA%3A1%24")), qPrintable(encoded));
        // "carddata=" is 9 characters long, so mid(9) is the value alone. Decoded, it must equal
        // lpaString.
        QCOMPARE(QUrl::fromPercentEncoding(encoded.mid(9).toLatin1()), lpa);
    }

    void luhnCheckDigit_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<int>("digit");
        // Doubling every second digit from the right, and taking 9 off results above 9, gives
        // 2+7+7+9+6+7+4+9+9+7 = 67, and 3 more reach 70.
        QTest::newRow("textbook") << "7992739871" << 3;
        // The sum is already a multiple of ten, where a plain 10 - sum % 10 would give 10 instead
        // of 0.
        QTest::newRow("zero sum") << "0000" << 0;
        QTest::newRow("card number") << "411111111111111" << 1;
    }

    void luhnCheckDigit()
    {
        QFETCH(QString, payload);
        QFETCH(int, digit);
        QCOMPARE(devbackend::esim::luhnCheckDigit(payload), digit);
    }

    void aiModelsCarryEveryModelKey()
    {
        const auto result = fetch("GET", url("/api/ai/models"));
        QCOMPARE(result.status, 200);
        const ordered_json models = result.json()["models"];
        QCOMPARE(models.size(), size_t(11));
        for (const auto &model : models) {
            for (const char *key : {"id", "name", "provider", "description", "badge", "colorHex"})
                QVERIFY2(model[key].is_string(), key);
            QVERIFY(model["isFree"].is_boolean());
        }
        // Pins the list order too: "free", the id used in the house model test below, comes first.
        QCOMPARE(text(models[0]["id"]), QStringLiteral("free"));
    }

    // The request names the model by its id, and the answer must carry the display name. The
    // prompt has blanks around it; only the text between them has to come back in the response.
    void aiChatAnswersAsTheModelAsked()
    {
        const Headers headers =
            jsonHeaders({{"X-Privacy-Mode", "zero-logging-ephemeral"}, {"X-User-Id", "usr_ai"}});
        const auto result =
            fetch("POST", url("/api/ai/chat"), headers,
                  R"({"prompt":"  Como proteger meu Wi-Fi? ","model":"deepseek/deepseek-chat",)"
                  R"("userId":"usr_ai","history":[{"role":"assistant","content":"Olá"}]})");
        QCOMPARE(result.status, 200);
        const ordered_json json = result.json();
        QCOMPARE(text(json["modelName"]), QStringLiteral("DeepSeek V3"));
        const auto answer = QString::fromStdString(json["response"].get<std::string>());
        QVERIFY2(answer.contains(QStringLiteral("Como proteger meu Wi-Fi?")), qPrintable(answer));
    }

    // The house model's prompts get no text back, so the app answers them with its own engine.
    void aiChatLeavesTheHouseModelToTheApp()
    {
        const Headers headers =
            jsonHeaders({{"X-Privacy-Mode", "zero-logging-ephemeral"}, {"X-User-Id", "usr_ai"}});
        const auto result =
            fetch("POST", url("/api/ai/chat"), headers,
                  R"({"prompt":"Meu celular tem vírus?","model":"free","userId":"usr_ai",)"
                  R"("history":[]})");
        QCOMPARE(result.status, 200);
        const ordered_json json = result.json();
        // The key must be present with a null value. "reply" and "text" must be missing
        // altogether, so no other field offers an answer.
        QVERIFY(json["response"].is_null());
        QVERIFY(!json.contains("reply"));
        QVERIFY(!json.contains("text"));
        QCOMPARE(text(json["modelName"]), QStringLiteral("Kelvane Free"));
    }
};

// Supplies main() with a core application and no GUI, which is enough for sockets and timers. The
// .moc include below is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDevBackend)
#include "test_devbackend.moc"
