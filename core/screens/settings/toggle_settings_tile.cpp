/*
 * Puts a switch at the end of a settings row made with the shared row helpers. The switch is the
 * only holder of the value: value and setValue go straight to it, and its clicks leave as changed.
 */
#include "core/screens/settings/toggle_settings_tile.h"

#include "core/screens/settings/settings_tile.h"
#include "engine/ui/switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvane {

ToggleSettingsTile::ToggleSettingsTile(const QString &iconName, const QString &title,
                                       const QString &subtitle, bool value, QWidget *parent)
    : QWidget(parent), _switch(new engine::ui::Switch)
{
    // The visible title is a separate label, so the switch needs the name itself for screen
    // readers.
    _switch->setAccessibleName(title);
    _switch->setChecked(value);

    auto *texts = settings_tile::makeTextColumn();
    texts->addWidget(settings_tile::makeTitle(title));
    // The description label is added even when the subtitle is empty.
    texts->addWidget(settings_tile::makeDescription(subtitle));
    QHBoxLayout *row = settings_tile::makeRow(this, iconName);
    row->addLayout(texts, 1);
    row->addWidget(_switch, 0, Qt::AlignVCenter);

    // Only a person's turn is reported: a value set from outside moves the switch silently.
    connect(_switch, &engine::ui::Switch::clicked, this, &ToggleSettingsTile::changed);
}

bool ToggleSettingsTile::value() const
{
    return _switch->isChecked();
}

void ToggleSettingsTile::setValue(bool on)
{
    _switch->setChecked(on);
}

} // namespace kelvane
