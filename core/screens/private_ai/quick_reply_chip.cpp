/*
 * Gives a pill button one fixed look, with its text doubled as the tooltip and an arrow in front;
 * it connects no click, so the creator has to.
 */
#include "core/screens/private_ai/quick_reply_chip.h"

#include "engine/ui/palette.h"

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr PillButton::Look kQuickReplyChipLook {30, 12, QFont::Medium, 10, 12, 14, 0};
} // namespace

QuickReplyChip::QuickReplyChip(const QString &text, QWidget *parent)
    : PillButton(kQuickReplyChipLook, parent)
{
    setObjectName(QStringLiteral("quickReplyChip"));
    setText(text);
    setToolTip(text);
    setAccent(palette::kAccent, palette::kLightBlue);
    setLeadingIcon(QStringLiteral("arrow_forward"), palette::kLightBlue);
}

} // namespace kelvane
