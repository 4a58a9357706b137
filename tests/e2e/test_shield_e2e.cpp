// The Shield page of the real program, operated through the inspector: opened from the home
// page's card, a trusted Wi-Fi name added through its dialog lands in the Shield's state file
// and is still there after a restart.
#include "tests/e2e/app_process.h"

#include <QFile>
#include <QTest>
#include <nlohmann/json.hpp>
#include <optional>

using e2e::AppProcess;
using e2e::kStartMs;
using json = nlohmann::ordered_json;

namespace {

constexpr int kPageMs = 10000;
const QString kPageTitle = QStringLiteral("Kelvane Shield & Diagnóstico");
const QString kNetwork = QStringLiteral("Cafe_Lab_5G");

// The trusted Wi-Fi names in the Shield's state file; nothing when it is missing or unreadable.
std::optional<QStringList> storedTrustedWifi(const AppProcess &a)
{
    QFile file(a.documentPath(QStringLiteral("kelvane_shield_state.json")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const json stored = json::parse(file.readAll().toStdString(), nullptr, false);
    if (!stored.is_object() || !stored.contains("trustedWifiList") ||
        !stored["trustedWifiList"].is_array())
        return std::nullopt;
    QStringList names;
    for (const json &name : stored["trustedWifiList"]) {
        if (!name.is_string())
            return std::nullopt;
        names << QString::fromStdString(name.get<std::string>());
    }
    return names;
}

bool openShieldPage(AppProcess &a)
{
    return a.inspector.waitForText(QStringLiteral("Not Protected"), kStartMs) &&
        a.inspector.clickName(QStringLiteral("shieldEntryCard")) &&
        a.inspector.waitForText(kPageTitle, kPageMs) &&
        a.inspector.waitForText(QStringLiteral("Executar Diagnóstico Completo"), kPageMs);
}

} // namespace

class TestShieldEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void trustedWifiAddedFromThePageIsStored()
    {
        AppProcess a;
        QVERIFY2(a.backendReady(), "the development backend did not start");
        QVERIFY2(a.inspector.isConnected(), "the app's inspector did not answer");
        QVERIFY(openShieldPage(a));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Túnel VPN Desconectado (45%)"), kPageMs));

        QVERIFY(a.inspector.clickName(QStringLiteral("addWifiButton")));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Adicionar Wi-Fi Confiável"), kPageMs));
        json type;
        type["cmd"] = "type";
        type["name"] = "wifiNameField";
        type["text"] = (QStringLiteral("  ") + kNetwork).toStdString();
        QVERIFY(a.inspector.command(type));
        QVERIFY(a.inspector.clickText(QStringLiteral("Salvar Rede")));
        QVERIFY(a.inspector.waitForText(kNetwork, kPageMs));

        QCOMPARE(storedTrustedWifi(a),
                 std::optional<QStringList>(
                     {QStringLiteral("Casa_5G"), QStringLiteral("Escritorio_Kelvane"), kNetwork}));

        // A restart loads the name back from the file.
        a.stopApp();
        QVERIFY(a.startApp());
        QVERIFY(openShieldPage(a));
        QVERIFY(a.inspector.waitForText(kNetwork, kPageMs));
    }
};

QTEST_MAIN(TestShieldEndToEnd)
#include "test_shield_e2e.moc"
