#pragma once

#include "dsp/Biquad.h"
#include "dsp/BiquadCascade.h"
#include "dsp/BiquadDesign.h"
#include "dsp/LevelDetector.h"
#include "dsp/SSE2Buffer.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace pallvenor
{
class SmoothedButterworth;

/** Everything a band's processing reads, published by the band's model as one snapshot whenever
    one of them changes, on the thread that changed it; the audio thread takes it once per block.
    Plain words only, so it travels through SeqLocked. */
struct BandSettings
{
    BiquadCoefficients coefficients; // the design the glide heads for
    double w0 = 0.0, a = 1.0, width = 1.0;
    std::int64_t type = 0;
    std::int64_t channel = 0;        // a bandchannel code

    double gainDb = 0.0;             // the band's gain; its magnitude is the dynamic band's reach
    double ratio = 0.0;              // -1..1; 0 is a static band
    std::int64_t dynamicsBypassed = 0;
    double rangeDb = 0.0;            // added after the band, in dB
    double thresholdDb = 0.0, attack = 0.0, release = 0.3;

    /** The dynamic band's reach as the band reads it, in single precision. */
    float reachDb() const noexcept { return (float) std::abs (gainDb); }
    bool isDynamic() const noexcept { return reachDb() != 0.0f && ratio != 0.0 && dynamicsBypassed == 0; }
};

/** The body of one band's minimum-phase processing, apart from any model: the channel
    encoding, the gliding biquad (or a smoothed Butterworth slope), and the blend of a dynamic
    band between dry and filtered by the detector's envelope. Audio thread, except prepare and
    reset, which the caller serialises with processing. */
class BandKernel
{
public:
    /** The glide's per-frame step for a processing rate (it refers to 44.1 kHz). */
    void prepare (double sampleRate) noexcept;
    /** Silent memory and the glide standing at the target. */
    void reset (const BandSettings& target) noexcept;

    /** Filters n frames of in into out on the settings' channel; a slope, when given, replaces
        the biquad. in and out may be the same frames only on the "all" channel: the others
        rebuild the pair from the unfiltered input. */
    void filter (const BandSettings& settings, SmoothedButterworth* slope, const pair* in, pair* out, int n) noexcept;

    /** A dynamic band: blends io (the dry frames, overwritten) with the filtered frames by the
        envelope, then applies the range. Answers the last frame's dynamic gain, or lastGain
        for an empty block. */
    static double blend (const BandSettings& settings, pair* io, const pair* filtered, const pair* envelope,
                         int n, double lastGain) noexcept;

    /** A dynamic band on both channels, settled, whose side chain is its own input, in one
        pass: its biquad, the detector band's biquad (when one is given; it too settled on both
        channels), the detector and the blend, stretch by stretch in the first-level cache with
        no block-long buffer in between. The same, frame for frame, as filter, the detector
        band's filter, LevelDetector::process and blend one after another. Answers the last
        frame's dynamic gain, or lastGain for an empty block. */
    static double processDynamic (BandKernel& band, const BandSettings& settings, BandKernel* detectorBand,
                                  const BandSettings* detectorSettings, LevelDetector& detector, pair* io, int n,
                                  double lastGain) noexcept;

    /** Whether filter() would run this block as one plain biquad in place: a settled band
        without a slope on the "all" channel (a dynamic band's blend is the caller's). */
    bool runsAsBiquad (const BandSettings& settings, const SmoothedButterworth* slope) const noexcept;
    /** Such a block's biquad, for a pass that runs it along with other bands' in place of
        filter(); the glide is left where filter() would leave it after n frames. */
    CascadeStage settledStage (const BandSettings& settings, int n) noexcept;

    double getGlidedW0() const noexcept { return glideW0; }

private:
    void glide (const BandSettings& target, pair* data, int n) noexcept;
    bool isGliding (const BandSettings& target) const noexcept
    {
        return std::abs (glideW0 - target.w0) > 1.0e-8 || std::abs (glideA - target.a) > 1.0e-8
            || std::abs (glideQ - target.width) > 1.0e-8;
    }

    BiquadState state;
    double glideW0 = 0.0, glideA = 1.0, glideQ = 1.0;
    // the sine and cosine of the last w0 the glide designed with, kept from block to block
    double trigW0 = std::numeric_limits<double>::quiet_NaN(), trigSin = 0.0, trigCos = 1.0;
    double k = 0.001, oneMinusK = 0.999;
};
} // namespace pallvenor
