/*
 * Swaps a push button's text for a child spinner while work runs. _label keeps the real text,
 * because the button's own text is empty during that time.
 */
#include "engine/ui/busy_button.h"

#include "engine/ui/palette.h"
#include "engine/ui/spinner.h"

namespace engine::ui {

BusyButton::BusyButton(const QString &label, QWidget *parent)
    : QPushButton(label, parent), _label(label), _spinner(new Spinner(this, kSpinnerSize))
{
    _spinner->setColor(palette::kWhite);
    _spinner->hide();
}

void BusyButton::setLabel(const QString &label)
{
    _label = label;
    // A label set while busy is only stored; setBusy(false) puts it on the button.
    if (!_busy)
        setText(label);
}

void BusyButton::setBusy(bool busy)
{
    if (busy == _busy)
        return;
    _busy = busy;
    // The width must be taken before the text is cleared, as the size hint is computed from the
    // text.
    if (busy)
        setMinimumWidth(sizeHint().width());
    setText(busy ? QString() : _label);
    setEnabled(!busy);
    _spinner->setVisible(busy);
    if (!busy)
        setMinimumWidth(0);
}

void BusyButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    _spinner->move((width() - kSpinnerSize) / 2, (height() - kSpinnerSize) / 2);
}

} // namespace engine::ui
