#pragma once

#include "core/services/ai_models.h"

#include <QTextEdit>
#include <QWidget>

namespace engine::ui {
class IconButton;
}

namespace kelvane {

// The prompt field: plain text only, growing from one to four lines as the text wraps and
// scrolling beyond. Return sends; Shift+Return starts a new line.
class ChatInputField : public QTextEdit
{
    Q_OBJECT
public:
    static constexpr int kMaxLines = 4;
    // The most characters the field holds: what goes beyond is not taken in.
    static constexpr qsizetype kMaxChars = ChatMessage::kMaxPromptChars;

    explicit ChatInputField(QWidget *parent = nullptr);
    int visibleLines() const;

Q_SIGNALS:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    int lineHeight() const;
    void fitHeight();
    // Cuts what was just typed or pasted so the prompt stays within its bound.
    void keepWithinLimit(int position, int added);
};

// The bottom bar of the chat: the prompt field and the round send button beside it. Neither
// ever refuses a send: the screen decides what a send does.
class ChatInputBar : public QWidget
{
    Q_OBJECT
public:
    explicit ChatInputBar(QWidget *parent = nullptr);

    QString text() const;
    void clear();
    void setHint(const QString &hint);
    ChatInputField *field() const { return _field; }
    engine::ui::IconButton *sendButton() const { return _send; }

Q_SIGNALS:
    // The field's text as it stands, from Return or the send button.
    void sendRequested(const QString &text);

private:
    ChatInputField *_field;
    engine::ui::IconButton *_send;
};

} // namespace kelvane
