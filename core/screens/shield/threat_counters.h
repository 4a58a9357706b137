#pragma once

#include "engine/ui/card.h"

class QLabel;

namespace kelvane {

// The three threat counters side by side. Each number follows its Shield field, so the
// live-protection tick shows on an open page by itself.
class ThreatCounters : public engine::ui::Card
{
    Q_OBJECT
public:
    explicit ThreatCounters(QWidget *parent = nullptr);

    QString trackersText() const;
    QString adsText() const;
    QString malwareText() const;

private:
    QLabel *_trackers;
    QLabel *_ads;
    QLabel *_malware;
};

} // namespace kelvane
