/*
 * Builds the expected spectrum by a plain double sum and reads single bins back from the same
 * packed layout, so the FFT is checked against arithmetic that shares none of its steps.
 */
#pragma once

#include "dsp/SSE2Buffer.h"

#include <cmath>
#include <vector>

namespace pallvenor::test
{
/** The analyser's spectrum layout by direct summation: 0 Hz, real parts of bins 1 .. N/2-1, half
    the rate, then the negated imaginary parts; everything scaled by 1 / N. */
inline std::vector<double> referenceSpectrum (const std::vector<double>& x)
{
    const int n = (int) x.size();
    const long double pi = 3.141592653589793238462643383279502884L;
    std::vector<double> f ((size_t) n, 0.0);

    for (int k = 0; k <= n / 2; ++k)
    {
        long double re = 0, im = 0;
        for (int i = 0; i < n; ++i)
        {
            // Reducing k * i modulo n in 64 bits keeps the angle within one turn: n = 1024, k =
            // 512, i = 3 gives 1536 % 1024 = 512, so -pi.
            const long double phase = -2.0L * pi * (long double) (((long long) k * i) % n) / (long double) n;
            re += (long double) x[(size_t) i] * std::cos (phase);
            im += (long double) x[(size_t) i] * std::sin (phase);
        }

        if (k == 0 || k == n / 2)
            f[(size_t) k] = (double) (re / n);
        else
        {
            f[(size_t) k] = (double) (re / n);
            f[(size_t) (n / 2 + k)] = (double) (-im / n);
        }
    }

    return f;
}

inline double binMagnitude (const float* spectrum, int n, int k)
{
    // These two bins have no imaginary slot; for k = 0 the slot n / 2 + k would be the half-rate
    // value.
    if (k == 0 || k == n / 2)
        return std::abs (spectrum[k]);
    return std::hypot ((double) spectrum[k], (double) spectrum[n / 2 + k]);
}

inline int peakBin (const float* spectrum, int n)
{
    int best = 0;
    // The strict comparison keeps the lowest bin on a tie, so an all-zero spectrum gives 0.
    for (int k = 1; k <= n / 2; ++k)
        if (binMagnitude (spectrum, n, k) > binMagnitude (spectrum, n, best))
            best = k;
    return best;
}
} // namespace pallvenor::test
