/*
 * Shows an entry field with an audit button above a list that mirrors the service's monitored
 * credentials. Data comes in one way: the service publishes its records and rebuild replaces the
 * whole list with them. Requests go out as auditRequested, without the text, which the receiver
 * reads from field(). Nothing here edits the records.
 */
#include "core/screens/shield/credential_monitor.h"

#include "core/screens/shield/credential_row.h"
#include "core/services/shield_security_service.h"
#include "engine/ui/busy_button.h"
#include "engine/ui/layout_helpers.h"
#include "engine/ui/spinner.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kCredentialMonitorGap = 12;
constexpr engine::ui::TextStyle kCredentialMonitorIntroStyle {13, QFont::Normal, palette::kGrey};
} // namespace

// Members are initialized in the order the class declares them, so _list must stay declared before
// _listLayout, which is installed on it.
CredentialMonitor::CredentialMonitor(QWidget *parent)
    : QWidget(parent),
      _field(new QLineEdit),
      _audit(new engine::ui::BusyButton(QStringLiteral("Auditar"))),
      _spinner(_audit->spinner()),
      _list(new QWidget),
      _listLayout(new QVBoxLayout(_list))
{
    setObjectName(QStringLiteral("credentialMonitor"));
    _field->setObjectName(QStringLiteral("credentialField"));
    _field->setPlaceholderText(QStringLiteral("Digite seu e-mail ou CPF..."));
    // Stops input at the longest identifier a record allows, counted in characters.
    _field->setMaxLength(int(BreachRecord::kMaxIdentifierChars));
    _audit->setObjectName(QStringLiteral("auditButton"));
    _spinner->setObjectName(QStringLiteral("auditSpinner"));
    connect(_audit, &QPushButton::clicked, this, &CredentialMonitor::auditRequested);
    // Return in the field audits too, unless a check is already running.
    connect(_field, &QLineEdit::returnPressed, this, [this] {
        if (_audit->isEnabled())
            Q_EMIT auditRequested();
    });

    auto *intro = engine::ui::makeLabel(
        QStringLiteral("Verifique se seu e-mail ou CPF apareceu em vazamentos de dados públicos e "
                       "ative o alerta contínuo."),
        kCredentialMonitorIntroStyle);
    intro->setWordWrap(true);
    auto *entry = new QHBoxLayout;
    entry->setSpacing(8);
    // Only the field stretches; the button keeps its own width.
    entry->addWidget(_field, 1);
    entry->addWidget(_audit);

    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(kCredentialMonitorGap);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kCredentialMonitorGap);
    column->addWidget(intro);
    column->addLayout(entry);
    column->addWidget(_list);

    // Passing this as the context ties the subscription to the widget. The list layout has to be
    // ready by now, because rebuild fills it.
    KelvaneShieldService::monitoredCredentials().subscribe(
        this, [this](const QList<BreachRecord> &records) { rebuild(records); });
    // Draws the present list, or the empty notice, before the constructor returns, without
    // counting on the subscription to deliver a first value.
    rebuild(KelvaneShieldService::monitoredCredentials().value());
}

void CredentialMonitor::setChecking(bool checking)
{
    _audit->setBusy(checking);
}

QList<CredentialRow *> CredentialMonitor::rows() const
{
    // Rows are created as direct children of _list, so the search need not go into their contents.
    return _list->findChildren<CredentialRow *>(Qt::FindDirectChildrenOnly);
}

QWidget *CredentialMonitor::emptyNotice() const
{
    // The notice is found by the object name that rebuild gives it. With at least one record no
    // such label is made.
    return _list->findChild<QLabel *>(QStringLiteral("noCredentials"), Qt::FindDirectChildrenOnly);
}

void CredentialMonitor::rebuild(const QList<BreachRecord> &records)
{
    // A row's own delete icon may change the list.
    while (QLayoutItem *item = _listLayout->takeAt(0)) {
        // takeAt hands over only the layout item, so widget and item are disposed of separately.
        // The widget may be the very row whose delete click led to this call, and must not be
        // destroyed while that click is still being handled.
        engine::ui::retireWidget(item->widget());
        delete item;
    }
    if (records.isEmpty()) {
        auto *none = engine::ui::makeLabel(
            QStringLiteral("Nenhuma credencial cadastrada ainda para monitoramento."),
            engine::ui::text::kCaption, _list);
        none->setObjectName(QStringLiteral("noCredentials"));
        none->setWordWrap(true);
        _listLayout->addWidget(none);
        // With the notice in place there are no rows to add, so the list holds either the notice
        // or rows.
        return;
    }
    // Every row is made anew, in the order of the records: going from two records to three retires
    // two rows and creates three.
    for (const BreachRecord &record : records)
        _listLayout->addWidget(new CredentialRow(record, _list));
}

} // namespace kelvane
