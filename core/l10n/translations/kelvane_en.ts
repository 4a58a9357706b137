<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="settings">
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message id="connection">
        <source>Connection</source>
        <translation>Connection</translation>
    </message>
    <message id="protocol">
        <source>Protocol</source>
        <translation>Protocol</translation>
    </message>
    <message id="protocolDesc">
        <source>Modern, fast, and secure VPN protocol</source>
        <translation>Modern, fast, and secure VPN protocol</translation>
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
        <translation>Reconnect automatically if VPN drops</translation>
    </message>
    <message id="autoConnectSetting">
        <source>Auto-Connect</source>
        <translation>Auto-Connect</translation>
    </message>
    <message id="autoConnectDesc">
        <source>Connect when app starts</source>
        <translation>Connect when app starts</translation>
    </message>
    <message id="language">
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message id="selectLanguage">
        <source>Select Language</source>
        <translation>Select Language</translation>
    </message>
    <message id="notifications">
        <source>Notifications</source>
        <translation>Notifications</translation>
    </message>
    <message id="pushNotifications">
        <source>Push Notifications</source>
        <translation>Push Notifications</translation>
    </message>
    <message id="pushNotificationsDesc">
        <source>Receive connection alerts</source>
        <translation>Receive connection alerts</translation>
    </message>
    <message id="about">
        <source>About</source>
        <translation>About</translation>
    </message>
    <message id="appVersion">
        <source>App Version</source>
        <translation>App Version</translation>
    </message>
    <message id="termsOfService">
        <source>Terms of Service</source>
        <translation>Terms of Service</translation>
    </message>
    <message id="privacyPolicy">
        <source>Privacy Policy</source>
        <translation>Privacy Policy</translation>
    </message>
    <message id="helpSupport">
        <source>Help &amp; Support</source>
        <translation>Help &amp; Support</translation>
    </message>
    <message id="languageChanged">
        <source>Language changed to %1</source>
        <extracomment>Shown after a language change. %1 is the English name of the chosen language (such as Portuguese), inserted untranslated.</extracomment>
        <translation>Language changed to %1</translation>
    </message>
</context>
</TS>
