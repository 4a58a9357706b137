/*
 * Lays out the card and turns a click or Return into saveRequested(). The card neither checks nor
 * stores the number: the listener reads it through field() and reports back with setLinked(),
 * which picks the button's label, and setSaving(), which makes the button busy. The busy state
 * lives in the button alone, so the field stays editable during a save.
 */
#include "core/screens/account/whatsapp_link_card.h"

#include "engine/ui/busy_button.h"
#include "engine/ui/icons.h"
#include "engine/ui/text.h"
#include "engine/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kWhatsappLinkCardIconSize = 22;
constexpr int kWhatsappLinkCardGap = 12;
constexpr qreal kBusyOpacity = 0.6;
constexpr engine::ui::TextStyle kTitleStyle {15, QFont::Bold, palette::kWhite};
const QString kSaveLabel = QStringLiteral("Salvar");
const QString kUpdateLabel = QStringLiteral("Atualizar");

} // namespace

WhatsappLinkCard::WhatsappLinkCard(QWidget *parent)
    : Card(parent), _field(new QLineEdit), _save(new engine::ui::BusyButton(kSaveLabel))
{
    setObjectName(QStringLiteral("whatsappCard"));
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(new engine::ui::IconLabel(QStringLiteral("chat"), palette::kGreen,
                                                  kWhatsappLinkCardIconSize));
    auto *title =
        engine::ui::makeLabel(QStringLiteral("Avisos e Suporte via WhatsApp"), kTitleStyle);
    // Without wrapping, the title's full length would set the least width of the card.
    title->setWordWrap(true);
    titleRow->addWidget(title, 1);

    _field->setObjectName(QStringLiteral("phoneField"));
    _field->setPlaceholderText(QStringLiteral("DDD + WhatsApp (ex: 21999998888)"));
    // This only advises on-screen keyboards and filters nothing; the length limit below does cut
    // typed and pasted text.
    _field->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _field->setMaxLength(kMaxPhoneLength);
    _field->setStyleSheet(QStringLiteral("QLineEdit { padding: 7px 10px; }")); // dense
    _save->setObjectName(QStringLiteral("savePhoneButton"));
    // lighter(112) makes the hover green 12 percent brighter, and the disabled rule uses the same
    // green at 0.6 opacity.
    _save->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; padding: 8px 16px; }"
                       "QPushButton:hover { background: %2; }"
                       "QPushButton:disabled { background: %3; }")
            .arg(palette::kGreen.name(), palette::kGreen.lighter(112).name(),
                 engine::ui::cssColor(palette::withOpacity(palette::kGreen, kBusyOpacity))));
    connect(_save, &QPushButton::clicked, this, &WhatsappLinkCard::saveRequested);
    // Return reaches the field even while the button is busy, so this path needs its own check to
    // keep a second request from going out.
    connect(_field, &QLineEdit::returnPressed, this, [this] {
        if (!_save->isBusy())
            Q_EMIT saveRequested();
    });
    auto *entry = new QHBoxLayout;
    entry->setSpacing(8);
    entry->addWidget(_field, 1);
    entry->addWidget(_save);

    auto *note = engine::ui::makeLabel(
        QStringLiteral("Os avisos do serviço Kelvane VPN chegam até você pelo número de WhatsApp "
                       "vinculado."),
        engine::ui::text::kCaption);
    note->setObjectName(QStringLiteral("whatsappNote"));
    note->setWordWrap(true);

    auto *column = new QVBoxLayout(this);
    const int pad = kDefaultPadding;
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(kWhatsappLinkCardGap);
    // The field and the button were created without a parent; adding the rows to the card's own
    // layout makes the card their owner.
    column->addLayout(titleRow);
    column->addLayout(entry);
    column->addWidget(note);
}

void WhatsappLinkCard::setLinked(bool linked)
{
    _save->setLabel(linked ? kUpdateLabel : kSaveLabel);
}

void WhatsappLinkCard::setSaving(bool saving)
{
    _save->setBusy(saving);
}

} // namespace kelvane
