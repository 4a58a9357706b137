#pragma once

#include "core/services/esim_models.h"
#include "engine/ui/card.h"

namespace kelvane {

// The bar of data left: filled to esim_format::remainingShare, green on the border colour.
class EsimUsageBar : public QWidget
{
    Q_OBJECT
public:
    explicit EsimUsageBar(double fraction, QWidget *parent = nullptr);
    double fraction() const { return _fraction; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _fraction;
};

// One issued profile: flag, name, ICCID and the "ATIVO 5G" badge, the data left with its bar and
// the validity, and the three actions (install, copy the activation code, connect the VPN server
// recommended for the plan). The page carries the actions out.
class EsimProfileCard : public engine::ui::Card
{
    Q_OBJECT
public:
    explicit EsimProfileCard(const ActiveEsimProfile &profile, QWidget *parent = nullptr);

    const ActiveEsimProfile &profile() const { return _profile; }
    EsimUsageBar *usageBar() const { return _bar; }

Q_SIGNALS:
    void installRequested();
    void copyRequested();
    void connectRequested();

private:
    QLayout *buildHeading() const;
    QLayout *buildActions();

    ActiveEsimProfile _profile;
    EsimUsageBar *_bar;
};

} // namespace kelvane
