// Feeds arbitrary bytes to the VICI decoder as charon's socket would deliver them: a frame
// header, then a payload. Every input must end in a packet or a ProtocolError, never a crash,
// a hang or an allocation the header alone asked for.
#include "vici/vici_message.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    try {
        if (input.size() >= vici::kFrameHeaderSize) {
            const std::size_t length = vici::payloadLength(input.substr(0, vici::kFrameHeaderSize));
            const std::string_view payload = input.substr(vici::kFrameHeaderSize);
            if (payload.size() >= length) {
                const vici::Packet packet = vici::decodePacket(payload.substr(0, length));
                // What was read must write back to bytes that read the same.
                const std::string again = vici::encodePacket(packet);
                if (!(vici::decodePacket(again) == packet))
                    __builtin_trap();
            }
        }
    } catch (const vici::ProtocolError &) {
    }
    try {
        vici::decodeMessage(input);
    } catch (const vici::ProtocolError &) {
    }
    return 0;
}
