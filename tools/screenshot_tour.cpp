// Walks a running app through its inspector and writes a screenshot of each tab, of the globe
// page, of the home page while connected, of the Shield page, of the eSIM store's purchase, of
// the Private AI chat, of the settings page in Japanese with its language dialog and of the
// account and help pages. Used by `make screenshots` and `make run` on a machine without a display.
//
//   kelvane-screenshot-tour --socket PATH --out DIR [--stops NAME,...]

#include "engine/inspector/inspector_client.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

using engine::inspector::InspectorClient;
using json = nlohmann::ordered_json;

constexpr int kConnectAttemptsMs = 30000;
constexpr int kSettleMs = 600; // lets fades and first paints finish before a picture
constexpr int kGlobeSettleMs = 2000; // the world map loads in the background
constexpr int kTunnelMs = 60000;
constexpr int kAnswerMs = 40000; // a chat answer, at worst after the chat's own time-out
constexpr int kSnackBarMs = 2500; // a language confirmation's 2 s and its fade

struct TabShot
{
    const char *button;
    const char *file;
};
constexpr TabShot kTabs[] = {
    {"tabHome", "1-home.png"},         {"tabServers", "2-servers.png"},
    {"tabEsim", "3-esim.png"},         {"tabPrivateAi", "4-private-ai.png"},
    {"tabSettings", "5-settings.png"},
};

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class Tour
{
public:
    Tour(InspectorClient &client, QDir out) : _client(client), _out(std::move(out)) { }

    bool clickName(const char *name)
    {
        return check(_client.clickName(QLatin1String(name)), QStringLiteral("click %1").arg(name));
    }

    bool shoot(const QString &file)
    {
        pause(kSettleMs);
        json request;
        request["cmd"] = "screenshot";
        request["path"] = _out.filePath(file).toStdString();
        if (!check(_client.command(request), QStringLiteral("screenshot ") + file))
            return false;
        std::printf("screenshot: %s\n", qPrintable(_out.filePath(file)));
        return true;
    }

    bool waitFor(const QString &text, int ms, bool prefix = false)
    {
        return check(_client.waitForText(text, ms, prefix),
                     QStringLiteral("waiting for \"%1\"").arg(text));
    }

    bool typeInto(const char *name, const QString &text)
    {
        json request;
        request["cmd"] = "type";
        request["name"] = name;
        request["text"] = text.toStdString();
        return check(_client.command(request), QStringLiteral("type into %1").arg(name));
    }

    bool submit(const char *name)
    {
        json request;
        request["cmd"] = "submit";
        request["name"] = name;
        return check(_client.command(request), QStringLiteral("submit %1").arg(name));
    }

    // The simulated system keeps a tunnel an earlier run left up, and the app shows it as
    // connected once it has looked; the tour starts from a disconnected app.
    bool startDisconnected()
    {
        if (!waitFor(QStringLiteral("Kelvane"), kConnectAttemptsMs))
            return false;
        pause(kSettleMs);
        const QStringList texts = _client.texts().value_or(QStringList());
        if (!texts.contains(QStringLiteral("Protected")))
            return waitFor(QStringLiteral("Connect"), kConnectAttemptsMs);
        return clickName("connectButton") && waitFor(QStringLiteral("Not Protected"), kTunnelMs) &&
            waitFor(QStringLiteral("Connect"), kTunnelMs);
    }

    // The tour's stops by name, in their order. Each leaves the app on the home tab,
    // disconnected, for the next one.
    using Stop = bool (Tour::*)();
    static const std::vector<std::pair<QString, Stop>> &stops()
    {
        static const std::vector<std::pair<QString, Stop>> all {
            {QStringLiteral("tabs"), &Tour::tabs},
            {QStringLiteral("globe"), &Tour::globe},
            {QStringLiteral("shield"), &Tour::shield},
            {QStringLiteral("esim"), &Tour::esim},
            {QStringLiteral("private-ai"), &Tour::privateAiChat},
            {QStringLiteral("settings"), &Tour::settings},
            {QStringLiteral("account-help"), &Tour::accountAndHelp},
            {QStringLiteral("connected"), &Tour::homeConnected},
        };
        return all;
    }

    // The stops named in `only` (all of them when it is empty), in the tour's order.
    bool run(const QStringList &only)
    {
        if (!startDisconnected())
            return false;
        for (const auto &[name, stop] : stops()) {
            if ((only.isEmpty() || only.contains(name)) && !(this->*stop)())
                return false;
        }
        return true;
    }

private:
    bool tabs()
    {
        for (const TabShot &tab : kTabs) {
            if (!clickName(tab.button) || !shoot(QString::fromLatin1(tab.file)))
                return false;
        }
        return clickName("tabHome");
    }

    bool globe()
    {
        if (!clickName("tabServers") || !clickName("viewGlobeButton") ||
            !waitFor(QStringLiteral("VPN Locations"), kSettleMs * 10))
            return false;
        pause(kGlobeSettleMs);
        return shoot(QStringLiteral("6-globe.png")) && clickName("backButton") &&
            clickName("tabHome");
    }

    bool homeConnected()
    {
        if (!clickName("tabHome") || !clickName("connectButton") ||
            !waitFor(QStringLiteral("Protected"), kTunnelMs) ||
            !shoot(QStringLiteral("7-home-connected.png")))
            return false;
        return clickName("connectButton") && waitFor(QStringLiteral("Not Protected"), kTunnelMs);
    }

    // The Shield page after its diagnostic, its lower part, and the add-Wi-Fi dialog. Taken
    // before the connected home page, whose snack bars would still float over it.
    bool shield()
    {
        if (!clickName("tabHome") || !clickName("shieldEntryCard") ||
            !waitFor(QStringLiteral("Executar Diagnóstico Completo"), kSettleMs * 10) ||
            !shoot(QStringLiteral("8-shield.png")))
            return false;
        // A tap on the last section scrolls the page down to it, acting on nothing.
        if (!clickName("shortcutsSection") || !shoot(QStringLiteral("8-shield-lower.png")))
            return false;
        if (!clickName("addWifiButton") ||
            !waitFor(QStringLiteral("Adicionar Wi-Fi Confiável"), kSettleMs * 10) ||
            !shoot(QStringLiteral("8-shield-add-wifi.png")) || !clickName("cancelWifiButton"))
            return false;
        pause(kSettleMs); // the dialog fades out before the page can be left
        // Through another tab, so the home page starts again at its top for the next stop.
        return clickName("backButton") && clickName("tabServers") && clickName("tabHome");
    }

    // The store filtered to one region, the purchase sheet, and the issued profile.
    bool esim()
    {
        if (!clickName("tabEsim") || !waitFor(QStringLiteral("Ativar eSIM"), kSettleMs * 10) ||
            !clickName("regionChip_Europa") || !shoot(QStringLiteral("9-esim-europa.png")))
            return false;
        if (!clickName("activateEsimButton_esim_eu_5gb_30d") ||
            !waitFor(QStringLiteral("Comprar e Emitir eSIM Agora"), kSettleMs * 10) ||
            !shoot(QStringLiteral("9-esim-purchase-sheet.png")))
            return false;
        if (!clickName("purchaseButton") ||
            !waitFor(QStringLiteral("eSIM 5G Emitido!"), kSettleMs * 20))
            return false;
        pause(kSettleMs); // the dialog slides in before its buttons can be reached
        if (!clickName("laterButton") || !waitFor(QStringLiteral("ATIVO 5G"), kSettleMs * 10) ||
            !shoot(QStringLiteral("9-esim-my-esims.png")))
            return false;
        return clickName("tabHome");
    }

    // A question the app's own engine answers (the development backend leaves the house model's
    // prompts to it), then the model selector over the chat.
    bool privateAiChat()
    {
        if (!clickName("tabPrivateAi") ||
            !typeInto("chatInputField", QStringLiteral("Meu celular está com vírus?")) ||
            !submit("chatInputField") ||
            !waitFor(QStringLiteral("🛡️ **Diagnóstico de Segurança"), kAnswerMs, true) ||
            !shoot(QStringLiteral("10-private-ai-chat.png")))
            return false;
        if (!clickName("modelChip") ||
            !waitFor(QStringLiteral("Escolha o Modelo de IA"), kSettleMs * 10) ||
            !shoot(QStringLiteral("10-private-ai-models.png")))
            return false;
        // Picking the model already chosen closes the sheet and changes nothing.
        if (!clickName("modelRow_free"))
            return false;
        pause(kSettleMs); // the sheet slides away
        return clickName("tabHome");
    }

    // The language dialog over the English page, the page in Japanese (top and bottom), and
    // back to English. Its confirmations fade before the next stop.
    bool settings()
    {
        if (!clickName("tabSettings") || !clickName("languageTile") ||
            !waitFor(QStringLiteral("Select Language"), kSettleMs * 10) ||
            !shoot(QStringLiteral("11-settings-language.png")) || !clickName("languageOption_ja") ||
            !waitFor(QStringLiteral("設定"), kSettleMs * 10) ||
            !shoot(QStringLiteral("11-settings-ja.png")))
            return false;
        // Reaching the last row scrolls the page to its end; back from the page that row opens,
        // the end of the page is still in view.
        if (!clickName("helpTile"))
            return false;
        pause(kSettleMs); // the page slides in
        if (!clickName("backButton") || !shoot(QStringLiteral("11-settings-ja-lower.png")))
            return false;
        pause(kSnackBarMs); // the confirmation leaves the rows free
        if (!clickName("languageTile") || !waitFor(QStringLiteral("言語を選択"), kSettleMs * 10) ||
            !clickName("languageOption_en") ||
            !waitFor(QStringLiteral("CONNECTION"), kSettleMs * 10))
            return false;
        pause(kSnackBarMs);
        return clickName("tabHome");
    }

    // The account page and the help page with its first question open, each opened from its
    // tile on the Settings tab.
    bool accountAndHelp()
    {
        if (!clickName("tabSettings"))
            return false;
        if (!clickName("accountTile") || !waitFor(QStringLiteral("Minha Conta"), kSettleMs * 10) ||
            !shoot(QStringLiteral("12-account.png")) || !clickName("backButton"))
            return false;
        if (!clickName("helpTile") ||
            !waitFor(QStringLiteral("How Can We Help?"), kSettleMs * 10) ||
            !clickName("faq1Header") || !shoot(QStringLiteral("13-help.png")) ||
            !clickName("backButton"))
            return false;
        return clickName("tabHome");
    }

    static bool check(bool ok, const QString &what)
    {
        if (!ok)
            std::fprintf(stderr, "screenshot tour: failed: %s\n", qPrintable(what));
        return ok;
    }

    InspectorClient &_client;
    QDir _out;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Screenshots of every Kelvane tab."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("socket"), QStringLiteral("The app's inspector socket."),
                      QStringLiteral("path")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("Directory for the PNG files."),
                      QStringLiteral("dir")});
    QStringList names;
    for (const auto &stop : Tour::stops())
        names << stop.first;
    parser.addOption({QStringLiteral("stops"),
                      QStringLiteral("Only these stops, comma-separated: %1.")
                          .arg(names.join(QStringLiteral(", "))),
                      QStringLiteral("names")});
    parser.process(app);
    const QStringList only =
        parser.value(QStringLiteral("stops")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &name : only) {
        if (!names.contains(name)) {
            std::fprintf(stderr, "screenshot tour: no stop named %s\n", qPrintable(name));
            return 2;
        }
    }
    const QString socket = parser.value(QStringLiteral("socket"));
    const QString out = parser.value(QStringLiteral("out"));
    if (socket.isEmpty() || out.isEmpty()) {
        std::fprintf(stderr, "screenshot tour: --socket and --out are required\n");
        return 2;
    }
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "screenshot tour: cannot create %s\n", qPrintable(out));
        return 1;
    }

    InspectorClient client;
    QElapsedTimer waited;
    waited.start();
    while (!client.connectTo(socket, 1000)) {
        if (waited.elapsed() > kConnectAttemptsMs) {
            std::fprintf(stderr, "screenshot tour: no inspector at %s\n", qPrintable(socket));
            return 1;
        }
        pause(200);
    }
    Tour tour(client, QDir(out));
    return tour.run(only) ? 0 : 1;
}
