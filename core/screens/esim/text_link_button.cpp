#include "core/screens/esim/text_link_button.h"

#include "engine/ui/icons.h"
#include "engine/ui/palette.h"
#include "engine/ui/text.h"

#include <QFontMetrics>
#include <QPainter>

namespace kelvane {

namespace {
constexpr int kTextSize = 14;
constexpr int kTextLinkButtonIconSize = 18;
constexpr int kTextLinkButtonGap = 8;
constexpr int kPadH = 8;
constexpr int kPadV = 10;
constexpr int kRadius = 10;
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
constexpr int kTextLinkButtonUnbounded = 100000;
constexpr int kMinimumTextWidth = 80;
constexpr qreal kPressedInk = 0.12;
} // namespace

TextLinkButton::TextLinkButton(const QString &iconName, const QString &text, const QColor &colour,
                               QWidget *parent)
    : QAbstractButton(parent), _iconName(iconName), _colour(colour)
{
    setText(text);
    setFont(engine::ui::textFont(kTextSize, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QRect TextLinkButton::textBox(int width) const
{
    const int textWidth = qMax(1, width - 2 * kPadH - kTextLinkButtonIconSize - kTextLinkButtonGap);
    return QFontMetrics(font()).boundingRect(QRect(0, 0, textWidth, kTextLinkButtonUnbounded),
                                             kTextFlags, text());
}

int TextLinkButton::heightForWidth(int width) const
{
    return qMax(kTextLinkButtonIconSize, textBox(width).height()) + 2 * kPadV;
}

QSize TextLinkButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int width = metrics.horizontalAdvance(text()) + kTextLinkButtonIconSize +
        kTextLinkButtonGap + 2 * kPadH;
    return {width, heightForWidth(width)};
}

QSize TextLinkButton::minimumSizeHint() const
{
    const int width = kMinimumTextWidth + kTextLinkButtonIconSize + kTextLinkButtonGap + 2 * kPadH;
    return {width, qMax(kTextLinkButtonIconSize, QFontMetrics(font()).height()) + 2 * kPadV};
}

void TextLinkButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown() || hasFocus()) {
        p.setPen(hasFocus() ? QPen(engine::ui::palette::kLightBlue, 1) : Qt::NoPen);
        p.setBrush(engine::ui::palette::withOpacity(_colour, isDown() ? kPressedInk : 0));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    }
    // Icon and text centred together as one block.
    const QRect box = textBox(width());
    const int blockWidth = kTextLinkButtonIconSize + kTextLinkButtonGap + box.width();
    const int left = qMax(kPadH, (width() - blockWidth) / 2);
    const QPixmap glyph =
        engine::ui::iconPixmap(_iconName, _colour, kTextLinkButtonIconSize, devicePixelRatioF());
    p.drawPixmap(left, (height() - kTextLinkButtonIconSize) / 2, glyph);
    p.setFont(font());
    p.setPen(_colour);
    const QRect textArea(left + kTextLinkButtonIconSize + kTextLinkButtonGap, kPadV,
                         box.width() + 1, height() - 2 * kPadV);
    p.drawText(textArea, kTextFlags, text());
}

} // namespace kelvane
