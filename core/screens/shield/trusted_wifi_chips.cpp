/*
 * Shows a list of network names as chips in a flow layout, each with a button that removes its
 * name. Changes travel in one direction: a close click only asks the service to drop the name, and
 * the chips change when the service's list reports its new value and rebuild() replaces them all.
 * The names are not stored a second time, since names() reads them back from the chips in the
 * layout.
 */
#include "core/screens/shield/trusted_wifi_chips.h"

#include "core/services/shield_security_service.h"
#include "engine/ui/elided_label.h"
#include "engine/ui/flow_layout.h"
#include "engine/ui/icon_button.h"
#include "engine/ui/icons.h"
#include "engine/ui/layout_helpers.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QPainter>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kChipHeight = 34;
constexpr int kWifiIconSize = 16;
constexpr int kTrustedWifiChipsCloseGlyph = 16;
constexpr int kCloseSize = 24;
constexpr int kTrustedWifiChipsChipSpacing = 8;
constexpr qreal kChipTint = 0.12;
constexpr qreal kChipOutline = 0.6;
constexpr engine::ui::TextStyle kTrustedWifiChipsNameStyle {13, QFont::Medium, palette::kLightBlue};

// A rounded chip: Wi-Fi symbol, the name (cut with an ellipsis when the row is too narrow, so
// the close icon always stays reachable) and a close icon.
class WifiChip : public QWidget
{
public:
    explicit WifiChip(const QString &name)
    {
        setObjectName(QStringLiteral("trustedWifiChip"));
        setFixedHeight(kChipHeight);
        // Never wider than its content, and narrower when a long name would not fit the row.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        auto *label = new engine::ui::ElidedLabel(name);
        label->setObjectName(QStringLiteral("trustedWifiName"));
        engine::ui::setTextStyle(label, kTrustedWifiChipsNameStyle);
        // Asks for the whole name, yet may be cut down to nothing.
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        auto *close = new engine::ui::IconButton(QStringLiteral("close"), palette::kGrey, nullptr,
                                                 kTrustedWifiChipsCloseGlyph);
        close->setFixedSize(kCloseSize, kCloseSize);
        // The network name is part of the object name, so each button can be looked up by itself,
        // for example "removeTrustedWifi:Home".
        close->setObjectName(QStringLiteral("removeTrustedWifi:") + name);
        close->setAccessibleName(QStringLiteral("Remover ") + name);
        close->setToolTip(QStringLiteral("Remover"));
        // The name is captured by value because the constructor's reference points into a list
        // that may be gone by the time of the click.
        connect(close, &QAbstractButton::clicked, this,
                [name] { KelvaneShieldService::removeTrustedWifi(name); });
        // Installed on the chip at once, so the widgets added below become its children; name()
        // finds the label that way.
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 4, 0);
        row->setSpacing(6);
        row->addWidget(
            new engine::ui::IconLabel(QStringLiteral("wifi"), palette::kLightBlue, kWifiIconSize));
        row->addWidget(label, 1);
        row->addWidget(close);
    }

    // Gives the whole name even while the label shows a shortened one.
    QString name() const { return findChild<engine::ui::ElidedLabel *>()->fullText(); }

    // With the Maximum size policy, the width returned here is also the widest the chip may
    // become.
    QSize sizeHint() const override { return {layout()->sizeHint().width(), kChipHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the one-pixel outline on pixel centres. A chip 34 high gets
        // a shape 33 high with corner radius 16.5, so both ends are half circles.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(palette::withOpacity(palette::kAccent, kChipOutline), 1));
        p.setBrush(palette::withOpacity(palette::kAccent, kChipTint));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
};

} // namespace

TrustedWifiChips::TrustedWifiChips(QWidget *parent)
    : QWidget(parent),
      _flow(new engine::ui::FlowLayout(this, kTrustedWifiChipsChipSpacing,
                                       kTrustedWifiChipsChipSpacing))
{
    setObjectName(QStringLiteral("trustedWifiChips"));
    KelvaneShieldService::trustedWifiList().subscribe(
        this, [this](const QStringList &names) { rebuild(names); });
    rebuild(KelvaneShieldService::trustedWifiList().value());
}

QStringList TrustedWifiChips::names() const
{
    QStringList shown;
    for (int i = 0; i < _flow->count(); ++i) {
        // WifiChip has no Q_OBJECT macro, so qobject_cast could not be used for it.
        if (auto *chip = dynamic_cast<WifiChip *>(_flow->itemAt(i)->widget()))
            shown << chip->name();
    }
    return shown;
}

void TrustedWifiChips::rebuild(const QStringList &names)
{
    // The list may change from inside a chip's own close click.
    while (QLayoutItem *item = _flow->takeAt(0)) {
        // Deleting a layout item leaves its widget alive, so the widget needs separate handling.
        engine::ui::retireWidget(item->widget());
        delete item;
    }
    for (const QString &name : names)
        _flow->addWidget(new WifiChip(name));
    // The number of rows may have changed, so the parent layout has to ask for the size again.
    updateGeometry();
}

} // namespace kelvane
