/*
 * Hosts core inside a widget: the constructor ties messenger, registry and container together, and
 * loadCore() loads the library, resolves its C entry point and runs it against that container. A
 * step that fails ends in fail(), which records the message and shows it in the same container.
 * The destructor removes the container before the members its widgets may use.
 */
#include "engine/engine_view.h"

#include "engine/ui/font_warmup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

namespace engine {
namespace {
const char *const kCorePathVariable = "KELVANE_CORE_PATH";
}

EngineView::EngineView(QWidget *parent)
    : QWidget(parent), _registry(&_messenger.hostSide(), this), _root(new QWidget(this))
{
    _root->setObjectName(QStringLiteral("engineRoot"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_root);
    setCoreMessenger(&_messenger.coreSide());
}

// Left to the QWidget base destructor, the container would be deleted only after _messenger and
// _registry are gone.
EngineView::~EngineView()
{
    // Core's widgets go first, while the channel connection they may use still exists.
    delete _root;
    _root = nullptr;
}

QString EngineView::coreLibraryPath()
{
    const QString configured = qEnvironmentVariable(kCorePathVariable);
    // The configured path is returned unchecked, so a wrong one surfaces as a load error instead
    // of falling through to the other places.
    if (!configured.isEmpty())
        return configured;
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString beside = programDir.filePath(QLatin1String(kCoreLibraryFile));
    if (QFileInfo::exists(beside))
        return beside;
    return QDir::cleanPath(programDir.filePath(QStringLiteral(KELVANE_INSTALLED_CORE_DIR "/") +
                                               QLatin1String(kCoreLibraryFile)));
}

bool EngineView::loadCore(const QString &path)
{
    // Once core has started, later calls succeed without running it again, whatever path they
    // pass.
    if (_coreLoaded)
        return true;
    _core.setFileName(path);
    if (!_core.load())
        return fail(QStringLiteral("Cannot load core from %1: %2").arg(path, _core.errorString()));
    const auto entry = reinterpret_cast<CoreEntryPoint>(_core.resolve(kCoreEntryPoint));
    if (!entry) {
        return fail(QStringLiteral("Core library %1 has no entry point %2")
                        .arg(path, QLatin1String(kCoreEntryPoint)));
    }
    // Core's screens lay out text from here on.
    ui::finishFontWarmup();
    // The context is a member, not a local, so the pointer core receives stays valid after the
    // entry point returns.
    _context.version = kEngineContextVersion;
    _context.root = _root;
    _context.messenger = &_messenger.coreSide();
    const int status = entry(&_context);
    if (status != 0)
        return fail(QStringLiteral("Core failed to start (status %1)").arg(status));
    _coreLoaded = true;
    _error.clear();
    return true;
}

bool EngineView::fail(const QString &message)
{
    _error = message;
    auto *label = new QLabel(message, _root);
    label->setObjectName(QStringLiteral("engineError"));
    // The message carries paths and loader text; plain format keeps any markup in them literal.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    // Core may have given the container a layout before its start failed, and a widget accepts
    // only one.
    if (!_root->layout())
        new QVBoxLayout(_root);
    _root->layout()->addWidget(label);
    return false;
}

} // namespace engine
