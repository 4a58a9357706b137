// The answer of POST /api/ai/chat.
#include "core/services/ai_models.h"
#include "engine/errors.h"
#include "fuzz/support/fuzz_input.h"

using namespace kelvane;

// An engine::Error is the accepted outcome of a malformed answer; an exception of another type
// escapes and ends the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        ChatMessage::fromAnswer(parseJsonObject(fuzzing::bytesOf(data, size)));
    } catch (const engine::Error &) {
    }
    return 0;
}
