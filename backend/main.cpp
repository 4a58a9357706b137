// kelvane-devbackend: runs the development backend until it is stopped.
#include "backend/backend_options.h"
#include "backend/dev_backend_server.h"
#include "backend/gateway_provisioner.h"

#include <QCoreApplication>
#include <cstdio>
#include <memory>

namespace {
// Exit status 2 means the options were rejected, 1 that TLS setup or listening failed.
constexpr int UsageError = 2;
constexpr int StartError = 1;

void printLine(std::FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    // Output to a file or pipe is usually buffered in blocks, so without the flush a line could
    // sit unseen while the event loop runs.
    std::fflush(stream);
}
} // namespace

int main(int argc, char *argv[])
{
    // Must exist before arguments() is called and before any timer or socket is used.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelvane-devbackend"));

    const devbackend::ParsedOptions parsed =
        devbackend::parseOptions(QCoreApplication::arguments(), qgetenv("KELVANE_API_KEY"));
    // Help is tested before missing options, so asking for it ends with status 0.
    if (!parsed.helpText.isEmpty()) {
        printLine(stdout, parsed.helpText);
        return 0;
    }
    if (!parsed.options) {
        printLine(stderr, QStringLiteral("kelvane-devbackend: ") + parsed.error);
        return UsageError;
    }
    const devbackend::BackendOptions &options = *parsed.options;

    // Declared before the server, which is handed a raw pointer to it, so that it is destroyed
    // after the server. It stays null when no VICI socket is set, and the server is then
    // configured with a null gateway.
    std::unique_ptr<devbackend::GatewayProvisioner> gateway;
    if (!options.gatewayVici.isEmpty()) {
        devbackend::GatewayOptions gatewayOptions;
        gatewayOptions.viciSocket = options.gatewayVici.toStdString();
        gatewayOptions.address = options.gatewayAddress;
        gatewayOptions.credentialLifetime = std::chrono::seconds(options.credentialLifetimeSeconds);
        gatewayOptions.wrongPasswords = options.wrongPasswords;
        gateway = std::make_unique<devbackend::GatewayProvisioner>(gatewayOptions);
    }
    devbackend::DevBackendServer server(devbackend::BackendConfig {options.apiKey, gateway.get()});
    // TLS is set up before listenOn(), so a certificate or key that is refused ends the start
    // before the port is opened.
    if (!options.tlsCertificate.isEmpty()) {
        const QString error = server.useTls(options.tlsCertificate, options.tlsKey);
        if (!error.isEmpty()) {
            printLine(stderr, QStringLiteral("kelvane-devbackend: ") + error);
            return StartError;
        }
    }
    if (!server.listenOn(options.listenAddress, options.port)) {
        printLine(stderr,
                  QStringLiteral("kelvane-devbackend: cannot listen on %1 port %2")
                      .arg(options.listenAddress.toString())
                      .arg(options.port));
        return StartError;
    }

    // The one place a key is shown: the operator has to hand a generated key to the app.
    if (options.apiKeyGenerated)
        printLine(stdout,
                  QStringLiteral("kelvane-devbackend API key (set KELVANE_API_KEY for the "
                                 "app): ") +
                      QString::fromLatin1(options.apiKey));
    printLine(stdout, QStringLiteral("kelvane-devbackend listening on ") + server.origin());
    return app.exec();
}
