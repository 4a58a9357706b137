#pragma once

#include "core/services/esim_models.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace kelvane {

class EsimProfileCard;

// The "my eSIMs" tab: follows the service's profile list and redraws on every change, showing
// either the empty state with its way to the plans or one card per profile, newest first. The
// page carries out what the cards ask for.
class EsimProfilesTab : public QWidget
{
    Q_OBJECT
public:
    explicit EsimProfilesTab(QWidget *parent = nullptr);

    bool isShowingEmptyState() const;
    QList<EsimProfileCard *> cards() const;

Q_SIGNALS:
    void showPlansRequested();
    void installRequested(const ActiveEsimProfile &profile);
    void copyRequested(const ActiveEsimProfile &profile);
    void connectRequested(const QString &serverId);

private:
    void rebuild(const QList<ActiveEsimProfile> &profiles);
    QWidget *buildEmptyState();

    QWidget *_content;
    QVBoxLayout *_contentLayout;
};

} // namespace kelvane
