#pragma once

#include <nlohmann/json.hpp>

class QWidget;

namespace engine::inspector {

// Runs one request of the inspector protocol against the interface under `root` and gives the
// answer: always "ok", and "error" when it failed. Never throws.
nlohmann::ordered_json runCommand(QWidget *root, const nlohmann::ordered_json &request);

} // namespace engine::inspector
