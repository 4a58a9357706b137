#pragma once

#include <QWidget>

namespace kelvane {

// The help page: frequent questions, troubleshooting and the contact actions.
// Meant to be pushed on the PageStack, which then owns it.
class HelpSupportScreen : public QWidget
{
    Q_OBJECT
public:
    explicit HelpSupportScreen(QWidget *parent = nullptr);
};

} // namespace kelvane
