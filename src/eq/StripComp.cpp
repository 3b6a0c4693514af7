#include "eq/StripComp.h"
#include "dsp/VectorMath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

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

// A value restored from a file may lie outside the range, or be anything at all.
double heldTo (const Parameter& p, double fallback) noexcept
{
    const double v = p.getValue();
    return isUsable (v) ? std::clamp (v, p.getMinimum(), p.getMaximum()) : fallback;
}
} // namespace

StripComp::StripComp()
    : threshold (std::make_unique<DBParameter> ("threshold", minThresholdDb, maxThresholdDb, defaultThresholdDb)),
      attack (std::make_unique<PercentageParameter> ("attack", defaultAttack, 0.0, 1.0)),
      release (std::make_unique<PercentageParameter> ("release", defaultRelease, 0.0, 1.0)),
      ms (std::make_unique<SimpleParameter> ("ms", 0.0, 1.0, 0.0)),
      ratio (std::make_unique<RatioParameter> ("ratio", 0.0)),
      hardness (std::make_unique<PercentageParameter> ("hardness", 0.75, 0.0, 1.0)),
      makeup (std::make_unique<DBParameter> ("makeup", 0.0, 36.0, 0.0)),
      mix (std::make_unique<PercentageParameter> ("mix", 1.0, 0.0, 1.0))
{
    threshold->setIconName ("threshold");
    attack->setIconName ("attack");
    release->setIconName ("release");
    ms->setIconName ("ms");
    ms->addOption (new ParameterOption ("L/R", 0.0));
    ms->addOption (new ParameterOption ("M/S", 1.0));
    ratio->setIconName ("ratio");
    hardness->setIconName ("knee");
    makeup->setIconName ("makeup");
    mix->setIconName ("percentage");

    attack->setTextConverter (this);
    release->setTextConverter (this);
}

StripComp::~StripComp() = default;

void StripComp::setSampleRate (double rate) noexcept
{
    if (! isUsable (rate) || rate <= 0)
        return;

    sampleRate = rate;
    envelope = 0;
}

double StripComp::getThreshold() const noexcept { return heldTo (*threshold, defaultThresholdDb); }
double StripComp::getAttack() const noexcept    { return heldTo (*attack, defaultAttack); }
double StripComp::getRelease() const noexcept   { return heldTo (*release, defaultRelease); }

StripComp::Coefficients StripComp::computeCoefficients (double a, double r, double rate) noexcept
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

void StripComp::computeEnvelope (const SSE2Buffer& sideChain, SSE2Buffer& envelopeOut) noexcept
{
    // Grows only for a block longer than any before.
    envelopeOut.setSize (sideChain.getSize());
    computeEnvelope (sideChain.getData(), envelopeOut.getData(), sideChain.getSize());
}

void StripComp::computeEnvelope (const pair* sideChain, pair* envelopeOut, int numFrames) noexcept
{
    if (numFrames <= 0)
        return;

    if (sampleRate <= 0)
    {
        for (int i = 0; i < numFrames; ++i)
            envelopeOut[i] = splat (0.0);
        return;
    }

    const Coefficients c = getCoefficients();
    const double ka = c.attackCoefficient, kr = c.releaseCoefficient;
    const double thresholdGain = std::pow (10.0, getThreshold() / 20.0);
    double e = envelope;

    auto peakOf = [thresholdGain] (pair x) noexcept {
        const double p = std::max (finiteMagnitude (leftOf (x)), finiteMagnitude (rightOf (x))) / thresholdGain;
        return std::min (std::max (p, 1e-200), DBL_MAX);
    };
    auto follow = [&e, ka, kr] (double log10Peak) noexcept {
        const double over = std::max (0.0, 20.0 * log10Peak);
        const double k = over > e ? ka : kr;
        e = (1.0 - k) * over + k * e;
        return splat (e);
    };

    // The logarithms of two frames share one call; the smoothing itself is serial.
    int i = 0;
    for (; i + 1 < numFrames; i += 2)
    {
        const pair logs = vmath::log10 (_mm_set_pd (peakOf (sideChain[i + 1]), peakOf (sideChain[i])));
        envelopeOut[i] = follow (logs[0]);
        envelopeOut[i + 1] = follow (logs[1]);
    }
    if (i < numFrames)
        envelopeOut[i] = follow (std::log10 (peakOf (sideChain[i])));

    envelope = e;
}

double StripComp::displayedTimeMs (double step, double rate) noexcept
{
    if (! isUsable (rate) || rate <= 0 || ! isUsable (step))
        return 0;

    if (step <= 0)
        return std::numeric_limits<double>::infinity();

    // Starting at 0 and driven towards 12, the smoother stands at 12 (1 - (1 - s)^n) after
    // n steps; it reaches 11.9 once (1 - s)^n <= 1/120. Counting step by step would hang
    // for very slow settings.
    double frames = 1;
    if (step < 1)
        frames = std::max (1.0, std::ceil (std::log (1.0 / 120.0) / std::log1p (-step)));

    return frames / rate * 1000.0;
}

juce::String StripComp::timeText (const juce::String& percentText, double ms)
{
    // Two decimals, halves rounded up.
    const double rounded = isUsable (ms) ? std::floor (ms * 100.0 + 0.5) / 100.0 : ms;
    return percentText + " (" + juce::String (rounded, 2) + "ms)";
}

juce::String StripComp::getText (Parameter& parameter)
{
    if (&parameter == attack.get())
        return timeText (attack->PercentageParameter::getText (parameter), getAttackTimeMs());

    if (&parameter == release.get())
        return timeText (release->PercentageParameter::getText (parameter), getReleaseTimeMs());

    return {};
}

double StripComp::dynamicGain (double envelopeDb, double ratio, double gainDb) noexcept
{
    const double g = std::abs (gainDb);
    if (! isUsable (envelopeDb) || ! isUsable (ratio) || ! isUsable (g) || g == 0 || ratio == 0)
        return 0;

    return std::max (0.0, std::min (envelopeDb * std::abs (ratio), g)) / g;
}
} // namespace pallvenor
