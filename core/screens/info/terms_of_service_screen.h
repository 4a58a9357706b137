#pragma once

#include <QWidget>

namespace kelvane {

// The terms of service, fixed English text.
// Meant to be pushed on the PageStack, which then owns it.
class TermsOfServiceScreen : public QWidget
{
    Q_OBJECT
public:
    explicit TermsOfServiceScreen(QWidget *parent = nullptr);
};

} // namespace kelvane
