#pragma once

// Qt's global header before <coroutine>: moc reads this header in C++17 mode and can only
// follow the standard headers once Qt has set things up.
#include <QtGlobal>
#include <coroutine>
#include <functional>
#include <optional>

namespace engine {

// Turns a callback-style start function into something a coroutine can co_await:
//   CallbackAwaiter<T> started([](auto done) { startSomething(done); });
//   T v = co_await started;   // a named awaiter: g++ 12 mishandles co_await on temporaries
// `done` must be called exactly once, from the event loop (not inside the start function).
template<typename T>
class CallbackAwaiter
{
public:
    using Done = std::function<void(T)>;
    explicit CallbackAwaiter(std::function<void(Done)> start) : _start(std::move(start)) { }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        _start([this, handle](T value) {
            _result.emplace(std::move(value));
            handle.resume();
        });
    }
    T await_resume() { return std::move(*_result); }

private:
    std::function<void(Done)> _start;
    std::optional<T> _result;
};

} // namespace engine
