#pragma once

#include "dsp/SSE2Buffer.h"

#include <cmath>

// Both lanes of a pair through one call of the C library's vector forms where it has them
// (glibc's libmvec, reached through libm), else lane by lane. The vector forms agree with
// the scalar ones to a few units in the last place.
#if defined(__GLIBC__) && defined(__x86_64__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 35))
 #define PALLVENOR_HAS_LIBMVEC 1
extern "C" __m128d _ZGVbN2v_tanh (__m128d);
extern "C" __m128d _ZGVbN2vv_pow (__m128d, __m128d);
extern "C" __m128d _ZGVbN2v_log10 (__m128d);
extern "C" __m128d _ZGVbN2v_exp (__m128d);
extern "C" __m128d _ZGVbN2v_log (__m128d);
extern "C" __m128d _ZGVbN2v_expm1 (__m128d);
#else
 #define PALLVENOR_HAS_LIBMVEC 0
#endif

namespace pallvenor::vmath
{
#if PALLVENOR_HAS_LIBMVEC
 #define PALLVENOR_VMATH_UNARY(name) \
    inline pair name (pair x) noexcept { return _ZGVbN2v_##name (x); }
#else
 #define PALLVENOR_VMATH_UNARY(name) \
    inline pair name (pair x) noexcept { return _mm_set_pd (std::name (x[1]), std::name (x[0])); }
#endif

PALLVENOR_VMATH_UNARY (tanh)
PALLVENOR_VMATH_UNARY (log10)
PALLVENOR_VMATH_UNARY (exp)
PALLVENOR_VMATH_UNARY (log)
PALLVENOR_VMATH_UNARY (expm1)

#undef PALLVENOR_VMATH_UNARY

inline pair pow (pair x, pair y) noexcept
{
#if PALLVENOR_HAS_LIBMVEC
    return _ZGVbN2vv_pow (x, y);
#else
    return _mm_set_pd (std::pow (x[1], y[1]), std::pow (x[0], y[0]));
#endif
}

/** tanh |x| as -m / (2 + m) with m = expm1 (-2 |x|): a few units in the last place, no overflow
    for large inputs, and about half the cost of the library's tanh. */
inline pair tanhOfMagnitude (pair x) noexcept
{
    const pair m = expm1 (_mm_mul_pd (_mm_set1_pd (-2.0), _mm_andnot_pd (_mm_set1_pd (-0.0), x)));
    return _mm_div_pd (_mm_sub_pd (_mm_setzero_pd(), m), _mm_add_pd (_mm_set1_pd (2.0), m));
}

/** tanh x through tanhOfMagnitude, with the sign of x. */
inline pair tanhFast (pair x) noexcept
{
    return _mm_or_pd (tanhOfMagnitude (x), _mm_and_pd (_mm_set1_pd (-0.0), x));
}

/** x^y for x >= 0 and y > 0 as exp (y log x), cheaper than the library's pow; 0 for x = 0. */
inline pair powOfNonNegative (pair x, pair y) noexcept
{
    return exp (_mm_mul_pd (y, log (x)));
}
} // namespace pallvenor::vmath
