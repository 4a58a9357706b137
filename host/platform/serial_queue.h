#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace host::platform {

// One worker thread that runs posted jobs one after another, in the order posted: the platform
// delivers its completions and notifications this way, off the main thread but never reordered.
class SerialQueue
{
public:
    SerialQueue();
    // Jobs not yet started are dropped; a running job is waited for.
    ~SerialQueue();
    // The same, ahead of destruction; later posts are ignored. Not from a job of this queue.
    void shutdown();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    void post(std::function<void()> job);

private:
    void run();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    bool _stopping = false;
    std::thread _thread;
};

} // namespace host::platform
