// The one backend client: what it counts as an answer and what it refuses.
#include "core/app/backend_client.h"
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

constexpr qsizetype kOverTheCap = 2 * 1024 * 1024;

struct Rig
{
    testsupport::TestEnvironment env {1.0}; // real time-outs: big answers take a while
    FakeBackend backend;
    Rig() { backend.installAsBackend(); }

    HttpResponse send(Endpoint endpoint, std::optional<json> body = std::nullopt)
    {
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
        FakeBackend elsewhere;
        const Endpoint endpoint = post ? Endpoint::Connect : Endpoint::Health;
        const QString path = endpointInfo(endpoint).path;
        elsewhere.setJson(endpointInfo(endpoint).method, path, "{}");
        FakeResponse redirect;
        redirect.status = status;
        redirect.headers = {{"Location", (elsewhere.origin() + path).toUtf8()}};
        rig.backend.setRoute(endpointInfo(endpoint).method, path, redirect);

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
        cut.cutOffAfter = 40;
        rig.backend.setRoute("POST", kConnect, cut);
        QVERIFY_THROWS_EXCEPTION(engine::SocketException, rig.send(Endpoint::Connect));
    }

    void anAnswerOverTheSizeCapFails_data()
    {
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
        huge.body = "{\"pad\":\"" + QByteArray(kOverTheCap, 'x') + "\"}";
        rig.backend.setRoute("GET", QStringLiteral("/api/esim/plans"), huge);
        QVERIFY_THROWS_EXCEPTION(engine::FormatException, rig.send(Endpoint::EsimPlans));
    }

    void anAnswerUnderTheCapArrivesWhole()
    {
        Rig rig;
        const QByteArray body = "{\"pad\":\"" + QByteArray(512 * 1024, 'x') + "\"}";
        rig.backend.setJson("GET", QStringLiteral("/api/esim/plans"), body);
        const HttpResponse response = rig.send(Endpoint::EsimPlans);
        QCOMPARE(response.status, 200);
        QCOMPARE(response.body, body);
    }

    // The decoder's message names the position, never the text it stopped at.
    void decodeErrorsDoNotQuoteTheBody()
    {
        try {
            BackendClient::decodeObject(R"({"ikev2_password":"hunter2-secret" oops})");
            QFAIL("decoded");
        } catch (const engine::FormatException &e) {
            QVERIFY2(!e.message().contains(QLatin1String("hunter2")), qPrintable(e.message()));
            QVERIFY(e.message().contains(QLatin1String("column")));
        }
    }
};

QTEST_GUILESS_MAIN(TestBackendClient)
#include "test_backend_client.moc"
