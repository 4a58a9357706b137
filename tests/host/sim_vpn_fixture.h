#pragma once

#include "host/platform/vpn_manager.h"
#include "tests/support/test_environment.h"

#include <QList>
#include <QTest>
#include <algorithm>
#include <memory>
#include <mutex>

// Helpers for tests that drive the VPN manager directly.
namespace hosttest {

using host::platform::VpnError;
using host::platform::VpnManager;
using host::platform::VpnStatus;

// Records the status read at each notification, as an observer of the real system would.
class StatusRecorder
{
public:
    explicit StatusRecorder(VpnManager &manager) : _manager(manager)
    {
        _id = manager.addStatusObserver([this]() {
            const VpnStatus status = _manager.connection().status();
            std::lock_guard lock(_mutex);
            _statuses.append(status);
        });
    }
    ~StatusRecorder() { _manager.removeStatusObserver(_id); }

    QList<VpnStatus> statuses() const
    {
        std::lock_guard lock(_mutex);
        return _statuses;
    }
    void clear()
    {
        std::lock_guard lock(_mutex);
        _statuses.clear();
    }
    bool waitForCount(int count, int timeoutMs = 5000) const
    {
        return testsupport::waitUntil([&]() { return statuses().size() >= count; }, timeoutMs);
    }
    bool waitForLast(VpnStatus status, int timeoutMs = 5000) const
    {
        return testsupport::waitUntil(
            [&]() {
                const auto s = statuses();
                return !s.isEmpty() && s.last() == status;
            },
            timeoutMs);
    }

private:
    VpnManager &_manager;
    VpnManager::ObserverId _id = 0;
    mutable std::mutex _mutex;
    QList<VpnStatus> _statuses;
};

// Whether the statuses read at each notification fit the changes announced, in order. A reader
// reads the status when its notification arrives, so a change that follows at once may be read
// in place of the one announced: each reading is that change or a later one, never an earlier.
inline bool readAs(const QList<VpnStatus> &seen, const QList<VpnStatus> &changes)
{
    if (seen.size() != changes.size())
        return false;
    qsizetype at = 0;
    for (qsizetype i = 0; i < seen.size(); ++i) {
        at = std::max(at, i);
        while (at < changes.size() && changes[at] != seen[i])
            ++at;
        if (at == changes.size())
            return false;
    }
    return true;
}

// Runs one load or save and gives its error, waiting on the event loop meanwhile.
inline std::optional<VpnError> complete(void (VpnManager::*call)(VpnManager::Completion),
                                        VpnManager &manager)
{
    struct Outcome
    {
        std::mutex mutex;
        bool done = false;
        std::optional<VpnError> error;
    };
    auto outcome = std::make_shared<Outcome>();
    (manager.*call)([outcome](std::optional<VpnError> error) {
        std::lock_guard lock(outcome->mutex);
        outcome->error = error;
        outcome->done = true;
    });
    const bool finished = testsupport::waitUntil([&]() {
        std::lock_guard lock(outcome->mutex);
        return outcome->done;
    });
    if (!finished)
        qFatal("a VPN preferences completion never came");
    std::lock_guard lock(outcome->mutex);
    return outcome->error;
}

inline std::optional<VpnError> load(VpnManager &manager)
{
    return complete(&VpnManager::loadFromPreferences, manager);
}

inline std::optional<VpnError> save(VpnManager &manager)
{
    return complete(&VpnManager::saveToPreferences, manager);
}

inline int errorCode(const std::optional<VpnError> &error)
{
    return error ? int(error->code()) : 0;
}

} // namespace hosttest

namespace QTest {
template<>
inline char *toString(const host::platform::VpnStatus &status)
{
    return qstrdup(QByteArray::number(int(status)).constData());
}
} // namespace QTest
