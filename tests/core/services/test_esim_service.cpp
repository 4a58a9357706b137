/*
 * Exercises the eSIM service from end to end: fetching plans, buying one, keeping the purchased
 * profiles in memory and on disk, and handing an activation code to the clipboard. The backend is
 * a fake, and when its answer cannot be used the service falls back to the built-in catalogue or
 * makes a profile locally. The profile list is static state, so resetForTesting() stands in for a
 * restart of the program. Local order ids come from the clock, which the tests move by hand to
 * keep purchases apart.
 */
#include "core/services/esim_catalog.h"
#include "core/services/esim_service.h"
#include "engine/debug_log.h"
#include "engine/errors.h"
#include "engine/platform/clipboard.h"
#include "engine/time.h"
#include "tests/core/services/service_test_support.h"
#include "tests/support/await.h"
#include "tests/support/fake_backend.h"
#include "tests/support/test_environment.h"

#include <QTest>
#include <limits>
#include <memory>

using namespace kelvane;
using testsupport::await;
using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::TestEnvironment;
using Esim = KelvaneEsimService;

namespace {

const QString kFile = QStringLiteral("kelvane_esims.json");
const QString kPlansPath = QStringLiteral("/api/esim/plans");
const QString kPurchasePath = QStringLiteral("/api/esim/purchase");
const QString kCatalogLine = QStringLiteral("ℹ️ [eSIM] Using built-in catalog fallback: ");
const QString kLocalLine = QStringLiteral("ℹ️ [eSIM] Provisioning locally: ");
// Local time with a millisecond part, so that timestamps and ids which drop the milliseconds would
// be noticed.
const QDateTime kMoment(QDate(2025, 3, 9), QTime(14, 5, 7, 250));

QStringList planIds(const QList<EsimPlan> &plans)
{
    QStringList ids;
    for (const EsimPlan &plan : plans)
        ids << plan.id;
    return ids;
}

// Reads the list from the notifier instead of taking it as a parameter. A listener can therefore
// use it to show what the service holds at the moment of the notification.
QStringList orderIds()
{
    QStringList ids;
    for (const ActiveEsimProfile &profile : Esim::myEsimsNotifier().value())
        ids << profile.orderId;
    return ids;
}

} // namespace

class TestEsimService : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<FakeBackend> backend;
    // The time the service sees. A test assigns to it between two purchases to let time pass.
    QDateTime clock;

    // When silent is set, status and body do not matter, because the request ends in a time-out.
    void answerPlans(int status, const QByteArray &body, bool silent = false)
    {
        FakeResponse response;
        response.status = status;
        response.body = body;
        response.neverAnswer = silent;
        backend->setRoute("GET", kPlansPath, response);
    }
    void answerPurchase(int status, const QByteArray &body, bool silent = false)
    {
        FakeResponse response;
        response.status = status;
        response.body = body;
        response.neverAnswer = silent;
        backend->setRoute("POST", kPurchasePath, response);
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnvironment>();
        backend = std::make_unique<FakeBackend>();
        backend->installAsBackend();
        Esim::resetForTesting();
        // Set again for each test, since the object lives through the whole run and some tests
        // move the clock.
        clock = kMoment;
        engine::time::setClockForTesting([this] { return clock; });
    }
    void cleanup()
    {
        // The writer installed by directInstall() refers to that function's local variables, so it
        // must not stay in place once the function has returned.
        engine::platform::setClipboardWriterForTesting({});
        Esim::resetForTesting();
        backend.reset();
        env.reset();
    }

    void fetchPlans_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QStringList>("ids"); // empty: the built-in catalog
        QTest::addColumn<bool>("logged");

        QTest::newRow("backend plans")
            << 200 << QByteArray(R"({"plans":[{"id":"a"},{"id":"b","dataGb":2.5}]})") << false
            << QStringList {"a", "b"} << false;
        // The body holds a usable plan, so getting the catalogue shows that the status is checked
        // first.
        QTest::newRow("404 silent")
            << 404 << QByteArray(R"({"plans":[{"id":"a"}]})") << false << QStringList {} << false;
        // An empty list is a valid answer but still leads to the catalogue, so callers are not
        // left with nothing to show. It is not logged as an error.
        QTest::newRow("empty list silent")
            << 200 << QByteArray(R"({"plans":[]})") << false << QStringList {} << false;
        QTest::newRow("no plans key silent")
            << 200 << QByteArray("{}") << false << QStringList {} << false;
        QTest::newRow("null plans silent")
            << 200 << QByteArray(R"({"plans":null})") << false << QStringList {} << false;
        // One unreadable plan discards the whole list: plan "b" is fine, yet it is not returned.
        QTest::newRow("hotspotAllowed as text logged")
            << 200 << QByteArray(R"({"plans":[{"id":"a","hotspotAllowed":"sim"},{"id":"b"}]})")
            << false << QStringList {} << true;
        QTest::newRow("plans not an array logged")
            << 200 << QByteArray(R"({"plans":"x"})") << false << QStringList {} << true;
        QTest::newRow("element not an object logged")
            << 200 << QByteArray(R"({"plans":[1]})") << false << QStringList {} << true;
        QTest::newRow("not JSON logged")
            << 200 << QByteArray("plans") << false << QStringList {} << true;
        QTest::newRow("time-out logged") << 200 << QByteArray() << true << QStringList {} << true;
    }

    void fetchPlans()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, silent);
        QFETCH(QStringList, ids);
        answerPlans(status, body, silent);
        engine::log::Capture log;

        const QList<EsimPlan> plans = await(Esim::fetchPlans());

        // The catalogue is compared as whole plans, while backend plans are compared by id, since
        // parsing has its own tests.
        if (ids.isEmpty())
            QCOMPARE(plans, builtInEsimCatalog());
        else
            QCOMPARE(planIds(plans), ids);
        QFETCH(bool, logged);
        QCOMPARE(log.count(kCatalogLine), logged ? 1 : 0);
        const auto requests = backend->requestsTo(kPlansPath);
        // One request in each row, the time-out included: the service does not retry before it
        // falls back.
        QCOMPARE(requests.size(), 1);
        QVERIFY(!requests[0].hasHeader("X-API-Key"));
        // A GET without a body must not announce a content type.
        QVERIFY(!requests[0].hasHeader("Content-Type"));
    }

    void purchaseFromTheBackend()
    {
        answerPurchase(200, R"({"esim":{"orderId":"ord_backend","iccid":"8955","planId":"p"}})");
        const EsimPlan plan = builtInEsimCatalog().at(2);
        engine::log::Capture log;

        const ActiveEsimProfile profile =
            await(Esim::purchaseAndProvisionEsim(plan, QStringLiteral("usr_1_2")));

        QCOMPARE(profile.orderId, QStringLiteral("ord_backend"));
        QCOMPARE(profile.totalDataMb, 5120); // the profile's own default, not the plan's
        // The search text is shorter than kLocalLine, so other wording after "Provisioning" would
        // be caught too.
        QCOMPARE(log.count(QStringLiteral("[eSIM] Provisioning")), 0);
        const auto requests = backend->requestsTo(kPurchasePath);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].body,
                 QByteArray(R"({"userId":"usr_1_2","planId":"esim_br_5gb_30d"})"));
        QCOMPARE(requests[0].header("Content-Type"), QByteArray("application/json"));
        QVERIFY(!requests[0].hasHeader("X-API-Key"));
        // The purchase must have reached both the list and the file by the time the call
        // completes.
        QCOMPARE(Esim::myEsimsNotifier().value(), QList<ActiveEsimProfile> {profile});
        QCOMPARE(ActiveEsimProfile::fromJson(servicetest::storedJson(*env, kFile)[0]), profile);
    }

    void purchaseFallbacks_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("logged");
        QTest::newRow("no esim key: silent") << 200 << QByteArray("{}") << false << false;
        QTest::newRow("null esim: silent")
            << 200 << QByteArray(R"({"esim":null})") << false << false;
        // The body has a well-formed profile with the id "x". The order id expected below is made
        // from the clock, so this body must be ignored.
        QTest::newRow("500: silent")
            << 500 << QByteArray(R"({"esim":{"orderId":"x"}})") << false << false;
        QTest::newRow("esim not an object: logged")
            << 200 << QByteArray(R"({"esim":"x"})") << false << true;
        // A single wrong field rejects the backend's profile, and a complete local one takes its
        // place.
        QTest::newRow("wrong field type: logged")
            << 200 << QByteArray(R"({"esim":{"totalDataMb":"1"}})") << false << true;
        QTest::newRow("not JSON: logged") << 200 << QByteArray("ok") << false << true;
        QTest::newRow("time-out: logged") << 200 << QByteArray() << true << true;
    }

    void purchaseFallbacks()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, silent);
        answerPurchase(status, body, silent);
        engine::log::Capture log;
        const ActiveEsimProfile profile = await(Esim::purchaseAndProvisionEsim(
            builtInEsimCatalog().at(0), QStringLiteral("usr_local")));
        // An id made from the fixed clock shows that the profile was produced locally. The outcome
        // is the same for each kind of failure; they differ just in whether a line is logged.
        QCOMPARE(profile.orderId,
                 QStringLiteral("ord_") + QString::number(kMoment.toMSecsSinceEpoch()));
        QFETCH(bool, logged);
        QCOMPARE(log.count(kLocalLine), logged ? 1 : 0);
    }

    // Follows each field of a local profile back to the clock, the plan or the settings defaults.
    void localProfileDerivesFromClockAndPlan()
    {
        answerPurchase(503, {});
        const EsimPlan plan = builtInEsimCatalog().at(0);
        const QString d = QString::number(kMoment.toMSecsSinceEpoch());
        // The id checks below cut this number by position, so they depend on its having 13 digits.
        QCOMPARE(d.size(), 13);

        const ActiveEsimProfile p =
            await(Esim::purchaseAndProvisionEsim(plan, QStringLiteral("usr_local")));

        // The last six digits are used. In a UTC time zone the number is 1741529107250, which
        // gives "KV-107250-5G".
        const QString matching = "KV-" + d.right(6) + "-5G";
        QCOMPARE(p.orderId, "ord_" + d);
        // Dropping the first two digits leaves 11, so the length is 6 + 11 + 1 = 18. With the UTC
        // number above, the result is 895501415291072509.
        QCOMPARE(p.iccid, "895501" + d.mid(2) + "9");
        QCOMPARE(p.iccid.size(), 18);
        QCOMPARE(p.matchingId, matching);
        QCOMPARE(p.lpaString, "LPA:1$smdp.kelvane.com$" + matching);
        // The code is escaped in the link, ":" as %3A and "$" as %24. The matching id holds
        // letters, digits and hyphens, which stay as they are.
        QCOMPARE(p.appleUniversalLink,
                 "https://esimsetup.apple.com/esim_qrcode_provisioning?carddata="
                 "LPA%3A1%24smdp.kelvane.com%24" +
                     matching);
        QCOMPARE(p.planId, QStringLiteral("esim_br_1gb_7d"));
        QCOMPARE(p.countryCode, QStringLiteral("BR"));
        QCOMPARE(p.countryName, plan.countryName);
        QCOMPARE(p.flagEmoji, QStringLiteral("🇧🇷"));
        QCOMPARE(p.carrier, QStringLiteral("Vivo / Claro Brasil"));
        QCOMPARE(p.networkType, QStringLiteral("5G / 4G LTE"));
        // 1 GB of the plan becomes 1024 MB, so the factor is 1024 and not 1000.
        QCOMPARE(p.totalDataMb, 1024);
        // A new local profile starts with nothing used, unlike one read from JSON without the key,
        // which gets 120.
        QCOMPARE(p.usedDataMb, 0);
        QCOMPARE(p.remainingDataMb, 1024);
        QCOMPARE(p.validityDays, 7);
        QCOMPARE(p.status, QStringLiteral("ACTIVE_READY"));
        QCOMPARE(p.smdpAddress, QStringLiteral("smdp.kelvane.com"));
        QCOMPARE(p.recommendedVpnServerId, QStringLiteral("1"));
        QCOMPARE(p.purchasedAt, QStringLiteral("2025-03-09T14:05:07.250"));
        const QDateTime bought = QDateTime::fromString(p.purchasedAt, Qt::ISODateWithMs);
        const QDateTime expires = QDateTime::fromString(p.expiresAt, Qt::ISODateWithMs);
        // Seven days come from the plan, not from the 30-day default of the JSON reader.
        QCOMPARE(bought.msecsTo(expires), 7LL * 24 * 3600 * 1000);
    }

    void absurdPlanSizesDoNotOverflow()
    {
        answerPurchase(404, {});
        EsimPlan plan = builtInEsimCatalog().at(0);
        // 2^60 GB times 1024 would be 2^70 MB, far above the qint64 limit of 2^63 - 1. The result
        // must stop at that limit, since signed overflow is undefined. The cast makes the shift
        // itself 64 bits wide.
        plan.dataGb = qint64(1) << 60;
        const ActiveEsimProfile p = await(Esim::purchaseAndProvisionEsim(plan, "u"));
        QCOMPARE(p.totalDataMb, std::numeric_limits<qint64>::max());
        QCOMPARE(p.remainingDataMb, std::numeric_limits<qint64>::max());
    }

    void setupLinkEncodesTheCodeAsAUriComponent()
    {
        answerPurchase(404, {});
        // Everything but letters, digits and - _ . ! ~ * ' ( ) is escaped.
        servicetest::writeSetting(*env, QStringLiteral("smdpAddress"),
                                  QStringLiteral("a-b_c.d!e~f*g'h(i)j k/é&?=+#"));
        const ActiveEsimProfile p =
            await(Esim::purchaseAndProvisionEsim(builtInEsimCatalog().at(0), QStringLiteral("u")));
        const QString link = p.appleUniversalLink;
        // The letter é becomes two escapes because its UTF-8 form has two bytes, and the space
        // becomes %20 rather than "+". A bare "&" or "#" would end the parameter early.
        QVERIFY2(link.contains(QStringLiteral(
                     "?carddata=LPA%3A1%24a-b_c.d!e~f*g'h(i)j%20k%2F%C3%A9%26%3F%3D%2B%23%24KV-")),
                 qPrintable(link));
        // The activation code itself keeps the raw text; escaping applies to its copy in the link.
        QCOMPARE(p.lpaString.left(8), QStringLiteral("LPA:1$a-"));
    }

    void purchasesGoNewestFirstAndSurviveARestart()
    {
        answerPurchase(404, {});
        const EsimPlan plan = builtInEsimCatalog().at(4);
        const ActiveEsimProfile first = await(Esim::purchaseAndProvisionEsim(plan, "u"));
        // Without this step both purchases of the same plan would get the same order id and times,
        // and their order could not be told.
        clock = kMoment.addSecs(90);
        const ActiveEsimProfile second = await(Esim::purchaseAndProvisionEsim(plan, "u"));
        QCOMPARE(Esim::myEsimsNotifier().value(), (QList<ActiveEsimProfile> {second, first}));

        // Clears the list in memory but leaves the file, so what comes back afterwards must have
        // been read from disk.
        Esim::resetForTesting();
        QVERIFY(Esim::myEsimsNotifier().value().isEmpty());
        await(Esim::loadLocalEsims());
        QCOMPARE(Esim::myEsimsNotifier().value(), (QList<ActiveEsimProfile> {second, first}));
    }

    // A missing file is a normal state, not an error: loading neither empties the list nor logs
    // anything. The purchase comes first so that there is a list to lose.
    void loadWithoutFileKeepsTheList()
    {
        answerPurchase(404, {});
        await(Esim::purchaseAndProvisionEsim(builtInEsimCatalog().at(0), "u"));
        QFile::remove(env->documentPath(kFile));
        engine::log::Capture log;
        await(Esim::loadLocalEsims());
        QCOMPARE(Esim::myEsimsNotifier().value().size(), 1);
        // This word occurs in both the loading and the saving error, but not in the "[eSIM]"
        // lines, so the check is limited to storage errors.
        QVERIFY(log.lines().filter(QStringLiteral("eSIMs")).isEmpty());
    }

    // Loading takes all or nothing: in the two rows with a valid first element, that element is
    // not kept either.
    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("object instead of an array") << QByteArray(R"({"orderId":"x"})");
        QTest::newRow("one element not an object") << QByteArray(R"([{"orderId":"x"},3])");
        QTest::newRow("one field of the wrong type")
            << QByteArray(R"([{"orderId":"x"},{"orderId":5}])");
        QTest::newRow("not JSON") << QByteArray("[{");
    }

    void damagedFiles()
    {
        QFETCH(QByteArray, content);
        env->writeDocument(kFile, content);
        engine::log::Capture log;
        await(Esim::loadLocalEsims());
        QVERIFY(Esim::myEsimsNotifier().value().isEmpty());
        QCOMPARE(log.count(QStringLiteral("Error loading local eSIMs: ")), 1);

        // The next purchase writes the list over the damaged file.
        answerPurchase(404, {});
        await(Esim::purchaseAndProvisionEsim(builtInEsimCatalog().at(0), "u"));
        const json stored = servicetest::storedJson(*env, kFile);
        // For the first row this also shows that the top-level object was replaced by an array and
        // not extended.
        QVERIFY(stored.is_array());
        QCOMPARE(stored.size(), size_t(1));
    }

    // A failed save is logged and does not reach the caller: the purchase still returns its
    // profile, which stays listed for as long as the service keeps its state.
    void saveFailureKeepsTheProfileInMemory()
    {
        answerPurchase(404, {});
        servicetest::makeDocumentsUnavailable(*env);
        engine::log::Capture log;
        const ActiveEsimProfile p =
            await(Esim::purchaseAndProvisionEsim(builtInEsimCatalog().at(0), "u"));
        QCOMPARE(log.count(QStringLiteral("Error saving local eSIMs: ")), 1);
        QCOMPARE(Esim::myEsimsNotifier().value(), QList<ActiveEsimProfile> {p});
    }

    // Two purchases give exactly two notifications, so subscribing does not call the listener by
    // itself. The listener reads the list anew and already finds the added profile at the top.
    void listenersSeeEveryPurchase()
    {
        answerPurchase(404, {});
        QObject context;
        QList<QStringList> seen;
        Esim::myEsimsNotifier().subscribe(
            &context, [&](const QList<ActiveEsimProfile> &) { seen << orderIds(); });
        await(Esim::purchaseAndProvisionEsim(builtInEsimCatalog().at(0), "u"));
        // One millisecond is enough to get a different order id, because the id is the millisecond
        // count.
        clock = kMoment.addMSecs(1);
        await(Esim::purchaseAndProvisionEsim(builtInEsimCatalog().at(0), "u"));
        const QString d = QString::number(kMoment.toMSecsSinceEpoch());
        const QString d2 = QString::number(kMoment.toMSecsSinceEpoch() + 1);
        QCOMPARE(seen, (QList<QStringList> {{"ord_" + d}, {"ord_" + d2, "ord_" + d}}));
    }

    // Two attempts are the limit: a first failure is hidden by a retry, and a second one is
    // raised.
    void directInstall_data()
    {
        QTest::addColumn<int>("failures"); // attempts that fail before one succeeds
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("raises");
        QTest::newRow("first attempt works") << 0 << 1 << false;
        QTest::newRow("retry works") << 1 << 2 << false;
        QTest::newRow("both fail") << 2 << 2 << true;
    }

    void directInstall()
    {
        QFETCH(int, failures);
        QStringList copied;
        int calls = 0;
        engine::platform::setClipboardWriterForTesting([&](const QString &text) {
            // Counted before the throw so that failed attempts are included. With failures set to
            // 1, call 1 throws and call 2 copies the text.
            ++calls;
            if (calls <= failures)
                throw engine::PlatformException(QStringLiteral("CLIPBOARD"),
                                                QStringLiteral("busy %1").arg(calls));
            copied << text;
        });
        ActiveEsimProfile profile;
        profile.lpaString = QStringLiteral("LPA:1$smdp.kelvane.com$KV-123456-5G");

        QFETCH(bool, raises);
        if (raises) {
            try {
                await(Esim::triggerDirectInstall(profile));
                QFAIL("expected the second failure to reach the caller");
            } catch (const engine::PlatformException &e) {
                // The caller gets the error of the second attempt, not that of the first.
                QCOMPARE(e.message(), QStringLiteral("busy 2"));
            }
        } else {
            // The result is false although the text was copied, so callers must not read it as a
            // failure to copy.
            QCOMPARE(await(Esim::triggerDirectInstall(profile)), false);
            QCOMPARE(copied, QStringList {profile.lpaString});
        }
        // Checked after both branches, so the failing case also proves that there is no third
        // attempt.
        QTEST(calls, "attempts");
    }
};

QTEST_GUILESS_MAIN(TestEsimService)
#include "test_esim_service.moc"
