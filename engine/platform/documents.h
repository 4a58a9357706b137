#pragma once

#include <QString>
#include <optional>

namespace engine::platform {

// The user's documents directory, where core keeps its files: the directory named by
// KELVANE_DOCUMENTS_DIR when set, else the system's documents location. Created when missing;
// nothing when it cannot be had.
std::optional<QString> documentsDirectory();

} // namespace engine::platform
