/*
 * Adds harmonics to stereo pairs in place and runs that transfer through an element renderer. The
 * type picks one of two recursive loops; both work on local copies of the member state and write
 * them back at the end, so the next block carries on from there. Both loops share s1, while the DC
 * blockers serve only the soft and aggressive loop and s2 to s4 only the full one. Nothing is
 * processed until setProcessingRate has accepted a rate.
 */
#include "dsp/Saturation.h"

#include "dsp/VectorMath.h"

#include <algorithm>
#include <cmath>

namespace pallvenor
{
namespace
{
const pair signMask = _mm_set1_pd (-0.0);
const pair inputLimit = splat (1e100);

inline pair absOf (pair x) noexcept { return _mm_andnot_pd (signMask, x); }

// NaN, infinities and absurd magnitudes become silence, so they never reach the state
// (the square of a larger value would overflow the DC blocker).
inline pair sanitise (pair x) noexcept { return _mm_and_pd (_mm_cmple_pd (absOf (x), inputLimit), x); }

// The smoothing steps refer to 44.1 kHz; below that rate they would exceed 1 and the
// one-pole smoothers would diverge.
inline double step (double perFrameAt44k, double b) noexcept { return std::min (1.0, perFrameAt44k * b); }
} // namespace

void SaturationTransfer::setProcessingRate (double rate) noexcept
{
    if (! std::isfinite (rate) || rate <= 0)
        return;

    processingRate = rate;
    // The coefficient is 0.999 at 44.1 kHz and 0.9995 at 88.2 kHz, which keeps the blocker's
    // corner at about the same frequency. The max stops it going negative below 44.1 Hz.
    dcCoefficient = std::max (0.0, 1.0 - 44.1 / rate);
    s1 = s2 = s3 = s4 = splat (0.0);
}

bool SaturationTransfer::valuesLeaveUntouched (double typeValue, double mixValue) noexcept
{
    // The finite checks are needed because clamp passes a NaN through and NaN == 0 is false. A
    // negative mix clamps to 0 and so counts as untouched.
    return ! std::isfinite (typeValue) || ! std::isfinite (mixValue) || typeValue == off || std::clamp (mixValue, 0.0, 1.0) == 0;
}

bool SaturationTransfer::leavesUntouched (double typeValue, double mixValue) const noexcept
{
    return processingRate <= 0 || valuesLeaveUntouched (typeValue, mixValue);
}

void SaturationTransfer::process (pair* frames, int numFrames, double typeValue, double mixValue) noexcept
{
    if (numFrames <= 0 || leavesUntouched (typeValue, mixValue))
        return;

    const double m = std::clamp (mixValue, 0.0, 1.0);

    const double b = 44100.0 / processingRate;

    // Mix 0.5 gives the full type a drive of 0.25 and the others 0.03125. At 88.2 kHz b is 0.5, so
    // soft smooths with 0.05; a step of 1.0 leaves the aggressive type unsmoothed.
    if (typeValue == full)
        processFull (frames, numFrames, m * m);
    else
        processSoftOrAgressive (frames, numFrames, typeValue == soft ? step (0.1, b) : 1.0, m * m * m * m * m);
}

void SaturationTransfer::processSoftOrAgressive (pair* frames, int numFrames, double k, double drive) noexcept
{
    const pair c = splat (dcCoefficient);
    const pair kk = splat (k), oneMinusK = splat (1.0 - k), M = splat (drive);

    pair p1 = d1.previousInput, y1 = d1.output;
    pair p2 = d2.previousInput, y2 = d2.output;
    pair s = s1;

    for (int i = 0; i < numFrames; ++i)
    {
        const pair x = sanitise (frames[i]);

        // Squared input without its DC part, soft-limited and smoothed: even harmonics.
        const pair u = x * x;
        y1 = c * y1 + (u - p1);
        p1 = u;

        const pair g = y1 * M;
        // The quotient never exceeds 1 in magnitude, whatever the drive: g = 3 gives 0.75.
        s = kk * g / (absOf (g) + pairs::one) + oneMinusK * s;

        const pair v = s + x;
        // The shaped term can carry an offset of its own, so the sum passes a second blocker.
        y2 = c * y2 + (v - p2);
        p2 = v;

        frames[i] = y2;
    }

    d1.previousInput = p1;
    d1.output = y1;
    d2.previousInput = p2;
    d2.output = y2;
    s1 = s;
}

void SaturationTransfer::processFull (pair* frames, int numFrames, double drive) noexcept
{
    const double b = 44100.0 / processingRate;
    const double k1 = step (0.01, b), k2 = step (0.5, b), k3 = step (0.001, b);
    const pair a1 = splat (k1), a2 = splat (k2), a3 = splat (k3);
    const pair r1 = splat (1.0 - k1), r2 = splat (1.0 - k2), r3 = splat (1.0 - k3);
    const pair M = splat (drive), ten = splat (10.0), exponent = splat (1.1);

    pair t1 = s1, t2 = s2, t3 = s3, t4 = s4;

    for (int i = 0; i < numFrames; ++i)
    {
        const pair x = sanitise (frames[i]);

        t1 = r1 * t1 + a1 * x;
        // The base must not be negative, since a power of 1.1 has no real value there; hence the
        // magnitude.
        const pair e = vmath::powOfNonNegative (vmath::tanhOfMagnitude (x + pairs::half * t1), exponent);

        t2 = r2 * t2 + a2 * e;
        t3 = r3 * t3 + a3 * e;
        // t2 and t3 already hold this frame's values here, so the order of these lines matters.
        t4 = r2 * t4 + a2 * (ten * t3 * t2);

        frames[i] = x + M * vmath::tanhFast (t4);
    }

    s1 = t1;
    s2 = t2;
    s3 = t3;
    s4 = t4;
}

//==============================================================================
bool SaturationRoad::render (ElementRenderer& renderer, OverSamplingRenderer* const* kernels, int numKernels, int maxBlock,
                             const SaturationSettings& blockSettings, SSE2Buffer& pairs)
{
    // Oversampling rules out the shortcut even with an idle transfer, because the round trip
    // delays the frames.
    if (transfer.leavesUntouched (blockSettings.type, blockSettings.mix) && blockSettings.dry == 0.0
        && blockSettings.wet == 1.0 && numKernels > 0 && kernels[0] != nullptr && kernels[0]->getSettings().stages == 0)
    {
        // what the dry line held is stale by the time the dry path returns
        renderer.restartDryLine();
        return true;
    }

    // Stored before rendering, because processOversampled and getDryWet read it when the renderer
    // calls back.
    settings = blockSettings;
    renderer.renderPairs ({ *this, kernels, numKernels, nullptr, maxBlock }, pairs);
    return false;
}

void SaturationRoad::processOversampled (SSE2Buffer& frames, pair*)
{
    transfer.process (frames.getData(), frames.getSize(), settings.type, settings.mix);
}
} // namespace pallvenor
