#include "core/screens/private_ai/chat_bubble.h"

#include "engine/ui/icons.h"
#include "engine/ui/text.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace kelvane {

namespace {
constexpr qreal kChatBubbleRadius = 18;
constexpr qreal kTailRadius = 4;
constexpr int kChatBubbleTextSize = 14;
constexpr int kMinTextWidth = 40;
// Text measured by the font and laid out by the label's document may differ by a rounding.
constexpr int kMeasureSlack = 2;

// Puts `text` into `document` as plain text. A keycap (a digit, "#" or "*", the emoji variation
// selector and the enclosing keycap) is one symbol only when the emoji font draws all of it, but
// the text font has the digits and no font here has the selector: the selector is left out and
// the rest drawn with the emoji font, which shows the same keycap.
void writePlainText(QTextDocument &document, const QString &text)
{
    static const QRegularExpression keycap(QStringLiteral("([0-9#*])\\x{FE0F}?\\x{20E3}"));
    QTextCursor cursor(&document);
    const QTextCharFormat plain;
    QTextCharFormat emoji;
    emoji.setFontFamilies(QStringList {engine::ui::kEmojiFontFamily});
    qsizetype done = 0;
    for (auto it = keycap.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        cursor.insertText(text.mid(done, match.capturedStart() - done), plain);
        cursor.insertText(match.captured(1) + QChar(0x20E3), emoji);
        done = match.capturedEnd();
    }
    cursor.insertText(text.mid(done), plain);
}

// A rectangle with its own radius for each corner, clockwise from the top-left.
QPainterPath roundedPath(const QRectF &r, qreal topLeft, qreal topRight, qreal bottomRight,
                         qreal bottomLeft)
{
    QPainterPath path;
    path.moveTo(r.left() + topLeft, r.top());
    path.lineTo(r.right() - topRight, r.top());
    path.arcTo(r.right() - 2 * topRight, r.top(), 2 * topRight, 2 * topRight, 90, -90);
    path.lineTo(r.right(), r.bottom() - bottomRight);
    path.arcTo(r.right() - 2 * bottomRight, r.bottom() - 2 * bottomRight, 2 * bottomRight,
               2 * bottomRight, 0, -90);
    path.lineTo(r.left() + bottomLeft, r.bottom());
    path.arcTo(r.left(), r.bottom() - 2 * bottomLeft, 2 * bottomLeft, 2 * bottomLeft, 270, -90);
    path.lineTo(r.left(), r.top() + topLeft);
    path.arcTo(r.left(), r.top(), 2 * topLeft, 2 * topLeft, 180, -90);
    path.closeSubpath();
    return path;
}
} // namespace

ChatBubble::ChatBubble(Tail tail, const QColor &fill, const QColor &border, QWidget *parent)
    : QFrame(parent), _tail(tail), _fill(fill), _border(border)
{
    setObjectName(QStringLiteral("chatBubble"));
    setFrameShape(QFrame::NoFrame);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
}

void ChatBubble::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool left = _tail == Tail::TopLeft;
    const QPainterPath path =
        roundedPath(r, left ? kTailRadius : kChatBubbleRadius,
                    left ? kChatBubbleRadius : kTailRadius, kChatBubbleRadius, kChatBubbleRadius);
    p.fillPath(path, _fill);
    if (_border.isValid() && _border.alpha() > 0) {
        p.setPen(QPen(_border, 1));
        p.drawPath(path);
    }
}

ChatText::ChatText(const QString &text, const QColor &colour, QWidget *parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("messageText"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::ClickFocus);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    viewport()->setAutoFillBackground(false);
    // Above the app's field style: no panel, no border, no padding of its own.
    setStyleSheet(QStringLiteral("QTextEdit#messageText { background: transparent; border: none; "
                                 "padding: 0; color: %1; }")
                      .arg(colour.name(QColor::HexArgb)));
    setFont(engine::ui::textFont(kChatBubbleTextSize));
    document()->setDocumentMargin(0);
    writePlainText(*document(), text);
}

ChatText::~ChatText() = default;

QTextDocument &ChatText::measure() const
{
    if (!_measure) {
        _measure.reset(document()->clone());
        _measure->setDefaultFont(font());
        _measure->setDefaultTextOption(document()->defaultTextOption());
        _measure->setTextWidth(-1); // no wrapping: the longest line
        _idealWidth = int(std::ceil(_measure->idealWidth()));
        _lastHeightForWidth = {-1, 0};
    }
    return *_measure;
}

int ChatText::heightForWidth(int width) const
{
    if (_lastHeightForWidth.first == width)
        return _lastHeightForWidth.second;
    const QMargins m = contentsMargins();
    QTextDocument &doc = measure();
    doc.setTextWidth(std::max(1, width - m.left() - m.right()));
    const int height = int(std::ceil(doc.size().height())) + m.top() + m.bottom();
    _lastHeightForWidth = {width, height};
    return height;
}

QSize ChatText::sizeHint() const
{
    measure();
    const QMargins m = contentsMargins();
    const int width = _idealWidth + kMeasureSlack + m.left() + m.right();
    return {width, heightForWidth(width)};
}

QSize ChatText::minimumSizeHint() const
{
    return {std::min(kMinTextWidth, sizeHint().width()), fontMetrics().height()};
}

void ChatText::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        _measure.reset();
        updateGeometry();
    }
}

void ChatText::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    // Laid out at its width the whole text shows: keep the view at its start.
    verticalScrollBar()->setValue(0);
}

bool ChatText::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        event->ignore();
        return false;
    }
    return QTextEdit::viewportEvent(event);
}

ChatAvatar::ChatAvatar(const QString &iconName, const QColor &circle, const QColor &ink,
                       QWidget *parent, int diameter, int glyph)
    : QWidget(parent), _iconName(iconName), _circle(circle), _ink(ink), _glyph(glyph)
{
    setObjectName(QStringLiteral("avatar"));
    setFixedSize(diameter, diameter);
}

void ChatAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_circle);
    p.drawEllipse(rect());
    p.drawPixmap((width() - _glyph) / 2, (height() - _glyph) / 2,
                 engine::ui::iconPixmap(_iconName, _ink, _glyph, devicePixelRatioF()));
}

} // namespace kelvane
