/*
 * Displays one breach record as an icon, two lines of text and a delete button. Everything is
 * taken from the record during construction, so a changed record needs a new row. The delete
 * button calls the service directly and leaves the row itself in place; removing it from view is
 * the job of whoever owns the list.
 */
#include "core/screens/shield/credential_row.h"

#include "core/services/shield_security_service.h"
#include "engine/ui/elided_label.h"
#include "engine/ui/icon_button.h"
#include "engine/ui/icons.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kCredentialRowIconSize = 24;
constexpr int kDeleteGlyph = 20;
constexpr engine::ui::TextStyle kIdentifierStyle {14, QFont::DemiBold, palette::kWhite};
} // namespace

// isSafe alone picks the colour, the icon and the wording, so the three agree.
CredentialRow::CredentialRow(const BreachRecord &record, QWidget *parent)
    : QWidget(parent),
      _safe(record.isSafe),
      _identifier(new engine::ui::ElidedLabel(record.identifier)),
      _status(engine::ui::makeLabel(
          statusFor(record), {12, QFont::Normal, record.isSafe ? palette::kGreen : palette::kRed}))
{
    setObjectName(QStringLiteral("credentialRow"));
    _identifier->setObjectName(QStringLiteral("credentialIdentifier"));
    engine::ui::setTextStyle(_identifier, kIdentifierStyle);
    _status->setObjectName(QStringLiteral("credentialStatus"));
    _status->setWordWrap(true);

    auto *remove = new engine::ui::IconButton(QStringLiteral("delete_outline"), palette::kGrey,
                                              nullptr, kDeleteGlyph);
    // The identifier is part of the object name, which lets the button of one particular row be
    // looked up.
    remove->setObjectName(QStringLiteral("removeCredential:") + record.identifier);
    remove->setAccessibleName(QStringLiteral("Remover ") + record.identifier);
    remove->setToolTip(QStringLiteral("Remover"));
    // The record is only borrowed for the constructor, so the click handler keeps its own copy of
    // the identifier.
    const QString identifier = record.identifier;
    connect(remove, &QAbstractButton::clicked, this,
            [identifier] { KelvaneShieldService::removeMonitoredCredential(identifier); });

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(_identifier);
    texts->addWidget(_status);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new engine::ui::IconLabel(
        record.isSafe ? QStringLiteral("check_circle") : QStringLiteral("warning"),
        record.isSafe ? palette::kGreen : palette::kRed, kCredentialRowIconSize));
    // The texts take the spare width, keeping the delete button at the right edge.
    row->addLayout(texts, 1);
    row->addWidget(remove);
}

// Static, so the constructor can call it while the members are still being initialized. The count
// is used only for an unsafe record: 3 breaches give "3 exposição(ões) encontrada(s) — troque sua
// senha".
QString CredentialRow::statusFor(const BreachRecord &record)
{
    if (record.isSafe)
        return QStringLiteral("Seguro • Monitoramento 24/7 Ativo");
    return QString::number(record.breachesFound) +
        QStringLiteral(" exposição(ões) encontrada(s) — troque sua senha");
}

QString CredentialRow::identifier() const
{
    // Asks for the full text, so that the answer does not depend on how much of the identifier
    // fits on screen.
    return _identifier->fullText();
}

QString CredentialRow::statusText() const
{
    return _status->text();
}

} // namespace kelvane
