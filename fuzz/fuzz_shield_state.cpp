// The Shield state file, loaded field by field.
#include "core/services/shield_security_service.h"
#include "fuzz/support/fuzz_input.h"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzing::useEmptyHomes();
    KelvaneShieldService::applyStoredContent(fuzzing::bytesOf(data, size));
    KelvaneShieldService::resetForTesting();
    return 0;
}
