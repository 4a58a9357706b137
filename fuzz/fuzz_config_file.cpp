// The configuration file, kelvane.conf, as core and the host read it.
#include "core/app/app_config.h"
#include "engine/platform/config_file.h"
#include "fuzz/support/fuzz_input.h"
#include "host/platform/facility_settings.h"

using namespace kelvane;
namespace config_file = engine::platform::config_file;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const config_file::Values values = config_file::parse(fuzzing::bytesOf(data, size));
    // The backend origin is the one value checked before use.
    BackendSettings::originProblem(values.value(QStringLiteral("backendOrigin")));
    // The host's choice of VPN facility from the same file.
    host::platform::FacilitySettings::fromValues(values);
    return 0;
}
