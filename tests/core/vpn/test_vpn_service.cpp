/*
 * Runs KelvaneVpnService against a fake HTTP backend and a fake VPN host. connect() posts to
 * /api/connect, checks the answer and hands user name, password and host to the tunnel adapter,
 * whose call shows up in the fake host's list. Tests put an answer on a route, make the call and
 * then compare error texts, log lines, host calls and stored files. The service keeps its state in
 * static members, so the Rig resets it before and after, and on the way out searches the captured
 * log for secrets.
 */
#include "core/app/identities.h"
#include "core/vpn/kelvane_vpn_service.h"
#include "core/vpn/tunnel_adapter.h"
#include "engine/debug_log.h"
#include "engine/platform/network_interfaces.h"
#include "tests/support/await.h"
#include "tests/support/fake_backend.h"
#include "tests/support/fake_vpn_host.h"
#include "tests/support/test_environment.h"

#include <QRegularExpression>
#include <QTest>

using namespace kelvane;
using testsupport::await;
using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::FakeVpnHost;

namespace {

// A complete answer. The endpoint carries a port so that its removal can be checked, and the
// password is the text that the Rig's destructor looks for in the log.
const QByteArray kGoodConfig =
    "{\"ikev2_username\":\"eap-user\",\"ikev2_password\":\"s3cr3t-pass\","
    "\"server_endpoint\":\"gw1.example.net:500\",\"client_ip\":\"10.10.3.4\"}";

// Holds the fakes for one test. The host is built from the messenger and so follows it, and the
// environment, declared first, is destroyed last.
struct Rig
{
    testsupport::TestEnvironment env;
    FakeBackend backend;
    engine::InProcessMessenger messenger;
    FakeVpnHost host {&messenger.hostSide()};
    engine::log::Capture log;

    Rig()
    {
        backend.installAsBackend();
        engine::setCoreMessenger(&messenger.coreSide());
        // Adapter and service both outlive a test, so cached ids, a kept config or the attempt
        // count of an earlier test would show up in this one without the two resets.
        TunnelAdapter::resetForTesting();
        KelvaneVpnService::resetForTesting();
        // Without this, a VPN running on the test machine could be taken for the service's own
        // tunnel.
        engine::platform::setNetworkInterfaceListerForTesting(
            [] { return QList<engine::platform::NetworkInterfaceInfo> {}; });
        // A healthy server is the default; the health tests replace this route.
        backend.setJson("GET", QStringLiteral("/api/health"), "{\"status\":\"ok\"}");
    }
    ~Rig()
    {
        // No line of any test may hold the tunnel password, the device token or the API key.
        const QString token = KelvaneVpnService::_cachedDeviceToken;
        // Has to run before the resets below, while the service still holds its token. An empty
        // token is skipped, because every line contains the empty string. A destructor cannot fail
        // a test by returning early, so a hit ends the whole program through qFatal.
        for (const QString &line : log.lines()) {
            if (line.contains(QLatin1String("s3cr3t-pass")) ||
                (!token.isEmpty() && line.contains(token)) ||
                line.contains(QString::fromLatin1(FakeBackend::defaultApiKey())))
                qFatal("secret in log line: %s", qPrintable(line));
        }
        TunnelAdapter::resetForTesting();
        KelvaneVpnService::resetForTesting();
        engine::platform::setNetworkInterfaceListerForTesting({});
        engine::setCoreMessenger(nullptr);
    }

    // Turns the outcome of connect() into text, so that tests can compare it in one line. "<no
    // error>" means that nothing was thrown; the returned bool is dropped. Exceptions that do not
    // derive from engine::Error pass through.
    QString connectError(const QString &serverId = QStringLiteral("1"))
    {
        try {
            await(KelvaneVpnService::connect(serverId));
        } catch (const engine::Error &e) {
            return e.toString();
        }
        return QStringLiteral("<no error>");
    }
};

} // namespace

// Each test slot builds its own Rig, so the tests can run singly and in any order. They read the
// service's underscore members directly to see state that has no other way out.
class TestVpnService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void connectFetchesValidatesAndStarts()
    {
        Rig rig;
        rig.backend.setJson("POST", QStringLiteral("/api/connect"), kGoodConfig);
        QVERIFY(await(KelvaneVpnService::connect(QStringLiteral("11"))));

        // value(0) yields an empty request if none was made, so a missing request fails the
        // comparisons instead of reading past the list.
        const auto request = rig.backend.requestsTo(QStringLiteral("/api/connect")).value(0);
        QCOMPARE(request.header("X-API-Key"), FakeBackend::defaultApiKey());
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // Read after connect(), by which time both ids are filled in; the body is compared with
        // these and not with fixed values.
        const QString userId = KelvaneVpnService::_cachedUserId;
        const QString token = KelvaneVpnService::_cachedDeviceToken;
        // The body is compared as text, which also pins the order of the keys and the absence of
        // spaces.
        QCOMPARE(QString::fromUtf8(request.body),
                 QStringLiteral("{\"serverId\":\"11\",\"protocol\":\"ikev2\",\"userId\":\"%1\","
                                "\"deviceToken\":\"%2\"}")
                     .arg(userId, token));

        const auto &args = rig.host.calls.last().arguments;
        QCOMPARE(rig.host.calls.last().method, QStringLiteral("connect"));
        // The port is dropped on the way: "gw1.example.net:500" becomes "gw1.example.net".
        QCOMPARE(args.find(QStringLiteral("Server"))->toString(),
                 QStringLiteral("gw1.example.net"));
        QCOMPARE(args.find(QStringLiteral("Username"))->toString(), QStringLiteral("eap-user"));
        QCOMPARE(args.find(QStringLiteral("Password"))->toString(), QStringLiteral("s3cr3t-pass"));
        QCOMPARE(KelvaneVpnService::currentClientIp().value(), QStringLiteral("10.10.3.4"));
        QVERIFY(rig.log.contains(QStringLiteral("🟢 [VPN] CONNECT() RETURNING SUCCESS")));
        // The user name stays readable and only the part after the bar is masked. Of the API key
        // the log shows just the length.
        QVERIFY(rig.log.contains(QStringLiteral("🔵 [VPN] Credential: eap-user|***REDACTED***")));
        QVERIFY(rig.log.contains(QStringLiteral("\"deviceToken\":\"***REDACTED***\"")));
        QVERIFY(rig.log.contains(QStringLiteral("🔵 [VPN] X-API-Key length: 64")));
    }

    // The host is what stands before the colon, or the whole text if there is none.
    void endpointHostPart_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("host");
        QTest::newRow("host:port") << "gw.example:4500"
                                   << "gw.example";
        QTest::newRow("host alone") << "gw.example"
                                    << "gw.example";
        QTest::newRow("address:port") << "203.0.113.7:500"
                                      << "203.0.113.7";
        QTest::newRow("single label") << "gateway"
                                      << "gateway";
    }

    void endpointHostPart()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, host);
        Rig rig;
        // The endpoint is pasted into the JSON text unescaped, which works because no row holds a
        // quote, backslash or control character.
        rig.backend.setJson(
            "POST", QStringLiteral("/api/connect"),
            QStringLiteral(
                "{\"ikev2_username\":\"u\",\"ikev2_password\":\"p\",\"server_endpoint\":\"%1\"}")
                .arg(endpoint)
                .toUtf8());
        QVERIFY(await(KelvaneVpnService::connect(QStringLiteral("1"))));
        QCOMPARE(rig.host.calls.last().arguments.find(QStringLiteral("Server"))->toString(), host);
        // This answer has no client_ip. The field is optional: connecting succeeds and the address
        // stays unset.
        QVERIFY(!KelvaneVpnService::currentClientIp().has_value());
    }

    // Only a host name or address, with an optional port, may reach the system's VPN profile.
    void malformedEndpointIsAConfigurationError_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::newRow("two colons") << "a:b:c";
        QTest::newRow("empty port") << "gw.example:";
        QTest::newRow("port 0") << "gw.example:0";
        QTest::newRow("port too large") << "gw.example:65536";
        QTest::newRow("blank") << "gw example";
        QTest::newRow("path") << "gw.example/x";
        QTest::newRow("line break") << "gw.example\n[2000-01-01T00:00:00Z] forged";
        QTest::newRow("user info") << "eve@gw.example";
        QTest::newRow("leading hyphen") << "-gw.example";
        QTest::newRow("bad address") << "203.0.113.256";
        QTest::newRow("IPv6 literal") << "[2001:db8::1]:500";
    }

    void malformedEndpointIsAConfigurationError()
    {
        QFETCH(QString, endpoint);
        Rig rig;
        json config {{"ikev2_username", "u"}, {"ikev2_password", "p"}};
        // Goes through the JSON library and not through arg(), because the row with the line break
        // needs escaping. Pasted in raw, it would fail as bad JSON before the endpoint check was
        // reached.
        config["server_endpoint"] = endpoint.toStdString();
        rig.backend.setJson("POST", QStringLiteral("/api/connect"),
                            QByteArray::fromStdString(config.dump()));
        // The message is the same for all rows and does not quote the endpoint, so a line break in
        // it cannot reach the error text.
        QCOMPARE(rig.connectError(),
                 QStringLiteral("Exception: Invalid server_endpoint in config: expected a host "
                                "name or address with an optional port"));
        // The check comes before the tunnel is asked for, so the host hears nothing of a rejected
        // endpoint.
        QCOMPARE(rig.host.callCount(QStringLiteral("connect")), 0);
    }

    // A 200 whose body is cut off mid-way is a network failure; the password it began to carry
    // shows up in no message and no log line (the rig checks every line).
    void cutOffAnswerFailsWithoutShowingThePassword()
    {
        Rig rig;
        FakeResponse cut;
        cut.body = kGoodConfig;
        // Cuts just before the quote that opens the endpoint's key, at byte 60. The part that does
        // arrive therefore holds the user name and the complete password.
        cut.cutOffAfter = kGoodConfig.indexOf("\"server_endpoint");
        rig.backend.setRoute("POST", QStringLiteral("/api/connect"), cut);
        const QString error = rig.connectError();
        // The failure counts as one of the network, not as bad JSON, although the text received
        // would not parse either.
        QVERIFY2(error.startsWith(QStringLiteral("SocketException: ")), qPrintable(error));
        QVERIFY(!error.contains(QLatin1String("s3cr3t-pass")));
        QCOMPARE(rig.host.callCount(QStringLiteral("connect")), 0);
    }

    // Texts built from an answer are redacted and cut before they reach a message or a line.
    void errorTextsFromAnAnswerAreRedactedAndShort_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The password stands at the very front of more than 20000 bytes, so shortening alone
        // would leave it in view. Both steps, redacting and cutting, have to work.
        QTest::newRow("long error body")
            << 500
            << "{\"ikev2_password\":\"s3cr3t-pass\",\"trace\":\"" + QByteArray(20000, 'x') + "\"}";
        // Lacks the closing brace, so the password sits in text that cannot be parsed, and a
        // decode error that quoted its input would show it.
        QTest::newRow("malformed JSON")
            << 200 << QByteArray("{\"ikev2_password\":\"s3cr3t-pass\" x");
    }

    void errorTextsFromAnAnswerAreRedactedAndShort()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Rig rig;
        rig.backend.setJson("POST", QStringLiteral("/api/connect"), body, status);
        const QString error = rig.connectError();
        QVERIFY(!error.contains(QLatin1String("s3cr3t-pass")));
        QVERIFY2(error.size() < 700, qPrintable(error.left(100)));
        // The same limit holds for the log, where the answer's body is written as well.
        for (const QString &line : rig.log.lines())
            QVERIFY2(line.size() < 700, qPrintable(line.left(100)));
    }

    // The password is found by what the answer means, not by how its key is written: hidden
    // under its key in any spelling, wherever its text appears again, and whole when it is not
    // text (which is then no password at all). The device token and the API key likewise.
    // `shown` is part of what the user reads (the error) or, for a 200, of the logged body.
    void secretsAreHiddenHoweverTheyAreSpelled_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("hidden");
        // What most rows must keep out of sight; the others bring their own list.
        const QStringList password {QStringLiteral("s3cr3t-pass")};
        // The remaining required fields, without braces or outer commas, for rows with status 200.
        // With them present, the password is the one field that can be missing.
        const QByteArray rest =
            R"("ikev2_username":"eap-user","server_endpoint":"gw1.example.net")";
        QTest::newRow("plain key") << 500 << QByteArray(R"({"ikev2_password":"s3cr3t-pass"})")
                                   << R"(500 - {"ikev2_password":"***REDACTED***"})" << password;
        QTest::newRow("\\u005f escape")
            << 500 << QByteArray(R"({"ikev2\u005fpassword":"s3cr3t-pass"})")
            << R"(500 - {"ikev2_password":"***REDACTED***"})" << password;
        QTest::newRow("letters escaped")
            << 500 << QByteArray(R"({"\u0069kev2_p\u0061ssword":"s3cr3t-pass","code":7})")
            << R"(500 - {"ikev2_password":"***REDACTED***","code":7})" << password;
        QTest::newRow("escape in the value")
            << 500 << QByteArray(R"({"ikev2_password":"s3cr3t\u002dpass"})")
            << R"({"ikev2_password":"***REDACTED***"})" << password;
        QTest::newRow("nested")
            << 500 << QByteArray(R"({"error":{"request":{"ikev2\u005Fpassword":"s3cr3t-pass"}}})")
            << R"({"error":{"request":{"ikev2_password":"***REDACTED***"}}})" << password;
        // Valid apart from the spelling of its key, so connect() succeeds and `shown` is looked up
        // in the log. The angle brackets survive, which shows that within another value just the
        // password itself is replaced.
        QTest::newRow("repeated under another key, 200")
            << 200 << R"({"ikev2\u005fpassword":"s3cr3t-pass","echo":"<s3cr3t-pass>",)" + rest + "}"
            << R"("echo":"<***REDACTED***>")" << password;
        // The two pieces are listed separately, since a search for the joined password would miss
        // an array printed as it came.
        QTest::newRow("array password")
            << 200 << R"({"ikev2_password":["s3cr3t","-pass"],)" + rest + "}"
            << "Missing required field in config: ikev2_password"
            << QStringList {QStringLiteral("s3cr3t"), QStringLiteral("-pass")};
        QTest::newRow("object password")
            << 200 << R"({"ikev2_password":{"v":"s3cr3t-pass"},)" + rest + "}"
            << "Missing required field in config: ikev2_password" << password;
        // A number is not converted to text: the field counts as missing, and the digits must not
        // appear in the error or the log.
        QTest::newRow("number password") << 200 << R"({"ikev2_password":73317331,)" + rest + "}"
                                         << "Missing required field in config: ikev2_password"
                                         << QStringList {QStringLiteral("73317331")};
        // Both spellings decode to the same key. The answer is refused as a whole and neither
        // value may be shown, as it is open which one is meant.
        QTest::newRow("duplicate key, escaped twin")
            << 200
            << R"({"ikev2_password":"decoy-pass","ikev2\u005fpassword":"s3cr3t-pass",)" + rest + "}"
            << "FormatException: an object of the JSON text has a key twice"
            << QStringList {QStringLiteral("s3cr3t-pass"), QStringLiteral("decoy-pass")};
        // The twins stand at opposite ends of the object, so the check cannot rely on comparing
        // neighbours.
        QTest::newRow("duplicate key, same spelling")
            << 200
            << R"({"ikev2_password":"decoy-pass",)" + rest + R"(,"ikev2_password":"s3cr3t-pass"})"
            << "FormatException: an object of the JSON text has a key twice"
            << QStringList {QStringLiteral("s3cr3t-pass"), QStringLiteral("decoy-pass")};
        // Text that is not JSON but names the password key is withheld whole, with its length in
        // its place: 15 bytes up to the equals sign and 11 of password make 26.
        QTest::newRow("not JSON, names the key") << 500 << QByteArray("ikev2_password=s3cr3t-pass")
                                                 << "500 - (26 bytes withheld" << password;
        // The last brace is missing, so this is not JSON, and the key is still recognised through
        // its escape.
        QTest::newRow("cut-off JSON, escaped key")
            << 500 << QByteArray(R"({"ikev2\u005fpassword":"s3cr3t-pass")") << "bytes withheld"
            << password;
        // %5F is the underscore and %61 the letter "a", so the key has to be recognised through
        // URL escapes too.
        QTest::newRow("not JSON, URL-escaped key")
            << 500 << QByteArray("ikev2%5Fp%61ssword=s3cr3t-pass") << "bytes withheld" << password;
        // %TOKEN% is replaced by the stored device token when the test runs. The key "echo" says
        // nothing, so the token must be found by its value.
        QTest::newRow("device token echoed")
            << 500 << QByteArray(R"({"echo":"%TOKEN%"})") << R"({"echo":"***REDACTED***"})"
            << QStringList {QStringLiteral("%TOKEN%")};
        QTest::newRow("device token key escaped")
            << 500 << QByteArray(R"({"device\u0054oken":"tok-9f8e7d"})")
            << R"({"deviceToken":"***REDACTED***"})" << QStringList {QStringLiteral("tok-9f8e7d")};
        // Plain text without the password key is not withheld; the API key is cut out and the
        // words around it remain.
        QTest::newRow("API key in plain text")
            << 500 << QByteArray("upstream refused %KEY%")
            << "500 - upstream refused ***REDACTED***" << QStringList {QStringLiteral("%KEY%")};
        // The counterpart to the rows above: harmless text must come through unchanged, or users
        // would lose useful messages.
        QTest::newRow("plain text is shown")
            << 500 << QByteArray("Bad Gateway") << "500 - Bad Gateway" << QStringList {};
    }

    void secretsAreHiddenHoweverTheyAreSpelled()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        QFETCH(QStringList, hidden);
        Rig rig;
        // 48 hex digits after the prefix. A fixed token, written to its file before connect(), is
        // known in advance and can be put into the answer.
        const QByteArray token = "dtok_" + QByteArray("c0ffee42").repeated(6);
        const QByteArray key = FakeBackend::defaultApiKey();
        rig.env.writeDocument(identities::kDeviceTokenFile, token);
        body.replace("%TOKEN%", token).replace("%KEY%", key);
        // The same replacement as in the body, so that the search below looks for the real values
        // and not for the placeholders.
        hidden.replaceInStrings(QStringLiteral("%TOKEN%"), QString::fromLatin1(token));
        hidden.replaceInStrings(QStringLiteral("%KEY%"), QString::fromLatin1(key));
        rig.backend.setJson("POST", QStringLiteral("/api/connect"), body, status);

        const QString error = rig.connectError();
        // Just the row with the password repeated under another key ends here. The other rows with
        // status 200 are refused for their password or a duplicate key.
        if (error == QLatin1String("<no error>")) {
            QCOMPARE(rig.log.count(QStringLiteral("Response body: ")), 1);
            QVERIFY2(rig.log.contains(shown), qPrintable(rig.log.lines().join(u'\n')));
        } else {
            QVERIFY2(error.contains(shown), qPrintable(error));
            QCOMPARE(rig.host.callCount(QStringLiteral("connect")), 0);
        }
        // Both places are searched whatever the outcome, since a failed connect() logs as well.
        for (const QString &secret : hidden) {
            QVERIFY2(!error.contains(secret), qPrintable(error));
            for (const QString &line : rig.log.lines())
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
    }

    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("500") << 500 << QByteArray("boom")
                             << "Exception: Failed to fetch config: 500 - boom";
        // The first ten bytes end inside the first key. They name no secret, so they are shown as
        // they stand.
        QTest::newRow("201 is no success") << 201 << kGoodConfig.left(10)
                                           << "Exception: Failed to fetch config: 201 - " +
                QString::fromUtf8(kGoodConfig.left(10));
        QTest::newRow("204 is no success")
            << 204 << QByteArray() << "Exception: Failed to fetch config: 204 - ";
        QTest::newRow("missing username")
            << 200 << QByteArray("{\"ikev2_password\":\"p\",\"server_endpoint\":\"h\"}")
            << "Exception: Missing required field in config: ikev2_username";
        // An empty password is treated like a missing one.
        QTest::newRow("empty password")
            << 200
            << QByteArray(
                   "{\"ikev2_username\":\"u\",\"ikev2_password\":\"\",\"server_endpoint\":\"h\"}")
            << "Exception: Missing required field in config: ikev2_password";
        // null is taken as a config without fields, so the complaint is about the user name, the
        // first field checked.
        QTest::newRow("json null") << 200 << QByteArray("null")
                                   << "Exception: Missing required field in config: ikev2_username";
        // A number here is a type error, whereas a number as the password is reported as a missing
        // field.
        QTest::newRow("endpoint not text")
            << 200
            << QByteArray(
                   "{\"ikev2_username\":\"u\",\"ikev2_password\":\"p\",\"server_endpoint\":500}")
            << "type 'number' is not a subtype of type 'String'";
        QTest::newRow("array body")
            << 200 << QByteArray("[1]")
            << "type 'array' is not a subtype of type 'Map<String, dynamic>?'";
    }

    void failures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        Rig rig;
        rig.backend.setJson("POST", QStringLiteral("/api/connect"), body, status);
        QCOMPARE(rig.connectError(), message);
        QCOMPARE(rig.host.callCount(QStringLiteral("connect")), 0);
        QVERIFY(rig.log.contains(QStringLiteral("🔴 [VPN] CONNECT() FAILED")));
        // The end line is written on failure too. Its number is 1 for each row because the Rig has
        // reset the service.
        QVERIFY(rig.log.contains(QStringLiteral("🔵 [VPN] CONNECT() END (attempt #1)")));
    }

    void badJsonRaisesTheDecodeErrorAndKeepsNoConfig()
    {
        Rig rig;
        rig.backend.setJson("POST", QStringLiteral("/api/connect"), "{not json");
        QVERIFY(rig.connectError().startsWith(QStringLiteral("FormatException: ")));
        QVERIFY(rig.log.contains(QStringLiteral("🔴 [VPN] JSON DECODE FAILED")));
        // Decoding fails before there is anything to keep, so the config stays unset.
        QVERIFY(!KelvaneVpnService::_currentConfig.has_value());
    }

    // The config is stored once it has been decoded, before its fields are checked. A kept config
    // is therefore no sign that connecting succeeded. The error itself does not matter here.
    void rejectedConfigIsStillKept()
    {
        Rig rig;
        rig.backend.setJson("POST", QStringLiteral("/api/connect"), "{\"ikev2_username\":\"u\"}");
        rig.connectError();
        QVERIFY(KelvaneVpnService::_currentConfig.has_value());
    }

    void hostRefusalIsRaisedUnchanged()
    {
        Rig rig;
        rig.backend.setJson("POST", QStringLiteral("/api/connect"), kGoodConfig);
        rig.host.connectError = engine::StreamError {
            QStringLiteral("ARGS_ERR"), QStringLiteral("Arguments missing"), {}};
        // The host's exception reaches the caller with its code and message, without the
        // "Exception: " wrapping of the service's own errors.
        QCOMPARE(rig.connectError(),
                 QStringLiteral("PlatformException(ARGS_ERR, Arguments missing, null, null)"));
        QVERIFY(
            rig.log.contains(QStringLiteral("🔴 [VPN] PlatformException - native platform error")));
    }

    void secondConnectDisconnectsFirst()
    {
        Rig rig;
        rig.backend.setJson("POST", QStringLiteral("/api/connect"), kGoodConfig);
        QVERIFY(await(KelvaneVpnService::connect(QStringLiteral("1"))));
        // Saved by hand so that there is a session file for the second connect() to remove through
        // its disconnect.
        await(KelvaneVpnService::saveActiveSessionState(QStringLiteral("1"),
                                                        QStringLiteral("10.10.3.4")));
        QVERIFY(await(KelvaneVpnService::connect(QStringLiteral("2"))));
        QStringList methods;
        // State queries are left out, as the order of starting and stopping is what counts here.
        for (const auto &call : rig.host.calls)
            if (call.method != QLatin1String("getCurrentState"))
                methods << call.method;
        QCOMPARE(methods,
                 (QStringList {QStringLiteral("connect"), QStringLiteral("disconnect"),
                               QStringLiteral("connect")}));
        QCOMPARE(rig.backend.requestCount(QStringLiteral("/api/connect")), 2);
        // The first tunnel's session must not survive it, and the second connect() has not written
        // one of its own.
        QVERIFY(!rig.env.hasDocument(KelvaneVpnService::kSessionFile));
    }

    // Disconnecting with nothing up is no error, and a config that was never set is logged as
    // having 0 entries.
    void disconnectWithoutTunnelCompletes()
    {
        Rig rig;
        await(KelvaneVpnService::disconnect());
        QVERIFY(rig.log.contains(QStringLiteral("🟢 [VPN] DISCONNECT SUCCESSFUL")));
        QVERIFY(rig.log.contains(QStringLiteral("🔵 [VPN] Previous config had 0 entries")));
    }

    void failedStopKeepsConfigAndSession()
    {
        Rig rig;
        rig.backend.setJson("POST", QStringLiteral("/api/connect"), kGoodConfig);
        QVERIFY(await(KelvaneVpnService::connect(QStringLiteral("1"))));
        await(KelvaneVpnService::saveActiveSessionState(QStringLiteral("1"), std::nullopt));
        rig.host.disconnectError =
            engine::StreamError {QStringLiteral("E"), QStringLiteral("no"), {}};
        // disconnect() does not throw when the host refuses; the failure shows in the log alone.
        // Config and session file stay, since the tunnel may still be up.
        await(KelvaneVpnService::disconnect());
        QVERIFY(rig.log.contains(QStringLiteral("🔴 [VPN] DISCONNECT FAILED")));
        QVERIFY(rig.log.contains(QStringLiteral("🔴 [VPN] Platform error code: E")));
        QVERIFY(KelvaneVpnService::_currentConfig.has_value());
        QVERIFY(rig.env.hasDocument(KelvaneVpnService::kSessionFile));
    }

    void health_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("never");
        QTest::addColumn<bool>("healthy");
        QTest::addColumn<QString>("line");
        QTest::newRow("200") << 200 << false << true << "🟢 [VPN] Server is HEALTHY";
        QTest::newRow("503") << 503 << false << false
                             << "🟡 [VPN] Server returned non-200 status";
        // The status 200 has no effect in this row, because the answer never arrives and the 5
        // second limit decides.
        QTest::newRow("no answer")
            << 200 << true << false << "🔴 [VPN] TIMEOUT EXCEEDED (5 seconds)";
    }

    void health()
    {
        QFETCH(int, status);
        QFETCH(bool, never);
        QFETCH(bool, healthy);
        QFETCH(QString, line);
        Rig rig;
        // Filled by position: the fourth value is the delay before the answer, the fifth says that
        // it never comes.
        FakeResponse response {status, "{}", {}, {}, never, {}};
        rig.backend.setRoute("GET", QStringLiteral("/api/health"), response);
        QCOMPARE(await(KelvaneVpnService::checkServerHealth()), healthy);
        QVERIFY2(rig.log.contains(line), qPrintable(rig.log.lines().join(QLatin1Char('\n'))));
        // The health check sends the key as a bearer token, while connect() sends the same key as
        // X-API-Key.
        QCOMPARE(
            rig.backend.requestsTo(QStringLiteral("/api/health")).value(0).header("Authorization"),
            "Bearer " + FakeBackend::defaultApiKey());
    }

    // An answer after 6000 ms misses the 5 second limit, so even a 200 counts as unhealthy.
    void healthAfterSixSecondsIsUnhealthy()
    {
        Rig rig;
        rig.backend.setRoute("GET", QStringLiteral("/api/health"),
                             FakeResponse {200, "{}", {}, engine::time::Millis(6000), false, {}});
        QVERIFY(!await(KelvaneVpnService::checkServerHealth()));
    }

    void healthWithUnreachableHostIsASocketError()
    {
        Rig rig;
        // Set after the Rig has installed its backend, to point the service away from it. Nothing
        // is expected to listen on port 1, so the connection is refused.
        qputenv("KELVANE_BACKEND_ORIGIN", "http://127.0.0.1:1");
        QVERIFY(!await(KelvaneVpnService::checkServerHealth()));
        QVERIFY(rig.log.contains(QStringLiteral("🔴 [VPN] SOCKET EXCEPTION - Network issue")));
    }

    void sessionFileRoundTrip()
    {
        Rig rig;
        // With no address known, assignedIp is written as null and not left out. The pattern below
        // also fixes the key order and a time with milliseconds and no zone suffix.
        await(KelvaneVpnService::saveActiveSessionState(QStringLiteral("5"), std::nullopt));
        const QString text =
            QString::fromUtf8(rig.env.readDocument(KelvaneVpnService::kSessionFile));
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^\\{\"serverId\":\"5\",\"assignedIp\":null,\"connectedAt\":"
                                    "\"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\"\\}$"))
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
        QCOMPARE(QString::fromStdString(await(KelvaneVpnService::loadActiveSessionState())
                                            ->at("serverId")
                                            .get<std::string>()),
                 QStringLiteral("5"));
        // Valid JSON that is not an object, and then text that is not JSON at all: both load as no
        // session, without an exception.
        rig.env.writeDocument(KelvaneVpnService::kSessionFile, "[1,2]");
        QVERIFY(!await(KelvaneVpnService::loadActiveSessionState()).has_value());
        rig.env.writeDocument(KelvaneVpnService::kSessionFile, "{broken");
        QVERIFY(!await(KelvaneVpnService::loadActiveSessionState()).has_value());
        await(KelvaneVpnService::clearActiveSessionState());
        QVERIFY(!rig.env.hasDocument(KelvaneVpnService::kSessionFile));
        // Clearing again with the file already gone must not throw.
        await(KelvaneVpnService::clearActiveSessionState());
    }

    void linkUserPhone()
    {
        Rig rig;
        rig.backend.setJson("POST", QStringLiteral("/api/link-whatsapp"), "{}");
        // Six digits are too few, and the number is refused before a request is sent.
        QVERIFY(!await(KelvaneVpnService::linkUserPhone(QStringLiteral("123-456"))));
        QCOMPARE(rig.backend.requestCount(QStringLiteral("/api/link-whatsapp")), 0);
        // Only the digits are kept: "(21) 99999-8888" is sent and stored as "21999998888".
        QVERIFY(await(KelvaneVpnService::linkUserPhone(QStringLiteral("(21) 99999-8888"))));
        QCOMPARE(rig.backend.requestsTo(QStringLiteral("/api/link-whatsapp")).value(0).body,
                 QByteArray("{\"userId\":\"") + KelvaneVpnService::_cachedUserId.toUtf8() +
                     "\",\"phone\":\"21999998888\"}");
        QCOMPARE(rig.env.readDocument(identities::kUserPhoneFile), QByteArray("21999998888"));
        rig.backend.setJson("POST", QStringLiteral("/api/link-whatsapp"), "{}", 500);
        QVERIFY(!await(KelvaneVpnService::linkUserPhone(QStringLiteral("11988887777"))));
        // The file still holds the former number: a new one is stored only after the server has
        // accepted it.
        QCOMPARE(rig.env.readDocument(identities::kUserPhoneFile), QByteArray("21999998888"));
    }
};

QTEST_GUILESS_MAIN(TestVpnService)
#include "test_vpn_service.moc"
