// The simulated system's scenario file.
#include "fuzz/support/fuzz_input.h"
#include "host/platform/simulator/sim_vpn_scenario.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // std::runtime_error and its subclasses count as a refusal; a std::logic_error, for one, would
    // escape and stop the fuzzer.
    try {
        host::platform::SimVpnScenario::fromJson(fuzzing::bytesOf(data, size));
    } catch (const std::runtime_error &) {
    }
    return 0;
}
