#pragma once

#include "engine/observable_value.h"

#include <QWidget>

namespace engine::ui {
class Switch;
}

namespace kelvane {

// One Shield preference: title, explanation and a switch. The switch shows the field's value
// and follows its changes; turning it stores the new value and saves the Shield state.
class ShieldToggleTile : public QWidget
{
    Q_OBJECT
public:
    ShieldToggleTile(const QString &title, const QString &subtitle,
                     engine::ObservableValue<bool> &field, const QString &switchName,
                     QWidget *parent = nullptr);

    engine::ui::Switch *toggle() const { return _switch; }

private:
    engine::ui::Switch *_switch;
};

} // namespace kelvane
