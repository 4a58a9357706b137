// The channel codec, as the host and core decode each other's messages.
#include "engine/channels/codec.h"
#include "fuzz/support/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray message = fuzzing::bytesOf(data, size);
    try {
        const engine::EncodableValue value = engine::codec::decode(message);
        // What decodes must encode again and decode to the same bytes' meaning.
        const QByteArray again = engine::codec::encode(value);
        if (engine::codec::encode(engine::codec::decode(again)) != again)
            __builtin_trap();
    } catch (const engine::CodecException &) {
    }
    try {
        engine::codec::decodeMethodCall(message);
    } catch (const engine::CodecException &) {
    }
    try {
        engine::codec::decodeEnvelope(message);
    } catch (const engine::CodecException &) {
    }
    return 0;
}
