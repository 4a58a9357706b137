#pragma once

#include <QStringList>
#include <QWidget>

namespace engine::ui {
class FlowLayout;
}

namespace kelvane {

// The trusted Wi-Fi names as chips, in list order, wrapping onto further rows. Each chip's close
// icon removes its name at once. Follows the Shield's list.
class TrustedWifiChips : public QWidget
{
    Q_OBJECT
public:
    explicit TrustedWifiChips(QWidget *parent = nullptr);

    // The names the chips show, in order.
    QStringList names() const;

private:
    void rebuild(const QStringList &names);

    engine::ui::FlowLayout *_flow;
};

} // namespace kelvane
