#pragma once

#include <QWidget>

namespace kelvane {

// The privacy policy, fixed English text.
// Meant to be pushed on the PageStack, which then owns it.
class PrivacyPolicyScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PrivacyPolicyScreen(QWidget *parent = nullptr);
};

} // namespace kelvane
