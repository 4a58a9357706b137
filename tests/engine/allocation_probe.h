#pragma once

#include <cstddef>
#include <limits>

namespace enginetest {

// Watches operator new on the current thread while it lives: adds up the bytes asked for, and
// can make every single request above a limit fail with std::bad_alloc, as when memory runs
// out. Linked only into the suites that use it (it replaces the global operator new).
class AllocationProbe
{
public:
    explicit AllocationProbe(std::size_t failAbove = std::numeric_limits<std::size_t>::max());
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe &) = delete;
    AllocationProbe &operator=(const AllocationProbe &) = delete;

    std::size_t requestedBytes() const { return _requested; }

private:
    friend void *probedAllocate(std::size_t size);
    std::size_t _failAbove;
    std::size_t _requested = 0;
    AllocationProbe *_outer;
};

} // namespace enginetest
