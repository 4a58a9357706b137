// The tunnel configuration answered by POST /api/connect, and the session file.
#include "core/vpn/tunnel_config.h"
#include "engine/errors.h"
#include "fuzz/support/fuzz_input.h"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = fuzzing::bytesOf(data, size);
    try {
        if (const auto config = tunnel_config::decode(body)) {
            if (!tunnel_config::missingField(*config)) {
                const json &endpoint = config->at("server_endpoint");
                if (endpoint.is_string())
                    tunnel_config::endpointHost(jsonToText(endpoint));
            }
        }
    } catch (const engine::Error &) {
    }
    tunnel_config::endpointHost(QString::fromUtf8(body));
    tunnel_config::decodeSession(body);
    return 0;
}
