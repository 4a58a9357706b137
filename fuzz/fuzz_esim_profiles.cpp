// eSIM profiles: the stored list, and the "esim" of a purchase answer.
#include "core/services/esim_models.h"
#include "engine/errors.h"
#include "fuzz/support/fuzz_input.h"

using namespace kelvane;

namespace {
// Everything the store shows of a profile.
void show(const ActiveEsimProfile &profile)
{
    profile.usageProgress();
    profile.totalGbFormatted();
    profile.remainingGbFormatted();
    encodeJson(profile.toJson());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzing::useEmptyHomes();
    try {
        const json value = parseJson(fuzzing::bytesOf(data, size));
        if (value.is_object()) {
            if (const json *issued = json_fields::find(value, "esim")) {
                json_fields::requireObject(*issued, QStringLiteral("\"esim\""));
                show(ActiveEsimProfile::fromJson(*issued));
            }
        } else {
            for (const ActiveEsimProfile &profile : ActiveEsimProfile::listFromStored(value))
                show(profile);
        }
    } catch (const engine::Error &) {
    }
    return 0;
}
