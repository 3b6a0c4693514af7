/*
 * Turns a sample rate, order and cut-off into a cascade of Butterworth sections and runs pairs of
 * samples through it, gliding between settings. setParams publishes a numbered snapshot, and
 * process looks for a newer number once at the start of a block. While a glide lasts, each frame
 * moves the current parameters one step and gets its own design; the rest of the block uses the
 * sections already worked out for the target. Both paths advance the same per-section state, so
 * the filter's history carries over from one to the other. getMagnitude works from the published
 * snapshot alone and never touches what process is using.
 */
#include "dsp/SmoothedButterworth.h"

#include <algorithm>
#include <cmath>

namespace pallvenor
{
namespace
{
constexpr double pi = 3.141592653589793238462643383279502884;


/** 2 sin((2p + 1) pi / 2N): the damping of pole pair p of an order-N prototype. Kept as a table
    because a glide redesigns every frame. */
constexpr double pairDamping[ButterworthSections::maxSections * 2 + 1][ButterworthSections::maxSections] = {
    { 0.0, 0.0 },
    { 0.0, 0.0 },
    { 1.4142135623730951, 0.0 },
    { 1.0, 0.0 },
    { 0.76536686473017956, 1.8477590650225735 },
};

inline double finiteOr (double v, double fallback) noexcept
{
    return std::isfinite (v) ? v : fallback;
}
} // namespace

double ButterworthSections::magnitude (double w) const noexcept
{
    // Sections in series multiply their magnitudes, so a design with no sections gives 1.
    double m = 1.0;
    for (int i = 0; i < count; ++i)
        m *= biquad::magnitude (section[i], w);
    return m;
}

SmoothedButterworth::SmoothedButterworth (Kind k, int maxOrd, int transition)
    : kind (k),
      maxOrder (std::clamp (maxOrd, 1, maxSupportedOrder)),
      transitionSamples (std::max (0, transition))
{
    reset();
}

int SmoothedButterworth::orderForBandType (int bandType) noexcept
{
    switch (bandType)
    {
        case bandtype::highPass18dB: return 3;
        case bandtype::highPass6dB:
        case bandtype::lowPass6dB:   return 1;
        default:                     return 0;
    }
}

std::unique_ptr<SmoothedButterworth> SmoothedButterworth::createForBandType (int bandType, double sampleRate)
{
    const int order = orderForBandType (bandType);
    if (order == 0)
        return nullptr;

    // A rate of 48000 gives 480 samples; the cap keeps the value within int before the cast.
    const int transition = (std::isfinite (sampleRate) && sampleRate > 0.0)
                               ? (int) std::min (std::floor (sampleRate / 100.0), 1.0e9)
                               : 0;
    const Kind k = bandType == bandtype::lowPass6dB ? Kind::lowPass : Kind::highPass;
    return std::make_unique<SmoothedButterworth> (k, order, transition);
}

ButterworthSections SmoothedButterworth::designSections (Kind k, int order, double sampleRate, double cutoffHz) noexcept
{
    ButterworthSections r;
    order = std::clamp (order, 1, maxSupportedOrder);
    const double fc = biquad::clampFrequency (cutoffHz, sampleRate);
    // A cut-off at a quarter of the rate gives tan(pi / 4) = 1. The tangent runs off to infinity
    // at half the rate, hence the clamp first.
    const double kk = std::tan (pi * fc / sampleRate);
    const double k2 = kk * kk;

    for (int p = 0; p < order / 2; ++p)
    {
        const double d = pairDamping[order][p];
        // Order 2 with kk = 1: inv = 1 / 3.4142 = 0.2929, so the low pass gets b = 0.2929, 0.5858,
        // 0.2929 with a1 = 0 and a2 = 0.1716, a gain of exactly 1 at DC.
        const double inv = 1.0 / (1.0 + d * kk + k2);
        auto& s = r.section[r.count++];
        if (k == Kind::lowPass)
        {
            s.b0 = k2 * inv;
            s.b1 = 2.0 * k2 * inv;
            s.b2 = k2 * inv;
        }
        else
        {
            s.b0 = inv;
            s.b1 = -2.0 * inv;
            s.b2 = inv;
        }
        s.a1 = 2.0 * (k2 - 1.0) * inv;
        s.a2 = (1.0 - d * kk + k2) * inv;
        s.inverseA0 = inv;
    }

    if (order % 2 != 0)
    {
        const double inv = 1.0 / (1.0 + kk);
        auto& s = r.section[r.count++];
        if (k == Kind::lowPass)
        {
            s.b0 = kk * inv;
            s.b1 = kk * inv;
        }
        else
        {
            s.b0 = inv;
            s.b1 = -inv;
        }
        s.b2 = 0.0;
        s.a1 = (kk - 1.0) * inv;
        s.a2 = 0.0;
        s.inverseA0 = inv;
    }
    return r;
}

ButterworthSections SmoothedButterworth::designFor (const Params& p) const noexcept
{
    // The order glides as a fraction but a design needs a whole one: going from 1 to 3 passes
    // through order 2 once the value reaches 1.5.
    const int order = std::clamp ((int) std::lround (p.order), 1, maxOrder);
    return designSections (kind, order, p.sampleRate, p.cutoffHz);
}

void SmoothedButterworth::setParams (const Params& p) noexcept
{
    if (! (std::isfinite (p.sampleRate) && p.sampleRate > 0.0 && std::isfinite (p.order) && std::isfinite (p.cutoffHz)))
        return;

    Published next;
    next.params = p;
    // The design does not use gain and Q; non-finite ones would only keep a glide from ending.
    next.params.gainDb = finiteOr (p.gainDb, 0.0);
    next.params.q = finiteOr (p.q, 1.0);
    // Numbers start at 1, which leaves 0 to mean that nothing has been handed over yet.
    next.version = nextVersion.fetch_add (1, std::memory_order_relaxed) + 1;
    published.store (next);
}

bool SmoothedButterworth::hasParams() const noexcept
{
    return published.load().version != 0;
}

SmoothedButterworth::Params SmoothedButterworth::getParams() const noexcept
{
    return published.load().params;
}

double SmoothedButterworth::getMagnitude (double normalisedFrequency) const noexcept
{
    const Published p = published.load();
    if (p.version == 0)
        return 1.0;

    // The closed form of the bilinear design, 1 / sqrt(1 + (tan(w/2) / K)^2N) for the low pass
    // and the inverted ratio for the high pass. Evaluating the sections instead loses digits
    // near DC, where the high pass has its zeros.
    const int order = std::clamp ((int) std::lround (p.params.order), 1, maxOrder);
    const double rate = p.params.sampleRate;
    const double k = std::tan (pi * biquad::clampFrequency (p.params.cutoffHz, rate) / rate);
    const double t = std::tan (pi * normalisedFrequency);
    // At the cut-off t equals k, so the result is 0.7071 for every order. At DC the high pass
    // divides by zero, and the infinite ratio ends as a magnitude of 0.
    const double ratio = kind == Kind::lowPass ? t / k : k / t;
    return 1.0 / std::sqrt (1.0 + std::pow (ratio, 2.0 * order));
}

void SmoothedButterworth::reset() noexcept
{
    for (auto& s : state)
        s.reset();
}

void SmoothedButterworth::pickUpNewParams() noexcept
{
    Published p;
    // When tryLoad yields nothing, seenVersion stays as it was, so the next block tries again.
    if (! published.tryLoad (p) || p.version == seenVersion)
        return;

    seenVersion = p.version;
    target = p.params;
    targetSections = designFor (target);

    // The first parameters must not glide: current still holds the defaults, whose sample rate is
    // 0.
    if (! active || transitionSamples == 0)
    {
        active = true;
        current = target;
        remaining = 0;
    }
    else
    {
        // A repeated hand-over of the same values would glide along a constant: nothing to do.
        remaining = current == target ? 0 : transitionSamples;
    }
}

inline void SmoothedButterworth::filterFrame (const ButterworthSections& s, pair& frame) noexcept
{
    pair x = frame;
    for (int i = 0; i < s.count; ++i)
        x = state[i].step (BiquadPairCoefficients (s.section[i]), x);
    frame = x;
}

void SmoothedButterworth::process (pair* data, int numFrames) noexcept
{
    pickUpNewParams();
    if (! active)
        return;

    int i = 0;
    for (; remaining > 0 && i < numFrames; ++i)
    {
        // Dividing the distance left by the steps left gives a straight line: from 1000 to 1300 Hz
        // in 3 steps goes 1100, 1200, 1300.
        const double r = (double) remaining;
        current.sampleRate += (target.sampleRate - current.sampleRate) / r;
        current.order += (target.order - current.order) / r;
        current.cutoffHz += (target.cutoffHz - current.cutoffHz) / r;
        current.gainDb += (target.gainDb - current.gainDb) / r;
        current.q += (target.q - current.q) / r;
        // Copying the target removes rounding residue, which would make the equality test in
        // pickUpNewParams see a difference and glide for nothing.
        if (--remaining == 0)
            current = target;

        const ButterworthSections s = designFor (current);
        pair x = pairs::finiteOrZero (data[i]);
        filterFrame (s, x);
        data[i] = x;
    }

    // With 100 steps left and 256 frames, the loop above takes 100 and the last 156 are filtered
    // here.
    if (i < numFrames)
    {
        // The steady road keeps the coefficients in registers.
        const ButterworthSections& s = targetSections;
        // With constant coefficients each section can run over the whole stretch in place before
        // the next one reads its output.
        for (int n = 0; n < s.count; ++n)
        {
            const BiquadPairCoefficients c (s.section[n]);
            if (n == 0)
                state[n].process<true> (c, data + i, numFrames - i);
            else
                state[n].process<false> (c, data + i, numFrames - i);
        }
    }

    // The sections are recursive, so a non-finite value in their state would keep feeding back
    // into later blocks.
    for (auto& st : state)
        if (! st.isFinite())
        {
            reset();
            break;
        }
}
} // namespace pallvenor
