#pragma once

#include "engine/observable_value.h"

namespace kelvane {

// App-wide switches shared by several screens: on at every start, never stored.
engine::ObservableValue<bool> &killSwitchEnabled();
engine::ObservableValue<bool> &dnsShieldEnabled();

} // namespace kelvane
