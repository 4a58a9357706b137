#pragma once

#include <QList>
#include <QString>

class QFrame;
class QWidget;

namespace engine::ui {
class Card;
}

namespace kelvane {

// A titled block of the Shield page: the title above its content.
QWidget *makeShieldSection(const QString &title, QWidget *content, const QString &objectName);

// A card that stacks `rows` with a thin line between neighbours (toggle groups, forms).
engine::ui::Card *makeStackedCard(const QList<QWidget *> &rows);

// A one-pixel horizontal line in the border colour.
QFrame *makeHorizontalDivider();
// A one-pixel vertical line in the border colour.
QFrame *makeVerticalDivider();

} // namespace kelvane
