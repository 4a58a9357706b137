#pragma once

#include "engine/ui/card.h"

#include <QColor>
#include <QList>
#include <QString>

class QLabel;

namespace kelvane {

// Device — tunnel — Kelvane node: the three steps of the diagnostic in a row, joined by two
// connector lines. Each step is good (green) or not protected (amber) from the connection state
// the page was opened with; the node shows the server's latency once connected.
class DiagnosticSteps : public engine::ui::Card
{
    Q_OBJECT
public:
    DiagnosticSteps(bool isConnected, int ping, QWidget *parent = nullptr);

    QStringList statuses() const;
    QList<QColor> statusColors() const { return _colours; }
    QColor connectorColor() const { return _connectorColour; }

private:
    QList<QLabel *> _statuses;
    QList<QColor> _colours;
    QColor _connectorColour;
};

} // namespace kelvane
