// The eSIM store of the real program, operated through the inspector, against a backend whose
// purchase endpoint is down: filter the plans, buy one, find the profile issued locally, and
// connect the VPN server recommended for it.
#include "tests/e2e/app_process.h"
#include "tests/support/fake_backend.h"
#include "tests/support/test_environment.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using e2e::AppProcess;
using e2e::kStartMs;
using e2e::kTunnelMs;
using testsupport::FakeBackend;
using testsupport::FakeResponse;

namespace {

constexpr int kScreenMs = 10000;
const QString kPurchasePath = QStringLiteral("/api/esim/purchase");

bool hasText(AppProcess &a, const QString &text)
{
    const auto texts = a.inspector.texts();
    return texts && texts->contains(text);
}

QString textStartingWith(AppProcess &a, const QString &prefix)
{
    const auto texts = a.inspector.texts();
    if (texts) {
        for (const QString &text : *texts) {
            if (text.startsWith(prefix))
                return text;
        }
    }
    return {};
}

// A sheet or dialog slides in before its buttons can be reached; a person waits for it too.
bool clickWhenReachable(AppProcess &a, const QString &name)
{
    return testsupport::waitUntil([&] { return a.inspector.clickName(name); }, kScreenMs);
}

} // namespace

class TestEsimEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buyWithThePurchaseEndpointDownAndConnectTheRecommendedServer()
    {
        // Health and tunnel configuration answer; the plans are missing (the app lists its
        // built-in catalog) and the purchase endpoint fails.
        FakeBackend backend;
        backend.setJson("GET", QStringLiteral("/api/health"), R"({"status":"ok"})");
        backend.setJson("POST", QStringLiteral("/api/connect"),
                        R"({"ikev2_username":"eap-user","ikev2_password":"eap-secret",)"
                        R"("server_endpoint":"gw.test:500","client_ip":"10.10.7.8"})");
        FakeResponse down;
        down.status = 503;
        down.body = R"({"error":"unavailable"})";
        backend.setRoute("POST", kPurchasePath, down);
        AppProcess::Options options;
        options.startBackend = false;
        options.environment.insert(QStringLiteral("KELVANE_BACKEND_ORIGIN"), backend.origin());
        AppProcess a(options);
        QVERIFY2(a.inspector.isConnected(), "the app's inspector did not answer");
        QVERIFY(a.inspector.waitForText(QStringLiteral("Not Protected"), kStartMs));

        // Another server than the plan's is selected first.
        QVERIFY(a.inspector.clickName(QStringLiteral("tabServers")));
        QVERIFY(a.inspector.clickName(QStringLiteral("serverTile_3")));
        QVERIFY(a.inspector.waitForText(QStringLiteral("London"), kScreenMs, true));

        QVERIFY(a.inspector.clickName(QStringLiteral("tabEsim")));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Ativar eSIM"), kScreenMs));
        QVERIFY(a.inspector.clickName(QStringLiteral("regionChip_Europa")));
        QVERIFY(hasText(a, QStringLiteral("Europa Unificada 35 Países (5 GB)")));
        QVERIFY(hasText(a, QStringLiteral("Europa Unificada 35 Países (10 GB)")));
        QVERIFY(!hasText(a, QStringLiteral("Brasil 5G (1 GB • 7 Dias)")));

        QVERIFY(a.inspector.clickName(QStringLiteral("activateEsimButton_esim_eu_5gb_30d")));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Comprar e Emitir eSIM Agora"), kScreenMs));
        QVERIFY(clickWhenReachable(a, QStringLiteral("purchaseButton")));
        QVERIFY(a.inspector.waitForText(QStringLiteral("eSIM 5G Emitido!"), kScreenMs));
        QCOMPARE(backend.requestCount(kPurchasePath), 1);

        // Built on the device: the activation code's matching id comes from the clock.
        static const QRegularExpression localCode(
            QStringLiteral("^Código LPA: LPA:1\\$[^$]+\\$KV-\\d{6}-5G$"));
        const QString code = textStartingWith(a, QStringLiteral("Código LPA: "));
        QVERIFY2(localCode.match(code).hasMatch(), qPrintable(code));
        QVERIFY(hasText(
            a,
            QStringLiteral("Seu plano Europa Unificada 35 Países (5 GB) (5 GB) está pronto para "
                           "instalação.")));

        QVERIFY(clickWhenReachable(a, QStringLiteral("laterButton")));
        QVERIFY(a.inspector.waitForText(QStringLiteral("ATIVO 5G"), kScreenMs));
        QVERIFY(hasText(a, QStringLiteral("Dados Restantes: 5.0 GB de 5 GB")));
        QVERIFY(clickWhenReachable(a, QStringLiteral("copyLpaButton")));
        QVERIFY(a.inspector.waitForText(
            QStringLiteral("Código LPA copiado para a área de transferência!"), kScreenMs));

        QVERIFY(clickWhenReachable(a, QStringLiteral("recommendedVpnButton")));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Protected"), kTunnelMs));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Conectado a Brazil"), kTunnelMs));
        const auto connects = backend.requestsTo(QStringLiteral("/api/connect"));
        QCOMPARE(connects.size(), 1);
        QVERIFY(connects.at(0).body.contains(R"("serverId":"1")"));

        // The profile was kept on disk.
        QFile stored(a.documentPath(QStringLiteral("kelvane_esims.json")));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(stored.readAll().contains(R"("planId":"esim_eu_5gb_30d")"));
    }
};

QTEST_MAIN(TestEsimEndToEnd)
#include "test_esim_e2e.moc"
