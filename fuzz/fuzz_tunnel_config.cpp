// The tunnel configuration answered by POST /api/connect, the session file, and what the log and
// the user are shown of an answer: whatever the bytes, a password in "S3CRET-..." form that the
// configuration carries never survives the redaction.
#include "core/app/outside_text.h"
#include "core/vpn/tunnel_config.h"
#include "engine/errors.h"
#include "fuzz/support/fuzz_input.h"

#include <cstdlib>

using namespace kelvane;

namespace {

// A password the redaction must find by meaning alone. Its prefix appears in none of the
// redaction's own texts, so finding it in the output is always a leak.
void checkPasswordIsHidden(const QByteArray &body, const json &config)
{
    const auto it = config.find("ikev2_password");
    if (it == config.end() || !it->is_string())
        return;
    const QString password = jsonToText(*it);
    if (!password.startsWith(QLatin1String("S3CRET-")))
        return;
    if (redactBody(body).contains(password))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = fuzzing::bytesOf(data, size);
    try {
        if (const auto config = tunnel_config::decode(body)) {
            checkPasswordIsHidden(body, *config);
            if (!tunnel_config::missingField(*config)) {
                const json &endpoint = config->at("server_endpoint");
                if (endpoint.is_string())
                    tunnel_config::endpointHost(jsonToText(endpoint));
            }
        }
    } catch (const engine::Error &) {
    }
    const QString text = QString::fromUtf8(body);
    tunnel_config::endpointHost(text);
    tunnel_config::decodeSession(body);
    redactSecrets(text, {QStringLiteral("Xy7pQ2")});
    mentionsSecret(text);
    return 0;
}
