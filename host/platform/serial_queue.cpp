/*
 * Runs posted jobs on one worker thread, handing them over through a deque guarded by a mutex.
 * Stopping takes precedence over jobs still waiting.
 */
#include "host/platform/serial_queue.h"

namespace host::platform {

// _thread is declared last, so the members run() uses are already constructed when it starts.
SerialQueue::SerialQueue() : _thread([this]() { run(); }) { }

SerialQueue::~SerialQueue()
{
    shutdown();
}

void SerialQueue::shutdown()
{
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        dropped.swap(_jobs);
    }
    _wake.notify_all();
    // A second call, as from the destructor after an explicit shutdown, finds nothing to join.
    if (_thread.joinable())
        _thread.join();
    // Destroyed outside the lock: a job's captures may post again while they go away.
    dropped.clear();
}

void SerialQueue::post(std::function<void()> job)
{
    {
        std::lock_guard lock(_mutex);
        if (_stopping)
            return;
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
}

void SerialQueue::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this]() { return _stopping || !_jobs.empty(); });
            if (_stopping)
                return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        // Runs without the lock, so a job may itself call post().
        job();
    }
}

} // namespace host::platform
