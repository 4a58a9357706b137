// The one backend client: what it counts as an answer and what it refuses.
#include "core/app/backend_client.h"
#include "core/app/outside_text.h"
#include "engine/debug_log.h"
#include "tests/support/await.h"
#include "tests/support/fake_backend.h"
#include "tests/support/test_environment.h"

#include <QTest>

using namespace kelvane;
using testsupport::await;
using testsupport::FakeBackend;
using testsupport::FakeResponse;

namespace {

// Drives BackendClient against a FakeBackend and checks what it returns, what it turns into an
// exception and what it refuses to send. Rig puts the fake in place as the configured backend, and
// its send() waits for the outcome, so a failed request throws inside the case. A redirect comes
// back as a response that is not ok, a cut-off body raises SocketException, and an oversized body
// or a bad header value raises FormatException. The remaining cases feed text to mentionsSecret,
// redactSecrets and decodeObject to check that secrets are recognised, hidden and not quoted in
// errors.
constexpr qsizetype kOverTheCap = 2 * 1024 * 1024;

// Member order matters: env is set up before the fake and destroyed after it. The constructor body
// runs once both exist, so the fake has its port when it publishes its origin.
struct Rig
{
    testsupport::TestEnvironment env {1.0}; // real time-outs: big answers take a while
    FakeBackend backend;
    Rig() { backend.installAsBackend(); }

    HttpResponse send(Endpoint endpoint, std::optional<json> body = std::nullopt)
    {
        // The empty third field is the header value that the control-character cases fill in.
        const BackendRequest request {endpoint, std::move(body), {}, QStringLiteral("test")};
        return await(BackendClient::send(request));
    }
};

const QString kConnect = QStringLiteral("/api/connect");

} // namespace

class TestBackendClient : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void redirectsAreNeverFollowed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("post");
        // Clients that follow redirects commonly turn a POST into a GET for 301 and 302 but repeat
        // method and body for 307 and 308, so both methods are tried with each code.
        for (const int status : {301, 302, 307, 308}) {
            QTest::addRow("%d GET", status) << status << false;
            QTest::addRow("%d POST", status) << status << true;
        }
    }

    // The key and the device token never leave the configured origin.
    void redirectsAreNeverFollowed()
    {
        QFETCH(int, status);
        QFETCH(bool, post);
        Rig rig;
        // Has its own port and so is another origin. It is not installed as the backend, so only a
        // followed Location header could lead a request here.
        FakeBackend elsewhere;
        const Endpoint endpoint = post ? Endpoint::Connect : Endpoint::Health;
        const QString path = endpointInfo(endpoint).path;
        // Scripted so that a followed redirect would succeed with 200 and fail the status check as
        // well as the request count.
        elsewhere.setJson(endpointInfo(endpoint).method, path, "{}");
        FakeResponse redirect;
        redirect.status = status;
        redirect.headers = {{"Location", (elsewhere.origin() + path).toUtf8()}};
        rig.backend.setRoute(endpointInfo(endpoint).method, path, redirect);

        // The POST carries a device token, which a followed 307 or 308 would pass on to the other
        // server.
        const HttpResponse response = rig.send(
            endpoint, post ? std::optional<json>(json {{"deviceToken", "dtok_x"}}) : std::nullopt);
        QCOMPARE(response.status, status);
        QVERIFY(!response.ok());
        QCOMPARE(elsewhere.requests().size(), 0);
    }

    // A 200 whose body stops short is no answer: it raises like a reset connection.
    void aCutOffBodyIsANetworkFailure()
    {
        Rig rig;
        FakeResponse cut;
        cut.body =
            R"({"ikev2_username":"u","ikev2_password":"hunter2-secret","server_endpoint":"gw"})";
        // The whole body is 79 bytes long. Counted in bytes, 40 ends just after the opening quote
        // of the password value, so what arrives is not complete JSON either.
        cut.cutOffAfter = 40;
        rig.backend.setRoute("POST", kConnect, cut);
        QVERIFY_THROWS_EXCEPTION(engine::SocketException, rig.send(Endpoint::Connect));
    }

    void anAnswerOverTheSizeCapFails_data()
    {
        // The cap applies whatever the status: an oversized 500 raises as well and is not handed
        // back as an ordinary error response.
        QTest::addColumn<int>("status");
        QTest::newRow("200") << 200;
        QTest::newRow("500") << 500;
    }

    void anAnswerOverTheSizeCapFails()
    {
        QFETCH(int, status);
        Rig rig;
        FakeResponse huge;
        huge.status = status;
        // The body is well-formed JSON, so its size is the only thing wrong with it.
        huge.body = "{\"pad\":\"" + QByteArray(kOverTheCap, 'x') + "\"}";
        rig.backend.setRoute("GET", QStringLiteral("/api/esim/plans"), huge);
        QVERIFY_THROWS_EXCEPTION(engine::FormatException, rig.send(Endpoint::EsimPlans));
    }

    void anAnswerUnderTheCapArrivesWhole()
    {
        Rig rig;
        // Comes to 524298 bytes, the padding plus 10 bytes of JSON around it. The full comparison
        // below would show a lost or reordered piece.
        const QByteArray body = "{\"pad\":\"" + QByteArray(512 * 1024, 'x') + "\"}";
        rig.backend.setJson("GET", QStringLiteral("/api/esim/plans"), body);
        const HttpResponse response = rig.send(Endpoint::EsimPlans);
        QCOMPARE(response.status, 200);
        QCOMPARE(response.body, body);
    }

    void headerValuesWithControlCharactersAreNeverSent_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("CR LF and a header") << QStringLiteral("usr_1\r\nX-Injected: yes");
        QTest::newRow("LF alone") << QStringLiteral("usr_1\nX-Injected: yes");
        QTest::newRow("CR alone") << QStringLiteral("usr_1\rX-Injected: yes");
        QTest::newRow("NUL") << QStringLiteral("usr_1") + QChar(0) + QStringLiteral("x");
        // Tab and DEL do not end a header line, but they are control characters and are refused
        // like the others.
        QTest::newRow("tab") << QStringLiteral("usr_1\tx");
        // The hex escape ends after 7f because x is not a hex digit; a following letter from a to
        // f would be read as part of it.
        QTest::newRow("DEL") << QStringLiteral("usr_1\x7fx");
    }

    // A header value that could end its line (and start a header of its own) stops the request
    // at the client, whoever built the value.
    void headerValuesWithControlCharactersAreNeverSent()
    {
        QFETCH(QString, value);
        Rig rig;
        rig.backend.setJson("POST", QStringLiteral("/api/ai/chat"), R"({"response":"ok"})");
        const BackendRequest request {Endpoint::AiChat, json::object(), value,
                                      QStringLiteral("test")};
        QVERIFY_THROWS_EXCEPTION(engine::FormatException, await(BackendClient::send(request)));
        // The exception alone could come after sending. The empty record shows that nothing
        // reached the server.
        QCOMPARE(rig.backend.requests().size(), 0);

        // An ordinary value on the same endpoint goes through, so the refusal above depends on the
        // value and not on the route.
        const BackendRequest clean {Endpoint::AiChat, json::object(), QStringLiteral("usr_1_2"),
                                    QStringLiteral("test")};
        QCOMPARE(await(BackendClient::send(clean)).status, 200);
        QCOMPARE(rig.backend.requests().size(), 1);
    }

    void secretNamesAreRecognisedHoweverWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("secret");
        QTest::newRow("plain") << "ikev2_password" << true;
        QTest::newRow("other case and separator") << "IKEv2-Password" << true;
        // The doubled backslash puts the escape itself into the tested text, where u005f stands
        // for the underscore.
        QTest::newRow("JSON escape") << "ikev2\\u005fpassword" << true;
        QTest::newRow("escaped letters") << "\\u0069kev2_p\\u0061ssw\\x6frd" << true;
        QTest::newRow("URL escapes") << "ikev2%5Fp%61ssword" << true;
        // Needs two rounds of decoding: %25 becomes a percent sign, which leaves %70, and that
        // becomes p.
        QTest::newRow("escaped escape") << "ikev2_%2570assword" << true;
        // Mixes decimal and hex entities: 112 is p and hex 77 is w, which gives password.
        QTest::newRow("HTML entities") << "ikev2_&#112;ass&#x77;ord" << true;
        QTest::newRow("full-width letters") << QStringLiteral("ｐａｓｓｗｏｒｄ") << true;
        QTest::newRow("zero-width break") << QStringLiteral("pass\u200Bword") << true;
        QTest::newRow("device token") << "device_token" << true;
        QTest::newRow("API key header") << "X-API-Key" << true;
        QTest::newRow("bearer") << "Authorization" << true;
        // Shares its prefix with the password field but must not match, or harmless fields would
        // be hidden too.
        QTest::newRow("user name") << "ikev2_username" << false;
        QTest::newRow("endpoint") << "server_endpoint" << false;
        QTest::newRow("error page") << "<html>502 Bad Gateway</html>" << false;
    }

    void secretNamesAreRecognisedHoweverWritten()
    {
        QFETCH(QString, text);
        QFETCH(bool, secret);
        QCOMPARE(mentionsSecret(text), secret);
    }

    // Response headers and composed texts: a quoted secret key's value goes whole, an array
    // included, however the key is escaped; a cut-off text still loses its value.
    void secretValuesInTextAreHiddenWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("redacted");
        QTest::newRow("string") << "x {\"ikev2_password\":\"a b\"} y"
                                << "x {\"ikev2_password\":\"***REDACTED***\"} y";
        // The key stays as it was written, escape and spacing included; only the value is
        // replaced.
        QTest::newRow("escaped key") << "{\"ikev2\\u005fpassword\" : \"a\"}"
                                     << "{\"ikev2\\u005fpassword\" : \"***REDACTED***\"}";
        // The bracket inside the string "b]" must not end the array. The whole array becomes one
        // string, and the field after it is kept.
        QTest::newRow("array") << "{\"ikev2_password\":[\"a\",\"b]\"],\"n\":1}"
                               << "{\"ikev2_password\":\"***REDACTED***\",\"n\":1}";
        // A bare number is replaced by a quoted string, so the result is still valid JSON.
        QTest::newRow("number") << "{\"deviceToken\":1234,\"n\":1}"
                                << "{\"deviceToken\":\"***REDACTED***\",\"n\":1}";
        // With no closing quote, everything to the end of the text counts as the value. The
        // replacement gets its quotes, but the missing brace is not added.
        QTest::newRow("cut off") << "{\"ikev2_password\":\"abc"
                                 << "{\"ikev2_password\":\"***REDACTED***\"";
        QTest::newRow("other keys stay") << "{\"user\":\"u\"}"
                                         << "{\"user\":\"u\"}";
    }

    void secretValuesInTextAreHiddenWhole()
    {
        QFETCH(QString, text);
        QFETCH(QString, redacted);
        QCOMPARE(redactSecrets(text), redacted);
    }

    // The decoder's message names the position, never the text it stopped at.
    void decodeErrorsDoNotQuoteTheBody()
    {
        try {
            // The syntax error comes right after the password value, where a message quoting
            // nearby text would reveal it.
            BackendClient::decodeObject(R"({"ikev2_password":"hunter2-secret" oops})");
            QFAIL("decoded");
        } catch (const engine::FormatException &e) {
            QVERIFY2(!e.message().contains(QLatin1String("hunter2")), qPrintable(e.message()));
            // The message must still help to find the error, so it has to give a column.
            QVERIFY(e.message().contains(QLatin1String("column")));
        }
    }
};

QTEST_GUILESS_MAIN(TestBackendClient)
#include "test_backend_client.moc"
