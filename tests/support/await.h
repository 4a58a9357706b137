#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <exception>
#include <optional>
#include <type_traits>

namespace testsupport {

namespace detail {
template<typename T>
struct AwaitState
{
    QEventLoop loop;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr error;
    bool done = false;
};

template<typename T>
QCoro::Task<> runToEnd(QCoro::Task<T> task, AwaitState<T> *state)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            state->result = true;
        } else {
            state->result = co_await task;
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    state->loop.quit();
}
} // namespace detail

// Runs the event loop until `task` ends and gives its result or raises its exception. For
// tests only: application code never blocks on a task. (QCoro's own waitFor does not pass
// exceptions on.)
template<typename T>
T await(QCoro::Task<T> task)
{
    detail::AwaitState<T> state;
    detail::runToEnd(std::move(task), &state);
    if (!state.done)
        state.loop.exec();
    if (state.error)
        std::rethrow_exception(state.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state.result);
}

} // namespace testsupport
