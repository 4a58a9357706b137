/*
 * Binds one switch to one observable boolean of the service, beside a title and an explanation. A
 * click writes the value and saves the state, while a change of the value moves the switch. The
 * tile keeps a reference to the observable, not a copy, so the observable must outlive it.
 */
#include "core/screens/shield/shield_toggle_tile.h"

#include "core/services/shield_security_service.h"
#include "engine/ui/switch.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr engine::ui::TextStyle kShieldToggleTileTitleStyle {14, QFont::DemiBold, palette::kWhite};
constexpr engine::ui::TextStyle kSubtitleStyle {12, QFont::Normal, palette::kGrey};
} // namespace

ShieldToggleTile::ShieldToggleTile(const QString &title, const QString &subtitle,
                                   engine::ObservableValue<bool> &field, const QString &switchName,
                                   QWidget *parent)
    : QWidget(parent), _switch(new engine::ui::Switch)
{
    _switch->setObjectName(switchName);
    // The title is a separate label, so the switch needs the name itself for screen readers.
    _switch->setAccessibleName(title);
    // Takes the current value before the click handler is connected.
    _switch->setChecked(field.value());

    auto *heading = engine::ui::makeLabel(title, kShieldToggleTileTitleStyle);
    heading->setWordWrap(true);
    auto *explanation = engine::ui::makeLabel(subtitle, kSubtitleStyle);
    explanation->setWordWrap(true);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(heading);
    texts->addWidget(explanation);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addLayout(texts, 1);
    row->addWidget(_switch, 0, Qt::AlignVCenter);

    // Only a person's turn stores and saves: a value arriving from elsewhere (the state file
    // being loaded) moves the switch without writing anything back.
    connect(_switch, &engine::ui::Switch::clicked, this, [&field](bool on) {
        // Stored before saving, since saveState() is not given the new value.
        field = on;
        KelvaneShieldService::saveState();
    });
    field.subscribe(_switch, [s = _switch](bool on) { s->setChecked(on); });
}

} // namespace kelvane
