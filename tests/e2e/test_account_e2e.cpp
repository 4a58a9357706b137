// The account page of the real program, reached from the Settings tab and operated through the
// inspector: with the interface in Japanese, a number linked against the development backend
// lands, digits only, in the phone file, and the page shows it again after a restart.
#include "tests/e2e/app_process.h"

#include <QFile>
#include <QTest>
#include <optional>

using e2e::AppProcess;
using e2e::kStartMs;
using json = nlohmann::ordered_json;

namespace {

constexpr int kPageMs = 10000;
const QString kPhoneFile = QStringLiteral("kelvane_user_phone.txt");

std::optional<QByteArray> storedPhone(const AppProcess &a)
{
    QFile file(a.documentPath(kPhoneFile));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

class TestAccountEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void numberLinkedFromTheAccountPageIsStored()
    {
        AppProcess a;
        QVERIFY2(a.backendReady(), "the development backend did not start");
        QVERIFY2(a.inspector.isConnected(), "the app's inspector did not answer");
        QVERIFY(a.inspector.waitForText(QStringLiteral("Not Protected"), kStartMs));
        QVERIFY(a.inspector.clickName(QStringLiteral("tabSettings")));

        // The account page keeps its own texts whatever the interface language.
        QVERIFY(a.inspector.clickName(QStringLiteral("languageTile")));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Select Language"), kPageMs));
        QVERIFY(a.inspector.clickText(QStringLiteral("Japanese")));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Language changed to Japanese"), kPageMs));
        QVERIFY(a.inspector.waitUntilTextGone(QStringLiteral("Select Language"), kPageMs));

        QVERIFY(a.inspector.clickName(QStringLiteral("accountTile")));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Minha Conta"), kPageMs));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Salvar"), kPageMs));
        json type;
        type["cmd"] = "type";
        type["name"] = "phoneField";
        type["text"] = "(21) 99999-8888";
        QVERIFY(a.inspector.command(type));
        QVERIFY(a.inspector.clickName(QStringLiteral("savePhoneButton")));
        QVERIFY(
            a.inspector.waitForText(QStringLiteral("WhatsApp vinculado com sucesso!"), kPageMs));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Atualizar"), kPageMs));
        QCOMPARE(storedPhone(a), std::optional<QByteArray>("21999998888"));

        // A restart reads the number back from the file.
        a.stopApp();
        QVERIFY(a.startApp());
        QVERIFY(a.inspector.waitForText(QStringLiteral("Not Protected"), kStartMs));
        QVERIFY(a.inspector.clickName(QStringLiteral("tabSettings")));
        QVERIFY(a.inspector.clickName(QStringLiteral("accountTile")));
        QVERIFY(a.inspector.waitForText(QStringLiteral("21999998888"), kPageMs));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Atualizar"), kPageMs));
    }
};

QTEST_MAIN(TestAccountEndToEnd)
#include "test_account_e2e.moc"
