#pragma once

#include "engine/channels/binary_messenger.h"

#include <QHash>
#include <QString>
#include <memory>

class QWidget;

namespace engine {

// What a plug-in gets when it registers: the host side of the channel connection and the view
// it serves.
class PluginRegistrar
{
public:
    PluginRegistrar(QString key, BinaryMessenger *messenger, QWidget *view);
    const QString &key() const { return _key; }
    BinaryMessenger *messenger() const { return _messenger; }
    QWidget *view() const { return _view; }

private:
    QString _key;
    BinaryMessenger *_messenger;
    QWidget *_view;
};

// Hands out one registrar per plug-in key.
class PluginRegistry
{
public:
    PluginRegistry(BinaryMessenger *hostMessenger, QWidget *view);
    PluginRegistrar *registrarForPlugin(const QString &key);
    bool hasPlugin(const QString &key) const { return _registrars.contains(key); }

private:
    BinaryMessenger *_messenger;
    QWidget *_view;
    QHash<QString, std::shared_ptr<PluginRegistrar>> _registrars;
};

} // namespace engine
