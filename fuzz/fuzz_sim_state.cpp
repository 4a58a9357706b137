// The simulated system's stored state ("system-vpn.json").
#include "fuzz/support/fuzz_input.h"
#include "host/platform/sim_vpn_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    host::platform::SimVpnStore::parse(fuzzing::bytesOf(data, size));
    return 0;
}
