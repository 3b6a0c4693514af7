#pragma once

#include "dsp/Biquad.h"
#include "dsp/BiquadDesign.h"
#include "dsp/SSE2Buffer.h"
#include "dsp/SeqLocked.h"

#include <cstdint>
#include <memory>

namespace pallvenor
{
/** Butterworth sections of one design: the bilinear transform of the analogue prototype with the
    cut-off pre-warped (K = tan(pi fc / rate)); second-order sections for the pole pairs, then a
    first-order one (b2 = a2 = 0) for an odd order. */
struct ButterworthSections
{
    static constexpr int maxSections = 2;
    BiquadCoefficients section[maxSections];
    int count = 0;

    double magnitude (double w) const noexcept;
};

/** A low- or high-pass Butterworth design of order 1 to maxOrder over one channel of pairs (each
    lane keeps its own state), direct form I per section, with smoothed parameter changes.

    Parameters are [sample rate, order, cut-off Hz, gain dB, Q]; the design uses the first three.
    The first parameters take effect at once. Each later change glides there over the transition
    length: every parameter moves linearly from where it is, and the sections are redesigned each
    sample; a change during a glide restarts it from the current point. Until parameters arrive the
    audio passes unchanged. The cut-off is kept below Nyquist.

    setParams and getMagnitude may be called from any thread; process and reset from the audio
    thread only. */
class SmoothedButterworth
{
public:
    enum class Kind
    {
        lowPass,
        highPass
    };

    struct Params
    {
        double sampleRate = 0.0;
        double order = 1.0;
        double cutoffHz = 0.0;
        double gainDb = 0.0;
        double q = 1.0;

        bool operator== (const Params& o) const noexcept
        {
            return sampleRate == o.sampleRate && order == o.order && cutoffHz == o.cutoffHz
                && gainDb == o.gainDb && q == o.q;
        }
    };

    static constexpr int maxSupportedOrder = 4;

    /** transitionSamples below 0 count as 0. */
    SmoothedButterworth (Kind kind, int maxOrder, int transitionSamples);

    /** The design a band type is filtered with (8: high pass order 3, 9: high pass order 1,
        10: low pass order 1), gliding over rate / 100 samples (none while the rate is unknown);
        null for other types. */
    static std::unique_ptr<SmoothedButterworth> createForBandType (int bandType, double sampleRate);
    /** The order a band type hands over: 3 for type 8, 1 for 9 and 10, 0 for others. */
    static int orderForBandType (int bandType) noexcept;

    static ButterworthSections designSections (Kind kind, int order, double sampleRate, double cutoffHz) noexcept;

    /** Ignored when the rate, order or cut-off is not finite or the rate is not positive. */
    void setParams (const Params& p) noexcept;
    bool hasParams() const noexcept;
    /** The newest parameters handed over (what a glide heads for). */
    Params getParams() const noexcept;
    /** Magnitude of the target design at a frequency given as a fraction of the sample rate. */
    double getMagnitude (double normalisedFrequency) const noexcept;

    void process (pair* data, int numFrames) noexcept;
    void process (SSE2Buffer& buffer) noexcept { process (buffer.getData(), buffer.getSize()); }
    /** Zeroes the filter state. */
    void reset() noexcept;

    Kind getKind() const noexcept               { return kind; }
    int getMaxOrder() const noexcept            { return maxOrder; }
    int getTransitionSamples() const noexcept   { return transitionSamples; }
    /** Samples left in the current glide (audio thread). */
    int getRemainingTransition() const noexcept { return remaining; }

private:
    struct Published
    {
        Params params;
        std::uint64_t version = 0;
    };

    ButterworthSections designFor (const Params& p) const noexcept;
    void pickUpNewParams() noexcept;
    void filterFrame (const ButterworthSections& s, pair& frame) noexcept;

    const Kind kind;
    const int maxOrder;
    const int transitionSamples;
    SeqLocked<Published> published;
    std::atomic<std::uint64_t> nextVersion { 0 };

    // audio thread
    std::uint64_t seenVersion = 0;
    bool active = false;
    int remaining = 0;
    Params current, target;
    ButterworthSections targetSections;
    BiquadState state[ButterworthSections::maxSections];
};
} // namespace pallvenor
