#pragma once

#include <QtGlobal>
#include <limits>

// Counters and sizes come from files and backend answers; arithmetic on them must not overflow
// (undefined in C++), so it stops at the limits instead.
namespace kelvane::saturating {

inline qint64 add(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

inline qint64 multiply(qint64 a, qint64 b)
{
    qint64 product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        return (a < 0) != (b < 0) ? std::numeric_limits<qint64>::min()
                                  : std::numeric_limits<qint64>::max();
    return product;
}

} // namespace kelvane::saturating
