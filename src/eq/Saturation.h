#pragma once

#include "JuceHeader.h"
#include "chain/MultiFXChainElement.h"
#include "dsp/Saturation.h"

namespace pallvenor
{
/** Adds harmonics to a stereo signal of pairs: the EQ's input and output stages, each a chain
    element with its own oversampling and dry/wet mix.

    It appends "threshold", "type" and "mix" to the element's parameters in that order; the
    transfer reads "type" and "mix" at each block. The transfer and the stage's road are the
    DSP floor's; `process` is the transfer itself with the values passed in, `render` the road
    an owner runs on base-rate pairs. Each lane keeps its own state. */
class Saturation : public MultiFXChainElement
{
public:
    enum Type { off = SaturationTransfer::off, soft = SaturationTransfer::soft,
                agressive = SaturationTransfer::agressive, full = SaturationTransfer::full };

    static constexpr double defaultType = full, defaultMix = 0.0, defaultThresholdDb = 0.0;

    Saturation();
    ~Saturation() override;

    SimpleParameter& getTypeParameter() noexcept   { return *type; }
    PercentageParameter& getMixParameter() noexcept { return *mix; }
    DBParameter& getThresholdParameter() noexcept  { return *threshold; }

    /** Set the parameters (held to their ranges, a type to a whole option; non-finite values
        are ignored). */
    void setType (double t)       { type->setValue (t); }
    void setMix (double m)        { mix->setValue (m); }
    void setThreshold (double dB) { threshold->setValue (dB); }
    double getType() const noexcept      { return type->getValue(); }
    double getMix() const noexcept       { return mix->getValue(); }
    double getThreshold() const noexcept { return threshold->getValue(); }

    /** The oversamplers' rate notification: the rate of the oversampler in force, a new
        DC-blocker coefficient, smoothing restarts from 0, the DC blockers keep their memory.
        Non-finite or non-positive rates are ignored. */
    void sampleRateChanged (double rate) override;
    /** The rate the transfer runs at (0 until an oversampler has told one). */
    double getProcessingRate() const noexcept { return road.getTransfer().getProcessingRate(); }

    /** In place on every pair of the buffer, with the current type and mix. */
    void processOversampled (SSE2Buffer& pairs) noexcept;
    /** The element road's form; the stage keeps no filter state there. */
    void processOversampled (SSE2Buffer& pairs, pair* /*state*/) override { processOversampled (pairs); }

    /** Sets the rate the transfer runs at, as a notification does. */
    void setProcessingRate (double rate) noexcept;

    /** The transfer with explicit type and mix. Type 0 or mix 0 leaves the frames untouched,
        and so does an unknown rate, so a stage never outputs garbage before it is prepared.
        Any type other than 0, 1 and 3 acts as "Agressive". */
    void process (pair* frames, int numFrames, double typeValue, double mixValue) noexcept;

    /** What a block reads: type and mix with their modulation folded in, and the element's dry
        and wet gains. */
    SaturationSettings getBlockSettings() const noexcept;
    /** The stage's whole road on one base-rate pair buffer, in place (audio thread): the block's
        modulation of type and mix, then the DSP floor's road under both oversampler locks. */
    void render (SSE2Buffer& pairs);

private:
    DBParameter* threshold;
    SimpleParameter* type;
    PercentageParameter* mix;

    SaturationRoad road;
    // The road's first kernel, made with the element and kept for its life.
    OverSamplingRenderer* firstKernel = nullptr;
    // Audio thread: the last road run was passed over (its dry line restarted, nothing since).
    bool passedOver = false;

    JUCE_DECLARE_NON_COPYABLE (Saturation)
};
} // namespace pallvenor
