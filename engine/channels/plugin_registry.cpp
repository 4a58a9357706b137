/*
 * Creates plug-in registrars on first request and keeps them, all sharing one messenger and view.
 */
#include "engine/channels/plugin_registry.h"

namespace engine {

PluginRegistrar::PluginRegistrar(QString key, BinaryMessenger *messenger, QWidget *view)
    : _key(std::move(key)), _messenger(messenger), _view(view)
{
}

PluginRegistry::PluginRegistry(BinaryMessenger *hostMessenger, QWidget *view)
    : _messenger(hostMessenger), _view(view)
{
}

PluginRegistrar *PluginRegistry::registrarForPlugin(const QString &key)
{
    // Inserts an empty pointer for an unknown key, filled just below. The registry keeps ownership
    // of what it returns.
    auto &slot = _registrars[key];
    if (!slot)
        slot = std::make_shared<PluginRegistrar>(key, _messenger, _view);
    return slot.get();
}

} // namespace engine
