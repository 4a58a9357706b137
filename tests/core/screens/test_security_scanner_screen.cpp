// The Shield page: the status header and diagnostic for each connection state, a diagnostic cut
// short by closing the page, the counters, toggles and trusted Wi-Fi names following the Shield,
// the add dialog, the credential monitor against a scripted backend, and the way in from the
// home page.
#include "core/screens/home/home_screen.h"
#include "core/screens/shield/credential_monitor.h"
#include "core/screens/shield/credential_row.h"
#include "core/screens/shield/diagnostic_steps.h"
#include "core/screens/shield/scan_status_header.h"
#include "core/screens/shield/security_scanner_screen.h"
#include "core/screens/shield/threat_counters.h"
#include "core/screens/shield/trusted_wifi_chips.h"
#include "core/services/json_fields.h"
#include "core/services/shield_security_service.h"
#include "engine/time.h"
#include "engine/ui/card.h"
#include "engine/ui/modal.h"
#include "engine/ui/page_stack.h"
#include "engine/ui/palette.h"
#include "engine/ui/snack_bar.h"
#include "engine/ui/spinner.h"
#include "engine/ui/switch.h"
#include "tests/support/fake_backend.h"
#include "tests/support/test_environment.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <map>
#include <memory>
#include <vector>

using namespace kelvane;
using namespace std::chrono_literals;
using testsupport::FakeBackend;
using testsupport::TestEnvironment;
using testsupport::waitUntil;
using Shield = KelvaneShieldService;
namespace palette = engine::ui::palette;

namespace {

// Name of the document the Shield keeps its state in. Tests seed it before opening a page and read
// it back to see what was saved, or that nothing was.
const QString kFile = QStringLiteral("kelvane_shield_state.json");
// Shared by the scripted answers and the request count, so both speak of the same endpoint.
const QString kBreachPath = QStringLiteral("/api/security/breach-check");
const QString kStep1 = QStringLiteral("1/3 Verificando interface local do dispositivo...");

// An object released with deleteLater() lives until its DeferredDelete event is delivered. The
// null receiver covers every object of this thread, and naming the event type leaves other queued
// events waiting. Tests call this where a closed page or a removed row must really be gone.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Lets `duration` of app time pass with the event loop running (and no deferred deletes).
void runFor(engine::time::Millis duration)
{
    // The lambda captures nothing and takes the flag and the duration as parameters. Parameters
    // are copied into the coroutine frame, while captures would live in the temporary closure,
    // which is destroyed at the end of this statement, before the delay has passed.
    bool done = false;
    [](bool *flag, engine::time::Millis d) -> QCoro::Task<> {
        co_await engine::time::delay(d);
        *flag = true;
    }(&done, duration);
    QVERIFY(waitUntil([&done] { return done; }));
}

// Searches the whole tree below `root` and gives null when no T has that name. Callers use the
// result unchecked, so the object names and widget types here must stay in step with those the
// page sets.
template<typename T>
T *named(const QWidget *root, const QString &name)
{
    return root->findChild<T *>(name);
}

// The window as the app has it: a page stack with something at its root.
struct Window
{
    Window()
    {
        // Gives pop() a page to fall back to. openedFromTheHomeCard puts a real home page in its
        // place.
        stack.setRoot(new QLabel(QStringLiteral("shell")));
        stack.resize(440, 840);
        // The stack has to be shown: isVisible() is false for every child of a hidden window, and
        // several tests check the visibility of the progress bar, the button and the spinner.
        stack.show();
    }
    // The stack takes charge of the page, so callers get a plain pointer for looking at it and
    // need not delete it. Mind the order of the arguments: `clientIp` comes last here but second
    // in the page's constructor.
    SecurityScannerScreen *open(bool connected, int ping = 15,
                                std::optional<QString> clientIp = std::nullopt)
    {
        auto *page = new SecurityScannerScreen(connected, std::move(clientIp), ping);
        stack.push(page);
        return page;
    }
    engine::ui::PageStack stack;
};

// Returns the outcome instead of asserting it, so that the caller's own QVERIFY fails and ends the
// test. The page must stay alive for the whole wait.
bool scanDone(const SecurityScannerScreen *page)
{
    return waitUntil([page] { return !page->isScanning(); });
}

// Every draw answers the largest outcome: +3 trackers, +1 ad and +1 malware per tick.
class GenerousRandom : public LiveProtectionRandom
{
public:
    // A draw below 3 yields 2, the highest it can; any other bound yields 0.
    // counterTickReachesTheOpenPage shows what one tick makes of this: 1248 becomes 1251, 412
    // becomes 413 and 19 becomes 20.
    int nextInt(int bound) override { return bound == 3 ? 2 : 0; }
    bool nextBool() override { return true; }
};

} // namespace

// QtTest runs each private slot as a test, wrapped in init() and cleanup(), and repeats it for
// every row of the slot with the same name plus `_data`. A test's Window is a local, so its pages
// are destroyed before cleanup() takes the environment down.
class TestSecurityScannerScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;

private Q_SLOTS:
    // Runs before every row as well as every test. The Shield's values are static and would
    // otherwise carry over from one test to the next, so they are reset once the new environment
    // stands.
    void init()
    {
        env = std::make_unique<TestEnvironment>();
        Shield::resetForTesting();
    }
    // Undoes init() in reverse: the Shield and any widgets still waiting for deletion go while the
    // environment exists, and only then is it released.
    void cleanup()
    {
        Shield::resetForTesting();
        flushDeletes();
        env.reset();
    }

    // The anti-malware toggle matters only while connected, where turning it off lowers 100% to
    // 88%. Disconnected, the title stays at 45% either way, which is why both toggle values have a
    // row there too.
    void headerAndSteps_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("antiMalware");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QColor>("stepColour"); // steps 2 and 3

        const QString connectedLine = QStringLiteral(
            "Criptografia de ponta a ponta + Filtragem DNS Zero-Latency operacionais.");
        const QString disconnectedLine = QStringLiteral(
            "Ative a conexão na tela inicial para blindar seu tráfego e ocultar seu IP.");
        // The last step reads "Standby" when disconnected, even though the test passes a ping of
        // 42 in every row.
        const QStringList open {QStringLiteral("Rede Local OK"), QStringLiteral("Aberto"),
                                QStringLiteral("Standby")};
        // "42 ms" is the ping that headerAndSteps hands to open(); the two numbers must change
        // together.
        const QStringList protectedSteps {QStringLiteral("Rede Local OK"),
                                          QStringLiteral("Criptografado"), QStringLiteral("42 ms")};
        QTest::newRow("connected, anti-malware on")
            << true << true << QStringLiteral("Blindagem Ativa (100%)") << connectedLine
            << protectedSteps << palette::kGreen;
        QTest::newRow("connected, anti-malware off")
            << true << false << QStringLiteral("Blindagem Ativa (88%)") << connectedLine
            << protectedSteps << palette::kGreen;
        QTest::newRow("disconnected, anti-malware on")
            << false << true << QStringLiteral("Túnel VPN Desconectado (45%)") << disconnectedLine
            << open << palette::kAmber;
        QTest::newRow("disconnected, anti-malware off")
            << false << false << QStringLiteral("Túnel VPN Desconectado (45%)") << disconnectedLine
            << open << palette::kAmber;
    }

    // The page opens scanning, walks its three steps and rests on the connection's status.
    void headerAndSteps()
    {
        QFETCH(bool, connected);
        QFETCH(bool, antiMalware);
        // Set before the page opens, since the percentage is taken when the page rebuilds.
        Shield::antiMalwarePhishing() = antiMalware;
        Window w;
        SecurityScannerScreen *page = w.open(connected, 42);
        // Collects the progress at each rebuild from here on. The connection is made after open(),
        // so the first step is missing from the list and is checked directly through the header
        // below.
        QList<qreal> shownProgress;
        connect(page, &SecurityScannerScreen::rebuilt, page,
                [&shownProgress, page] { shownProgress << page->progress(); });
        ScanStatusHeader *header = page->header();

        // No wait stands between opening the page and these checks, so they see the first step.
        QVERIFY(page->isScanning());
        QCOMPARE(header->title(), QStringLiteral("Diagnosticando Rede..."));
        QCOMPARE(header->line(), kStep1);
        QVERIFY(header->progressBar()->isVisible());
        QCOMPARE(header->progressBar()->value(), 150);
        QVERIFY(!header->scanButton()->isVisible());

        QVERIFY(scanDone(page));
        // Step two shows 0.55 and step three 0.85. The second 0.85 is the rebuild that ends the
        // scan, which leaves the progress where step three put it. A missing or extra rebuild also
        // fails here.
        QCOMPARE(shownProgress, QList<qreal>({0.55, 0.85, 0.85}));
        QTEST(header->title(), "title");
        QTEST(header->line(), "line");
        QVERIFY(!header->progressBar()->isVisible());
        QVERIFY(header->scanButton()->isVisible());
        QTEST(page->diagnosticSteps()->statuses(), "statuses");
        QFETCH(QColor, stepColour);
        // The local network step is green in every row; only the other two take their colour from
        // the connection.
        QCOMPARE(page->diagnosticSteps()->statusColors(),
                 QList<QColor>({palette::kGreen, stepColour, stepColour}));
        // Comparing with `connected` tests both directions: the connector must be green when
        // connected and must not be green otherwise.
        QCOMPARE(page->diagnosticSteps()->connectorColor() == palette::kGreen, connected);
    }

    // The percentage is read when the page rebuilds, not on a toggle change alone: the button's
    // diagnostic picks the new value up.
    void percentageFollowsRebuildsOnly()
    {
        Window w;
        SecurityScannerScreen *page = w.open(true);
        QVERIFY(scanDone(page));
        QCOMPARE(page->header()->title(), QStringLiteral("Blindagem Ativa (100%)"));
        // The setting changes at once, yet the title below still says 100%, because a toggle alone
        // does not rebuild the page.
        named<engine::ui::Switch>(page, QStringLiteral("antiMalwarePhishingSwitch"))->click();
        QCOMPARE(Shield::antiMalwarePhishing().value(), false);
        QCOMPARE(page->header()->title(), QStringLiteral("Blindagem Ativa (100%)"));

        page->header()->scanButton()->click();
        // Checked straight after the click with no wait, so the button has to start the diagnostic
        // before click() returns.
        QVERIFY(page->isScanning());
        QCOMPARE(page->header()->title(), QStringLiteral("Diagnosticando Rede..."));
        QVERIFY(scanDone(page));
        QCOMPARE(page->header()->title(), QStringLiteral("Blindagem Ativa (88%)"));
    }

    // A popped page stays in memory until its deferred delete is delivered, while `delete`
    // destroys it on the spot. The diagnostic is suspended in a wait at that moment and has to
    // stop in both cases.
    void closingMidDiagnosticStopsIt_data()
    {
        QTest::addColumn<bool>("deleteOutright");
        QTest::newRow("popped, not yet deleted") << false;
        QTest::newRow("deleted") << true;
    }

    void closingMidDiagnosticStopsIt()
    {
        QFETCH(bool, deleteOutright);
        // At real speed the middle step lasts half a second, so a loaded machine cannot step
        // past it between two looks.
        engine::time::setSpeed(1.0);
        Window w;
        // The QPointer turns null when the page is destroyed, so the test can ask later whether it
        // still exists.
        QPointer<SecurityScannerScreen> page = w.open(false);
        // 0.55 is the progress of the second step, so the page is closed with part of the
        // diagnostic still to come.
        QVERIFY(waitUntil([&page] { return page->progress() == 0.55; }));
        int laterRebuilds = 0;
        // A receiver apart from the page. Being declared after the counter, it is destroyed first,
        // which cuts the connection before the integer captured by reference goes out of scope.
        QObject watcher;
        connect(page, &SecurityScannerScreen::rebuilt, &watcher,
                [&laterRebuilds] { ++laterRebuilds; });

        if (deleteOutright)
            delete page.data();
        else
            QVERIFY(w.stack.pop());
        // The event loop runs meanwhile, so a diagnostic still under way would get its chance to
        // rebuild. Deferred deletes stay undelivered, which keeps a popped page around for the
        // checks below.
        runFor(1500ms); // the whole diagnostic
        QCOMPARE(laterRebuilds, 0);
        if (!deleteOutright) {
            QVERIFY(page); // still in memory, yet no longer on display
            // Still scanning and still on step two: the walk ended at its wait, and did not merely
            // go on without emitting `rebuilt`.
            QVERIFY(page->isScanning());
            QCOMPARE(page->stepText(),
                     QStringLiteral("2/3 Auditando Túnel Criptografado & Kelvane Shield..."));
        }
    }

    // The tick of the live-protection counter shows on an open page without anything else.
    void counterTickReachesTheOpenPage()
    {
        // Installed before the counter starts, so that the first tick already draws from it. The
        // Shield is given a factory, and each call makes a new source.
        Shield::setRandomSourceForTesting([] { return std::make_unique<GenerousRandom>(); });
        Window w;
        SecurityScannerScreen *page = w.open(true);
        ThreatCounters *counters = page->threatCounters();
        QCOMPARE(counters->trackersText(), QStringLiteral("1248"));
        QCOMPARE(counters->adsText(), QStringLiteral("412"));
        QCOMPARE(counters->malwareText(), QStringLiteral("19"));

        Shield::startLiveProtectionCounter();
        // Waits for the first change and stops the counter right after it. The exact values below
        // hold for one tick only: a second would bring the trackers to 1254.
        QVERIFY(
            waitUntil([counters] { return counters->trackersText() != QStringLiteral("1248"); }));
        Shield::stopLiveProtectionCounter();
        QCOMPARE(counters->trackersText(), QStringLiteral("1251"));
        QCOMPARE(counters->adsText(), QStringLiteral("413"));
        QCOMPARE(counters->malwareText(), QStringLiteral("20"));
    }

    // A person's turn stores and saves; values arriving from the state file move the switches
    // and write nothing back.
    void togglesFollowTheShieldAndSaveOnlyTurns()
    {
        // Holds just two keys, while a save by the Shield writes its other settings as well.
        // Comparing the raw bytes later therefore reveals any write.
        const QByteArray stored = R"({"familySafeFilter":true,"quickSettingsTileEnabled":false})";
        env->writeDocument(kFile, stored);
        Window w;
        SecurityScannerScreen *page = w.open(false);
        // The file's values arrive some time after the page opens, so the switches are looked at
        // only once one of them has reached the Shield.
        QVERIFY(waitUntil([] { return Shield::familySafeFilter().value(); }));
        QVERIFY(
            named<engine::ui::Switch>(page, QStringLiteral("familySafeFilterSwitch"))->isChecked());
        QVERIFY(!named<engine::ui::Switch>(page, QStringLiteral("quickSettingsTileSwitch"))
                     ->isChecked());
        QCOMPARE(env->readDocument(kFile), stored);

        named<engine::ui::Switch>(page, QStringLiteral("pauseOnTrustedWifiSwitch"))->click();
        QVERIFY(Shield::pauseOnTrustedWifi().value());
        // A single turn saves the whole state, so the two values loaded from the file must come
        // out again beside the new one.
        const json saved = parseJson(env->readDocument(kFile));
        QCOMPARE(saved.at("pauseOnTrustedWifi").get<bool>(), true);
        QCOMPARE(saved.at("familySafeFilter").get<bool>(), true);
        QCOMPARE(saved.at("quickSettingsTileEnabled").get<bool>(), false);
    }

    // Each switch turns its own setting and no other: in the Shield's values and in the file.
    // A pair wired to each other's fields fails here.
    void eachSwitchTurnsItsOwnField_data()
    {
        // `switchName` is the widget's object name; `key` is both the JSON key and the name in the
        // test's table of fields. One cannot be derived from the other: iosLiveActivitySwitch
        // belongs to iosLiveActivityEnabled.
        QTest::addColumn<QString>("switchName");
        QTest::addColumn<QString>("key");
        QTest::newRow("anti-malware") << "antiMalwarePhishingSwitch"
                                      << "antiMalwarePhishing";
        QTest::newRow("ad blocker") << "adTrackerBlockerSwitch"
                                    << "adTrackerBlocker";
        QTest::newRow("family filter") << "familySafeFilterSwitch"
                                       << "familySafeFilter";
        QTest::newRow("public Wi-Fi") << "autoShieldPublicWifiSwitch"
                                      << "autoShieldPublicWifi";
        QTest::newRow("trusted Wi-Fi") << "pauseOnTrustedWifiSwitch"
                                       << "pauseOnTrustedWifi";
        QTest::newRow("live activity") << "iosLiveActivitySwitch"
                                       << "iosLiveActivityEnabled";
        QTest::newRow("quick tile") << "quickSettingsTileSwitch"
                                    << "quickSettingsTileEnabled";
    }

    void eachSwitchTurnsItsOwnField()
    {
        QFETCH(QString, switchName);
        QFETCH(QString, key);
        // Pairs each JSON key with the accessor of its value; calling the accessor anew reads the
        // current state each time. siriShortcutsEnabled has no row in the data and is listed to
        // show that no switch touches it.
        const std::vector<std::pair<std::string, engine::ObservableValue<bool> &(*)()>> fields {
            {"antiMalwarePhishing", &Shield::antiMalwarePhishing},
            {"adTrackerBlocker", &Shield::adTrackerBlocker},
            {"familySafeFilter", &Shield::familySafeFilter},
            {"autoShieldPublicWifi", &Shield::autoShieldPublicWifi},
            {"pauseOnTrustedWifi", &Shield::pauseOnTrustedWifi},
            {"iosLiveActivityEnabled", &Shield::iosLiveActivityEnabled},
            {"quickSettingsTileEnabled", &Shield::quickSettingsTileEnabled},
            {"siriShortcutsEnabled", &Shield::siriShortcutsEnabled},
        };
        Window w;
        SecurityScannerScreen *page = w.open(false);
        // Snapshot taken before the click, so the test needs no knowledge of the defaults.
        std::map<std::string, bool> before;
        for (const auto &[name, field] : fields)
            before[name] = field().value();

        auto *toggle = named<engine::ui::Switch>(page, switchName);
        QCOMPARE(toggle->isChecked(), before.at(key.toStdString()));
        toggle->click();
        // Read without waiting: the save has to be finished by the time click() returns.
        const json saved = parseJson(env->readDocument(kFile));
        for (const auto &[name, field] : fields) {
            // Only the field under test may flip. For the familySafeFilterSwitch row,
            // familySafeFilter must be the opposite of its snapshot and the other seven must equal
            // theirs, both in memory and in the file.
            const bool expected = name == key.toStdString() ? !before.at(name) : before.at(name);
            QVERIFY2(field().value() == expected, name.c_str());
            QVERIFY2(saved.at(name).get<bool>() == expected, name.c_str());
        }
        QCOMPARE(toggle->isChecked(), !before.at(key.toStdString()));
    }

    // Cancel keeps the typed name for the next opening; a blank name saves nothing; a name is
    // saved trimmed and the field starts empty afterwards; a chip's close icon removes at once.
    void trustedWifiDialogAndChips()
    {
        Window w;
        SecurityScannerScreen *page = w.open(false);
        QCOMPARE(page->trustedWifiChips()->names(),
                 QStringList({QStringLiteral("Casa_5G"), QStringLiteral("Escritorio_Kelvane")}));
        auto *add = named<QPushButton>(page, QStringLiteral("addWifiButton"));
        // Looks the field up on every call instead of keeping a pointer, because addWifiDialog()
        // is null once the dialog closes and the test opens it several times.
        const auto field = [page] {
            return named<QLineEdit>(page->addWifiDialog(), QStringLiteral("wifiNameField"));
        };
        const auto press = [page](const char *button) {
            named<QPushButton>(page->addWifiDialog(), QLatin1String(button))->click();
        };

        add->click();
        QVERIFY(page->addWifiDialog());
        QCOMPARE(field()->placeholderText(), QStringLiteral("Nome da rede Wi-Fi (SSID)"));
        QTest::keyClicks(field(), QStringLiteral("   "));
        // Saving a blank name closes the dialog just as a valid one does. What tells them apart is
        // the list, still two long, and the state file, which does not exist yet.
        press("saveWifiButton");
        QVERIFY(!page->addWifiDialog());
        QCOMPARE(Shield::trustedWifiList().value().size(), 2);
        QVERIFY(!env->hasDocument(kFile));

        add->click();
        field()->setText(QStringLiteral("  Cafe Central  "));
        press("cancelWifiButton");
        QVERIFY(!page->addWifiDialog());
        QCOMPARE(Shield::trustedWifiList().value().size(), 2);
        add->click();
        // The cancelled text returns with its outer spaces; trimming happens on saving, which
        // appends "Cafe Central" to the end of the list.
        QCOMPARE(field()->text(), QStringLiteral("  Cafe Central  "));
        press("saveWifiButton");
        QVERIFY(!page->addWifiDialog());
        const QStringList three {QStringLiteral("Casa_5G"), QStringLiteral("Escritorio_Kelvane"),
                                 QStringLiteral("Cafe Central")};
        QCOMPARE(Shield::trustedWifiList().value(), three);
        QCOMPARE(page->trustedWifiChips()->names(), three);
        // Matches the text of the document, so the order of the names and the compact form without
        // spaces count too.
        QVERIFY(env->readDocument(kFile).contains(
            R"(["Casa_5G","Escritorio_Kelvane","Cafe Central"])"));
        add->click();
        QCOMPARE(field()->text(), QString());
        press("cancelWifiButton");

        // Each chip's close button carries the network's name in its object name, which is how one
        // chip is picked out of several.
        named<QAbstractButton>(page, QStringLiteral("removeTrustedWifi:Casa_5G"))->click();
        flushDeletes();
        const QStringList two {QStringLiteral("Escritorio_Kelvane"),
                               QStringLiteral("Cafe Central")};
        QCOMPARE(page->trustedWifiChips()->names(), two);
        QVERIFY(env->readDocument(kFile).contains(R"(["Escritorio_Kelvane","Cafe Central"])"));
    }

    // A name longer than a row is cut inside its chip, close icon kept; the page never widens
    // past the narrowest window.
    void longNamesStayWithinThePage()
    {
        // 120 wide letters without a space offer no place to wrap, so the chip has to cut the
        // text.
        const QString longName = QString(120, QLatin1Char('W'));
        const QString longMail = QString(120, QLatin1Char('m')) + QStringLiteral("@example.com");
        // Both lists are filled before the page opens, so it is first laid out with the long names
        // in it.
        Shield::trustedWifiList() = QStringList {QStringLiteral("Casa_5G"), longName};
        Shield::monitoredCredentials() = QList<BreachRecord> {
            {longMail, QStringLiteral("2025-01-01T00:00:00.000"), 0, true, {}}};
        Window w;
        w.stack.resize(390, 700);
        SecurityScannerScreen *page = w.open(false);
        // Lets the pending layout work happen before any geometry is read.
        QCoreApplication::processEvents();
        QVERIFY(named<QWidget>(page, QStringLiteral("shieldContent"))->width() <= page->width());
        for (const QString &name : {QStringLiteral("removeTrustedWifi:") + longName,
                                    QStringLiteral("removeCredential:") + longMail}) {
            auto *button = named<QAbstractButton>(page, name);
            // The button's left edge in the page's coordinates. Both edges must lie inside: on a
            // page 390 wide, a button of 24 may start at 366 at the latest.
            const int left = button->mapTo(page, QPoint(0, 0)).x();
            // The message keeps 20 characters of the object name, enough to tell the chip's button
            // from the credential's.
            QVERIFY2(left >= 0 && left + button->width() <= page->width(),
                     qPrintable(name.left(20)));
        }
    }

    // A blank field does nothing; a check shows the spinner until the answer, then clears the
    // field, lists the record first and tells the result in a snack bar of its colour.
    void credentialCheck()
    {
        // Slower app time: a loaded machine must not turn the 5 s limit into a fallback.
        env.reset();
        env = std::make_unique<TestEnvironment>(10.0);
        // Declared before the window, and so destroyed after it: the page never outlives the
        // backend it asks.
        FakeBackend backend;
        backend.installAsBackend();
        // The answer contradicts itself, with three breaches but `isSafe` true. The red snack bar
        // and the row's showsSafe() further down establish that the count decides.
        backend.setJson("POST", kBreachPath, R"({"breachesFound":3,"isSafe":true})");
        Window w;
        SecurityScannerScreen *page = w.open(false);
        CredentialMonitor *monitor = page->credentialMonitor();
        auto *snackBars = engine::ui::SnackBarQueue::of(page);
        QVERIFY(monitor->emptyNotice());
        QCOMPARE(monitor->field()->placeholderText(),
                 QStringLiteral("Digite seu e-mail ou CPF..."));

        monitor->field()->setText(QStringLiteral("   "));
        monitor->auditButton()->click();
        QVERIFY(!page->isChecking());
        QVERIFY(!monitor->auditSpinner()->isVisible());
        QCOMPARE(monitor->auditButton()->text(), QStringLiteral("Auditar"));
        QVERIFY(!snackBars->isShowing());

        // The spaces around the address are dropped while its capitals stay, as the message and
        // the row's identifier show.
        monitor->field()->setText(QStringLiteral("  Ana@Example.com "));
        monitor->auditButton()->click();
        QVERIFY(page->isChecking());
        QVERIFY(!monitor->auditButton()->isEnabled());
        QVERIFY(monitor->auditSpinner()->isVisible());
        QCOMPARE(monitor->auditButton()->text(), QString());
        QVERIFY(waitUntil([page] { return !page->isChecking(); }));
        // One request in total, so the blank attempt above never reached the backend.
        QCOMPARE(backend.requestCount(kBreachPath), 1);
        QVERIFY(monitor->auditButton()->isEnabled());
        QVERIFY(!monitor->auditSpinner()->isVisible());
        QCOMPARE(monitor->field()->text(), QString());
        QCOMPARE(snackBars->currentMessage(),
                 QStringLiteral("⚠️ Atenção: 3 exposição(ões) encontrada(s) para "
                                "\"Ana@Example.com\"."));
        QCOMPARE(snackBars->currentColor(), palette::kRed);
        QVERIFY(!monitor->emptyNotice());
        QCOMPARE(monitor->rows().size(), 1);
        QCOMPARE(monitor->rows().first()->statusText(),
                 QStringLiteral("3 exposição(ões) encontrada(s) — troque sua senha"));
        // Removes the first result, so that the message read after the next check can only come
        // from that check.
        snackBars->clear();

        // The backend cannot answer: the local result reports no exposure.
        backend.setJson("POST", kBreachPath, "{}", 500);
        monitor->field()->setText(QStringLiteral("123.456.789-09"));
        monitor->auditButton()->click();
        QVERIFY(waitUntil([page] { return !page->isChecking(); }));
        QCOMPARE(snackBars->currentMessage(),
                 QStringLiteral("✅ Nenhum vazamento detectado para \"123.456.789-09\". "
                                "Monitoramento 24/7 ativo!"));
        QCOMPARE(snackBars->currentColor(), palette::kGreen);
        // Finishes pending deletions before the rows are fetched, because the pointers in `rows`
        // are used over several lines.
        flushDeletes();
        const QList<CredentialRow *> rows = monitor->rows();
        QCOMPARE(rows.size(), 2);
        // The newer check stands first and the earlier one moves down to second place.
        QCOMPARE(rows.at(0)->identifier(), QStringLiteral("123.456.789-09"));
        QCOMPARE(rows.at(0)->statusText(), QStringLiteral("Seguro • Monitoramento 24/7 Ativo"));
        QVERIFY(rows.at(0)->showsSafe());
        QCOMPARE(rows.at(1)->identifier(), QStringLiteral("Ana@Example.com"));
        QVERIFY(!rows.at(1)->showsSafe());

        named<QAbstractButton>(page, QStringLiteral("removeCredential:Ana@Example.com"))->click();
        flushDeletes();
        // Asks the monitor again, as the list fetched earlier may hold a pointer to the row just
        // removed.
        QCOMPARE(monitor->rows().size(), 1);
        QCOMPARE(Shield::monitoredCredentials().value().size(), 1);
    }

    // Leaving the page while a check runs: the record is still kept, the page is left alone.
    void closingDuringACheck()
    {
        FakeBackend backend;
        backend.installAsBackend();
        backend.setJson("POST", kBreachPath, R"({"breachesFound":0})");
        Window w;
        QPointer<SecurityScannerScreen> page = w.open(false);
        page->credentialMonitor()->field()->setText(QStringLiteral("ana@example.com"));
        page->credentialMonitor()->auditButton()->click();
        QVERIFY(page->isChecking());
        // The page is popped with the check still running, but its object remains until
        // flushDeletes() at the end.
        QVERIFY(w.stack.pop());
        // Waits on the Shield, since the page is no longer on display. With the page still in
        // memory when the record arrives, the missing snack bar shows that a closed page keeps
        // quiet.
        QVERIFY(waitUntil([] { return !Shield::monitoredCredentials().value().isEmpty(); }));
        QVERIFY(!engine::ui::SnackBarQueue::of(&w.stack)->isShowing());
        flushDeletes();
        // The finished check must not keep the page alive: once the deferred delete is delivered,
        // the pointer is null.
        QVERIFY(page.isNull());
    }

    // The home page's Shield card opens the page with the connection as the home page shows it.
    void openedFromTheHomeCard()
    {
        Window w;
        // Of the server's values only the 42 matters here; it has to come out as the page's ping
        // and as the text of its last step.
        const VpnServer server(QStringLiteral("x"), QStringLiteral("Testland"),
                               QStringLiteral("Testville"), QStringLiteral("🏳"), 42, 0, 0);
        auto *home = new HomeScreen({true, false, server, 10s, QStringLiteral("10.8.0.2")}, {}, {});
        w.stack.setRoot(home);
        // Sends a real press and release at a point in the card's own coordinates, where other
        // tests call click() on a button.
        QTest::mouseClick(named<engine::ui::Card>(home, QStringLiteral("shieldEntryCard")),
                          Qt::LeftButton, {}, QPoint(10, 10));
        // Null if the top page is of another type, so the check that follows also proves which
        // page the card opened.
        auto *page = qobject_cast<SecurityScannerScreen *>(w.stack.currentPage());
        QVERIFY(page);
        QVERIFY(page->isConnected());
        QCOMPARE(page->ping(), 42);
        QCOMPARE(page->clientIp(), std::optional<QString>(QStringLiteral("10.8.0.2")));
        QVERIFY(scanDone(page));
        QCOMPARE(page->header()->title(), QStringLiteral("Blindagem Ativa (100%)"));
        QCOMPARE(page->diagnosticSteps()->statuses().last(), QStringLiteral("42 ms"));

        // Going back must leave the same home page object on top, not a new one.
        named<QAbstractButton>(page, QStringLiteral("backButton"))->click();
        flushDeletes();
        QCOMPARE(w.stack.currentPage(), home);
    }
};

// Supplies main() with an application object and runs the slots. The class is declared in this
// .cpp, so the moc output has to be included below it.
QTEST_MAIN(TestSecurityScannerScreen)
#include "test_security_scanner_screen.moc"
