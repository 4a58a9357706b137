// The answer of GET /api/esim/plans.
#include "core/services/esim_models.h"
#include "engine/errors.h"
#include "fuzz/support/fuzz_input.h"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Runs before the answer is parsed, so a reader that looks up a home directory already finds
    // the private one.
    fuzzing::useEmptyHomes();
    try {
        EsimPlan::listFromAnswer(parseJsonObject(fuzzing::bytesOf(data, size)));
    } catch (const engine::Error &) {
    }
    return 0;
}
