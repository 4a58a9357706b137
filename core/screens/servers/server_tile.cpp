/*
 * Lays out one server as a card row and fixes its look at construction. The selected state has no
 * setter, so ServerSelectionScreen shows a change by making new tiles. The latency dot is a local
 * widget type that keeps its colour; dotColor finds it again by object name and reads the colour
 * back.
 */
#include "core/screens/servers/server_tile.h"

#include "core/screens/latency.h"
#include "engine/ui/icons.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kServerTileFlagSize = 30;
constexpr int kDotSize = 8;
constexpr int kServerTileCheckSize = 22;
constexpr int kServerTilePadding = 12;
constexpr qreal kSelectedTint = 0.15;
constexpr engine::ui::TextStyle kPingStyle {13, QFont::DemiBold, palette::kWhite};

// The small round latency dot.
class LatencyDot : public QWidget
{
public:
    LatencyDot(const QColor &colour, QWidget *parent = nullptr) : QWidget(parent), colour(colour)
    {
        setObjectName(QStringLiteral("latencyDot"));
        setFixedSize(kDotSize, kDotSize);
    }
    // Read by paintEvent and by ServerTile::dotColor; it is const, so a new latency needs a new
    // dot.
    const QColor colour;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Without this the painter's pen would add an outline around the 8-pixel circle.
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(rect());
    }
};

} // namespace

ServerTile::ServerTile(const VpnServer &server, bool isSelected, QWidget *parent)
    : Card(parent), _server(server), _isSelected(isSelected)
{
    setObjectName(QStringLiteral("serverTile_") + server.id());
    setClickable(true);
    // An unselected tile keeps the background and border that Card gives it.
    if (isSelected) {
        setBackground(palette::withOpacity(palette::kAccent, kSelectedTint));
        setBorderColor(palette::kAccent);
    }

    auto *flag = engine::ui::makeLabel(server.flag());
    flag->setFont(engine::ui::emojiFont(kServerTileFlagSize));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(engine::ui::makeLabel(server.country(), engine::ui::text::kSubtitle));
    names->addWidget(engine::ui::makeLabel(server.city(), engine::ui::text::kSecondary));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kServerTilePadding, kServerTilePadding, kServerTilePadding,
                            kServerTilePadding);
    row->setSpacing(kServerTilePadding);
    row->addWidget(flag);
    // The names take the spare width, which keeps the dot, the figure and the tick at the end of
    // the row.
    row->addLayout(names, 1);
    row->addWidget(new LatencyDot(latencyColor(server.ping())));
    row->addWidget(engine::ui::makeLabel(latencyText(server.ping()), kPingStyle));
    if (isSelected) {
        auto *tick = new engine::ui::IconLabel(QStringLiteral("check_circle"), palette::kAccent,
                                               kServerTileCheckSize);
        tick->setObjectName(QStringLiteral("selectedTick"));
        row->addWidget(tick);
    }
}

QColor ServerTile::dotColor() const
{
    // The name has to match the one set in LatencyDot's constructor; if nothing is found, an
    // invalid QColor comes back.
    const auto *dot = findChild<const LatencyDot *>(QStringLiteral("latencyDot"));
    return dot ? dot->colour : QColor();
}

} // namespace kelvane
