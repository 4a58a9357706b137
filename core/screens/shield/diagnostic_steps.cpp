/*
 * Builds a card that shows device, tunnel and node as three columns, a painted disc above a name
 * and a status text, with a short line between neighbours. Everything is settled in the
 * constructor from the connection flag and the latency; there is no setter, so a different state
 * needs a new card. The label and colour lists are filled in step order and let the accessors
 * report what was built.
 */
#include "core/screens/shield/diagnostic_steps.h"

#include "engine/ui/icons.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kDiscSize = 48;
constexpr int kGlyphSize = 24;
constexpr int kConnectorWidth = 24;
constexpr int kConnectorThickness = 2;
constexpr qreal kDiscTint = 0.15;
constexpr qreal kFaintWhite = 0.2;
constexpr engine::ui::TextStyle kDiagnosticStepsNameStyle {13, QFont::DemiBold, palette::kWhite};

// The flag drives the colour of both the disc and the status text: green when true, amber when
// false.
struct Step
{
    QString name;
    QString icon;
    QString status;
    bool good;
};

// The step's symbol on a faint disc of its colour, ringed with it.
class StepDisc : public QWidget
{
public:
    StepDisc(const QString &icon, const QColor &colour)
        : _glyph(engine::ui::iconPixmap(icon, colour, kGlyphSize, devicePixelRatioF())),
          _colour(colour)
    {
        setFixedSize(kDiscSize, kDiscSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(_colour, 1.5));
        p.setBrush(palette::withOpacity(_colour, kDiscTint));
        // The 1.5 wide pen reaches 0.75 outside the ellipse, so the inset of 1 keeps the ring from
        // being cut off at the widget's edge.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        // A pixmap's size is in device pixels, painting here is in logical ones. At ratio 2 a
        // glyph of 48 device pixels counts as 24 and is drawn (48 - 24) / 2 = 12 from the left and
        // top.
        const QSizeF glyph = QSizeF(_glyph.size()) / _glyph.devicePixelRatio();
        p.drawPixmap(QPointF((width() - glyph.width()) / 2, (height() - glyph.height()) / 2),
                     _glyph);
    }

private:
    QPixmap _glyph;
    QColor _colour;
};

QWidget *makeConnector(const QColor &colour)
{
    auto *line = new QFrame;
    line->setFixedSize(kConnectorWidth, kConnectorThickness);
    // HexArgb keeps the alpha; the default name() would drop it and paint the faint white at full
    // strength.
    line->setStyleSheet(QStringLiteral("background: %1;").arg(colour.name(QColor::HexArgb)));
    return line;
}

} // namespace

DiagnosticSteps::DiagnosticSteps(bool isConnected, int ping, QWidget *parent)
    : Card(parent),
      _connectorColour(isConnected ? palette::kGreen
                                   : palette::withOpacity(palette::kWhite, kFaintWhite))
{
    setObjectName(QStringLiteral("diagnosticSteps"));
    // The device step is good whatever the connection; the other two follow isConnected, and a
    // ping of 15 reads "15 ms" only then.
    const QList<Step> steps {
        {QStringLiteral("1. Dispositivo"), QStringLiteral("smartphone"),
         QStringLiteral("Rede Local OK"), true},
        {QStringLiteral("2. Túnel"), QStringLiteral("enhanced_encryption"),
         isConnected ? QStringLiteral("Criptografado") : QStringLiteral("Aberto"), isConnected},
        {QStringLiteral("3. Nó Kelvane"), QStringLiteral("dns"),
         isConnected ? QString::number(ping) + QStringLiteral(" ms") : QStringLiteral("Standby"),
         isConnected},
    };

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kDefaultPadding, kDefaultPadding, kDefaultPadding, kDefaultPadding);
    row->setSpacing(4);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const Step &step = steps.at(i);
        const QColor colour = step.good ? palette::kGreen : palette::kAmber;
        if (i > 0) {
            // Level with the discs' centres.
            auto *connector = new QVBoxLayout;
            // (48 - 2) / 2 = 23 pixels above the 2-pixel line put its middle at 24, half the
            // disc's height.
            connector->addSpacing((kDiscSize - kConnectorThickness) / 2);
            connector->addWidget(makeConnector(_connectorColour));
            connector->addStretch(1);
            row->addLayout(connector);
        }
        auto *name = engine::ui::makeLabel(step.name, kDiagnosticStepsNameStyle);
        auto *status = engine::ui::makeLabel(step.status, {12, QFont::DemiBold, colour});
        status->setObjectName(QStringLiteral("diagnosticStatus%1").arg(i + 1));
        // Both lists grow together, so one index means the same step in statuses() and
        // statusColors().
        _statuses << status;
        _colours << colour;
        auto *column = new QVBoxLayout;
        column->setSpacing(6);
        column->addWidget(new StepDisc(step.icon, colour), 0, Qt::AlignHCenter);
        for (QLabel *label : {name, status}) {
            label->setAlignment(Qt::AlignHCenter);
            label->setWordWrap(true);
            column->addWidget(label);
        }
        column->addStretch(1);
        row->addLayout(column, 1);
    }
}

QStringList DiagnosticSteps::statuses() const
{
    QStringList texts;
    for (const QLabel *label : _statuses)
        texts << label->text();
    return texts;
}

} // namespace kelvane
