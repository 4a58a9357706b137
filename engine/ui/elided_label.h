#pragma once

#include <QLabel>

namespace engine::ui {

// A one-line plain-text label that cuts its text with an ellipsis when it gets too narrow,
// instead of widening its layout. text() is what is shown; fullText() what was set.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = {}, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    QString fullText() const { return _fullText; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString _fullText;
};

} // namespace engine::ui
