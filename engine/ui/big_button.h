#pragma once

#include "engine/ui/spinner.h"

#include <QAbstractButton>
#include <QColor>

namespace engine::ui {

// The full-width, tall, rounded main button: an optional icon (Material name) and bold white
// text on the variant's colour. Disabled it is grey whatever the variant. While busy it is
// disabled and shows a small white spinner before its text; presses do nothing.
class BigButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Variant { Primary, Green, Red, Grey };
    static constexpr int kHeight = 56;

    explicit BigButton(const QString &text = {}, Variant variant = Variant::Primary,
                       QWidget *parent = nullptr);

    void setVariant(Variant variant);
    Variant variant() const { return _variant; }
    void setIconName(const QString &name);
    QString iconName() const { return _iconName; }
    void setBusy(bool busy);
    bool isBusy() const { return _busy; }
    bool isSpinning() const { return _rotation.isRunning(); }
    QColor fillColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    SpinnerRotation _rotation;
    Variant _variant;
    QString _iconName;
    bool _busy = false;
};

} // namespace engine::ui
