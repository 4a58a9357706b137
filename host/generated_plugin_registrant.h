#pragma once

namespace engine {
class PluginRegistry;
}

namespace host {

// Registers every platform plug-in core uses, each under its own key: only the URL opener.
void RegisterGeneratedPlugins(engine::PluginRegistry &registry);

} // namespace host
