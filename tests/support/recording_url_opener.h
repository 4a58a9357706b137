#pragma once

#include "engine/channels/binary_messenger.h"

#include <QList>
#include <QString>

namespace testsupport {

// A stand-in for the host's URL opener on the host side of a channel connection: records every
// question and launch, answers "canLaunch" with `canOpen` and "launch" with `launches`, and
// opens nothing.
class RecordingUrlOpener
{
public:
    explicit RecordingUrlOpener(engine::BinaryMessenger *hostSide);
    ~RecordingUrlOpener();

    struct Call
    {
        QString method; // "canLaunch" or "launch"
        QString url;
        bool operator==(const Call &other) const = default;
    };
    QList<Call> calls;
    bool canOpen = true;
    bool launches = true;

    // The links "launch" was asked for.
    QStringList launched() const;

private:
    engine::BinaryMessenger *_messenger;
};

} // namespace testsupport
