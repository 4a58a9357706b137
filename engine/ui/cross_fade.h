#pragma once

#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QStackedLayout;

namespace engine::ui {

// Holds one child and swaps it for another with a 200 ms cross-fade: the old content fades out
// over the new one. The old child is deleted at the swap.
class CrossFade : public QWidget
{
    Q_OBJECT
public:
    explicit CrossFade(QWidget *parent = nullptr);

    void setWidget(QWidget *child);
    QWidget *widget() const { return _child; }
    bool isAnimating() const { return _fade.state() == QAbstractAnimation::Running; }

Q_SIGNALS:
    void finished();

private:
    class Snapshot;

    QStackedLayout *_layout;
    QPointer<QWidget> _child;
    Snapshot *_snapshot;
    QVariantAnimation _fade;
};

} // namespace engine::ui
