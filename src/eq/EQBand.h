#pragma once

#include "chain/MultiFXChainElement.h"
#include "dsp/Biquad.h"
#include "dsp/SSE2Buffer.h"
#include "eq/BiquadPeakEQCoeffs.h"
#include "parameters/ParameterList.h"

#include <atomic>

namespace pallvenor
{
/** One biquad band as a chain element: the coefficient object with a channel target, the gain-Q
    interaction and a direct-form-I filter over stereo pairs. Coefficients are taken once per
    block, so a change takes effect at the next block; both lanes are filtered whatever the
    channel says (routing is the scene band's). */
class EQBand : public MultiFXChainElement,
               public BiquadPeakEQCoeffs
{
public:
    PALLVENOR_XMLABLE_TYPE ("MultiFXChainElement")

    /** x1, x2, y1, y2, then (w0, A). */
    static constexpr int numStatePairs = 5;

    EQBand();
    ~EQBand() override;

    /** Sets the rate and recalculates, then prepares the element. */
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    /** Zeroes x1, x2, y1, y2 and writes (w0, A) into the fifth pair (lane 0 w0, lane 1 A). */
    void resetState (pair* state) noexcept override;
    /** Filters the buffer in place; state holds numStatePairs pairs kept between blocks. */
    void processOversampled (SSE2Buffer& buffer, pair* state) noexcept override;
    virtual bool isViewed() const { return true; }
    bool isActive() const override { return audible.load (std::memory_order_relaxed); }
    bool isActive() override { return audible.load (std::memory_order_relaxed); }

    /** The coefficient object's rate (the element's is MultiFXChainElement::getSampleRate). */
    using BiquadPeakEQCoeffs::getSampleRate;
    using BiquadPeakEQCoeffs::recalculate;

    /** The chain element's content with "chan" beside the parameter list. */
    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

    /** Caches the channel index, then the coefficients. */
    void updateCoefficients (Change changed) noexcept override;
    double getMinFrequency() const override { return minFrequency; }
    double getMaxFrequency() const override { return maxFrequency; }
    /** The width's Q; for peaks times |gain dB| / 24 * gain-Q interaction + 1. */
    double getQ() const override;
    double getDesignQ() const override;

    /** Sets the gain value when it differs. */
    void setGain (double normalisedGain);

    /** "chan": 0 all, 1 left, 2 right, 3 mid, 4 side. */
    void setChannelValue (double v)         { channelParameter.setValue (v); }
    double getChannelValue() const noexcept { return channelParameter.getValue(); }
    int getChannelIndex() const noexcept    { return channelIndex.load (std::memory_order_relaxed); }

    /** "gainQinteraction", 0..2 (0 % to 200 %). */
    void setGainQInteraction (double v) { gainQParameter.setValue (v); }
    /** The stored value held to 0..2. */
    double getGainQInteraction() const noexcept;
    /** With the block's modulation folded in, held to 0..2. */
    double getDesignGainQInteraction() const noexcept;

    /** "passes": shown by the band editors, read by no processing and not stored. */
    void setPasses (int p) { passesParameter.setValue (p); }
    int getPasses() const noexcept { return (int) passesParameter.getValue(); }

    TargetChannelParameter& getChannelParameter() noexcept { return channelParameter; }
    PercentageParameter& getGainQInteractionParameter() noexcept { return gainQParameter; }
    SteppedParameter& getPassesParameter() noexcept { return passesParameter; }

    /** The element's parameter list receives frequency, gain, width, type and "gainQinteraction";
        "chan" is stored as an object of its own beside it. */
    using MultiFXChainElement::getParameterList;

    /** The mute/solo item's audible flag, until the band is an audio item. */
    void setAudible (bool a) noexcept { audible.store (a, std::memory_order_relaxed); }

private:
    std::atomic<int> channelIndex { 0 };
    std::atomic<bool> audible { true };
    double minFrequency = 20.0, maxFrequency = 20000.0;
    BandSettingParameter<TargetChannelParameter> channelParameter { this };
    BandSettingParameter<PercentageParameter> gainQParameter { this, "gainQinteraction", 0.0, 0.0, 2.0 };
    SteppedParameter passesParameter { "passes", 8, false };
    BiquadCoefficients blockCoefficients; // audio thread: the last complete set read
};

/** Direct form I over pairs with one set of coefficients: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
    Non-finite input samples are taken as 0 so that a NaN never reaches the state; state that
    still turns non-finite (an overflowing input) is zeroed at the end of the block. */
void processDirectFormI (const BiquadCoefficients& c, pair* data, int numFrames, pair* state) noexcept;
} // namespace pallvenor
