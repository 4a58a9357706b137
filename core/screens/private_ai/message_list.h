#pragma once

#include "core/services/ai_models.h"

#include <QList>
#include <QVariantAnimation>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace kelvane {

class MessageRow;

// The conversation as a scrolling column of message rows, oldest first.
class MessageList : public QWidget
{
    Q_OBJECT
public:
    explicit MessageList(QWidget *parent = nullptr);

    // Shows `messages`: when they continue what is shown, only the new ones get rows; any other
    // change (a cleared conversation) builds the rows again.
    void setMessages(const QList<ChatMessage> &messages);
    QList<MessageRow *> rows() const;
    QScrollArea *scrollArea() const { return _scroll; }

    // After the pending layout, glides to the end of the list (300 ms, easing out).
    void scrollToBottom();
    // From the request until the glide has ended.
    bool isGliding() const { return _glideAsked || _glide.state() == QAbstractAnimation::Running; }

Q_SIGNALS:
    void quickReplyTapped(const QString &text);

private:
    void startGlide();
    void glideTo(qreal progress);

    QWidget *_content;
    QVBoxLayout *_column;
    QScrollArea *_scroll;
    QVariantAnimation _glide;
    int _glideFrom = 0;
    bool _glideAsked = false; // asked for and not started yet
};

} // namespace kelvane
