#pragma once

#include "engine/channels/binary_messenger.h"
#include "engine/channels/plugin_registry.h"

#include <QLibrary>
#include <QString>
#include <QWidget>

namespace engine {

// What the engine hands to core's entry point. A plain struct of pointers, so both sides agree
// on it across the library boundary; `version` changes whenever its layout does.
struct EngineContext
{
    int version = 0;
    // The container core fills with its root screen; core gives it a layout if it has none.
    QWidget *root = nullptr;
    // Core's side of the channel connection to the host.
    BinaryMessenger *messenger = nullptr;
};

inline constexpr int kEngineContextVersion = 1;
// core's one exported C function: returns 0 once its root is shown.
inline constexpr char kCoreEntryPoint[] = "kelvane_core_main";
using CoreEntryPoint = int (*)(EngineContext *context);
inline constexpr char kCoreLibraryFile[] = "libkelvane_core.so";

// The engine's view: the widget in which core runs. It owns the channel connection between the
// host and core and the plug-in registry over its host side. The host registers its plug-ins
// first, then calls loadCore(), so every channel exists before core's first message.
class EngineView : public QWidget
{
    Q_OBJECT
    // Where the end-to-end inspector listens (empty: no inspector).
    Q_PROPERTY(QString inspectorPath READ inspectorPath WRITE setInspectorPath)

public:
    explicit EngineView(QWidget *parent = nullptr);
    ~EngineView() override;

    InProcessMessenger &messenger() { return _messenger; }
    PluginRegistry &registry() { return _registry; }
    QWidget *rootContainer() const { return _root; }

    // KELVANE_CORE_PATH when set, else libkelvane_core.so beside the program (as built), else in
    // the installed program's private library folder (KELVANE_INSTALLED_CORE_DIR, relative to
    // the program).
    static QString coreLibraryPath();

    // Loads core, resolves its entry point and runs it. False, with errorString() and the
    // message shown in the view, when the library, its entry point or its start fails.
    bool loadCore(const QString &path = coreLibraryPath());
    bool isCoreLoaded() const { return _coreLoaded; }
    QString errorString() const { return _error; }

    QString inspectorPath() const { return _inspectorPath; }
    void setInspectorPath(const QString &path) { _inspectorPath = path; }

private:
    bool fail(const QString &message);

    InProcessMessenger _messenger;
    PluginRegistry _registry;
    QWidget *_root;
    // Never unloaded: core's widgets and code must outlive every widget it made.
    QLibrary _core;
    EngineContext _context;
    bool _coreLoaded = false;
    QString _error;
    QString _inspectorPath;
};

} // namespace engine
