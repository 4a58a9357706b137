// Every page of the real program, walked through the inspector: no control a user can operate
// is left without a name a screen reader can say (an icon alone is not one).
#include "tests/e2e/app_process.h"

#include <QElapsedTimer>
#include <QTest>
#include <memory>

using e2e::AppProcess;
using e2e::kStartMs;
using json = nlohmann::ordered_json;

namespace {

constexpr int kPageMs = 10000;
// Slides and fades end before a control under them can be reached again.
constexpr int kSettleMs = 5000;
constexpr int kPollMs = 100;

// A page of the app: the controls clicked from the home tab to open it, a text it shows once it
// is up, and the controls that leave it again. A new page is one more entry.
struct Page
{
    const char *row;
    QStringList open;
    QString shows;
    QStringList leave;
};

const QList<Page> kPages {
    {"home", {"tabHome"}, "Not Protected", {}},
    {"servers", {"tabServers"}, "Select Server", {}},
    {"globe", {"tabServers", "viewGlobeButton"}, "VPN Locations", {"backButton"}},
    {"shield", {"tabHome", "shieldEntryCard"}, "Executar Diagnóstico Completo", {"backButton"}},
    {"shield wi-fi dialog",
     {"tabHome", "shieldEntryCard", "addWifiButton"},
     "Adicionar Wi-Fi Confiável",
     {"cancelWifiButton", "backButton"}},
    {"esim", {"tabEsim"}, "Ativar eSIM", {}},
    {"private ai", {"tabPrivateAi"}, "Kelvane Free", {}},
    {"model sheet", {"tabPrivateAi", "modelChip"}, "Escolha o Modelo de IA", {"modelRow_free"}},
    {"settings", {"tabSettings"}, "CONNECTION", {}},
    {"language dialog",
     {"tabSettings", "languageTile"},
     "Select Language",
     {"closeLanguageSelectorButton"}},
    {"split tunnelling dialog",
     {"tabSettings", "splitTunnelingTile"},
     "Entendido",
     {"splitTunnelingOkButton"}},
    {"account", {"tabSettings", "accountTile"}, "Usuário Convidado", {"backButton"}},
    {"help", {"tabSettings", "helpTile"}, "How Can We Help?", {"backButton"}},
    {"privacy", {"tabSettings", "privacyTile"}, "Information We Collect", {"backButton"}},
    {"terms", {"tabSettings", "termsTile"}, "1. Acceptance of Terms", {"backButton"}},
};

// Clicks the control named `name` once it can be clicked (an overlay may still be leaving).
bool clickWhenReachable(AppProcess &a, const QString &name)
{
    QElapsedTimer waited;
    waited.start();
    while (!a.inspector.clickName(name)) {
        if (waited.elapsed() > kSettleMs)
            return false;
        QTest::qWait(kPollMs);
    }
    return true;
}

} // namespace

class TestAccessibilityEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        _app = std::make_unique<AppProcess>();
        QVERIFY2(_app->backendReady(), "the development backend did not start");
        QVERIFY2(_app->inspector.isConnected(), "the app's inspector did not answer");
        QVERIFY(_app->inspector.waitForText(QStringLiteral("Not Protected"), kStartMs));
    }

    void cleanupTestCase() { _app.reset(); }

    void everyControlHasAName_data()
    {
        QTest::addColumn<QStringList>("open");
        QTest::addColumn<QString>("shows");
        QTest::addColumn<QStringList>("leave");
        for (const Page &page : kPages) {
            QTest::newRow(page.row) << page.open << page.shows << page.leave;
        }
    }

    void everyControlHasAName()
    {
        QFETCH(QStringList, open);
        QFETCH(QString, shows);
        QFETCH(QStringList, leave);
        _leave = leave;
        _shown = shows;
        for (const QString &name : open)
            QVERIFY2(clickWhenReachable(*_app, name), qPrintable(name));
        QVERIFY2(_app->inspector.waitForText(shows, kPageMs), qPrintable(shows));

        const auto answer = _app->inspector.send({{"cmd", "unnamed"}});
        QVERIFY(answer);
        QVERIFY2(answer->value("ok", false), answer->dump().c_str());
        QVERIFY(answer->value("operable", 0) > 0); // the page was looked at
        QVERIFY2((*answer)["unnamed"].empty(), (*answer)["unnamed"].dump(1).c_str());
    }

    // Leaves the page, whatever the row found, so the next one starts from the tabs.
    void cleanup()
    {
        for (const QString &name : std::as_const(_leave))
            QVERIFY2(clickWhenReachable(*_app, name), qPrintable(name));
        if (!_leave.isEmpty())
            QVERIFY(_app->inspector.waitUntilTextGone(_shown, kSettleMs));
        _leave.clear();
    }

private:
    std::unique_ptr<AppProcess> _app;
    QStringList _leave;
    QString _shown;
};

QTEST_MAIN(TestAccessibilityEndToEnd)
#include "test_accessibility_e2e.moc"
