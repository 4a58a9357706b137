// The settings page of the real program, operated through the inspector: switched to Japanese
// through the language dialog it follows at once, keeps the language when its tab is left and
// opened again, and the next start of the program is in English again; its kill switch decides
// what the app does when the tunnel drops unasked.
#include "tests/e2e/app_process.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using e2e::AppProcess;
using e2e::kStartMs;
using e2e::kTunnelMs;

namespace {

constexpr int kPageMs = 10000;

bool openSettings(AppProcess &a)
{
    return a.inspector.waitForText(QStringLiteral("Not Protected"), kStartMs) &&
        a.inspector.clickName(QStringLiteral("tabSettings")) &&
        a.inspector.waitForText(QStringLiteral("Kelvane Protocol"), kPageMs);
}

bool showing(AppProcess &a, const QString &text)
{
    const std::optional<QStringList> texts = a.inspector.texts();
    return texts && texts->contains(text);
}

// Waits (real time) until `text` is no longer shown, such as a dialog's title while it fades.
bool waitUntilGone(AppProcess &a, const QString &text)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kPageMs) {
        const std::optional<QStringList> texts = a.inspector.texts();
        if (texts && !texts->contains(text))
            return true;
        QTest::qWait(100);
    }
    return false;
}

// The checked state of the visible switch named `name`; nothing when there is none.
std::optional<bool> switchState(AppProcess &a, const std::string &name)
{
    const auto answer = a.inspector.send({{"cmd", "widgets"}});
    if (!answer || !answer->value("ok", false))
        return std::nullopt;
    for (const auto &widget : answer->at("widgets")) {
        if (widget.value("name", std::string()) == name && widget.value("checkable", false))
            return widget.value("checked", false);
    }
    return std::nullopt;
}

// Connects from the home page and waits until the tunnel is up.
bool connectFromHome(AppProcess &a)
{
    return a.inspector.clickName(QStringLiteral("tabHome")) &&
        a.inspector.waitForText(QStringLiteral("Not Protected"), kPageMs) &&
        a.inspector.clickText(QStringLiteral("Connect")) &&
        a.inspector.waitForText(QStringLiteral("Protected"), kTunnelMs);
}

} // namespace

class TestSettingsEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void switchingToJapaneseLastsUntilTheNextStart()
    {
        AppProcess a;
        QVERIFY2(a.backendReady(), "the development backend did not start");
        QVERIFY2(a.inspector.isConnected(), "the app's inspector did not answer");
        QVERIFY(openSettings(a));
        QVERIFY(a.inspector.waitForText(QStringLiteral("CONNECTION"), kPageMs));

        QVERIFY(a.inspector.clickName(QStringLiteral("languageTile")));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Select Language"), kPageMs));
        QVERIFY(a.inspector.clickText(QStringLiteral("Japanese")));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Language changed to Japanese"), kPageMs));
        QVERIFY(a.inspector.waitForText(QStringLiteral("設定"), kPageMs));
        QVERIFY(showing(a, QStringLiteral("接続")));
        QVERIFY(showing(a, QStringLiteral("について")));
        QVERIFY(!showing(a, QStringLiteral("CONNECTION")));
        QVERIFY(waitUntilGone(a, QStringLiteral("Select Language")));

        // The other tabs keep their own texts whatever the language.
        QVERIFY(a.inspector.clickName(QStringLiteral("tabEsim")));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Ativar eSIM"), kPageMs));
        QVERIFY(a.inspector.clickName(QStringLiteral("tabPrivateAi")));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Olá! Sou a **Kelvane Private AI**"),
                                        kPageMs, true));

        // Another tab and back: the page is new, the language is not.
        QVERIFY(a.inspector.clickName(QStringLiteral("tabHome")));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Not Protected"), kPageMs));
        QVERIFY(a.inspector.clickName(QStringLiteral("tabSettings")));
        QVERIFY(a.inspector.waitForText(QStringLiteral("キルスイッチ"), kPageMs));
        QVERIFY(showing(a, QStringLiteral("Japanese")));

        // The language lives in memory only.
        a.stopApp();
        QVERIFY(a.startApp());
        QVERIFY(openSettings(a));
        QVERIFY(a.inspector.waitForText(QStringLiteral("CONNECTION"), kPageMs));
        QVERIFY(showing(a, QStringLiteral("English")));
    }

    // Every tunnel of this run drops a few seconds after it is up. With the kill switch turned
    // off in the settings the drop simply ends the connection; turned on again, the same drop
    // holds the app behind the kill-switch cover.
    void theKillSwitchRowDecidesWhatAnUnaskedDropDoes()
    {
        QTemporaryDir scenarioDir;
        QVERIFY(scenarioDir.isValid());
        const QString scenario = scenarioDir.filePath(QStringLiteral("scenario.json"));
        QFile file(scenario);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"dropAfterMs": 4000})");
        file.close();

        AppProcess::Options options;
        options.environment.insert(QStringLiteral("KELVANE_SIMVPN_SCENARIO"), scenario);
        AppProcess a(options);
        QVERIFY2(a.backendReady(), "the development backend did not start");
        QVERIFY2(a.inspector.isConnected(), "the app's inspector did not answer");
        QVERIFY(openSettings(a));
        QCOMPARE(switchState(a, "killSwitchSwitch"), std::optional<bool>(true));
        QVERIFY(a.inspector.clickName(QStringLiteral("killSwitchSwitch")));
        QCOMPARE(switchState(a, "killSwitchSwitch"), std::optional<bool>(false));

        // The value belongs to the app, not to the page.
        QVERIFY(a.inspector.clickName(QStringLiteral("tabHome")));
        QVERIFY(openSettings(a));
        QCOMPARE(switchState(a, "killSwitchSwitch"), std::optional<bool>(false));

        QVERIFY(connectFromHome(a));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Not Protected"), kTunnelMs));
        QVERIFY(!showing(a, QStringLiteral("Connection Lost")));

        QVERIFY(openSettings(a));
        QVERIFY(a.inspector.clickName(QStringLiteral("killSwitchSwitch")));
        QCOMPARE(switchState(a, "killSwitchSwitch"), std::optional<bool>(true));
        QVERIFY(connectFromHome(a));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Connection Lost"), kTunnelMs));
    }
};

QTEST_MAIN(TestSettingsEndToEnd)
#include "test_settings_e2e.moc"
