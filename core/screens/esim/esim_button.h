#pragma once

#include <QColor>
#include <QString>

class QPushButton;

namespace kelvane {

// A filled button of the store with a leading Material icon set a little apart from its label.
QPushButton *makeEsimButton(const QString &label, const QString &iconName,
                            const QString &objectName);

} // namespace kelvane
