<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name></name>
    <message id="settings">
        <source>Settings</source>
        <translation>Configuración</translation>
    </message>
    <message id="connection">
        <source>Connection</source>
        <translation>Conexión</translation>
    </message>
    <message id="protocol">
        <source>Protocol</source>
        <translation>Protocolo</translation>
    </message>
    <message id="protocolDesc">
        <source>Modern, fast, and secure VPN protocol</source>
        <translation>Protocolo VPN moderno, rápido y seguro</translation>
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
        <translation>Reconectar automáticamente si la VPN se desconecta</translation>
    </message>
    <message id="autoConnectSetting">
        <source>Auto-Connect</source>
        <translation>Auto-Conectar</translation>
    </message>
    <message id="autoConnectDesc">
        <source>Connect when app starts</source>
        <translation>Conectar cuando inicie la app</translation>
    </message>
    <message id="language">
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message id="selectLanguage">
        <source>Select Language</source>
        <translation>Seleccionar Idioma</translation>
    </message>
    <message id="notifications">
        <source>Notifications</source>
        <translation>Notificaciones</translation>
    </message>
    <message id="pushNotifications">
        <source>Push Notifications</source>
        <translation>Notificaciones Push</translation>
    </message>
    <message id="pushNotificationsDesc">
        <source>Receive connection alerts</source>
        <translation>Recibir alertas de conexión</translation>
    </message>
    <message id="about">
        <source>About</source>
        <translation>Acerca de</translation>
    </message>
    <message id="appVersion">
        <source>App Version</source>
        <translation>Versión de la App</translation>
    </message>
    <message id="termsOfService">
        <source>Terms of Service</source>
        <translation>Términos de Servicio</translation>
    </message>
    <message id="privacyPolicy">
        <source>Privacy Policy</source>
        <translation>Política de Privacidad</translation>
    </message>
    <message id="helpSupport">
        <source>Help &amp; Support</source>
        <translation>Ayuda &amp; Soporte</translation>
    </message>
    <message id="languageChanged">
        <source>Language changed to %1</source>
        <extracomment>Shown after a language change. %1 is the English name of the chosen language (such as Portuguese), inserted untranslated.</extracomment>
        <translation>Idioma cambiado a %1</translation>
    </message>
</context>
</TS>
