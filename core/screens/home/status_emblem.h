#pragma once

#include <QWidget>

namespace kelvane {

// The large shield in a ringed circle at the top of the home page: filled green on a faint green
// disc when protected, an outlined accent-blue shield on the card colour otherwise.
class StatusEmblem : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDiameter = 120;

    explicit StatusEmblem(QWidget *parent = nullptr);
    void setConnected(bool connected);
    bool isConnected() const { return _connected; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _connected = false;
};

} // namespace kelvane
