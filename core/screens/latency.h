#pragma once

#include <QColor>
#include <QString>

namespace kelvane {

// Below 60 ms green, 60 to 99 ms orange, 100 ms and above red: the one colour rule for every
// place that shows a server's latency.
QColor latencyColor(int pingMs);
// "15 ms".
QString latencyText(int pingMs);

} // namespace kelvane
