// The scripted fake backend the other suites rely on.
#include "tests/backend/http_probe.h"
#include "tests/support/fake_backend.h"
#include "tests/support/test_environment.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using backendtest::fetch;
using engine::time::Millis;
using testsupport::FakeBackend;
using testsupport::FakeResponse;

namespace {
// Checks FakeBackend over real loopback HTTP: a case scripts routes by method and path, sends
// requests and compares both the answers and what the fake recorded. Further cases cover time:
// delays counted in app time, routes that stay silent, and clients that leave before their answer
// is due. The last ones check that destroying the fake drops open connections and that it can put
// itself in place as the configured backend. ShortTimeoutMs is how long a client waits for an
// answer that will not come, and it also sets the delays of the late-answer case.
constexpr int ShortTimeoutMs = 300;
// How much later than planned an answer may arrive before a timing case fails, to leave room for a
// loaded machine.
constexpr int SlackMs = 2000;
} // namespace

// Each case builds its own FakeBackend, so routes and recorded requests do not carry over between
// cases.
class TestFakeBackend : public QObject
{
    Q_OBJECT

private:
    // The origin has no trailing slash, so path must begin with one.
    static QUrl url(const FakeBackend &fake, const QString &path)
    {
        return QUrl(fake.origin() + path);
    }

private Q_SLOTS:
    void answersAsScripted_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("ok") << 200 << QByteArray(R"({"status":"ok"})");
        QTest::newRow("created") << 201 << QByteArray("{}");
        QTest::newRow("server error") << 500 << QByteArray("boom");
        // 299 has no standard meaning, so this row shows that the number is passed on as it is and
        // not checked against a list of known codes.
        QTest::newRow("unusual status") << 299 << QByteArray("odd");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
    }

    void answersAsScripted()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        FakeBackend fake;
        FakeResponse response;
        response.status = status;
        response.body = body;
        response.headers = {{"X-Trace", "abc"}};
        fake.setRoute("POST", QStringLiteral("/api/connect"), response);

        const auto result = fetch("POST", url(fake, "/api/connect"), {}, "{}");
        QCOMPARE(result.status, status);
        QCOMPARE(result.body, body);
        QCOMPARE(result.header("X-Trace"), QByteArray("abc"));
    }

    void setJsonAnswersWithContentType()
    {
        FakeBackend fake;
        // The last argument is the status, so an error answer can carry a JSON body as well.
        fake.setJson("GET", QStringLiteral("/api/esim/plans"), R"({"plans":[]})", 404);
        const auto result = fetch("GET", url(fake, "/api/esim/plans"));
        QCOMPARE(result.status, 404);
        QCOMPARE(result.body, QByteArray(R"({"plans":[]})"));
        QCOMPARE(result.header("Content-Type"), QByteArray("application/json"));
    }

    void unscriptedRoutesAnswer404_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        // Each row misses the one scripted route, GET /api/health, in its own way. The longer path
        // shows that paths are compared whole and not by prefix.
        QTest::newRow("other path") << QByteArray("GET") << "/api/ai/models";
        QTest::newRow("other method") << QByteArray("POST") << "/api/health";
        QTest::newRow("longer path") << QByteArray("GET") << "/api/health/now";
        QTest::newRow("root") << QByteArray("GET") << "/";
    }

    void unscriptedRoutesAnswer404()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        FakeBackend fake;
        fake.setJson("GET", QStringLiteral("/api/health"), "{}");
        const auto result = fetch(method, url(fake, path), {}, method == "POST" ? "{}" : "");
        QCOMPARE(result.status, 404);
        // Requests that match no route are recorded too, so a test can notice a call it did not
        // script.
        QCOMPARE(fake.requestCount(path), 1);
    }

    void recordsEveryRequest()
    {
        FakeBackend fake;
        fake.setJson("POST", QStringLiteral("/api/link-whatsapp"), "{}");
        const QByteArray body = R"({"userId":"usr_1","phone":"21999998888"})";
        fetch("POST", url(fake, "/api/link-whatsapp"),
              {{"Content-Type", "application/json"}, {"X-API-Key", FakeBackend::defaultApiKey()}},
              body);
        // No route is scripted for this request, yet it must appear in the record after the first
        // one.
        fetch("GET", url(fake, "/api/health"), {{"Authorization", "Bearer k"}});

        const auto all = fake.requests();
        QCOMPARE(all.size(), 2);
        const auto &link = all[0];
        QCOMPARE(link.method, QByteArray("POST"));
        QCOMPARE(link.path, QStringLiteral("/api/link-whatsapp"));
        QCOMPARE(link.body, body);
        // Lookup ignores case: the client sent X-API-Key.
        QCOMPARE(link.header("x-api-key"), FakeBackend::defaultApiKey());
        QCOMPARE(link.header("Content-Type"), QByteArray("application/json"));
        // A missing header reads as empty from header(), so only hasHeader can tell missing from
        // empty.
        QVERIFY(!link.hasHeader("Authorization"));
        QVERIFY(link.header("Authorization").isEmpty());
        // Names stay as the client sent them, so tests can check exact spelling.
        QVERIFY(std::any_of(link.headers.cbegin(), link.headers.cend(),
                            [](const auto &h) { return h.first == "X-API-Key"; }));

        QCOMPARE(all[1].method, QByteArray("GET"));
        QVERIFY(all[1].body.isEmpty());
        QCOMPARE(all[1].header("Authorization"), QByteArray("Bearer k"));

        QCOMPARE(fake.requestCount(QStringLiteral("/api/health")), 1);
        QCOMPARE(fake.requestsTo(QStringLiteral("/api/link-whatsapp")).size(), 1);
        QCOMPARE(fake.requestCount(QStringLiteral("/api/connect")), 0);
        fake.clearRequests();
        QVERIFY(fake.requests().isEmpty());
    }

    void delayFollowsAppTime_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<int>("appDelayMs");
        QTest::addColumn<int>("realDelayMs");
        // The real wait is the app delay divided by the speed: 30000 / 100 = 300 ms, and 2500 / 10
        // = 250 ms.
        QTest::newRow("100 times faster") << 100.0 << 30000 << 300;
        QTest::newRow("10 times faster") << 10.0 << 2500 << 250;
        QTest::newRow("real time") << 1.0 << 200 << 200;
    }

    void delayFollowsAppTime()
    {
        QFETCH(double, speed);
        QFETCH(int, appDelayMs);
        QFETCH(int, realDelayMs);
        // Sets how fast app time runs. It is declared before the fake, so it also outlives it.
        testsupport::TestEnvironment environment(speed);
        FakeBackend fake;
        FakeResponse response;
        response.body = "{}";
        response.delay = Millis(appDelayMs);
        fake.setRoute("GET", QStringLiteral("/api/health"), response);

        QElapsedTimer timer;
        timer.start();
        const auto result = fetch("GET", url(fake, "/api/health"));
        const qint64 elapsed = timer.elapsed();
        QCOMPARE(result.status, 200);
        // The lower bound allows a timer to fire a tenth early, so 300 ms may become 270. With the
        // upper bound at 2300 ms, a delay that ignored the speed and took 30000 ms would fail, and
        // an ignored delay would fail the lower bound.
        QVERIFY2(elapsed >= realDelayMs * 9 / 10, qPrintable(QString::number(elapsed)));
        QVERIFY2(elapsed < realDelayMs + SlackMs, qPrintable(QString::number(elapsed)));
    }

    void neverAnswerLeavesClientWaiting()
    {
        FakeBackend fake;
        FakeResponse silent;
        silent.neverAnswer = true;
        fake.setRoute("GET", QStringLiteral("/api/esim/plans"), silent);
        fake.setJson("GET", QStringLiteral("/api/ai/models"), R"({"models":[]})");

        const auto result = fetch("GET", url(fake, "/api/esim/plans"), {}, {}, ShortTimeoutMs);
        // Status 0 means that no HTTP answer arrived before the client gave up.
        QCOMPARE(result.status, 0);
        QVERIFY(result.error != QNetworkReply::NoError);
        QCOMPARE(fake.requestCount(QStringLiteral("/api/esim/plans")), 1);

        // Other routes keep answering meanwhile.
        QCOMPARE(fetch("GET", url(fake, "/api/ai/models")).status, 200);
    }

    void lateAnswerAfterClientGaveUpIsDropped()
    {
        FakeBackend fake;
        FakeResponse slow;
        slow.body = "{}";
        // At real-time speed the answer is due after 600 ms, while the client below leaves after
        // 100 ms. The wait of 900 ms that follows then runs well past the due time.
        slow.delay = Millis(ShortTimeoutMs * 2);
        fake.setRoute("GET", QStringLiteral("/api/health"), slow);

        const auto result = fetch("GET", url(fake, "/api/health"), {}, {}, ShortTimeoutMs / 3);
        QCOMPARE(result.status, 0);
        QTest::qWait(ShortTimeoutMs * 3); // the owed answer comes due with no one listening
        fake.setJson("GET", QStringLiteral("/api/health"), "{}");
        // Shows that the fake still serves the route after an answer came due for a client that
        // had gone.
        QCOMPARE(fetch("GET", url(fake, "/api/health")).status, 200);
    }

    void destroyingFakeClosesHeldConnections()
    {
        // Held by pointer so that the case can destroy the fake while a request is still open.
        auto fake = std::make_unique<FakeBackend>();
        FakeResponse silent;
        silent.neverAnswer = true;
        fake->setRoute("POST", QStringLiteral("/api/ai/chat"), silent);

        QNetworkAccessManager manager;
        QNetworkRequest request(url(*fake, "/api/ai/chat"));
        request.setRawHeader("Content-Type", "application/json");
        std::unique_ptr<QNetworkReply> reply(manager.post(request, QByteArray("{}")));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // The fake must have received the request before it is destroyed. Otherwise the case could
        // end up testing a refused connection instead of a held one.
        QVERIFY(testsupport::waitUntil(
            [&]() { return fake->requestCount(QStringLiteral("/api/ai/chat")) == 1; }));
        // Gives a wrongly sent answer time to arrive, so that a count of 0 means the request is
        // really being held.
        QTest::qWait(50);
        QCOMPARE(finished.count(), 0);

        fake.reset();
        QVERIFY(finished.wait(5000));
        QVERIFY(reply->error() != QNetworkReply::NoError);
        // The connection closed before any status line came, so the reply has an error but no
        // status code.
        QVERIFY(!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
    }

    void installsItselfAsTheBackend()
    {
        FakeBackend fake;
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$"))
                    .match(QString::fromLatin1(FakeBackend::defaultApiKey()))
                    .hasMatch());
        QCOMPARE(fake.origin(), QStringLiteral("http://127.0.0.1:%1").arg(fake.port()));

        // Sets the process environment variables for origin and key. Without an argument the key
        // is the default one, and a later call replaces it.
        fake.installAsBackend();
        QCOMPARE(qgetenv("KELVANE_BACKEND_ORIGIN"), fake.origin().toUtf8());
        QCOMPARE(qgetenv("KELVANE_API_KEY"), FakeBackend::defaultApiKey());
        fake.installAsBackend("other");
        QCOMPARE(qgetenv("KELVANE_API_KEY"), QByteArray("other"));
    }
};

QTEST_GUILESS_MAIN(TestFakeBackend)
#include "test_fake_backend.moc"
