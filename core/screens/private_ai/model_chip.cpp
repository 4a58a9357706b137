/*
 * Fills a pill button from an AiModel: the colour parsed from the model's hex string serves the
 * accent and the leading symbol, while the name and the arrow are drawn in white.
 */
#include "core/screens/private_ai/model_chip.h"

#include "core/screens/private_ai/chat_content.h"
#include "engine/ui/palette.h"

namespace kelvane {

namespace {
constexpr PillButton::Look kLook {36, 15, QFont::DemiBold, 12, 6, 18, 22};
} // namespace

ModelChip::ModelChip(QWidget *parent) : PillButton(kLook, parent)
{
    setObjectName(QStringLiteral("modelChip"));
    setTrailingIcon(QStringLiteral("arrow_drop_down"));
}

void ModelChip::setModel(const AiModel &model)
{
    const QColor colour = private_ai::parseModelColor(model.colorHex);
    setText(model.name);
    setToolTip(model.name);
    setAccent(colour, engine::ui::palette::kWhite);
    setLeadingIcon(private_ai::modelIconName(model), colour);
    // The width hint follows the name, so the layout has to measure the chip again.
    updateGeometry();
}

} // namespace kelvane
