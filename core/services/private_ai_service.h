#pragma once

#include "core/services/ai_models.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace kelvane {

// The model layer of the Private AI chat: the model list, the backend chat call with a short
// history, and a small rule-based engine that answers whenever the backend cannot. Holds no
// conversation. Static members only.
class KelvanePrivateAIService
{
public:
    KelvanePrivateAIService() = delete;

    // The eleven built-in models; the first is the chat's initial choice.
    static const QList<AiModel> &defaultModels();

    // The backend's models, or defaultModels. Never fails.
    static QCoro::Task<QList<AiModel>> getAvailableModels();
    // An answer to `prompt`: the backend's, else the local engine's. `conversation` ends with
    // the user's new message; its first six messages go along as history. Never fails.
    static QCoro::Task<ChatMessage> generateResponse(QList<ChatMessage> conversation,
                                                     QString modelId, QString prompt);
    // The anonymous chat user id: cached, else from its file, else created. Never fails.
    static QCoro::Task<QString> getUserId();

    static QString _cachedAiUserId;

private:
    static ChatMessage _processWithSecurityEngine(const QString &prompt);
};

} // namespace kelvane
