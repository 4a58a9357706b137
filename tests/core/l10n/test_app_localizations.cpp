// The interface texts: every text of every language, the language-change sentence with the name
// where each language puts it, and which locales find a table.
#include "core/l10n/app_localizations.h"
#include "engine/errors.h"

#include <QTest>

using namespace kelvane;

namespace {

using Getter = QString (AppLocalizations::*)() const;

// Checks the interface texts through the same lookup by locale that returns a language's table.
// kKeys turns a row's tag into a member function pointer, so one test body can call whichever
// getter the row names, on each language's table in turn. The other tests cover the sentence with
// a name in it, the reduction of a locale to its language code, and the error for a locale without
// a table. They share no state, so their order does not matter.
struct Key
{
    const char *name;
    Getter getter;
};

// C++ cannot call a member by its name at run time, so this table makes the link. A new text needs
// an entry here and a row in everyTextInEveryLanguage_data(): a row without an entry fails, but an
// entry without a row goes untested.
const Key kKeys[] = {
    {"settings", &AppLocalizations::settings},
    {"connection", &AppLocalizations::connection},
    {"protocol", &AppLocalizations::protocol},
    {"protocolDesc", &AppLocalizations::protocolDesc},
    {"wireguard", &AppLocalizations::wireguard},
    {"killSwitch", &AppLocalizations::killSwitch},
    {"killSwitchDesc", &AppLocalizations::killSwitchDesc},
    {"autoConnectSetting", &AppLocalizations::autoConnectSetting},
    {"autoConnectDesc", &AppLocalizations::autoConnectDesc},
    {"language", &AppLocalizations::language},
    {"selectLanguage", &AppLocalizations::selectLanguage},
    {"notifications", &AppLocalizations::notifications},
    {"pushNotifications", &AppLocalizations::pushNotifications},
    {"pushNotificationsDesc", &AppLocalizations::pushNotificationsDesc},
    {"about", &AppLocalizations::about},
    {"appVersion", &AppLocalizations::appVersion},
    {"termsOfService", &AppLocalizations::termsOfService},
    {"privacyPolicy", &AppLocalizations::privacyPolicy},
    {"helpSupport", &AppLocalizations::helpSupport},
};

// Returns null for an unknown name, which the caller must check before using the result.
Getter getterFor(const QByteArray &name)
{
    for (const Key &key : kKeys) {
        // QByteArray's == compares the characters with the C string, not the pointers.
        if (name == key.name)
            return key.getter;
    }
    return nullptr;
}

} // namespace

class TestAppLocalizations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One row per key, one column per language, in the order en pt es fr de it ja zh.
    void everyTextInEveryLanguage_data()
    {
        // One column holds the whole list, so a row covers all the languages of one key and stops
        // at the first that differs.
        QTest::addColumn<QStringList>("texts");
        auto row = [](const char *key, std::initializer_list<const char16_t *> texts) {
            QStringList list;
            // The u"" literals are UTF-16 and end in a null, which is where fromUtf16() stops.
            for (const char16_t *t : texts)
                list << QString::fromUtf16(t);
            // The key doubles as the row's tag, and the test reads it back from there to find the
            // getter.
            QTest::newRow(key) << list;
        };
        // Position decides the language: index 1 is pt, so the Portuguese table must return
        // "Configurações". Swapping two entries would test the wrong tables.
        row("settings",
            {u"Settings", u"Configurações", u"Configuración", u"Paramètres", u"Einstellungen",
             u"Impostazioni", u"設定", u"设置"});
        row("connection",
            {u"Connection", u"Conexão", u"Conexión", u"Connexion", u"Verbindung", u"Connessione",
             u"接続", u"连接"});
        row("protocol",
            {u"Protocol", u"Protocolo", u"Protocolo", u"Protocole", u"Protokoll", u"Protocollo",
             u"プロトコル", u"协议"});
        row("protocolDesc",
            {u"Modern, fast, and secure VPN protocol", u"Protocolo VPN moderno, rápido e seguro",
             u"Protocolo VPN moderno, rápido y seguro",
             u"Protocole VPN moderne, rapide et sécurisé",
             u"Modernes, schnelles und sicheres VPN-Protokoll",
             u"Protocollo VPN moderno, veloce e sicuro", u"最新の高速で安全なVPNプロトコル",
             u"现代、快速且安全的VPN协议"});
        // The same text in all eight languages, still written out because the test compares the
        // list's size with the number of languages.
        row("wireguard",
            {u"Kelvane Protocol", u"Kelvane Protocol", u"Kelvane Protocol", u"Kelvane Protocol",
             u"Kelvane Protocol", u"Kelvane Protocol", u"Kelvane Protocol", u"Kelvane Protocol"});
        row("killSwitch",
            {u"Kill Switch", u"Kill Switch", u"Kill Switch", u"Kill Switch", u"Kill Switch",
             u"Kill Switch", u"キルスイッチ", u"Kill Switch"});
        row("killSwitchDesc",
            {u"Reconnect automatically if VPN drops", u"Reconectar automaticamente se a VPN cair",
             u"Reconectar automáticamente si la VPN se desconecta",
             u"Reconnexion automatique si le VPN se déconnecte",
             u"Bei VPN-Abbruch automatisch neu verbinden",
             u"Riconnessione automatica se la VPN si disconnette", u"VPN切断時に自動的に再接続",
             u"VPN断开时自动重新连接"});
        row("autoConnectSetting",
            {u"Auto-Connect", u"Auto-Conectar", u"Auto-Conectar", u"Auto-Connexion",
             u"Auto-Verbindung", u"Auto-Connessione", u"自動接続設定", u"自动连接"});
        row("autoConnectDesc",
            {u"Connect when app starts", u"Conectar quando o app iniciar",
             u"Conectar cuando inicie la app", u"Connecter au démarrage de l'app",
             u"Beim App-Start verbinden", u"Connetti all'avvio dell'app", u"アプリ起動時に接続",
             u"应用启动时连接"});
        row("language",
            {u"Language", u"Idioma", u"Idioma", u"Langue", u"Sprache", u"Lingua", u"言語",
             u"语言"});
        row("selectLanguage",
            {u"Select Language", u"Selecionar Idioma", u"Seleccionar Idioma",
             u"Sélectionner Langue", u"Sprache Auswählen", u"Seleziona Lingua", u"言語を選択",
             u"选择语言"});
        // English and French share a text here, and so do Japanese and Chinese, so the text alone
        // would not show which table answered.
        row("notifications",
            {u"Notifications", u"Notificações", u"Notificaciones", u"Notifications",
             u"Benachrichtigungen", u"Notifiche", u"通知", u"通知"});
        row("pushNotifications",
            {u"Push Notifications", u"Notificações Push", u"Notificaciones Push",
             u"Notifications Push", u"Push-Benachrichtigungen", u"Notifiche Push", u"プッシュ通知",
             u"推送通知"});
        row("pushNotificationsDesc",
            {u"Receive connection alerts", u"Receber alertas de conexão",
             u"Recibir alertas de conexión", u"Recevoir alertes de connexion",
             u"Verbindungsbenachrichtigungen erhalten", u"Ricevi avvisi di connessione",
             u"接続アラートを受信", u"接收连接警报"});
        row("about",
            {u"About", u"Sobre", u"Acerca de", u"À Propos", u"Über", u"Informazioni", u"について",
             u"关于"});
        row("appVersion",
            {u"App Version", u"Versão do App", u"Versión de la App", u"Version de l'App",
             u"App-Version", u"Versione App", u"アプリバージョン", u"应用版本"});
        row("termsOfService",
            {u"Terms of Service", u"Termos de Serviço", u"Términos de Servicio",
             u"Conditions d'Utilisation", u"Nutzungsbedingungen", u"Termini di Servizio",
             u"利用規約", u"服务条款"});
        // Italian keeps the English wording, so the repeated text is what its table is expected to
        // return.
        row("privacyPolicy",
            {u"Privacy Policy", u"Política de Privacidade", u"Política de Privacidad",
             u"Politique de Confidentialité", u"Datenschutzrichtlinie", u"Privacy Policy",
             u"プライバシーポリシー", u"隐私政策"});
        // The getters return a single &, not the doubled form that Qt widgets need to show one
        // literally. Japanese has the full-width ＆, a different character.
        row("helpSupport",
            {u"Help & Support", u"Ajuda & Suporte", u"Ayuda & Soporte", u"Aide & Support",
             u"Hilfe & Support", u"Aiuto & Supporto", u"ヘルプ＆サポート", u"帮助与支持"});
    }

    void everyTextInEveryLanguage()
    {
        QFETCH(QStringList, texts);
        const Getter getter = getterFor(QTest::currentDataTag());
        // Calling through a null member pointer is undefined behaviour, so a tag missing from
        // kKeys has to stop the test here.
        QVERIFY(getter);
        const QStringList &languages = AppLocalizations::supportedLanguages();
        // The loop indexes both lists with i, so their sizes must agree first. A ninth language
        // fails here until each row has a ninth text.
        QCOMPARE(languages.size(), texts.size());
        for (qsizetype i = 0; i < languages.size(); ++i) {
            const AppLocalizations l10n = lookupAppLocalizations(languages.at(i));
            // Proves that the code leads to its own table, which matters for the texts that
            // several languages share.
            QCOMPARE(l10n.languageCode(), languages.at(i));
            // The inner parentheses are needed because a call binds more tightly than .* does.
            QCOMPARE((l10n.*getter)(), texts.at(i));
        }
    }

    void languageChangedPutsTheNameInItsPlace_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // The names are plain ASCII, so Latin-1 is enough for them; the expected sentences have
        // accents and CJK characters and need UTF-16.
        auto row = [](const char *language, const char *name, const char16_t *expected) {
            QTest::newRow(language) << QString::fromLatin1(language) << QString::fromLatin1(name)
                                    << QString::fromUtf16(expected);
        };
        // The name is passed in and not translated, so English language names appear within
        // sentences of other languages.
        row("en", "Portuguese", u"Language changed to Portuguese");
        row("pt", "English", u"Idioma alterado para English");
        row("es", "French", u"Idioma cambiado a French");
        row("fr", "German", u"Langue changée en German");
        row("de", "Italian", u"Sprache geändert zu Italian");
        row("it", "Spanish", u"Lingua cambiata in Spanish");
        // Here text follows the name, so a table that merely appended the name to a fixed
        // beginning would fail on this row.
        row("ja", "Japanese", u"言語をJapaneseに変更しました");
        row("zh", "Chinese", u"语言已更改为Chinese");
    }

    void languageChangedPutsTheNameInItsPlace()
    {
        QFETCH(QString, language);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(lookupAppLocalizations(language).languageChanged(name), expected);
    }

    // The name goes in as it is, even when it looks like a placeholder itself.
    void languageChangedTakesTheNameLiterally()
    {
        // Japanese has text on both sides of the name, so the markers must survive in
        // mid-sentence: a second round of substitution would change %1 or %2.
        QCOMPARE(
            lookupAppLocalizations(QStringLiteral("ja")).languageChanged(QStringLiteral("%1 %2")),
            QStringLiteral("言語を%1 %2に変更しました"));
    }

    // Only the language decides: country, script and encoding are ignored; a deprecated code
    // stands for its successor, which has no table.
    void localesFindTheirLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("language"); // empty: no table
        QTest::newRow("pt_BR") << "pt_BR"
                               << "pt";
        QTest::newRow("pt-PT") << "pt-PT"
                               << "pt";
        QTest::newRow("zh_TW") << "zh_TW"
                               << "zh";
        // Two parts follow the language here, script and country, and both must be dropped to
        // leave zh.
        QTest::newRow("zh-Hant-TW") << "zh-Hant-TW"
                                    << "zh";
        QTest::newRow("ja_JP.UTF-8") << "ja_JP.UTF-8"
                                     << "ja";
        QTest::newRow("upper case") << "DE"
                                    << "de";
        QTest::newRow("it") << "it"
                            << "it";
        QTest::newRow("ko") << "ko"
                            << "";
        // The code becomes he before the tables are searched, and he is not among them, so the
        // result is the same as for an unknown language.
        QTest::newRow("iw (he)") << "iw"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
        // The part before the separator is empty, and the country is not used to guess pt.
        QTest::newRow("country only") << "_BR"
                                      << "";
        // The language part is compared whole: cutting it to two letters would give en and wrongly
        // find a table.
        QTest::newRow("longer code") << "eng"
                                     << "";
    }

    void localesFindTheirLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, language);
        // isSupported() and the lookup must agree: where it says true the lookup returns a table,
        // where it says false the lookup throws.
        QCOMPARE(AppLocalizations::isSupported(locale), !language.isEmpty());
        if (!language.isEmpty()) {
            QCOMPARE(lookupAppLocalizations(locale).languageCode(), language);
            return;
        }
        try {
            lookupAppLocalizations(locale);
            // Reached just when the lookup did not throw. QFAIL records the failure and returns.
            QFAIL("an unsupported locale must not load");
        } catch (const engine::ArgumentError &e) {
            // The message must quote the locale as the caller gave it, so for iw it says iw and
            // not the successor he.
            QVERIFY2(e.message().contains(QStringLiteral("unsupported locale \"%1\"").arg(locale)),
                     qPrintable(e.message()));
        }
    }

    // Tests the mapping apart from the tables, since a successor code comes back even when no
    // table exists for it. iw_IL needs two steps: the country is dropped, then iw becomes he.
    void deprecatedCodesAreReplaced()
    {
        QCOMPARE(AppLocalizations::languageCodeOf(QStringLiteral("iw_IL")), QStringLiteral("he"));
        QCOMPARE(AppLocalizations::languageCodeOf(QStringLiteral("in")), QStringLiteral("id"));
        QCOMPARE(AppLocalizations::languageCodeOf(QStringLiteral("mo")), QStringLiteral("ro"));
    }
};

// These tests handle strings and no widgets, so a QCoreApplication is enough and no display is
// needed.
QTEST_GUILESS_MAIN(TestAppLocalizations)
#include "test_app_localizations.moc"
