<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name></name>
    <message id="settings">
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message id="connection">
        <source>Connection</source>
        <translation>Connexion</translation>
    </message>
    <message id="protocol">
        <source>Protocol</source>
        <translation>Protocole</translation>
    </message>
    <message id="protocolDesc">
        <source>Modern, fast, and secure VPN protocol</source>
        <translation>Protocole VPN moderne, rapide et sécurisé</translation>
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
        <translation>Reconnexion automatique si le VPN se déconnecte</translation>
    </message>
    <message id="autoConnectSetting">
        <source>Auto-Connect</source>
        <translation>Auto-Connexion</translation>
    </message>
    <message id="autoConnectDesc">
        <source>Connect when app starts</source>
        <translation>Connecter au démarrage de l'app</translation>
    </message>
    <message id="language">
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message id="selectLanguage">
        <source>Select Language</source>
        <translation>Sélectionner Langue</translation>
    </message>
    <message id="notifications">
        <source>Notifications</source>
        <translation>Notifications</translation>
    </message>
    <message id="pushNotifications">
        <source>Push Notifications</source>
        <translation>Notifications Push</translation>
    </message>
    <message id="pushNotificationsDesc">
        <source>Receive connection alerts</source>
        <translation>Recevoir alertes de connexion</translation>
    </message>
    <message id="about">
        <source>About</source>
        <translation>À Propos</translation>
    </message>
    <message id="appVersion">
        <source>App Version</source>
        <translation>Version de l'App</translation>
    </message>
    <message id="termsOfService">
        <source>Terms of Service</source>
        <translation>Conditions d'Utilisation</translation>
    </message>
    <message id="privacyPolicy">
        <source>Privacy Policy</source>
        <translation>Politique de Confidentialité</translation>
    </message>
    <message id="helpSupport">
        <source>Help &amp; Support</source>
        <translation>Aide &amp; Support</translation>
    </message>
    <message id="languageChanged">
        <source>Language changed to %1</source>
        <extracomment>Shown after a language change. %1 is the English name of the chosen language (such as Portuguese), inserted untranslated.</extracomment>
        <translation>Langue changée en %1</translation>
    </message>
</context>
</TS>
