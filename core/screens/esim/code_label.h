#pragma once

#include <QLabel>

namespace kelvane {

// Plain text that may break anywhere: activation codes and ICCIDs are long runs without spaces
// that a word-wrapping label would push past the edge of a dialog.
class CodeLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CodeLabel(const QString &text = {}, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kelvane
