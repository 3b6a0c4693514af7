/*
 * Supplies a level detector with settings it can rely on and turns its smoothing steps into
 * readable times. Each block reads threshold, attack and release through one helper that replaces
 * non-finite values and clamps the rest, then passes them to the detector, which carries the
 * envelope. The read-outs go the other way: from the coefficients at the current rate to
 * milliseconds, then to text appended to the percentage.
 */
#include "eq/StripComp.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pallvenor
{
namespace
{
bool isUsable (double v) noexcept { return std::isfinite (v); }

// A value restored from a file may lie outside the range, or be anything at all.
double heldTo (const Parameter& p, double fallback) noexcept
{
    // A threshold of -80 comes out as -50, a NaN as the fallback. The finite test has to come
    // first, because std::clamp would let a NaN through.
    const double v = p.getModulatedValue();
    return isUsable (v) ? std::clamp (v, p.getMinimum(), p.getMaximum()) : fallback;
}
} // namespace

StripComp::StripComp (BiquadPeakEQCoeffs* band)
    : threshold (std::make_unique<BandSettingParameter<DBParameter>> (band, "threshold", minThresholdDb, maxThresholdDb, defaultThresholdDb)),
      attack (std::make_unique<BandSettingParameter<PercentageParameter>> (band, "attack", defaultAttack, 0.0, 1.0)),
      release (std::make_unique<BandSettingParameter<PercentageParameter>> (band, "release", defaultRelease, 0.0, 1.0))
{
    threshold->setIconName ("threshold");
    attack->setIconName ("attack");
    release->setIconName ("release");

    // Both parameters ask this object for their text, and getText tells them apart by address.
    attack->setTextConverter (this);
    release->setTextConverter (this);
}

StripComp::~StripComp() = default;

StripComp::Extras::Extras()
    : ms (std::make_unique<SimpleParameter> ("ms", 0.0, 1.0, 0.0)),
      ratio (std::make_unique<RatioParameter> ("ratio", 0.0)),
      hardness (std::make_unique<PercentageParameter> ("hardness", 0.75, 0.0, 1.0)),
      makeup (std::make_unique<DBParameter> ("makeup", 0.0, 36.0, 0.0)),
      mix (std::make_unique<PercentageParameter> ("mix", 1.0, 0.0, 1.0))
{
    ms->setIconName ("ms");
    ms->addOption (new ParameterOption ("L/R", 0.0));
    ms->addOption (new ParameterOption ("M/S", 1.0));
    ratio->setIconName ("ratio");
    hardness->setIconName ("knee");
    makeup->setIconName ("makeup");
    mix->setIconName ("percentage");
}

StripComp::Extras& StripComp::extras()
{
    // The first request allocates; later ones return the same object, so references handed out
    // earlier stay valid as long as the detector lives.
    if (madeExtras == nullptr)
        madeExtras = std::make_unique<Extras>();
    return *madeExtras;
}

void StripComp::setSampleRate (double rate) noexcept
{
    detector.setSampleRate (rate);
}

double StripComp::getThreshold() const noexcept { return heldTo (*threshold, defaultThresholdDb); }
double StripComp::getAttack() const noexcept    { return heldTo (*attack, defaultAttack); }
double StripComp::getRelease() const noexcept   { return heldTo (*release, defaultRelease); }

void StripComp::computeEnvelope (const SSE2Buffer& sideChain, SSE2Buffer& envelopeOut) noexcept
{
    // Grows only for a block longer than any before.
    envelopeOut.setSize (sideChain.getSize());
    computeEnvelope (sideChain.getData(), envelopeOut.getData(), sideChain.getSize());
}

void StripComp::computeEnvelope (const pair* sideChain, pair* envelopeOut, int numFrames) noexcept
{
    detector.process (sideChain, envelopeOut, numFrames, getThreshold(), getAttack(), getRelease());
}

double StripComp::displayedTimeMs (double step, double rate) noexcept
{
    if (! isUsable (rate) || rate <= 0 || ! isUsable (step))
        return 0;

    // With a step of 0 the smoother never leaves its start, so the time is infinite; the formula
    // below would divide by zero.
    if (step <= 0)
        return std::numeric_limits<double>::infinity();

    // Starting at 0 and driven towards 12, the smoother stands at 12 (1 - (1 - s)^n) after
    // n steps; it reaches 11.9 once (1 - s)^n <= 1/120. Counting step by step would hang
    // for very slow settings.
    double frames = 1;
    // A step of 0.01 gives 4.787 / 0.01005 = 476.4, so 477 frames, or about 5.41 ms at 88.2 kHz.
    // log1p stays accurate for tiny steps. A step of 1 or more arrives in a single frame and must
    // skip the logarithm, which has no finite value there.
    if (step < 1)
        frames = std::max (1.0, std::ceil (std::log (1.0 / 120.0) / std::log1p (-step)));

    return frames / rate * 1000.0;
}

juce::String StripComp::timeText (const juce::String& percentText, double ms)
{
    // Two decimals, halves rounded up.
    const double rounded = isUsable (ms) ? std::floor (ms * 100.0 + 0.5) / 100.0 : ms;
    // A time of 5.408 is appended as " (5.41ms)"; an infinite one arrives here unrounded.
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

} // namespace pallvenor
