#pragma once

#include <QWidget>

namespace engine::ui {
class Switch;
}

namespace kelvane {

// A settings row with a switch: icon, title, subtitle and the switch in the accent colour.
// It shows the value it is given; a person turning the switch emits `changed` with the new value,
// and whoever owns the value decides what it becomes (setValue).
class ToggleSettingsTile : public QWidget
{
    Q_OBJECT
public:
    ToggleSettingsTile(const QString &iconName, const QString &title, const QString &subtitle,
                       bool value, QWidget *parent = nullptr);

    bool value() const;
    void setValue(bool on);
    engine::ui::Switch *toggle() const { return _switch; }

Q_SIGNALS:
    void changed(bool on);

private:
    engine::ui::Switch *_switch;
};

} // namespace kelvane
