/*
 * Turns a side chain into a smoothed envelope of decibels above a threshold. A block starts from
 * the stored envelope, runs its frames in order through a Follower and stores the result, so
 * blocks must arrive in sequence. Until setSampleRate has accepted a rate, the output is zero.
 */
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
} // namespace

LevelDetector::Coefficients LevelDetector::computeCoefficients (double a, double r, double rate) noexcept
{
    Coefficients c;

    // The defaults have steps of 0, so an unusable setting holds the envelope where it is.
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
    // The 0.001 keeps the base above 0: release 0 at 88.2 kHz gives a step near 0.0007, not 1.
    const double u = std::pow (0.95 * r + 0.001, 0.0001);

    // Attack 0 at 44.1 kHz gives g = 2, clamped to 1: the envelope reaches a higher level in one
    // frame.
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

    Follower follower (*this, thresholdDb, attack, release);

    // The logarithms of two frames share one call; the smoothing itself is serial.
    int i = 0;
    for (; i + 1 < numFrames; i += 2)
    {
        // Both inputs are read before either output is written, so envelopeOut may be sideChain
        // itself.
        const pair over = follower.overOf (sideChain[i], sideChain[i + 1]);
        envelopeOut[i] = splat (follower.follow (over[0]));
        envelopeOut[i + 1] = splat (follower.follow (over[1]));
    }
    if (i < numFrames)
        envelopeOut[i] = splat (follower.follow (follower.overOf (sideChain[i])));

    keep (follower);
}

} // namespace pallvenor
