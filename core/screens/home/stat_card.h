#pragma once

#include "engine/ui/card.h"

class QLabel;

namespace kelvane {

// A small figure card: a grey symbol, a grey caption and the value in bold white.
class StatCard : public engine::ui::Card
{
    Q_OBJECT
public:
    StatCard(const QString &iconName, const QString &label, QWidget *parent = nullptr);
    void setValue(const QString &value);
    QString value() const;

private:
    QLabel *_value;
};

} // namespace kelvane
