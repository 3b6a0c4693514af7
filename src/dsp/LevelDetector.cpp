#include "dsp/LevelDetector.h"
#include "dsp/VectorMath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace pallvenor
{
namespace
{
bool isUsable (double v) noexcept { return std::isfinite (v); }

// A non-finite side-chain sample carries no level: it must not poison the envelope.
double finiteMagnitude (double v) noexcept
{
    const double m = std::abs (v);
    return m <= DBL_MAX ? m : 0.0;
}
} // namespace

LevelDetector::Coefficients LevelDetector::computeCoefficients (double a, double r, double rate) noexcept
{
    Coefficients c;

    if (! isUsable (rate) || rate <= 0 || ! isUsable (a) || ! isUsable (r))
        return c;

    a = std::clamp (a, 0.0, 1.0);
    r = std::clamp (r, 0.0, 1.0);

    const double scale = 88200.0 / rate;
    const double f = std::pow (0.99 * a, 0.007);
    const double g = (1.0 - f) * scale;
    const double h = std::pow (0.6 * a, 0.0001);
    const double l = (1.0 - h) * scale;
    const double sqrtA = std::sqrt (a);
    const double u = std::pow (0.95 * r + 0.001, 0.0001);

    c.attackStep = std::clamp ((1.0 - sqrtA) * g + sqrtA * l, 0.0, 1.0);
    c.releaseStep = std::clamp ((1.0 - u) * scale, 0.0, 1.0);
    c.attackCoefficient = 1.0 - c.attackStep;
    c.releaseCoefficient = 1.0 - c.releaseStep;
    return c;
}

void LevelDetector::setSampleRate (double rate) noexcept
{
    if (! isUsable (rate) || rate <= 0)
        return;

    sampleRate = rate;
    envelope = 0;
}

void LevelDetector::process (const pair* sideChain, pair* envelopeOut, int numFrames,
                             double thresholdDb, double attack, double release) noexcept
{
    if (numFrames <= 0)
        return;

    if (sampleRate <= 0)
    {
        for (int i = 0; i < numFrames; ++i)
            envelopeOut[i] = splat (0.0);
        return;
    }

    const Coefficients c = computeCoefficients (attack, release, sampleRate);
    const double ka = c.attackCoefficient, kr = c.releaseCoefficient;
    const double thresholdGain = std::pow (10.0, thresholdDb / 20.0);
    double e = envelope;

    auto peakOf = [thresholdGain] (pair x) noexcept {
        const double p = std::max (finiteMagnitude (leftOf (x)), finiteMagnitude (rightOf (x))) / thresholdGain;
        return std::min (std::max (p, 1e-200), DBL_MAX);
    };
    // the same peaks for two frames at once: lane 0 the first frame, lane 1 the second
    const pair gain = splat (thresholdGain), floor = splat (1e-200), top = splat (DBL_MAX);
    const pair magnitude = _mm_castsi128_pd (_mm_set1_epi64x (0x7fffffffffffffffLL));
    auto peaksOf = [=] (pair x0, pair x1) noexcept {
        auto finite = [=] (pair v) noexcept {
            const pair m = _mm_and_pd (v, magnitude);
            return _mm_and_pd (m, _mm_cmple_pd (m, top));
        };
        const pair p = _mm_div_pd (_mm_max_pd (finite (_mm_unpacklo_pd (x0, x1)), finite (_mm_unpackhi_pd (x0, x1))), gain);
        return _mm_min_pd (top, _mm_max_pd (floor, p));
    };
    // 1 - k of each side once, not per frame: the smoothing's serial path is shorter by it
    const double ta = 1.0 - ka, tr = 1.0 - kr;
    auto follow = [&e, ka, kr, ta, tr] (double log10Peak) noexcept {
        const double over = std::max (0.0, 20.0 * log10Peak);
        const double attacking = ta * over + ka * e, releasing = tr * over + kr * e;
        e = over > e ? attacking : releasing;
        return splat (e);
    };

    // The logarithms of two frames share one call; the smoothing itself is serial. Peaks at or
    // below the threshold are 0 dB over whatever their logarithm, so two of them need none.
    int i = 0;
    for (; i + 1 < numFrames; i += 2)
    {
        const pair peaks = peaksOf (sideChain[i], sideChain[i + 1]);
        const pair logs = _mm_movemask_pd (_mm_cmple_pd (peaks, pairs::one)) == 3 ? _mm_setzero_pd() : vmath::log10 (peaks);
        envelopeOut[i] = follow (logs[0]);
        envelopeOut[i + 1] = follow (logs[1]);
    }
    if (i < numFrames)
        envelopeOut[i] = follow (std::log10 (peakOf (sideChain[i])));

    envelope = e;
}

} // namespace pallvenor
