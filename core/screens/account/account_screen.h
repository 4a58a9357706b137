#pragma once

#include <QWidget>

namespace kelvane {

// The account page: the anonymous guest identity and the WhatsApp number linked to it.
// Meant to be pushed on the PageStack, which then owns it.
class AccountScreen : public QWidget
{
    Q_OBJECT
public:
    explicit AccountScreen(QWidget *parent = nullptr);
};

} // namespace kelvane
