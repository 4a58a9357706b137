/*
 * Builds the widgets for one chat message in the constructor; nothing here updates them later, so
 * a changed message needs a new row. The sender and alert flags choose the colours, the avatar and
 * the side, then the bubble is filled and nested layouts place it beside the avatar, with the
 * quick replies below. Clicks on the reply chips leave through quickReplyTapped() with the chip's
 * text.
 */
#include "core/screens/private_ai/message_row.h"

#include "core/screens/private_ai/chat_bubble.h"
#include "core/screens/private_ai/quick_reply_chip.h"
#include "engine/ui/flow_layout.h"
#include "engine/ui/palette.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kAvatarGap = 8;
// Room kept free on the far side of a bubble, so that whose message it is stays clear.
constexpr int kFarGutter = 40;
constexpr int kBubblePadH = 14;
constexpr int kBubblePadV = 12;
constexpr int kMessageRowLabelGap = 10;
constexpr int kRepliesTop = 8;
constexpr int kReplySpacing = 6;
constexpr qreal kAlertBorderOpacity = 0.4;
constexpr engine::ui::TextStyle kLabelStyle {11, QFont::Normal, palette::kGrey};

QLabel *modelLabel(const QString &name)
{
    auto *label = engine::ui::makeLabel(QStringLiteral("⚡ ") + name, kLabelStyle);
    label->setObjectName(QStringLiteral("messageModelLabel"));
    QFont font = label->font();
    font.setItalic(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignRight);
    return label;
}
} // namespace

MessageRow::MessageRow(const ChatMessage &message, QWidget *parent)
    : QWidget(parent), _message(message)
{
    setObjectName(message.isUser ? QStringLiteral("userMessage")
                                 : QStringLiteral("assistantMessage"));
    // The user flag is tested before the alert flag, so a message with both set looks like the
    // user's. Its model label and quick replies are left out too.
    const bool user = message.isUser;
    if (user) {
        _bubble = new ChatBubble(ChatBubble::Tail::TopRight, palette::kAccent, QColor());
        _avatar = new ChatAvatar(QStringLiteral("person"), palette::kBorder, palette::kWhite);
    } else if (message.isAlert) {
        _bubble = new ChatBubble(ChatBubble::Tail::TopLeft, palette::kCard,
                                 palette::withOpacity(palette::kRed, kAlertBorderOpacity));
        _avatar = new ChatAvatar(QStringLiteral("shield"), palette::kRed, palette::kWhite);
    } else {
        _bubble = new ChatBubble(ChatBubble::Tail::TopLeft, palette::kCard, palette::kBorder);
        _avatar = new ChatAvatar(QStringLiteral("auto_awesome"), palette::kAccent, palette::kWhite);
    }

    auto *inside = new QVBoxLayout(_bubble);
    inside->setContentsMargins(kBubblePadH, kBubblePadV, kBubblePadH, kBubblePadV);
    inside->setSpacing(kMessageRowLabelGap);
    inside->addWidget(new ChatText(message.text, palette::kWhite));
    if (!user && message.modelLabel)
        inside->addWidget(modelLabel(*message.modelLabel));

    // The bubble takes the width its text asks for, up to what the row leaves it.
    auto *bubbleLine = new QHBoxLayout;
    bubbleLine->setContentsMargins(0, 0, 0, 0);
    // The stretch goes before the user's bubble and after an answer's, which pushes the bubble to
    // the right or the left edge.
    if (user)
        bubbleLine->addStretch(1);
    bubbleLine->addWidget(_bubble);
    if (!user)
        bubbleLine->addStretch(1);

    // The column is filled before it belongs to a widget. The bubble and the replies get this row
    // as their parent when the column is added to the row's layout below.
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kRepliesTop);
    column->addLayout(bubbleLine);
    // buildQuickReplies() dereferences the optional list, so it may be called only when one is
    // set. An empty list would leave a bare widget and its gap under the bubble.
    if (!user && message.quickReplies && !message.quickReplies->isEmpty())
        column->addWidget(buildQuickReplies());

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kAvatarGap);
    if (user) {
        row->addSpacing(kFarGutter);
        // Only the column has a stretch factor, so it takes the width left over by the avatar and
        // the gutter.
        row->addLayout(column, 1);
        row->addWidget(_avatar, 0, Qt::AlignTop);
    } else {
        row->addWidget(_avatar, 0, Qt::AlignTop);
        row->addLayout(column, 1);
        row->addSpacing(kFarGutter);
    }
}

// The chips are children of the replies widget and not of the row itself, so this needs the
// recursive search. The result is empty for a message without replies.
QList<QuickReplyChip *> MessageRow::quickReplyChips() const
{
    return findChildren<QuickReplyChip *>();
}

QWidget *MessageRow::buildQuickReplies()
{
    auto *replies = new QWidget;
    replies->setObjectName(QStringLiteral("quickReplies"));
    auto *flow = new engine::ui::FlowLayout(replies, kReplySpacing, kReplySpacing);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &text : *_message.quickReplies) {
        auto *chip = new QuickReplyChip(text, replies);
        // The lambda holds its own copy of the text, so each chip sends the reply it was made for.
        connect(chip, &QAbstractButton::clicked, this,
                [this, text] { Q_EMIT quickReplyTapped(text); });
        flow->addWidget(chip);
    }
    return replies;
}

} // namespace kelvane
