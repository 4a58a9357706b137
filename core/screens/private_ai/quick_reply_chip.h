#pragma once

#include "core/screens/private_ai/pill_button.h"

namespace kelvane {

// A small suggested answer under an assistant message: an arrow and the text. Tapping it sends
// the text as the next prompt.
class QuickReplyChip : public PillButton
{
    Q_OBJECT
public:
    explicit QuickReplyChip(const QString &text, QWidget *parent = nullptr);
};

} // namespace kelvane
