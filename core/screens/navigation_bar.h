#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QToolButton;

namespace kelvane {

// The shell's bottom bar: one button per tab (symbol over label), the current one in the accent
// colour, on a card-coloured panel with a 1-pixel top border.
class NavigationBar : public QWidget
{
    Q_OBJECT
public:
    struct Tab
    {
        QString label;
        QString iconName;
        QString objectName;
    };
    static constexpr int kHeight = 64;

    explicit NavigationBar(const QList<Tab> &tabs, QWidget *parent = nullptr);

    void setCurrentIndex(int index);
    int currentIndex() const { return _current; }
    QToolButton *button(int index) const;

Q_SIGNALS:
    void tabSelected(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    QList<Tab> _tabs;
    QList<QToolButton *> _buttons;
    int _current = -1;
};

} // namespace kelvane
