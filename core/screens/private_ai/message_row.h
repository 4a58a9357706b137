#pragma once

#include "core/services/ai_models.h"

#include <QList>
#include <QWidget>

namespace kelvane {

class ChatAvatar;
class ChatBubble;
class QuickReplyChip;

// One message of the conversation. The user's: a blue bubble at the right with a person avatar.
// An answer: an avatar at the left (a sparkle, or a red shield for an alert), a dark bubble
// (outlined in red for an alert) with the text as written and the answering model's name under
// it, and the quick replies wrapping below the bubble.
class MessageRow : public QWidget
{
    Q_OBJECT
public:
    explicit MessageRow(const ChatMessage &message, QWidget *parent = nullptr);

    const ChatMessage &message() const { return _message; }
    ChatBubble *bubble() const { return _bubble; }
    ChatAvatar *avatar() const { return _avatar; }
    QList<QuickReplyChip *> quickReplyChips() const;

Q_SIGNALS:
    void quickReplyTapped(const QString &text);

private:
    QWidget *buildQuickReplies();

    ChatMessage _message;
    ChatBubble *_bubble;
    ChatAvatar *_avatar;
};

} // namespace kelvane
