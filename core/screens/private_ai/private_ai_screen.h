#pragma once

#include "core/services/ai_models.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

namespace kelvane {

class ChatInputBar;
class ChatTopBar;
class MessageList;
class StarterChips;
class TypingIndicator;

// The "Private AI" tab: a chat with a choice of hosted models. The conversation lives only in
// this page: nothing is written anywhere, and leaving the tab (which disposes the page) ends it.
class PrivateAIScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PrivateAIScreen(QWidget *parent = nullptr);
    ~PrivateAIScreen() override;

    const QList<ChatMessage> &messages() const { return _messages; }
    bool isTyping() const { return _isTyping; }
    const QList<AiModel> &models() const { return _models; }
    const AiModel &selectedModel() const { return _selectedModel; }
    // Whether the background fetch of the model list has ended (whatever it brought).
    bool modelsLoaded() const { return _modelsLoaded; }

    ChatTopBar *topBar() const { return _topBar; }
    MessageList *messageList() const { return _messageList; }
    TypingIndicator *typingIndicator() const { return _typing; }
    StarterChips *starterChips() const { return _starters; }
    ChatInputBar *inputBar() const { return _input; }

    // Sends a prompt (typed, submitted or a chip's text). A blank prompt, or any prompt while an
    // answer is awaited, is ignored and leaves the field as it is.
    QCoro::Task<> _sendMessage(QString text);
    void _scrollToBottom();
    void _showModelSelectorSheet();
    // Asks before clearing the conversation.
    void _destroySession();
    // The model the next prompt goes to, until the page is disposed.
    void selectModel(const AiModel &model);
    static QColor _parseColor(const QString &colorHex);

Q_SIGNALS:
    // One per change of the conversation, the waiting flag, the models or the selection.
    void stateChanged();

private:
    void _loadWelcomeMessage();
    QCoro::Task<> loadModels();
    void applyModels(const QList<AiModel> &models);
    void clearConversation();
    void refresh();

    QList<ChatMessage> _messages;
    bool _isTyping = false;
    QList<AiModel> _models;
    AiModel _selectedModel;
    bool _modelsLoaded = false;

    ChatTopBar *_topBar;
    MessageList *_messageList;
    TypingIndicator *_typing;
    StarterChips *_starters;
    ChatInputBar *_input;
};

} // namespace kelvane
