#pragma once

#include "core/screens/private_ai/pill_button.h"
#include "core/services/ai_models.h"

namespace kelvane {

// The chat's title: the selected model's name in a pill outlined in the model's colour, led by
// its symbol and followed by a drop-down arrow. A long name is cut with an ellipsis.
class ModelChip : public PillButton
{
    Q_OBJECT
public:
    explicit ModelChip(QWidget *parent = nullptr);

    void setModel(const AiModel &model);
    QColor color() const { return accent(); }
    QString iconName() const { return leadingIcon(); }
};

} // namespace kelvane
