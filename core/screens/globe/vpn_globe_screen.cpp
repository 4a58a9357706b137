#include "core/screens/globe/vpn_globe_screen.h"

#include "core/screens/globe/globe_area.h"
#include "core/screens/globe/globe_frame_ticker.h"
#include "core/screens/globe/globe_server_card.h"
#include "core/screens/globe/globe_texture_loading.h"
#include "core/servers/globe_math.h"
#include "engine/ui/app_bar.h"
#include "engine/ui/cross_fade.h"
#include "engine/ui/page_stack.h"
#include "engine/ui/palette.h"
#include "engine/ui/text.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QLabel>
#include <QLineF>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvane {
namespace {

using namespace engine::ui;

constexpr int kBottomMargin = 16;
constexpr int kBottomGap = 8;
// Room for the card, so the globe keeps its place when the hint gives way to a card.
constexpr int kBottomMinimumHeight = 72;

QLabel *makeHint(QWidget *parent)
{
    auto *hint = makeLabel(QStringLiteral("Drag to rotate • Tap a dot to select a location"),
                           text::kSecondary, parent);
    hint->setObjectName(QStringLiteral("globeHint"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    return hint;
}

} // namespace

VpnGlobeScreen::VpnGlobeScreen(QList<VpnServer> servers, VpnServer selectedServer,
                               ServerSelectedCallback onServerSelected, QWidget *parent)
    : QWidget(parent),
      _servers(std::move(servers)),
      _selectedServer(std::move(selectedServer)),
      _onServerSelected(std::move(onServerSelected)),
      _ticker(new GlobeFrameTicker(
          [this](std::chrono::microseconds elapsed) {
              _onTick(elapsed);
              return _timeToNextFrame();
          },
          this)),
      _globeArea(new GlobeArea({[this]() { _handlePanDown(); }, [this]() { _handlePanStart(); },
                                [this](QPointF delta) { _handlePanUpdate(delta); },
                                [this]() { _handlePanEnd(); },
                                [this](QPointF at, QSizeF size) {
                                    _handleTap(at, size);
                                }},
                               this)),
      _bottom(new CrossFade(this))
{
    setObjectName(QStringLiteral("vpnGlobeScreen"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, palette::kBackground);
    setPalette(background);

    auto *header = new AppBar(QStringLiteral("VPN Locations"), this);
    header->setObjectName(QStringLiteral("globeHeader"));
    auto *count = makeLabel(QString::number(_servers.size()) + QStringLiteral(" locations"),
                            text::kSecondary, header);
    count->setObjectName(QStringLiteral("globeLocationCount"));
    header->addTrailing(count);
    connect(header, &AppBar::backRequested, this, &VpnGlobeScreen::closePage);

    _bottom->setObjectName(QStringLiteral("globeBottom"));
    _bottom->setMinimumHeight(kBottomMinimumHeight);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(_globeArea, 1);
    auto *bottomRow = new QVBoxLayout;
    bottomRow->setContentsMargins(kBottomMargin, kBottomGap, kBottomMargin, kBottomMargin);
    bottomRow->addWidget(_bottom);
    column->addLayout(bottomRow);

    _ticker->start();
    _loadWorldTexture();
    _rebuild();
}

VpnGlobeScreen::~VpnGlobeScreen() = default;

bool VpnGlobeScreen::isTicking() const
{
    return _ticker->isActive();
}

QWidget *VpnGlobeScreen::bottomElement() const
{
    return _bottom->widget();
}

void VpnGlobeScreen::_loadWorldTexture()
{
    // The page may close while the map is decoded; the guard then lets the image go unused.
    [](QPointer<VpnGlobeScreen> self, QFuture<GlobeTexture> loading) -> QCoro::Task<> {
        GlobeTexture image = co_await loading;
        if (!self || self->_closed)
            co_return;
        self->_setTexture(std::move(image));
    }(QPointer<VpnGlobeScreen>(this), loadWorldTextureInBackground());
}

void VpnGlobeScreen::_setTexture(GlobeTexture image)
{
    // A map that could not be read leaves the plain ocean; nothing to tell the user.
    if (!image)
        return;
    _texture = std::move(image);
    _rebuild();
}

void VpnGlobeScreen::_onTick(std::chrono::microseconds elapsed)
{
    const double dt = std::chrono::duration<double>(elapsed - _lastTick).count();
    _lastTick = elapsed;
    if (!_autoRotate || _closed)
        return;
    _rotation += dt * kAutoRotationSpeed;
    _rebuild();
}

std::chrono::microseconds VpnGlobeScreen::_timeToNextFrame() const
{
    const std::optional<double> turn = _globeArea->turnBeforeNextFrame();
    if (!turn)
        return std::chrono::microseconds::zero();
    // A hair more than the exact time, so that rounding never leaves the turn just short of it.
    constexpr double kMargin = 1.0 + 1e-6;
    const double us = *turn / kAutoRotationSpeed * 1e6 * kMargin;
    const double longest = std::chrono::microseconds(GlobeFrameTicker::kLongestWait).count();
    return std::chrono::microseconds(qint64(std::ceil(std::min(us, longest))));
}

int VpnGlobeScreen::ticks() const
{
    return _ticker->ticks();
}

void VpnGlobeScreen::_handlePanDown()
{
    _stopAutoRotate();
}

void VpnGlobeScreen::_handlePanStart()
{
    _stopAutoRotate();
}

void VpnGlobeScreen::_handlePanUpdate(QPointF delta)
{
    _rotation += delta.x() * kRadiansPerPixel;
    // Dragging down lowers the tilt, which brings the south forward.
    _tilt = std::clamp(_tilt - delta.y() * kRadiansPerPixel, -kMaxTilt, kMaxTilt);
    _rebuild();
}

void VpnGlobeScreen::_handlePanEnd()
{
    // No inertia: the globe stops where the drag left it.
}

void VpnGlobeScreen::_handleTap(QPointF position, QSizeF areaSize)
{
    const GlobeLayout layout = GlobeLayout::forSize(areaSize);
    double best = std::numeric_limits<double>::infinity();
    const VpnServer *candidate = nullptr;
    for (const VpnServer &server : std::as_const(_servers)) {
        const GlobeProjection projected = GlobeMath::project(
            layout.center, server.latitude(), server.longitude(), _rotation, _tilt, layout.radius);
        // Far-side markers cannot be tapped, even where their faint dots show.
        if (projected.depth < 0)
            continue;
        const double distance = QLineF(projected.point, position).length();
        // Strictly nearer only, so on a tie the server earlier in the list keeps it.
        if (distance < kTapRadius && distance < best) {
            best = distance;
            candidate = &server;
        }
    }
    // A miss changes nothing: a card that is shown stays.
    if (!candidate)
        return;
    _focusedServer = *candidate;
    _stopAutoRotate();
    _rebuild();
}

void VpnGlobeScreen::_stopAutoRotate()
{
    if (!_autoRotate)
        return;
    // Auto-rotation never resumes on this page, so the ticker has nothing left to do.
    _autoRotate = false;
    _ticker->stop();
    _rebuild();
}

void VpnGlobeScreen::_rebuild()
{
    if (_closed)
        return;
    GlobePainter painter(_rotation, _tilt, _servers, _selectedServer, _focusedServer, _texture);
    painter.setBackground(palette().color(QPalette::Window));
    _globeArea->setPainter(std::move(painter));
    _showBottomElement();
}

void VpnGlobeScreen::_showBottomElement()
{
    std::optional<QString> serverId;
    if (_focusedServer)
        serverId = _focusedServer->id();
    if (_bottomBuilt && serverId == _bottomServerId)
        return;
    _bottomBuilt = true;
    _bottomServerId = serverId;
    if (!_focusedServer) {
        _bottom->setWidget(makeHint(_bottom));
        return;
    }
    _bottom->setWidget(new GlobeServerCard(
        *_focusedServer, *_focusedServer == _selectedServer, [this]() { _pickFocusedServer(); },
        [this]() { _clearFocus(); }, _bottom));
}

void VpnGlobeScreen::_pickFocusedServer()
{
    if (!_focusedServer || _closed)
        return;
    const VpnServer server = *_focusedServer;
    const QPointer<VpnGlobeScreen> self(this);
    const bool close = _selectServer(this, server, _onServerSelected);
    // The controller's callback may have taken the page down already.
    if (close && self)
        closePage();
}

void VpnGlobeScreen::_clearFocus()
{
    if (!_focusedServer)
        return;
    _focusedServer.reset();
    _rebuild();
}

void VpnGlobeScreen::closePage()
{
    if (_closed)
        return;
    _closed = true;
    _ticker->stop();
    // Let go of the world map now rather than when the page is finally deleted.
    _texture.reset();
    _globeArea->clearPainter();
    const QPointer<VpnGlobeScreen> self(this);
    Q_EMIT closed();
    if (!self)
        return;
    if (PageStack *stack = PageStack::of(this); stack && stack->currentPage() == this) {
        stack->pop();
        return;
    }
    hide();
    deleteLater();
}

} // namespace kelvane
