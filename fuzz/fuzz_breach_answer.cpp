// The answer of POST /api/security/breach-check.
#include "core/services/breach_record.h"
#include "engine/errors.h"
#include "fuzz/support/fuzz_input.h"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzing::useEmptyHomes();
    try {
        const BreachRecord record = BreachRecord::fromAnswer(
            QStringLiteral("a@b.c"), parseJsonObject(fuzzing::bytesOf(data, size)));
        encodeJson(record.toJson()); // what is read is stored next
    } catch (const engine::Error &) {
    }
    return 0;
}
