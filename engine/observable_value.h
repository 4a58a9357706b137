#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <type_traits>
#include <vector>

namespace engine {

namespace detail {
template<typename T>
struct IsList : std::false_type
{
};
template<typename T, typename A>
struct IsList<std::vector<T, A>> : std::true_type
{
};
template<typename T>
struct IsList<QList<T>> : std::true_type
{
};
} // namespace detail

// A value holder that tells its listeners when a different value is assigned. Numbers,
// booleans and texts compare by value; lists always notify, because a changed list is always
// assigned as a new list. A listener lives as long as the QObject it was registered with.
template<typename T>
class ObservableValue
{
public:
    using Listener = std::function<void(const T &)>;

    explicit ObservableValue(T initial = T {}) : _value(std::move(initial)) { }
    ObservableValue(const ObservableValue &) = delete;
    ObservableValue &operator=(const ObservableValue &) = delete;

    const T &value() const { return _value; }
    operator const T &() const { return _value; }

    void setValue(T value)
    {
        if constexpr (!detail::IsList<T>::value) {
            if (value == _value)
                return;
        }
        _value = std::move(value);
        notify();
    }
    ObservableValue &operator=(T value)
    {
        setValue(std::move(value));
        return *this;
    }

    // Calls `listener` after every change until `context` is destroyed.
    void subscribe(const QObject *context, Listener listener)
    {
        _listeners.push_back({QPointer<const QObject>(context), std::move(listener)});
    }
    void unsubscribe(const QObject *context)
    {
        std::erase_if(_listeners, [context](const Entry &e) { return e.context == context; });
    }
    int listenerCount() const
    {
        return int(std::count_if(_listeners.begin(), _listeners.end(),
                                 [](const Entry &e) { return !e.context.isNull(); }));
    }

private:
    struct Entry
    {
        QPointer<const QObject> context;
        Listener listener;
    };

    void notify()
    {
        std::erase_if(_listeners, [](const Entry &e) { return e.context.isNull(); });
        // Copy: a listener may subscribe or unsubscribe while we walk the list.
        const auto snapshot = _listeners;
        for (const auto &entry : snapshot) {
            if (!entry.context.isNull())
                entry.listener(_value);
        }
    }

    T _value;
    std::vector<Entry> _listeners;
};

} // namespace engine
