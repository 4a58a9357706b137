/*
 * Paints a button by hand: a rounded fill, then a centred group of optional lead (icon or spinner)
 * and text. The setters store state and request a repaint, and paintEvent derives everything from
 * that state. The spinner's rotation runs only while the button is both busy and visible, which
 * setBusy, showEvent and hideEvent keep true between them.
 */
#include "engine/ui/big_button.h"

#include "engine/ui/icons.h"
#include "engine/ui/palette.h"
#include "engine/ui/text.h"

#include <QFontMetrics>
#include <QPainter>

namespace engine::ui {
namespace {
constexpr int kRadius = 16;
constexpr int kTextSize = 17;
constexpr int kGlyph = 24;
constexpr int kSpinner = 20;
constexpr int kGap = 10;
constexpr int kPadH = 24;
constexpr qreal kPressedDarken = 115; // percent, QColor::darker
constexpr qreal kSpinnerLine = 2.5;
} // namespace

BigButton::BigButton(const QString &text, Variant variant, QWidget *parent)
    : QAbstractButton(parent), _rotation(this), _variant(variant)
{
    setText(text);
    setFont(textFont(kTextSize, QFont::Bold));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BigButton::setVariant(Variant variant)
{
    if (variant == _variant)
        return;
    _variant = variant;
    update();
}

void BigButton::setIconName(const QString &name)
{
    if (name == _iconName)
        return;
    _iconName = name;
    // An icon changes the preferred width, so the layout must ask for the size hint again.
    updateGeometry();
    update();
}

void BigButton::setBusy(bool busy)
{
    if (busy == _busy)
        return;
    _busy = busy;
    // Leaving the busy state enables the button whatever its state was before, so a caller that
    // wants it disabled must do that afterwards.
    setEnabled(!busy);
    // If the button is hidden now, showEvent starts the rotation later from _busy.
    _rotation.setRunning(busy && isVisible());
    update();
}

QColor BigButton::fillColor() const
{
    if (!isEnabled())
        return palette::kDarkGrey;
    switch (_variant) {
    case Variant::Primary:
        return palette::kAccent;
    case Variant::Green:
        return palette::kGreen;
    case Variant::Red:
        return palette::kRed;
    case Variant::Grey:
        // Grey leaves the switch and shares its colour with the disabled state.
        break;
    }
    return palette::kDarkGrey;
}

QSize BigButton::sizeHint() const
{
    const QFontMetrics fm(font());
    const bool lead = _busy || !_iconName.isEmpty();
    // Must agree with the widths in paintEvent. Text 100 wide with an icon gives 100 + 34 + 48 =
    // 182.
    return {fm.horizontalAdvance(text()) + (lead ? kGlyph + kGap : 0) + 2 * kPadH, kHeight};
}

QSize BigButton::minimumSizeHint() const
{
    return {2 * kPadH, kHeight};
}

void BigButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = fillColor();
    if (isDown())
        fill = fill.darker(int(kPressedDarken));
    p.setPen(hasFocus() ? QPen(palette::kLightBlue, 2) : Qt::NoPen);
    p.setBrush(fill);
    // The one-pixel inset keeps the two-pixel focus outline, which is centred on the edge, inside
    // the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius, kRadius);

    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(text());
    const bool lead = _busy || !_iconName.isEmpty();
    const int contentWidth = textWidth + (lead ? kGlyph + kGap : 0);
    // In a 300-wide button, text of 100 plus a lead of 34 starts at (300 - 134) / 2 = 83, and the
    // text itself at 117.
    int x = (width() - contentWidth) / 2;
    const int midY = height() / 2;
    if (_busy) {
        // The spinner is smaller than the icon slot, so it is shifted by (24 - 20) / 2 = 2 to sit
        // in the slot's middle; the text starts at the same place for both.
        const QRectF box(x + (kGlyph - kSpinner) / 2.0, midY - kSpinner / 2.0, kSpinner, kSpinner);
        paintSpinnerArc(p, box, _rotation.angle(), palette::kWhite, kSpinnerLine);
    } else if (!_iconName.isEmpty()) {
        p.drawPixmap(x, midY - kGlyph / 2, iconPixmap(_iconName, palette::kWhite, kGlyph));
    }
    if (lead)
        x += kGlyph + kGap;
    p.setPen(palette::kWhite);
    p.setFont(font());
    p.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void BigButton::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    _rotation.setRunning(_busy);
}

void BigButton::hideEvent(QHideEvent *event)
{
    _rotation.setRunning(false);
    QAbstractButton::hideEvent(event);
}

} // namespace engine::ui
