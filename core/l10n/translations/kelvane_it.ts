<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it" sourcelanguage="en">
<context>
    <name></name>
    <message id="settings">
        <source>Settings</source>
        <translation>Impostazioni</translation>
    </message>
    <message id="connection">
        <source>Connection</source>
        <translation>Connessione</translation>
    </message>
    <message id="protocol">
        <source>Protocol</source>
        <translation>Protocollo</translation>
    </message>
    <message id="protocolDesc">
        <source>Modern, fast, and secure VPN protocol</source>
        <translation>Protocollo VPN moderno, veloce e sicuro</translation>
    </message>
    <message id="wireguard">
        <source>Kelvane Protocol</source>
        <extracomment>The protocol's product name; the same in every language.</extracomment>
        <translation>Kelvane Protocol</translation>
    </message>
    <message id="killSwitch">
        <source>Kill Switch</source>
        <translation>Kill Switch</translation>
    </message>
    <message id="killSwitchDesc">
        <source>Reconnect automatically if VPN drops</source>
        <translation>Riconnessione automatica se la VPN si disconnette</translation>
    </message>
    <message id="autoConnectSetting">
        <source>Auto-Connect</source>
        <translation>Auto-Connessione</translation>
    </message>
    <message id="autoConnectDesc">
        <source>Connect when app starts</source>
        <translation>Connetti all'avvio dell'app</translation>
    </message>
    <message id="language">
        <source>Language</source>
        <translation>Lingua</translation>
    </message>
    <message id="selectLanguage">
        <source>Select Language</source>
        <translation>Seleziona Lingua</translation>
    </message>
    <message id="notifications">
        <source>Notifications</source>
        <translation>Notifiche</translation>
    </message>
    <message id="pushNotifications">
        <source>Push Notifications</source>
        <translation>Notifiche Push</translation>
    </message>
    <message id="pushNotificationsDesc">
        <source>Receive connection alerts</source>
        <translation>Ricevi avvisi di connessione</translation>
    </message>
    <message id="about">
        <source>About</source>
        <translation>Informazioni</translation>
    </message>
    <message id="appVersion">
        <source>App Version</source>
        <translation>Versione App</translation>
    </message>
    <message id="termsOfService">
        <source>Terms of Service</source>
        <translation>Termini di Servizio</translation>
    </message>
    <message id="privacyPolicy">
        <source>Privacy Policy</source>
        <translation>Privacy Policy</translation>
    </message>
    <message id="helpSupport">
        <source>Help &amp; Support</source>
        <translation>Aiuto &amp; Supporto</translation>
    </message>
    <message id="languageChanged">
        <source>Language changed to %1</source>
        <extracomment>Shown after a language change. %1 is the English name of the chosen language (such as Portuguese), inserted untranslated.</extracomment>
        <translation>Lingua cambiata in %1</translation>
    </message>
</context>
</TS>
