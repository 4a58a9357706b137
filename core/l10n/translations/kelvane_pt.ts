<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt" sourcelanguage="en">
<context>
    <name></name>
    <message id="settings">
        <source>Settings</source>
        <translation>Configurações</translation>
    </message>
    <message id="connection">
        <source>Connection</source>
        <translation>Conexão</translation>
    </message>
    <message id="protocol">
        <source>Protocol</source>
        <translation>Protocolo</translation>
    </message>
    <message id="protocolDesc">
        <source>Modern, fast, and secure VPN protocol</source>
        <translation>Protocolo VPN moderno, rápido e seguro</translation>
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
        <translation>Reconectar automaticamente se a VPN cair</translation>
    </message>
    <message id="autoConnectSetting">
        <source>Auto-Connect</source>
        <translation>Auto-Conectar</translation>
    </message>
    <message id="autoConnectDesc">
        <source>Connect when app starts</source>
        <translation>Conectar quando o app iniciar</translation>
    </message>
    <message id="language">
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message id="selectLanguage">
        <source>Select Language</source>
        <translation>Selecionar Idioma</translation>
    </message>
    <message id="notifications">
        <source>Notifications</source>
        <translation>Notificações</translation>
    </message>
    <message id="pushNotifications">
        <source>Push Notifications</source>
        <translation>Notificações Push</translation>
    </message>
    <message id="pushNotificationsDesc">
        <source>Receive connection alerts</source>
        <translation>Receber alertas de conexão</translation>
    </message>
    <message id="about">
        <source>About</source>
        <translation>Sobre</translation>
    </message>
    <message id="appVersion">
        <source>App Version</source>
        <translation>Versão do App</translation>
    </message>
    <message id="termsOfService">
        <source>Terms of Service</source>
        <translation>Termos de Serviço</translation>
    </message>
    <message id="privacyPolicy">
        <source>Privacy Policy</source>
        <translation>Política de Privacidade</translation>
    </message>
    <message id="helpSupport">
        <source>Help &amp; Support</source>
        <translation>Ajuda &amp; Suporte</translation>
    </message>
    <message id="languageChanged">
        <source>Language changed to %1</source>
        <extracomment>Shown after a language change. %1 is the English name of the chosen language (such as Portuguese), inserted untranslated.</extracomment>
        <translation>Idioma alterado para %1</translation>
    </message>
</context>
</TS>
