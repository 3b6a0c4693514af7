#pragma once

#include "JuceHeader.h"
#include "chain/SSE2Buffer.h"

namespace pallvenor
{
/** Adds harmonics to a stereo signal of pairs: the EQ's input and output stages.

    The transfer reads plain values (type, mix) so the element that owns the parameters only
    has to hand them over; `process` is the transfer itself with the values passed in. Each
    lane keeps its own state. */
class Saturation
{
public:
    enum Type { off = 0, soft = 1, agressive = 2, full = 3 };

    static constexpr double defaultType = full, defaultMix = 0.0, defaultThresholdDb = 0.0;

    Saturation() = default;

    /** Rounded to a whole option and held within 0 .. 3; non-finite values are ignored. */
    void setType (double t) noexcept;
    /** 0 .. 1; non-finite values are ignored. */
    void setMix (double m) noexcept;
    /** -128 .. 128 dB; stored with the stage, the transfer does not read it. */
    void setThreshold (double dB) noexcept;
    double getType() const noexcept      { return type; }
    double getMix() const noexcept       { return mix; }
    double getThreshold() const noexcept { return thresholdDb; }

    /** The oversampler's rate notification: new DC-blocker coefficient, smoothing restarts
        from 0, the DC blockers keep their memory. Non-finite or non-positive rates are ignored. */
    void sampleRateChanged (double rate) noexcept;
    double getSampleRate() const noexcept { return sampleRate; }

    /** In place on every pair of the buffer, with the current type and mix. */
    void processOversampled (SSE2Buffer& pairs) noexcept;

    /** The transfer with explicit type and mix. Type 0 or mix 0 leaves the frames untouched,
        and so does an unknown rate, so a stage never outputs garbage before it is prepared.
        Any type other than 0, 1 and 3 acts as "Agressive". */
    void process (pair* frames, int numFrames, double typeValue, double mixValue) noexcept;

private:
    void processSoftOrAgressive (pair* frames, int numFrames, double k, double drive) noexcept;
    void processFull (pair* frames, int numFrames, double drive) noexcept;

    struct DCBlocker
    {
        pair previousInput {};
        pair output {};
    };

    double type = defaultType;
    double mix = defaultMix;
    double thresholdDb = defaultThresholdDb;

    double sampleRate = 0;
    double dcCoefficient = 0;
    pair s1 {}, s2 {}, s3 {}, s4 {};
    DCBlocker d1, d2;

    JUCE_DECLARE_NON_COPYABLE (Saturation)
};
} // namespace pallvenor
