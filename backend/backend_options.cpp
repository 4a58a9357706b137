/*
 * Turns the command line and the key from the environment into one checked set of options. The
 * result takes one of three forms: an error, the help text, or complete options. Parsing comes
 * first, then help, then each value in turn, and the first problem found ends the work. Nothing is
 * printed and the program is not ended here; that is left to the caller.
 */
#include "backend/backend_options.h"

#include "backend/random_tokens.h"

#include <QCommandLineParser>

namespace devbackend {

namespace {
// Leaves `options` empty, so a caller can tell a failed parse by that alone.
ParsedOptions failure(const QString &message)
{
    ParsedOptions result;
    result.error = message;
    return result;
}
} // namespace

ParsedOptions parseOptions(const QStringList &arguments, const QByteArray &environmentKey)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Development stand-in for the Kelvane backend: serves every endpoint the app calls."));
    // With parse() the help option only gets recorded, so it has to be asked for by hand further
    // down.
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption listenOption(QStringLiteral("listen"),
                                          QStringLiteral("Address to listen on (default "
                                                         "127.0.0.1)."),
                                          QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on; 0 picks a free port "
                                                       "(default %1).")
                                            .arg(DefaultPort),
                                        QStringLiteral("port"), QString::number(DefaultPort));
    const QCommandLineOption keyOption(
        QStringLiteral("api-key"),
        QStringLiteral("API key the app must present. Prefer the environment variable "
                       "KELVANE_API_KEY: other users can read a command line. Without either, "
                       "a key is generated and printed once."),
        QStringLiteral("key"));
    const QCommandLineOption certOption(QStringLiteral("tls-cert"),
                                        QStringLiteral("PEM certificate: serve HTTPS."),
                                        QStringLiteral("file"));
    const QCommandLineOption tlsKeyOption(QStringLiteral("tls-key"),
                                          QStringLiteral("PEM private key of the certificate."),
                                          QStringLiteral("file"));
    const QCommandLineOption gatewayViciOption(
        QStringLiteral("gateway-vici"),
        QStringLiteral("Act as a real operator: load each issued tunnel credential into the "
                       "strongSwan gateway whose VICI socket is <socket>."),
        QStringLiteral("socket"));
    const QCommandLineOption gatewayAddressOption(
        QStringLiteral("gateway-address"),
        QStringLiteral("The gateway's address and identity handed to the app (with "
                       "--gateway-vici)."),
        QStringLiteral("address"));
    const QCommandLineOption lifetimeOption(
        QStringLiteral("credential-lifetime"),
        QStringLiteral("Seconds until an issued credential is unloaded from the gateway "
                       "(default 3600)."),
        QStringLiteral("seconds"), QStringLiteral("3600"));
    const QCommandLineOption wrongPasswordsOption(
        QStringLiteral("issue-wrong-passwords"),
        QStringLiteral("Load a different password into the gateway than the one handed out, "
                       "to try the app's authentication failure."));
    // Options must be registered before parsing: an unregistered name makes parse() fail, and
    // value() finds a default only for a known option.
    parser.addOptions({listenOption, portOption, keyOption, certOption, tlsKeyOption,
                       gatewayViciOption, gatewayAddressOption, lifetimeOption,
                       wrongPasswordsOption});

    // parse() reports a bad command line through its return value, where process() would print the
    // message and exit.
    if (!parser.parse(arguments))
        return failure(parser.errorText());
    // Help is answered before the values are checked, so --help together with a bad --port still
    // shows the help.
    if (parser.isSet(helpOption)) {
        ParsedOptions result;
        result.helpText = parser.helpText();
        return result;
    }
    if (!parser.positionalArguments().isEmpty())
        return failure(QStringLiteral("unexpected argument: %1")
                           .arg(parser.positionalArguments().constFirst()));

    BackendOptions options;
    // Only numeric IPv4 or IPv6 addresses are understood. A host name such as "localhost" gives a
    // null address and is refused, since nothing is looked up.
    options.listenAddress = QHostAddress(parser.value(listenOption));
    if (options.listenAddress.isNull())
        return failure(
            QStringLiteral("--listen: not an IP address: %1").arg(parser.value(listenOption)));

    bool portOk = false;
    // The conversion also checks the range: 70000 and -1 do not fit 16 bits and fail, while 0
    // passes and means any free port.
    options.port = parser.value(portOption).toUShort(&portOk);
    if (!portOk)
        return failure(
            QStringLiteral("--port: not a port number: %1").arg(parser.value(portOption)));

    // A key option that is present wins over the environment even when its value is empty; the
    // empty value then leads to a generated key below.
    if (parser.isSet(keyOption))
        options.apiKey = parser.value(keyOption).toUtf8();
    else
        options.apiKey = environmentKey;
    if (options.apiKey.isEmpty()) {
        options.apiKey = random::hex(GeneratedKeyBytes);
        options.apiKeyGenerated = true;
    }

    options.tlsCertificate = parser.value(certOption);
    options.tlsKey = parser.value(tlsKeyOption);
    // The two emptiness tests differ exactly when one file is given without the other. Both empty
    // means plain HTTP, both set means HTTPS.
    if (options.tlsCertificate.isEmpty() != options.tlsKey.isEmpty())
        return failure(QStringLiteral("--tls-cert and --tls-key must be given together"));

    options.gatewayVici = parser.value(gatewayViciOption);
    options.gatewayAddress = parser.value(gatewayAddressOption);
    // The same pairing rule: a gateway to load credentials into is of use only with an address to
    // hand to the app.
    if (options.gatewayVici.isEmpty() != options.gatewayAddress.isEmpty())
        return failure(
            QStringLiteral("--gateway-vici and --gateway-address must be given together"));
    bool lifetimeOk = false;
    options.credentialLifetimeSeconds = parser.value(lifetimeOption).toInt(&lifetimeOk);
    // Text that is not a number clears the flag. Zero and negative numbers do convert, so they
    // need the second test; a lifetime of 0 would unload a credential as soon as it was issued.
    if (!lifetimeOk || options.credentialLifetimeSeconds <= 0)
        return failure(QStringLiteral("--credential-lifetime: not a positive number of seconds"));
    options.wrongPasswords = parser.isSet(wrongPasswordsOption);

    ParsedOptions result;
    result.options = options;
    return result;
}

} // namespace devbackend
