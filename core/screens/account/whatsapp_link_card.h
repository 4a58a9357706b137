#pragma once

#include "engine/ui/card.h"

class QLineEdit;

namespace engine::ui {
class BusyButton;
}

namespace kelvane {

// The WhatsApp card of the account page: its title, the number field with the green save button
// and a line on what the number is for. The page decides what a save does; the card only shows
// its state.
class WhatsappLinkCard : public engine::ui::Card
{
    Q_OBJECT
public:
    static constexpr int kMaxPhoneLength = 32; // ample for any number with its separators

    explicit WhatsappLinkCard(QWidget *parent = nullptr);

    // "Atualizar" once a number is known to be linked, else "Salvar".
    void setLinked(bool linked);
    // A spinner in place of the label, and no presses.
    void setSaving(bool saving);

    QLineEdit *field() const { return _field; }
    engine::ui::BusyButton *saveButton() const { return _save; }

Q_SIGNALS:
    // The button, or Return in the field while no save runs.
    void saveRequested();

private:
    QLineEdit *_field;
    engine::ui::BusyButton *_save;
};

} // namespace kelvane
