/*
 * Builds the account page and runs its two coroutines, one loading the stored phone number and one
 * saving what the field holds. _linkedPhone and _isSaving are the page's state, and after changing
 * them the code calls _rebuild(), which passes both to the card and emits rebuilt(). The
 * coroutines hold the page through a QPointer and test it after waiting, because it may have been
 * closed meanwhile.
 */
#include "core/screens/account/account_screen.h"

#include "core/screens/account/profile_card.h"
#include "core/screens/account/whatsapp_link_card.h"
#include "core/vpn/kelvane_vpn_service.h"
#include "engine/ui/app_bar.h"
#include "engine/ui/layout_helpers.h"
#include "engine/ui/page_stack.h"
#include "engine/ui/palette.h"
#include "engine/ui/snack_bar.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kPageMargin = 20;
constexpr int kCardGap = 20;

// The null test comes first, as the page may already be deleted; a page that still exists must
// also be open on the stack.
bool stillOpen(const QPointer<AccountScreen> &page)
{
    return page && engine::ui::PageStack::isOpen(page);
}

} // namespace

AccountScreen::AccountScreen(QWidget *parent) : QWidget(parent), _card(new WhatsappLinkCard)
{
    setObjectName(QStringLiteral("accountScreen"));
    // Without auto-fill a child widget leaves its background to its parent, and the Window colour
    // set below would not be painted.
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, palette::kBackground);
    setPalette(background);
    connect(_card, &WhatsappLinkCard::saveRequested, this, [this] { _savePhone(); });

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("accountContent"));
    auto *cards = new QVBoxLayout(content);
    cards->setContentsMargins(kPageMargin, kPageMargin / 2, kPageMargin, kPageMargin);
    cards->setSpacing(kCardGap);
    cards->addWidget(new ProfileCard);
    cards->addWidget(_card);
    // The stretch takes the spare height, which keeps the cards at the top at their own size.
    cards->addStretch(1);

    auto *appBar = new engine::ui::AppBar(QStringLiteral("Minha Conta"));
    appBar->setObjectName(QStringLiteral("accountAppBar"));
    appBar->setBackLabel(QStringLiteral("Voltar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(appBar);
    column->addWidget(engine::ui::makeVerticalScroll(content, QStringLiteral("accountScroll")), 1);

    _rebuild();
    // Runs on without being waited for: the field fills in when the file has been read.
    loadStoredPhone(QPointer<AccountScreen>(this));
}

void AccountScreen::_rebuild()
{
    _card->setLinked(_linkedPhone.has_value());
    _card->setSaving(_isSaving);
    Q_EMIT rebuilt();
}

QCoro::Task<> AccountScreen::loadStoredPhone(QPointer<AccountScreen> self)
{
    const std::optional<QString> stored = co_await KelvaneVpnService::getUserPhone();
    // An empty stored number counts as none: the field and the button's label stay as they are.
    if (!stillOpen(self) || !stored || stored->isEmpty())
        co_return;
    self->_linkedPhone = *stored;
    self->_card->field()->setText(*stored);
    self->_rebuild();
}

// The static coroutine keeps the QPointer in its own frame, where a member coroutine would hold a
// bare `this` across the wait.
QCoro::Task<> AccountScreen::_savePhone()
{
    return savePhone(QPointer<AccountScreen>(this));
}

QCoro::Task<> AccountScreen::savePhone(QPointer<AccountScreen> self)
{
    const QString text = self->_card->field()->text().trimmed();
    // _isSaving is set before the wait, so a second request during a save ends here, as does a
    // field holding only spaces.
    if (text.isEmpty() || self->_isSaving)
        co_return;
    self->_isSaving = true;
    self->_rebuild();

    const bool linked = co_await KelvaneVpnService::linkUserPhone(text);
    if (!stillOpen(self))
        co_return;
    self->_isSaving = false;
    // A failed save leaves the earlier number in place, so a page that was linked stays linked.
    if (linked)
        self->_linkedPhone = text; // as typed, separators included
    self->_rebuild();

    auto *snackBars = engine::ui::SnackBarQueue::of(self);
    if (linked)
        snackBars->show(QStringLiteral("WhatsApp vinculado com sucesso!"), palette::kGreen);
    else
        snackBars->show(QStringLiteral("Falha ao vincular número. Verifique os dígitos."),
                        palette::kRed);
}

} // namespace kelvane
