#pragma once

#include "core/services/ai_models.h"

#include <QColor>
#include <QStringList>

// The fixed texts of the Private AI chat and the reading of a model's colour.
namespace kelvane::private_ai {

// The greeting that opens every conversation, with its three quick replies.
ChatMessage welcomeMessage();
// The suggestions above the input field, in their order.
const QStringList &starterPrompts();
// A model's accent colour from its "#rrggbb" text ("#aarrggbb" keeps its alpha); opaque blue
// 0xFF3B82F6 when the text is not hexadecimal.
QColor parseModelColor(const QString &colorHex);
// The symbol of a model: a lightning bolt for the free house model, a sparkle for the others.
QString modelIconName(const AiModel &model);

} // namespace kelvane::private_ai
