/*
 * Runs the chat page: it holds the conversation, the model list, the selected model and the
 * waiting flag, and the child widgets only display them. User actions arrive as signals or
 * callbacks, change that state and then call refresh(), which copies it to the widgets and emits
 * stateChanged(). Prompts and the model list go through coroutines that can resume after the page
 * is gone, so each checks a QPointer before it touches a member again. One prompt at a time may
 * await its answer.
 */
#include "core/screens/private_ai/private_ai_screen.h"

#include "core/app/text_limits.h"
#include "core/screens/private_ai/chat_content.h"
#include "core/screens/private_ai/chat_footer.h"
#include "core/screens/private_ai/chat_header.h"
#include "core/screens/private_ai/chat_input_bar.h"
#include "core/screens/private_ai/message_list.h"
#include "core/screens/private_ai/model_chip.h"
#include "core/screens/private_ai/model_selector_sheet.h"
#include "core/services/private_ai_service.h"
#include "engine/ui/confirm_dialog.h"
#include "engine/ui/icon_button.h"
#include "engine/ui/palette.h"
#include "engine/ui/snack_bar.h"

#include <QPointer>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
using namespace std::chrono_literals;
constexpr engine::ui::SnackBarQueue::Millis kClearedSnackBar = 2000ms;
} // namespace

// `_models` is declared before `_selectedModel` and so is initialised first, which first() relies
// on. The default list must not be empty.
PrivateAIScreen::PrivateAIScreen(QWidget *parent)
    : QWidget(parent),
      _models(KelvanePrivateAIService::defaultModels()),
      _selectedModel(_models.first()),
      _topBar(new ChatTopBar),
      _messageList(new MessageList),
      _typing(new TypingIndicator),
      _starters(new StarterChips(private_ai::starterPrompts())),
      _input(new ChatInputBar)
{
    setObjectName(QStringLiteral("privateAiScreen"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_topBar);
    column->addWidget(makePrivacyBanner());
    // The message list has the only stretch factor and so gives up height when the typing
    // indicator appears.
    column->addWidget(_messageList, 1);
    column->addWidget(_typing);
    column->addWidget(_starters);
    column->addWidget(_input);

    // Sends are started and not awaited: the page may be gone when the answer comes.
    connect(_topBar->modelChip(), &QAbstractButton::clicked, this,
            &PrivateAIScreen::_showModelSelectorSheet);
    connect(_topBar->clearButton(), &QAbstractButton::clicked, this,
            &PrivateAIScreen::_destroySession);
    connect(_messageList, &MessageList::quickReplyTapped, this,
            [this](const QString &text) { _sendMessage(text); });
    connect(_starters, &StarterChips::promptTapped, this,
            [this](const QString &text) { _sendMessage(text); });
    connect(_input, &ChatInputBar::sendRequested, this,
            [this](const QString &text) { _sendMessage(text); });

    // The page starts with the default models and can be used at once; the fetched list replaces
    // them later.
    _loadWelcomeMessage();
    loadModels();
}

PrivateAIScreen::~PrivateAIScreen() = default;

void PrivateAIScreen::_loadWelcomeMessage()
{
    _messages.append(private_ai::welcomeMessage());
    refresh();
}

// The text is taken by value, because a reference could dangle once the coroutine is suspended.
QCoro::Task<> PrivateAIScreen::_sendMessage(QString text)
{
    // The second trim removes a space that the cut may leave at the end: "ab cd" cut to 3
    // characters is "ab ", which becomes "ab".
    const QString prompt =
        text_limits::cutToChars(text.trimmed(), ChatMessage::kMaxPromptChars).trimmed();
    if (prompt.isEmpty() || _isTyping)
        co_return;
    _input->clear();
    _messages.append(ChatMessage {prompt, true, false, std::nullopt, std::nullopt});
    // Set before the wait, so that a second prompt is turned away until this answer has arrived.
    _isTyping = true;
    refresh();
    _scrollToBottom();

    QPointer<PrivateAIScreen> self(this);
    // The copies stay the same while the request runs, even if the user clears the chat or picks
    // another model meanwhile. The conversation already ends with the new prompt, which is also
    // passed separately.
    const QList<ChatMessage> conversation = _messages;
    const QString modelId = _selectedModel.id;
    const ChatMessage answer =
        co_await KelvanePrivateAIService::generateResponse(conversation, modelId, prompt);
    if (!self)
        co_return; // the page was left meanwhile: the answer has nowhere to go
    _messages.append(answer);
    _isTyping = false;
    refresh();
    _scrollToBottom();
}

void PrivateAIScreen::_scrollToBottom()
{
    _messageList->scrollToBottom();
}

void PrivateAIScreen::_showModelSelectorSheet()
{
    QPointer<PrivateAIScreen> self(this);
    // The sheet can call back after this page is gone, so the lambda holds a QPointer and not a
    // bare `this`.
    ModelSelectorSheet::open(this, _models, _selectedModel.id, [self](const AiModel &model) {
        if (self)
            self->selectModel(model);
    });
}

void PrivateAIScreen::_destroySession()
{
    QPointer<PrivateAIScreen> self(this);
    engine::ui::ConfirmOptions options;
    options.title = QStringLiteral("Limpar Conversa");
    options.titleIcon = QStringLiteral("delete");
    options.titleIconColor = palette::kRed;
    options.message = QStringLiteral("Deseja apagar todas as mensagens desta conversa agora? Como "
                                     "nossa política é de Zero-Logs, nada é salvo.");
    options.confirmText = QStringLiteral("Apagar Agora");
    options.cancelText = QStringLiteral("Cancelar");
    options.destructive = true;
    // The answer comes later through the callback, and this method returns at once. Nothing is
    // cleared unless the dialog reports a confirmation and the page still exists.
    engine::ui::showConfirmDialog(this, options, [self](bool confirmed) {
        if (self && confirmed)
            self->clearConversation();
    });
}

// Applies from the next prompt on; a request already running keeps the id it was started with.
void PrivateAIScreen::selectModel(const AiModel &model)
{
    _selectedModel = model;
    refresh();
}

QColor PrivateAIScreen::_parseColor(const QString &colorHex)
{
    return private_ai::parseModelColor(colorHex);
}

// The service call is static and uses no member, so after the wait only the QPointer has to be
// checked before applying the result.
QCoro::Task<> PrivateAIScreen::loadModels()
{
    QPointer<PrivateAIScreen> self(this);
    const QList<AiModel> models = co_await KelvanePrivateAIService::getAvailableModels();
    if (self)
        self->applyModels(models);
}

void PrivateAIScreen::applyModels(const QList<AiModel> &models)
{
    // Set before the empty check, so a fetch that brought nothing counts as ended too. No
    // stateChanged() is emitted in that case.
    _modelsLoaded = true;
    // An empty list would leave nothing to send with: the models shown so far stay.
    if (models.isEmpty())
        return;
    // A choice made while the list was loading survives when the new list has its id.
    const auto kept = std::find_if(models.cbegin(), models.cend(),
                                   [this](const AiModel &m) { return m.id == _selectedModel.id; });
    // The entry is taken from the new list, so a changed name or colour shows up. With "b"
    // selected, a new list [a, b] selects its own b, while [a, c] falls back to a.
    _selectedModel = kept != models.cend() ? *kept : models.first();
    _models = models;
    refresh();
}

void PrivateAIScreen::clearConversation()
{
    // The selected model stays; an answer still awaited lands after the new welcome message.
    _messages = {private_ai::welcomeMessage()};
    // The waiting flag isn't reset by clearing, so new prompts are still ignored until the awaited
    // answer has arrived.
    refresh();
    engine::ui::SnackBarQueue::of(this)->show(QStringLiteral("Conversa apagada com sucesso!"),
                                              palette::kAccent, kClearedSnackBar);
}

// Must follow each change of the state it displays. Calling it often is cheap for the message
// list, which adds rows only for new messages. The signal comes last, so listeners find the
// widgets already up to date.
void PrivateAIScreen::refresh()
{
    _topBar->modelChip()->setModel(_selectedModel);
    _input->setHint(QStringLiteral("Pergunte qualquer coisa ao ") + _selectedModel.name +
                    QStringLiteral("..."));
    _typing->setModelName(_selectedModel.name);
    _typing->setVisible(_isTyping);
    _messageList->setMessages(_messages);
    Q_EMIT stateChanged();
}

} // namespace kelvane
