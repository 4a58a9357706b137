// The Private AI tab of the real program with its backend out of reach: the chat still answers,
// with the app's own engine, operated through the inspector like a person would.
#include "tests/e2e/app_process.h"

#include <QTest>

using e2e::AppProcess;
using e2e::kStartMs;
using json = nlohmann::ordered_json;

namespace {
constexpr int kAnswerMs = 20000;
const QString kQuestion = QStringLiteral("Meu celular está com vírus?");
} // namespace

class TestPrivateAiEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void localDiagnosticWhenTheBackendIsDown()
    {
        AppProcess::Options options;
        options.startBackend = false;
        AppProcess a(options);
        QVERIFY2(a.inspector.isConnected(), "the app's inspector did not answer");
        QVERIFY(a.inspector.waitForText(QStringLiteral("Not Protected"), kStartMs));

        QVERIFY(a.inspector.clickName(QStringLiteral("tabPrivateAi")));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Olá! Sou a **Kelvane Private AI**"),
                                        kStartMs, true));
        QVERIFY(a.inspector.command(
            {{"cmd", "type"}, {"name", "chatInputField"}, {"text", kQuestion.toStdString()}}));
        QVERIFY(a.inspector.command({{"cmd", "submit"}, {"name", "chatInputField"}}));

        QVERIFY(a.inspector.waitForText(
            QStringLiteral("🛡️ **Diagnóstico de Segurança do Dispositivo & Android:**"),
            kAnswerMs, true));
        const auto shown = a.inspector.texts();
        QVERIFY(shown);
        QVERIFY(shown->contains(kQuestion));
        QVERIFY(shown->contains(QStringLiteral("O que é o DNS Shield?")));
        QCOMPARE(shown->count(QStringLiteral("⚡ Kelvane Free")), 2); // the welcome and the answer
        QVERIFY(shown->contains(QStringLiteral("Kelvane Free"))); // the model chip
        QVERIFY(!shown->contains(QStringLiteral("Consultando Kelvane Free...")));
    }
};

QTEST_MAIN(TestPrivateAiEndToEnd)
#include "test_private_ai_e2e.moc"
