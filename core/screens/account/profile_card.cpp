/*
 * Builds the guest card once, in its constructor: a gradient background, then a row with a round
 * person badge and a fixed name. Nothing changes afterwards, so there is no state to keep in step.
 */
#include "core/screens/account/profile_card.h"

#include "engine/ui/icons.h"
#include "engine/ui/text.h"
#include "engine/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kProfileCardPadding = 20;
constexpr int kBadgeDiameter = 56;
constexpr int kIconSize = 32;
constexpr int kGap = 16;
constexpr qreal kBadgeTint = 0.2;
constexpr engine::ui::TextStyle kNameStyle {18, QFont::Bold, palette::kWhite};

QWidget *makeBadge()
{
    auto *badge = new QFrame;
    badge->setObjectName(QStringLiteral("profileBadge"));
    badge->setFixedSize(kBadgeDiameter, kBadgeDiameter);
    // A radius of half the side turns the square into a circle: 56 / 2 = 28. The selector must
    // match the object name set above, and it keeps the style off the icon inside.
    badge->setStyleSheet(
        QStringLiteral("#profileBadge { background: %1; border-radius: %2px; }")
            .arg(engine::ui::cssColor(palette::withOpacity(palette::kWhite, kBadgeTint)))
            .arg(kBadgeDiameter / 2));
    auto *layout = new QHBoxLayout(badge);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        new engine::ui::IconLabel(QStringLiteral("person"), palette::kWhite, kIconSize), 0,
        Qt::AlignCenter);
    return badge;
}

} // namespace

ProfileCard::ProfileCard(QWidget *parent) : Card(parent)
{
    setObjectName(QStringLiteral("profileCard"));
    // In object-bounding mode 0 to 1 spans the whole shape, so the colours run from top left to
    // bottom right at any card size.
    QLinearGradient gradient(0, 0, 1, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, palette::kAccent);
    gradient.setColorAt(1, palette::kIndigo);
    setBackground(gradient);
    setBorderColor(palette::kTransparent);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kProfileCardPadding, kProfileCardPadding, kProfileCardPadding,
                            kProfileCardPadding);
    row->setSpacing(kGap);
    row->addWidget(makeBadge());
    // The stretch gives the name all the width the fixed-size badge leaves.
    row->addWidget(engine::ui::makeLabel(QStringLiteral("Usuário Convidado"), kNameStyle), 1);
}

} // namespace kelvane
