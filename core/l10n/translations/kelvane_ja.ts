<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="en">
<context>
    <name></name>
    <message id="settings">
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message id="connection">
        <source>Connection</source>
        <translation>接続</translation>
    </message>
    <message id="protocol">
        <source>Protocol</source>
        <translation>プロトコル</translation>
    </message>
    <message id="protocolDesc">
        <source>Modern, fast, and secure VPN protocol</source>
        <translation>最新の高速で安全なVPNプロトコル</translation>
    </message>
    <message id="wireguard">
        <source>Kelvane Protocol</source>
        <extracomment>The protocol's product name; the same in every language.</extracomment>
        <translation>Kelvane Protocol</translation>
    </message>
    <message id="killSwitch">
        <source>Kill Switch</source>
        <translation>キルスイッチ</translation>
    </message>
    <message id="killSwitchDesc">
        <source>Reconnect automatically if VPN drops</source>
        <translation>VPN切断時に自動的に再接続</translation>
    </message>
    <message id="autoConnectSetting">
        <source>Auto-Connect</source>
        <translation>自動接続設定</translation>
    </message>
    <message id="autoConnectDesc">
        <source>Connect when app starts</source>
        <translation>アプリ起動時に接続</translation>
    </message>
    <message id="language">
        <source>Language</source>
        <translation>言語</translation>
    </message>
    <message id="selectLanguage">
        <source>Select Language</source>
        <translation>言語を選択</translation>
    </message>
    <message id="notifications">
        <source>Notifications</source>
        <translation>通知</translation>
    </message>
    <message id="pushNotifications">
        <source>Push Notifications</source>
        <translation>プッシュ通知</translation>
    </message>
    <message id="pushNotificationsDesc">
        <source>Receive connection alerts</source>
        <translation>接続アラートを受信</translation>
    </message>
    <message id="about">
        <source>About</source>
        <translation>について</translation>
    </message>
    <message id="appVersion">
        <source>App Version</source>
        <translation>アプリバージョン</translation>
    </message>
    <message id="termsOfService">
        <source>Terms of Service</source>
        <translation>利用規約</translation>
    </message>
    <message id="privacyPolicy">
        <source>Privacy Policy</source>
        <translation>プライバシーポリシー</translation>
    </message>
    <message id="helpSupport">
        <source>Help &amp; Support</source>
        <translation>ヘルプ＆サポート</translation>
    </message>
    <message id="languageChanged">
        <source>Language changed to %1</source>
        <extracomment>Shown after a language change. %1 is the English name of the chosen language (such as Portuguese), inserted untranslated.</extracomment>
        <translation>言語を%1に変更しました</translation>
    </message>
</context>
</TS>
