/*
 * Implements the prompt field, which limits its length and fits its height to its text, and the
 * bar that pairs it with a send button. Each edit passes through keepWithinLimit(), and each
 * change of the document's size through fitHeight(). Return and the send button both end in
 * sendRequested() with the current text; nothing is cleared on sending, so the receiver calls
 * clear() when it has taken the prompt.
 */
#include "core/screens/private_ai/chat_input_bar.h"

#include "engine/ui/icon_button.h"
#include "engine/ui/palette.h"
#include "engine/ui/text.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kChatInputBarTextSize = 14;
constexpr int kFieldRadius = 18; // a pill at one line, never more than half its height
constexpr int kFieldPadV = 8;
constexpr int kFieldPadH = 14;
constexpr int kSendGlyph = 22;
constexpr int kSendSize = 46;
constexpr int kBarMargin = 12;
constexpr int kBarSpacing = 8;
} // namespace

ChatInputField::ChatInputField(QWidget *parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("chatInputField"));
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setFont(engine::ui::textFont(kChatInputBarTextSize));
    setLineWrapMode(QTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // With no margin the document's height is that of its lines alone, which visibleLines() relies
    // on when it divides by the line height.
    document()->setDocumentMargin(0);
    // A rounder field than the app's others: the whole rule, so nothing of the shared one is lost.
    setStyleSheet(QStringLiteral("QTextEdit#chatInputField { background: %1; color: %2; "
                                 "border: 1px solid %3; border-radius: %4px; padding: %5px %6px; }"
                                 "QTextEdit#chatInputField:focus { border-color: %7; }")
                      .arg(palette::kCard.name(), palette::kWhite.name(), palette::kBorder.name())
                      .arg(kFieldRadius)
                      .arg(kFieldPadV)
                      .arg(kFieldPadH)
                      .arg(palette::kAccent.name()));
    // This connection and the next belong to the present document, so replacing it with
    // setDocument() would leave both the limit and the height unattended.
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { keepWithinLimit(position, added); });
    // The size also changes when a new field width wraps the text differently, not only on typing.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &ChatInputField::fitHeight);
    // Sets the one-line height at the start, before the document has reported any change.
    fitHeight();
}

int ChatInputField::lineHeight() const
{
    return int(std::ceil(QFontMetricsF(font()).lineSpacing()));
}

int ChatInputField::visibleLines() const
{
    const int line = lineHeight();
    const int content = int(std::ceil(document()->size().height()));
    // Adding half a line rounds to the nearest count, which absorbs small differences between font
    // and layout measures. With 17-pixel lines, a height of 35 gives (35 + 8) / 17 = 2, and 120
    // gives 7, cut to 4. The lower bound keeps an empty field one line high.
    return std::clamp((content + line / 2) / line, 1, kMaxLines);
}

void ChatInputField::fitHeight()
{
    // The lines themselves, and the border and padding of the style sheet around them.
    const QMargins frame = contentsMargins();
    const int height = visibleLines() * lineHeight() + frame.top() + frame.bottom();
    // A new height resizes the field and may lay the text out again, so an unchanged one stops
    // here.
    if (height != this->height())
        setFixedHeight(height);
}

void ChatInputField::keepWithinLimit(int position, int added)
{
    // characterCount() counts the closing paragraph separator too.
    const qsizetype excess = qsizetype(document()->characterCount() - 1) - kMaxChars;
    // A pure deletion adds nothing and so has nothing to cut.
    if (excess <= 0 || added <= 0)
        return;
    const int end = position + added;
    QTextCursor cut(document());
    // The cut takes the tail of the new text and leaves what stood after it. For 5 characters
    // added at position 10 with an excess of 2, it removes 13 to 15. The minimum keeps the cut
    // from reaching back before the insertion.
    cut.setPosition(end - int(std::min<qsizetype>(excess, added)));
    cut.setPosition(end, QTextCursor::KeepAnchor);
    // The removal fires contentsChange again from inside this call; with the excess gone, the
    // nested call returns at once.
    cut.removeSelectedText();
}

void ChatInputField::keyPressEvent(QKeyEvent *event)
{
    // Key_Enter is the keypad's key.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only Shift lets the key through to the base class for a new line; with Ctrl or Alt held it
    // still submits.
    if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
        event->accept();
        Q_EMIT submitted();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

ChatInputBar::ChatInputBar(QWidget *parent)
    : QWidget(parent),
      _field(new ChatInputField),
      _send(
          new engine::ui::IconButton(QStringLiteral("send"), palette::kWhite, nullptr, kSendGlyph))
{
    setObjectName(QStringLiteral("chatInputBar"));
    _send->setObjectName(QStringLiteral("sendButton"));
    _send->setLabel(QStringLiteral("Enviar"));
    _send->setFixedSize(kSendSize, kSendSize);
    // A radius of half the fixed size, 23 of 46 pixels, makes the button a circle.
    _send->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: %2px; }"
                                        "QToolButton:hover, QToolButton:focus { background: %3; }")
                             .arg(palette::kAccent.name())
                             .arg(kSendSize / 2)
                             .arg(palette::kLightBlue.name()));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kBarMargin, kBarSpacing, kBarMargin, kBarMargin);
    row->setSpacing(kBarSpacing);
    // Bottom alignment keeps the button level with the last line while the field grows upwards.
    row->addWidget(_field, 1, Qt::AlignBottom);
    row->addWidget(_send, 0, Qt::AlignBottom);

    connect(_field, &ChatInputField::submitted, this, [this] { Q_EMIT sendRequested(text()); });
    connect(_send, &QAbstractButton::clicked, this, [this] { Q_EMIT sendRequested(text()); });
}

QString ChatInputBar::text() const
{
    return _field->toPlainText();
}

void ChatInputBar::clear()
{
    _field->clear();
}

void ChatInputBar::setHint(const QString &hint)
{
    _field->setPlaceholderText(hint);
}

} // namespace kelvane
