#pragma once

#include "chain/SSE2Buffer.h"

#include <cmath>

// Both lanes of a pair through one call of the C library's vector forms where it has them
// (glibc's libmvec, reached through libm), else lane by lane. The vector forms agree with
// the scalar ones to a few units in the last place.
#if defined(__GLIBC__) && defined(__x86_64__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 35))
 #define PALLVENOR_HAS_LIBMVEC 1
extern "C" __m128d _ZGVbN2v_tanh (__m128d);
extern "C" __m128d _ZGVbN2vv_pow (__m128d, __m128d);
extern "C" __m128d _ZGVbN2v_log10 (__m128d);
#else
 #define PALLVENOR_HAS_LIBMVEC 0
#endif

namespace pallvenor::vmath
{
inline pair tanh (pair x) noexcept
{
#if PALLVENOR_HAS_LIBMVEC
    return _ZGVbN2v_tanh (x);
#else
    return _mm_set_pd (std::tanh (x[1]), std::tanh (x[0]));
#endif
}

inline pair pow (pair x, pair y) noexcept
{
#if PALLVENOR_HAS_LIBMVEC
    return _ZGVbN2vv_pow (x, y);
#else
    return _mm_set_pd (std::pow (x[1], y[1]), std::pow (x[0], y[0]));
#endif
}

inline pair log10 (pair x) noexcept
{
#if PALLVENOR_HAS_LIBMVEC
    return _ZGVbN2v_log10 (x);
#else
    return _mm_set_pd (std::log10 (x[1]), std::log10 (x[0]));
#endif
}
} // namespace pallvenor::vmath
