#pragma once

#include "JuceHeader.h"
#include "dsp/LevelDetector.h"
#include "dsp/SSE2Buffer.h"
#include "eq/BandParameters.h"
#include "parameters/ParameterKinds.h"

#include <memory>

namespace pallvenor
{
/** Level detector of a dynamic band: per frame, how many decibels the side chain's peak
    lies above the threshold, smoothed with separate attack and release.

    It owns its parameters; the band lists "threshold", "attack" and "release" among its own.
    The audio side reads their values at each block and holds them to their ranges, so values
    restored without range limits never reach the envelope. */
class StripComp : public ParameterTextConverter,
                  public ParameterInteractionListener
{
public:
    static constexpr double minThresholdDb = -50.0, maxThresholdDb = 0.0;
    static constexpr double defaultThresholdDb = 0.0, defaultAttack = 0.0, defaultRelease = 0.3;

    using Coefficients = LevelDetector::Coefficients;

    /** With a band, changes of threshold, attack and release reach the band's published
        settings on the thread that made them. */
    explicit StripComp (BiquadPeakEQCoeffs* band = nullptr);
    ~StripComp() override;

    /** Stores the rate and restarts the envelope from 0. Non-finite or non-positive rates are ignored. */
    void setSampleRate (double rate) noexcept;
    double getSampleRate() const noexcept { return detector.getSampleRate(); }

    /** The envelope follower itself, which the band runs with its published settings. */
    LevelDetector& getLevelDetector() noexcept { return detector; }

    DBParameter& getThresholdParameter() noexcept       { return *threshold; }
    PercentageParameter& getAttackParameter() noexcept  { return *attack; }
    PercentageParameter& getReleaseParameter() noexcept { return *release; }
    // A band's detector never uses these: they are made on first request, so a band does not
    // carry them.
    SimpleParameter& getMsParameter()          { return *extras().ms; }
    RatioParameter& getRatioParameter()        { return *extras().ratio; }
    PercentageParameter& getHardnessParameter() { return *extras().hardness; }
    DBParameter& getMakeupParameter()          { return *extras().makeup; }
    PercentageParameter& getMixParameter()     { return *extras().mix; }

    /** Set the parameters (held to their ranges; non-finite values are ignored). */
    void setThreshold (double dB)      { threshold->setValue (dB); }
    void setAttack (double amount)     { attack->setValue (amount); }
    void setRelease (double amount)    { release->setValue (amount); }

    /** The values the detector works with: the parameters' values, modulation included, held to
        their ranges. */
    double getThreshold() const noexcept;
    double getAttack() const noexcept;
    double getRelease() const noexcept;

    /** The envelope carried between blocks, in dB above the threshold. */
    double getEnvelope() const noexcept { return detector.getEnvelope(); }

    /** Steps for the given settings. They refer to 88.2 kHz and are held within [0, 1]:
        unbounded, an attack of 0 below 88.2 kHz would overshoot the detected level. */
    static Coefficients computeCoefficients (double attack, double release, double rate) noexcept
    {
        return LevelDetector::computeCoefficients (attack, release, rate);
    }
    Coefficients getCoefficients() const noexcept { return computeCoefficients (getAttack(), getRelease(), getSampleRate()); }

    /** Writes one envelope value per frame of sideChain into both lanes of envelopeOut, which
        is sized to the side chain's length. Before a rate is known the envelope is 0 and the
        state is left alone. */
    void computeEnvelope (const SSE2Buffer& sideChain, SSE2Buffer& envelopeOut) noexcept;
    void computeEnvelope (const pair* sideChain, pair* envelopeOut, int numFrames) noexcept;

    /** Time in ms that a smoother with this step needs to get from 0 to 11.9 when driven
        towards 12 (the read-out of the attack and release controls); 0 while the rate is unknown. */
    static double displayedTimeMs (double step, double rate) noexcept;
    double getAttackTimeMs() const noexcept  { return displayedTimeMs (getCoefficients().attackStep, getSampleRate()); }
    double getReleaseTimeMs() const noexcept { return displayedTimeMs (getCoefficients().releaseStep, getSampleRate()); }

    /** The read-out text of attack or release: the percentage text followed by " (12.34ms)". */
    static juce::String timeText (const juce::String& percentText, double ms);

    /** The read-outs of "attack" and "release" (the detector is their text converter); the
        empty text for any other parameter. */
    juce::String getText (Parameter& parameter) override;

    /** Share of the filtered signal a dynamic band blends in for an envelope of envelopeDb,
        with its ratio (-1 .. 1) and its gain magnitude gainDb: min(e |ratio|, g) / g, in [0, 1].
        0 when the band is not dynamic (ratio or gain 0) or a value is not finite. */
    static double dynamicGain (double envelopeDb, double ratio, double gainDb) noexcept
    {
        return LevelDetector::dynamicGain (envelopeDb, ratio, gainDb);
    }

private:
    std::unique_ptr<DBParameter> threshold;
    std::unique_ptr<PercentageParameter> attack, release;
    struct Extras
    {
        Extras();
        std::unique_ptr<SimpleParameter> ms;
        std::unique_ptr<RatioParameter> ratio;
        std::unique_ptr<PercentageParameter> hardness;
        std::unique_ptr<DBParameter> makeup;
        std::unique_ptr<PercentageParameter> mix;
    };
    Extras& extras();
    std::unique_ptr<Extras> madeExtras;

    LevelDetector detector;

    JUCE_DECLARE_NON_COPYABLE (StripComp)
};
} // namespace pallvenor
