#pragma once

#include <QList>
#include <QWidget>

namespace kelvane {

class ContactCard;
class FaqItem;

// The help page: the two contact cards (the WhatsApp support chat and live chat, which is not
// there yet), five frequently asked questions that open and close one by one, troubleshooting
// advice and the version footer. Fixed English texts.
// Meant to be pushed on the PageStack, which then owns it.
class HelpSupportScreen : public QWidget
{
    Q_OBJECT
public:
    explicit HelpSupportScreen(QWidget *parent = nullptr);

    ContactCard *whatsappCard() const { return _whatsapp; }
    ContactCard *liveChatCard() const { return _liveChat; }
    QList<FaqItem *> faqItems() const { return _faqItems; }

private:
    QWidget *buildContactCards();
    QWidget *buildFaq();
    void showLiveChatNotice();

    ContactCard *_whatsapp = nullptr;
    ContactCard *_liveChat = nullptr;
    QList<FaqItem *> _faqItems;
};

} // namespace kelvane
