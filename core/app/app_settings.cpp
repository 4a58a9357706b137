/*
 * Holds two process-wide switches as function-local statics, each built as true on its first call.
 */
#include "core/app/app_settings.h"

namespace kelvane {

engine::ObservableValue<bool> &killSwitchEnabled()
{
    static engine::ObservableValue<bool> value(true);
    return value;
}

engine::ObservableValue<bool> &dnsShieldEnabled()
{
    static engine::ObservableValue<bool> value(true);
    return value;
}

} // namespace kelvane
