/*
 * Hands the URL opener a registrar that the given registry makes for the opener's own plug-in key.
 */
#include "host/generated_plugin_registrant.h"

#include "engine/channels/plugin_registry.h"
#include "engine/channels/vpn_channels.h"
#include "host/url_opener_plugin.h"

namespace host {

void RegisterGeneratedPlugins(engine::PluginRegistry &registry)
{
    registerUrlOpenerPlugin(registry.registrarForPlugin(engine::vpn_channels::kUrlOpenerPluginKey));
}

} // namespace host
