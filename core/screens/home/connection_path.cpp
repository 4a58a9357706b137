/*
 * Builds the row of stations once and afterwards only restyles it. The constructor creates the
 * widgets and lays them out; setState then changes icons, texts and colours in place from the
 * flags and server it is given. No copy of that state is kept here, so tunnelStatus and lineColor
 * read their answers back from the widgets.
 */
#include "core/screens/home/connection_path.h"

#include "core/screens/latency.h"
#include "engine/ui/elided_label.h"
#include "engine/ui/icons.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;
using engine::ui::IconLabel;
using engine::ui::makeLabel;

namespace {
constexpr int kStationIcon = 28;
constexpr int kLineWidth = 28;
constexpr int kLineThickness = 2;
constexpr int kStationSpacing = 4;
constexpr engine::ui::TextStyle kStationLabel {13, QFont::DemiBold, palette::kWhite};
constexpr engine::ui::TextStyle kStationStatus {12, QFont::Normal, palette::kGrey};

// Icon and labels may come in without a parent: they pass to the card when the returned column is
// added to the row already installed on it.
QVBoxLayout *stationColumn(QWidget *icon, QLabel *label, QLabel *status)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(kStationSpacing);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    // The server's city may be cut to the column's width, so labels span it.
    column->addWidget(label);
    column->addWidget(status);
    // Since the labels fill the column, centring has to be set on their text rather than on their
    // place in the layout.
    label->setAlignment(Qt::AlignHCenter);
    status->setAlignment(Qt::AlignHCenter);
    return column;
}

} // namespace

// A short horizontal stroke between two stations.
class PathLine : public QWidget
{
public:
    explicit PathLine(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(kLineWidth, kLineThickness);
    }
    void setColor(const QColor &colour)
    {
        // setState sends a colour to both lines on each call, changed or not, so an equal one is
        // dropped here to spare a repaint.
        if (colour == _colour)
            return;
        _colour = colour;
        update();
    }
    QColor color() const { return _colour; }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), _colour); }

private:
    // Same colour that setState gives an unconnected path, so lineColor() agrees with the tunnel's
    // initial "Standby" before the first call.
    QColor _colour = palette::kBorder;
};

// The tunnel starts in its standby look, while city and latency stay blank until setState supplies
// a server.
ConnectionPath::ConnectionPath(QWidget *parent)
    : Card(parent),
      _tunnelIcon(new IconLabel(QStringLiteral("lock_open"), palette::kAmber, kStationIcon)),
      _tunnelStatus(makeLabel(QStringLiteral("Standby"), kStationStatus)),
      _serverIcon(new IconLabel(QStringLiteral("dns"), palette::kGrey, kStationIcon)),
      _serverCity(new engine::ui::ElidedLabel),
      _serverLatency(makeLabel(QString(), kStationStatus)),
      _lines {new PathLine(this), new PathLine(this)}
{
    setObjectName(QStringLiteral("connectionPath"));
    _tunnelStatus->setObjectName(QStringLiteral("tunnelStatus"));
    _serverCity->setObjectName(QStringLiteral("pathServerCity"));
    _serverLatency->setObjectName(QStringLiteral("pathServerLatency"));
    engine::ui::setTextStyle(_serverCity, kStationLabel);
    _serverCity->setAlignment(Qt::AlignHCenter);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kDefaultPadding, kDefaultPadding, kDefaultPadding, kDefaultPadding);
    row->addLayout(
        stationColumn(new IconLabel(QStringLiteral("smartphone"), palette::kGreen, kStationIcon),
                      makeLabel(QStringLiteral("Dispositivo"), kStationLabel),
                      makeLabel(QStringLiteral("Online"), kStationStatus)),
        1);
    row->addWidget(_lines[0], 0, Qt::AlignVCenter);
    row->addLayout(stationColumn(_tunnelIcon, makeLabel(QStringLiteral("Túnel"), kStationLabel),
                                 _tunnelStatus),
                   1);
    row->addWidget(_lines[1], 0, Qt::AlignVCenter);
    row->addLayout(stationColumn(_serverIcon, _serverCity, _serverLatency), 1);
}

// Connected takes precedence over connecting: with both flags true the tunnel reads "Blindado" in
// green. With only isConnecting it reads "Cifrando...", with neither "Standby", both in amber with
// the open lock.
void ConnectionPath::setState(bool isConnected, bool isConnecting, const VpnServer &server)
{
    if (isConnected) {
        _tunnelIcon->setIcon(QStringLiteral("enhanced_encryption"), palette::kGreen, kStationIcon);
        _tunnelStatus->setText(QStringLiteral("Blindado"));
        // Repeats the size and weight of kStationStatus with another colour; change them together,
        // or the label changes size with the state.
        engine::ui::setTextStyle(_tunnelStatus, {12, QFont::Normal, palette::kGreen});
    } else {
        _tunnelIcon->setIcon(QStringLiteral("lock_open"), palette::kAmber, kStationIcon);
        _tunnelStatus->setText(isConnecting ? QStringLiteral("Cifrando...")
                                            : QStringLiteral("Standby"));
        engine::ui::setTextStyle(_tunnelStatus, {12, QFont::Normal, palette::kAmber});
    }
    _serverIcon->setIconColor(isConnected ? palette::kAccent : palette::kGrey);
    // City and latency follow the server whether or not the tunnel is up; only the icon's colour
    // depends on the connection.
    _serverCity->setFullText(server.city());
    _serverLatency->setText(latencyText(server.ping()));
    engine::ui::setTextStyle(_serverLatency, {12, QFont::DemiBold, latencyColor(server.ping())});
    for (PathLine *line : _lines)
        line->setColor(isConnected ? palette::kGreen : palette::kBorder);
}

QString ConnectionPath::tunnelStatus() const
{
    return _tunnelStatus->text();
}

QColor ConnectionPath::lineColor() const
{
    // setState gives both lines the same colour, so the first one answers for the pair.
    return _lines[0]->color();
}

} // namespace kelvane
