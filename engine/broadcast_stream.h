#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

// A stream with any number of listeners. Each listener receives, in order, the values added
// after it subscribed; delivery happens on a later turn of the event loop, never inside add().
template<typename T>
class BroadcastStream
{
public:
    class Subscription
    {
    public:
        void cancel() { _active = false; }
        bool isActive() const { return _active && !(_hasContext && _context.isNull()); }

    private:
        friend class BroadcastStream;
        std::function<void(const T &)> _onData;
        QPointer<const QObject> _context;
        bool _hasContext = false;
        bool _active = true;
    };
    using SubscriptionPtr = std::shared_ptr<Subscription>;

    // `context` (optional) ends the subscription when it is destroyed.
    SubscriptionPtr listen(std::function<void(const T &)> onData, const QObject *context = nullptr)
    {
        auto sub = std::make_shared<Subscription>();
        sub->_onData = std::move(onData);
        sub->_context = context;
        sub->_hasContext = context != nullptr;
        std::erase_if(_subscriptions, [](const SubscriptionPtr &s) { return !s->isActive(); });
        _subscriptions.push_back(sub);
        return sub;
    }

    void add(const T &value)
    {
        std::erase_if(_subscriptions, [](const SubscriptionPtr &s) { return !s->isActive(); });
        auto receivers = _subscriptions;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receivers = std::move(receivers), value]() {
                for (const auto &sub : receivers) {
                    if (sub->isActive())
                        sub->_onData(value);
                }
            },
            Qt::QueuedConnection);
    }

    // Delivers at once, inside this call. Only for a caller that already runs on its own turn of
    // the event loop (a channel event, for one): values then reach listeners in the order the
    // other side sent them, relative to its replies.
    void addNow(const T &value)
    {
        std::erase_if(_subscriptions, [](const SubscriptionPtr &s) { return !s->isActive(); });
        const auto receivers = _subscriptions;
        for (const auto &sub : receivers) {
            if (sub->isActive())
                sub->_onData(value);
        }
    }

    int listenerCount() const
    {
        return int(std::count_if(_subscriptions.begin(), _subscriptions.end(),
                                 [](const SubscriptionPtr &s) { return s->isActive(); }));
    }

private:
    std::vector<SubscriptionPtr> _subscriptions;
};

} // namespace engine
