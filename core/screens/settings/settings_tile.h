#pragma once

#include "engine/ui/card.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace kelvane {

// A settings row that opens something: accent icon, title, the subtitle when there is one, and
// a chevron. The whole row is the button (`clicked`).
class SettingsTile : public engine::ui::Card
{
    Q_OBJECT
public:
    SettingsTile(const QString &iconName, const QString &title, const QString &subtitle,
                 QWidget *parent = nullptr);

    QString title() const;
    QString subtitle() const;

private:
    QLabel *_title;
    QLabel *_subtitle = nullptr;
};

namespace settings_tile {

// Pieces the three kinds of settings rows share: the row with its leading accent icon, and the
// column of texts beside it.
QHBoxLayout *makeRow(QWidget *tile, const QString &iconName);
QVBoxLayout *makeTextColumn();
QLabel *makeTitle(const QString &text);
QLabel *makeDescription(const QString &text);

} // namespace settings_tile

} // namespace kelvane
