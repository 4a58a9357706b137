#pragma once

#include "engine/ui/card.h"

namespace kelvane {

// The guest identity at the top of the account page: a person in a round badge on a blue
// gradient, and "Usuário Convidado".
class ProfileCard : public engine::ui::Card
{
    Q_OBJECT
public:
    explicit ProfileCard(QWidget *parent = nullptr);
};

} // namespace kelvane
