#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace kelvane {

class WhatsappLinkCard;

// The account page: the anonymous guest identity and the WhatsApp number linked to it. On opening
// it shows the stored number; its button links what the field holds through the VPN service,
// which stores the number once the backend accepted it.
// Meant to be pushed on the PageStack, which then owns it.
class AccountScreen : public QWidget
{
    Q_OBJECT
public:
    explicit AccountScreen(QWidget *parent = nullptr);

    // Transient state, for tests and the inspector.
    // The number known to be linked: the stored one, or the text last linked on this page.
    const std::optional<QString> &linkedPhone() const { return _linkedPhone; }
    bool isSaving() const { return _isSaving; }
    WhatsappLinkCard *whatsappCard() const { return _card; }

    // Links the field's text (trimmed; blank does nothing) and tells the outcome in a snack bar.
    QCoro::Task<> _savePhone();

Q_SIGNALS:
    // After each change of what the page shows (the stored number read, a save started or
    // ended).
    void rebuilt();

private:
    static QCoro::Task<> loadStoredPhone(QPointer<AccountScreen> self);
    static QCoro::Task<> savePhone(QPointer<AccountScreen> self);
    void _rebuild();

    std::optional<QString> _linkedPhone;
    bool _isSaving = false;
    WhatsappLinkCard *_card;
};

} // namespace kelvane
