/*
 * Replaces the global operator new and delete with malloc and free, passing requests through the
 * current thread's innermost probe, which counts them and may refuse them.
 */
#include "tests/engine/allocation_probe.h"

#include <cstdlib>
#include <new>

namespace enginetest {
namespace {
thread_local AllocationProbe *t_probe = nullptr;
}

// Probes nest like a stack: the destructor reinstates the outer one, so they must end in reverse
// order on their own thread.
AllocationProbe::AllocationProbe(std::size_t failAbove) : _failAbove(failAbove), _outer(t_probe)
{
    t_probe = this;
}

AllocationProbe::~AllocationProbe()
{
    t_probe = _outer;
}

void *probedAllocate(std::size_t size)
{
    if (AllocationProbe *probe = t_probe) {
        probe->_requested += size;
        if (size > probe->_failAbove)
            throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like exhausted memory here.
    if (void *p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

} // namespace enginetest

void *operator new(std::size_t size)
{
    return enginetest::probedAllocate(size);
}

void *operator new[](std::size_t size)
{
    return enginetest::probedAllocate(size);
}

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete[](void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void *p, std::size_t) noexcept
{
    std::free(p);
}
