#include "core/screens/globe/globe_server_card.h"

#include "core/screens/latency.h"
#include "engine/ui/icon_button.h"
#include "engine/ui/palette.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvane {
namespace {

using namespace engine::ui;

constexpr int kFlagSize = 34;
constexpr int kPadding = 14;
constexpr int kRowSpacing = 12;
constexpr int kLineSpacing = 2;
constexpr int kCloseGlyph = 20;

QString detailsLine(const VpnServer &server)
{
    return server.city() + QStringLiteral(" • ") + latencyText(server.ping());
}

// "Selected" sits on grey, "Select" on the accent (the theme's plain button).
void styleSelectButton(QPushButton *button, bool isSelected)
{
    if (!isSelected)
        return;
    const QColor grey = palette::kGrey;
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }"
                                         "QPushButton:hover { background: %3; }")
                              .arg(grey.name(), palette::kWhite.name(), grey.lighter(115).name()));
}

} // namespace

GlobeServerCard::GlobeServerCard(VpnServer server, bool isSelected, std::function<void()> onSelect,
                                 std::function<void()> onClose, QWidget *parent)
    : Card(parent), _server(std::move(server)), _isSelected(isSelected)
{
    setObjectName(QStringLiteral("globeServerCard"));

    auto *flag = makeLabel(_server.flag(), text::kBody, this);
    flag->setObjectName(QStringLiteral("globeCardFlag"));
    flag->setFont(emojiFont(kFlagSize));

    auto *country = makeLabel(_server.country(), text::kSubtitle, this);
    country->setObjectName(QStringLiteral("globeCardCountry"));
    auto *details = makeLabel(detailsLine(_server), text::kSecondary, this);
    details->setObjectName(QStringLiteral("globeCardDetails"));
    auto *names = new QVBoxLayout;
    names->setSpacing(kLineSpacing);
    names->addWidget(country);
    names->addWidget(details);

    auto *select =
        new QPushButton(isSelected ? QStringLiteral("Selected") : QStringLiteral("Select"), this);
    select->setObjectName(QStringLiteral("globeSelectButton"));
    select->setCursor(Qt::PointingHandCursor);
    styleSelectButton(select, isSelected);

    auto *close = new IconButton(QStringLiteral("close"), palette::kGrey, this, kCloseGlyph);
    close->setObjectName(QStringLiteral("globeCardCloseButton"));
    close->setLabel(QStringLiteral("Close"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding / 2, kPadding);
    row->setSpacing(kRowSpacing);
    row->addWidget(flag);
    row->addLayout(names, 1);
    row->addWidget(select);
    row->addWidget(close);

    connect(select, &QPushButton::clicked, this, [onSelect = std::move(onSelect)]() {
        if (onSelect)
            onSelect();
    });
    connect(close, &IconButton::clicked, this, [onClose = std::move(onClose)]() {
        if (onClose)
            onClose();
    });
}

} // namespace kelvane
