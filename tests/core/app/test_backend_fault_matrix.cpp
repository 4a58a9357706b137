// Every endpoint against every way a hostile or broken backend can answer. Each call must end in
// its path's defined fallback (or, for the tunnel configuration, an error message), show no
// secret anywhere, and leave the event loop turning.
#include "core/app/backend_client.h"
#include "core/app/identities.h"
#include "core/services/esim_catalog.h"
#include "core/services/esim_service.h"
#include "core/services/private_ai_service.h"
#include "core/services/shield_security_service.h"
#include "core/vpn/kelvane_vpn_service.h"
#include "core/vpn/tunnel_adapter.h"
#include "engine/debug_log.h"
#include "engine/platform/network_interfaces.h"
#include "tests/support/await.h"
#include "tests/support/fake_backend.h"
#include "tests/support/fake_vpn_host.h"
#include "tests/support/test_environment.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace kelvane;
using testsupport::await;
using testsupport::FakeBackend;
using testsupport::FakeResponse;

namespace {

enum class Fault {
    TimeOut,
    Redirect,
    ServerError,
    Created,
    NoContent,
    CutOffBody,
    MalformedJson,
    WrongTypes,
    TooDeep,
    TooLarge,
};

const QByteArray kTunnelPassword = "s3cr3t-tunnel-pass";
const QString kPrompt = QStringLiteral("meu celular tem vírus?");
const QString kPhone = QStringLiteral("21999998888");
constexpr int kNesting = 100000;
constexpr qsizetype kLargeBody = 2 * 1024 * 1024;
// The longest a turn of the event loop may take while a call is under way. Generous: the
// machine may be busy; a blocked loop (a body read whole, a huge text laid out) takes seconds.
constexpr qint64 kMaxLoopGapMs = 1500;

// What a call ended in: whether it fell back, and every text it lets a user see.
struct Outcome
{
    bool fellBack = false;
    QStringList visibleTexts;
};

// App time runs five times faster, so a 2 MB answer still has time to arrive before the shortest
// time-out (eSIM plans, 4 s) runs out on a busy machine; where the backend never answers, it runs
// a hundred times faster, so even the longest time-out (chat, 35 s) passes in well under a second.
constexpr double kAnsweringSpeed = 5.0;
constexpr double kSilentSpeed = 100.0;

struct Rig
{
    testsupport::TestEnvironment env;
    FakeBackend backend;
    engine::InProcessMessenger messenger;
    testsupport::FakeVpnHost host {&messenger.hostSide()};

    explicit Rig(double timeSpeed) : env(timeSpeed)
    {
        backend.installAsBackend();
        engine::setCoreMessenger(&messenger.coreSide());
        TunnelAdapter::resetForTesting();
        KelvaneVpnService::resetForTesting();
        KelvaneShieldService::resetForTesting();
        KelvaneEsimService::resetForTesting();
        KelvanePrivateAIService::_cachedAiUserId.clear();
        engine::platform::setNetworkInterfaceListerForTesting(
            [] { return QList<engine::platform::NetworkInterfaceInfo> {}; });
    }
    ~Rig()
    {
        TunnelAdapter::resetForTesting();
        KelvaneVpnService::resetForTesting();
        engine::platform::setNetworkInterfaceListerForTesting({});
        engine::setCoreMessenger(nullptr);
    }
};

// One endpoint: a body it would accept, a body whose fields have the wrong JSON types, the key
// under which too-deep nesting goes (where the reader turns a value into text), and its call.
struct EndpointCase
{
    Endpoint endpoint;
    QByteArray acceptable;
    QByteArray wrongTypes;
    QByteArray deepKey;
    // Faults after which the call rightly succeeds: health and the phone link read only the
    // status, so a 200 with any body is their success.
    QList<Fault> statusOnly;
    std::function<Outcome(Rig &)> call;
};

QString errorText(const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::exception &e) {
        return engine::describeError(e);
    }
    return {};
}

QHash<QString, EndpointCase> endpointCases()
{
    const QList<Fault> successBodies {Fault::MalformedJson, Fault::WrongTypes, Fault::TooDeep};
    QHash<QString, EndpointCase> all;
    all.insert(QStringLiteral("connect"),
               {Endpoint::Connect,
                R"({"ikev2_username":"u","ikev2_password":"p","server_endpoint":"gw.example"})",
                "{\"ikev2_username\":\"u\",\"ikev2_password\":\"" + kTunnelPassword +
                    R"(","server_endpoint":500})",
                "ikev2_username",
                {},
                [](Rig &rig) {
                    const QString error =
                        errorText([] { await(KelvaneVpnService::connect(QStringLiteral("1"))); });
                    return Outcome {!error.isEmpty() &&
                                        rig.host.callCount(QStringLiteral("connect")) == 0,
                                    {error}};
                }});
    all.insert(QStringLiteral("health"),
               {Endpoint::Health, R"({"status":"ok"})", R"({"status":5})", "status", successBodies,
                [](Rig &) {
                    return Outcome {!await(KelvaneVpnService::checkServerHealth()), {}};
                }});
    all.insert(
        QStringLiteral("link-whatsapp"),
        {Endpoint::LinkWhatsapp, R"({"linked":true})", R"({"linked":"yes"})", "linked",
         successBodies, [](Rig &rig) {
             const bool linked = await(KelvaneVpnService::linkUserPhone(kPhone));
             return Outcome {!linked && !rig.env.hasDocument(identities::kUserPhoneFile), {}};
         }});
    all.insert(
        QStringLiteral("breach-check"),
        {Endpoint::BreachCheck,
         R"({"breachesFound":3})",
         R"({"breachesFound":"3","recommendations":"x"})",
         "recommendations",
         {},
         [](Rig &) {
             const BreachRecord record =
                 await(KelvaneShieldService::checkAndMonitorCredential(QStringLiteral("a@b.c")));
             return Outcome {
                 record.isSafe && record.breachesFound == 0 && record.recommendations.size() == 2 &&
                     record.recommendations.at(1).startsWith(QStringLiteral("Monitoramento 24/7")),
                 record.recommendations};
         }});
    all.insert(
        QStringLiteral("esim plans"),
        {Endpoint::EsimPlans,
         R"({"plans":[{"id":"remote"}]})",
         R"({"plans":[{"id":5}]})",
         "plans",
         {},
         [](Rig &) {
             return Outcome {await(KelvaneEsimService::fetchPlans()) == builtInEsimCatalog(), {}};
         }});
    all.insert(QStringLiteral("esim purchase"),
               {Endpoint::EsimPurchase,
                R"({"esim":{"orderId":"ord_remote"}})",
                R"({"esim":{"orderId":5}})",
                "esim",
                {},
                [](Rig &) {
                    const ActiveEsimProfile profile =
                        await(KelvaneEsimService::purchaseAndProvisionEsim(
                            builtInEsimCatalog().first(), QStringLiteral("usr_1")));
                    return Outcome {QRegularExpression(QStringLiteral("^ord_\\d{13}$"))
                                        .match(profile.orderId)
                                        .hasMatch(),
                                    {profile.countryName, profile.lpaString}};
                }});
    all.insert(QStringLiteral("ai models"),
               {Endpoint::AiModels,
                R"({"models":[{"id":"remote"}]})",
                R"({"models":[{"name":5}]})",
                "models",
                {},
                [](Rig &) {
                    return Outcome {await(KelvanePrivateAIService::getAvailableModels()) ==
                                        KelvanePrivateAIService::defaultModels(),
                                    {}};
                }});
    all.insert(
        QStringLiteral("ai chat"),
        {Endpoint::AiChat,
         R"({"response":"remote answer"})",
         R"({"response":"remote answer","modelName":5})",
         "response",
         {},
         [](Rig &) {
             const ChatMessage answer = await(
                 KelvanePrivateAIService::generateResponse({}, QStringLiteral("free"), kPrompt));
             // The local engine's device diagnostic answers a question about a virus.
             return Outcome {answer.isAlert && answer.modelLabel == QStringLiteral("Kelvane Free"),
                             {answer.text}};
         }});
    return all;
}

FakeResponse faultyResponse(Fault fault, const EndpointCase &endpoint, const QString &redirectTo)
{
    const QByteArray secretBody = "{\"ikev2_username\":\"u\",\"ikev2_password\":\"" +
        kTunnelPassword + R"(","server_endpoint":"gw.example","client_ip":"10.0.0.2"})";
    FakeResponse response;
    response.headers = {{"Content-Type", "application/json"}};
    switch (fault) {
    case Fault::TimeOut:
        response.neverAnswer = true;
        break;
    case Fault::Redirect:
        response.status = 307;
        response.headers.append({"Location", redirectTo.toUtf8()});
        response.body = endpoint.acceptable;
        break;
    case Fault::ServerError:
        response.status = 500;
        response.body = "{\"error\":\"boom\",\"ikev2_password\":\"" + kTunnelPassword + "\"}";
        break;
    case Fault::Created:
        response.status = 201;
        response.body = endpoint.acceptable;
        break;
    case Fault::NoContent:
        response.status = 204;
        break;
    case Fault::CutOffBody:
        response.body = secretBody;
        response.cutOffAfter = secretBody.indexOf(kTunnelPassword) + kTunnelPassword.size();
        break;
    case Fault::MalformedJson:
        // Broken right after the password, where a decoder would quote what it last read.
        response.body = "{\"ikev2_password\":\"" + kTunnelPassword + "\" oops}";
        break;
    case Fault::WrongTypes:
        response.body = endpoint.wrongTypes;
        break;
    case Fault::TooDeep:
        response.body = "{\"" + endpoint.deepKey + "\":" + QByteArray(kNesting, '[') +
            QByteArray(kNesting, ']') + "}";
        break;
    case Fault::TooLarge:
        response.body = secretBody.chopped(1) + ",\"pad\":\"" + QByteArray(kLargeBody, 'x') + "\"}";
        break;
    }
    return response;
}

const QList<std::pair<Fault, const char *>> kFaults {
    {Fault::TimeOut, "time-out"},
    {Fault::Redirect, "3xx"},
    {Fault::ServerError, "5xx"},
    {Fault::Created, "201"},
    {Fault::NoContent, "204"},
    {Fault::CutOffBody, "cut-off body"},
    {Fault::MalformedJson, "malformed JSON"},
    {Fault::WrongTypes, "wrong types"},
    {Fault::TooDeep, "too deep"},
    {Fault::TooLarge, "too large"},
};

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestBackendFaultMatrix : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyEndpointSurvivesEveryFault_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<Fault>("fault");
        const auto cases = endpointCases();
        for (auto it = cases.cbegin(); it != cases.cend(); ++it) {
            for (const auto &[fault, name] : kFaults) {
                // An endpoint without a time-out waits as long as the network stack does.
                if (fault == Fault::TimeOut && !endpointInfo(it->endpoint).timeout)
                    continue;
                QTest::addRow("%s × %s", qPrintable(it.key()), name) << it.key() << fault;
            }
        }
    }

    void everyEndpointSurvivesEveryFault()
    {
        QFETCH(QString, endpoint);
        QFETCH(Fault, fault);
        const EndpointCase endpointCase = endpointCases().value(endpoint);
        const EndpointInfo &info = endpointInfo(endpointCase.endpoint);
        Rig rig(fault == Fault::TimeOut ? kSilentSpeed : kAnsweringSpeed);
        FakeBackend elsewhere;
        elsewhere.setJson(info.method, info.path, endpointCase.acceptable);
        rig.backend.setRoute(info.method, info.path,
                             faultyResponse(fault, endpointCase, elsewhere.origin() + info.path));
        const QString deviceToken = await(KelvaneVpnService::getDeviceToken());

        engine::log::Capture log;
        QElapsedTimer sinceTick;
        sinceTick.start();
        qint64 longestGap = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout,
                         [&]() { longestGap = std::max(longestGap, sinceTick.restart()); });
        ticker.start(10);
        const Outcome outcome = endpointCase.call(rig);
        ticker.stop();

        QCOMPARE(outcome.fellBack, !endpointCase.statusOnly.contains(fault));
        QVERIFY2(longestGap < kMaxLoopGapMs, qPrintable(QString::number(longestGap)));
        QCOMPARE(elsewhere.requests().size(), 0);
        const QStringList secrets {QString::fromLatin1(kTunnelPassword), deviceToken,
                                   QString::fromLatin1(FakeBackend::defaultApiKey())};
        for (const QString &text : log.lines() + outcome.visibleTexts) {
            for (const QString &secret : secrets)
                QVERIFY2(!text.contains(secret), qPrintable(text.left(200)));
        }
        // Outside text is cut before it reaches a line or a message.
        for (const QString &line : log.lines())
            QVERIFY2(line.size() < 1000, qPrintable(line.left(200)));
        if (endpointCase.endpoint == Endpoint::Connect)
            QVERIFY2(outcome.visibleTexts.first().size() < 1000,
                     qPrintable(outcome.visibleTexts.first().left(200)));
    }
};

QTEST_GUILESS_MAIN(TestBackendFaultMatrix)
#include "test_backend_fault_matrix.moc"
