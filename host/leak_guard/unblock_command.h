#pragma once

#include <optional>

namespace host {

// `kelvane --unblock`: lifts a block the app left (it ended while the kill switch held) and
// ends with the exit code; nothing when the option is not given. Needs no display.
std::optional<int> answerUnblock(int &argc, char **argv);

} // namespace host
