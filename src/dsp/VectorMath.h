#pragma once

#include "dsp/SSE2Buffer.h"

#include <cmath>
#include <cstring>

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

namespace detail
{
constexpr long long sqrtHalfBits = 0x3fe6a09e667f3bcdLL, oneBits = 0x3ff0000000000000LL;
constexpr long long mantissaBits = 0x000fffffffffffffLL;
constexpr int logTableBits = 7;

/** For each of the stretches of the mantissa that logOfPositive tells apart by its top bits:
    1/c in lane 0 and log c in lane 1, c the middle of the stretch (log c taken as -log (1/c)
    of the rounded 1/c, so that the two agree exactly). Made once when the program loads. */
struct LogTable
{
    pair entries[1 << logTableBits];

    LogTable() noexcept
    {
        auto mantissaOf = [] (long long bits) noexcept {
            double m;
            const long long b = bits + sqrtHalfBits;
            std::memcpy (&m, &b, sizeof m);
            return m;
        };
        constexpr int shift = 52 - logTableBits;
        for (long long i = 0; i < (1 << logTableBits); ++i)
        {
            const double c = 0.5 * (mantissaOf (i << shift) + mantissaOf (((i + 1) << shift) - 1));
            const double inverse = 1.0 / c;
            entries[i] = _mm_set_pd (-std::log (inverse), inverse);
        }
    }
};

inline const LogTable logTable;

// in memory, where an instruction reads them as they are: a splat written in a loop is often
// made again in every pass
inline const __m128i logBiasToOne = _mm_set1_epi64x (oneBits - sqrtHalfBits);
inline const __m128i logExponentOfTwo52 = _mm_set1_epi64x (0x4330000000000000LL);
inline const __m128i logMantissa = _mm_set1_epi64x (mantissaBits);
inline const __m128i logSqrtHalf = _mm_set1_epi64x (sqrtHalfBits);
inline const pair logTwo52AndBias = splat (4503599627370496.0 + 1023.0);
inline const pair logSeries[4] = { splat (-0.5), splat (1.0 / 3.0), splat (-0.25), splat (0.2) };
inline const pair ln2High = splat (6.93147180369123816490e-01), ln2Low = splat (1.90821492927058770002e-10);
} // namespace detail

/** The natural logarithm of positive, finite, normal x, within a few units of 1e-16 of the exact
    value (absolute), written out: no call and no division, so a caller's loop keeps its
    registers. x is 2^k m with m in [sqrt(1/2), sqrt(2)); m is brought to within 1/256 of 1 by a
    tabled 1/c, and log (m / c) is a short series. */
inline pair logOfPositive (pair x) noexcept
{
    using namespace detail;
    const __m128i u = _mm_add_epi64 (_mm_castpd_si128 (x), logBiasToOne);
    // the exponent as a double: its biased bits under the mantissa of 2^52, less 2^52 and the bias
    const pair k = _mm_sub_pd (_mm_castsi128_pd (_mm_or_si128 (_mm_srli_epi64 (u, 52), logExponentOfTwo52)), logTwo52AndBias);
    const __m128i mantissa = _mm_and_si128 (u, logMantissa);
    const pair m = _mm_castsi128_pd (_mm_add_epi64 (mantissa, logSqrtHalf));

    const __m128i index = _mm_srli_epi64 (mantissa, 52 - logTableBits);
    const pair first = logTable.entries[_mm_cvtsi128_si32 (index)];
    const pair second = logTable.entries[_mm_cvtsi128_si32 (_mm_unpackhi_epi64 (index, index))];
    const pair inverseC = _mm_unpacklo_pd (first, second), logC = _mm_unpackhi_pd (first, second);

    // log (1 + r) for |r| < 1/250: the terms past r^5 are below 1e-15
    const pair r = m * inverseC - pairs::one;
    const pair r2 = r * r;
    const pair series = r + r2 * ((logSeries[0] + r * logSeries[1]) + r2 * (logSeries[2] + r * logSeries[3]));

    return (k * ln2High + logC) + (k * ln2Low + series);
}

/** x^y for x >= 0 and y > 0 as exp (y log x), cheaper than the library's pow; 0 for x = 0. */
inline pair powOfNonNegative (pair x, pair y) noexcept
{
    return exp (_mm_mul_pd (y, log (x)));
}
} // namespace pallvenor::vmath
