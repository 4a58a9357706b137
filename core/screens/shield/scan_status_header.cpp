/*
 * Shows the protection summary as a tinted card with two looks: a running diagnostic with its step
 * text and bar, or a result with a percentage and the start button. The connection flag is fixed
 * at construction and settles the tint, the icon and the bar's colour; the rest arrives through
 * setState(), which writes it straight into the widgets. Title and line are empty until that first
 * call, so the owner has to make one after construction. A click on the button leaves as
 * scanRequested(), and starting the work is up to the receiver.
 */
#include "core/screens/shield/scan_status_header.h"

#include "engine/ui/icons.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kScanStatusHeaderIconSize = 44;
constexpr int kButtonIconSize = 18;
// QProgressBar counts in integers, so a progress of 0 to 1 is spread over this many steps.
constexpr int kProgressSteps = 1000;
constexpr int kProgressHeight = 8;
constexpr int kScanStatusHeaderGap = 12;
constexpr qreal kScanStatusHeaderTintOpacity = 0.10;
constexpr qreal kBorderOpacity = 0.5;
constexpr engine::ui::TextStyle kScanStatusHeaderTitleStyle {18, QFont::Bold, palette::kWhite};
constexpr engine::ui::TextStyle kLineStyle {13, QFont::Normal, palette::kGrey};

const QString kScanningTitle = QStringLiteral("Diagnosticando Rede...");
const QString kConnectedLine =
    QStringLiteral("Criptografia de ponta a ponta + Filtragem DNS Zero-Latency operacionais.");
const QString kDisconnectedLine =
    QStringLiteral("Ative a conexão na tela inicial para blindar seu tráfego e ocultar seu IP.");

QProgressBar *makeProgressBar(const QColor &colour)
{
    auto *bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("scanProgress"));
    bar->setRange(0, kProgressSteps);
    bar->setTextVisible(false);
    bar->setFixedHeight(kProgressHeight);
    // The two-argument arg() fills %1 and %2 in one go; the next arg() replaces both %3 marks with
    // 8 / 2 = 4, half the height, which rounds the ends fully. The translucent track needs HexArgb
    // to keep its alpha.
    bar->setStyleSheet(
        QStringLiteral("QProgressBar { background: %1; border: none; "
                       "border-radius: %3px; }"
                       "QProgressBar::chunk { background: %2; border-radius: %3px; }")
            .arg(palette::withOpacity(palette::kWhite, 0.12).name(QColor::HexArgb), colour.name())
            .arg(kProgressHeight / 2));
    return bar;
}

} // namespace

// The child widgets start without a parent; the layout installed on the card adopts them, and the
// card then deletes them.
ScanStatusHeader::ScanStatusHeader(bool isConnected, QWidget *parent)
    : Card(parent),
      _isConnected(isConnected),
      _icon(new engine::ui::IconLabel),
      _title(engine::ui::makeLabel(QString(), kScanStatusHeaderTitleStyle)),
      _line(engine::ui::makeLabel(QString(), kLineStyle)),
      _progress(makeProgressBar(isConnected ? palette::kGreen : palette::kAccent)),
      _scanButton(new QPushButton(QStringLiteral("Executar Diagnóstico Completo")))
{
    setObjectName(QStringLiteral("scanStatusHeader"));
    const QColor tint = isConnected ? palette::kGreen : palette::kRed;
    setBackground(palette::withOpacity(tint, kScanStatusHeaderTintOpacity));
    setBorderColor(palette::withOpacity(tint, kBorderOpacity));
    if (isConnected) {
        _icon->setIcon(QStringLiteral("verified_user"), palette::kGreen, kScanStatusHeaderIconSize);
    } else {
        _icon->setIcon(QStringLiteral("shield"), palette::kRed, kScanStatusHeaderIconSize);
        _icon->setIconStyle(engine::ui::IconStyle::Outlined);
    }
    _title->setObjectName(QStringLiteral("scanTitle"));
    _title->setWordWrap(true);
    _line->setObjectName(QStringLiteral("scanLine"));
    _line->setWordWrap(true);
    _scanButton->setObjectName(QStringLiteral("runScanButton"));
    _scanButton->setIcon(
        engine::ui::icon(QStringLiteral("refresh"), palette::kWhite, kButtonIconSize));
    // Signal to signal: the checked flag of clicked is dropped, as scanRequested() takes no
    // argument.
    connect(_scanButton, &QPushButton::clicked, this, &ScanStatusHeader::scanRequested);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(_title);
    texts->addWidget(_line);
    auto *top = new QHBoxLayout;
    top->setSpacing(kScanStatusHeaderGap);
    top->addWidget(_icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kDefaultPadding, kDefaultPadding, kDefaultPadding, kDefaultPadding);
    column->setSpacing(kScanStatusHeaderGap + 2);
    column->addLayout(top);
    column->addWidget(_progress);
    column->addWidget(_scanButton);
}

// A running scan hides the percentage. Otherwise the opening bracket comes from the status text
// and the closing one from the number's suffix: 88 while connected gives "Blindagem Ativa (88%)".
QString ScanStatusHeader::titleFor(const ScanHeaderState &state, bool isConnected)
{
    if (state.isScanning)
        return kScanningTitle;
    const QString percentage = QString::number(state.percentage) + QStringLiteral("%)");
    return (isConnected ? QStringLiteral("Blindagem Ativa (")
                        : QStringLiteral("Túnel VPN Desconectado (")) +
        percentage;
}

void ScanStatusHeader::setState(const ScanHeaderState &state)
{
    _title->setText(titleFor(state, _isConnected));
    if (state.isScanning)
        _line->setText(state.stepText);
    else
        _line->setText(_isConnected ? kConnectedLine : kDisconnectedLine);
    // Clamped first because QProgressBar ignores values outside its range; 0.55 becomes 550 of
    // 1000.
    _progress->setValue(qRound(qBound(0.0, state.progress, 1.0) * kProgressSteps));
    // Bar and button swap places here, so the button cannot ask for a second scan while one is
    // running.
    _progress->setVisible(state.isScanning);
    _scanButton->setVisible(!state.isScanning);
}

QString ScanStatusHeader::title() const
{
    return _title->text();
}

QString ScanStatusHeader::line() const
{
    return _line->text();
}

} // namespace kelvane
