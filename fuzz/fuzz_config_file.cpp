// The configuration file, kelvane.conf.
#include "core/app/app_config.h"
#include "core/app/config_file.h"
#include "fuzz/support/fuzz_input.h"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const config_file::Values values = config_file::parse(fuzzing::bytesOf(data, size));
    // The backend origin is the one value checked before use.
    BackendSettings::originProblem(values.value(QStringLiteral("backendOrigin")));
    return 0;
}
