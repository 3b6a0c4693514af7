#pragma once

#include "dsp/SSE2Buffer.h"

#include <array>
#include <atomic>

namespace pallvenor
{
/** What one set of oversampling settings comes to: a factor of 2^stages, realised by
    `stages` cascaded 2x steps (polyphase) or by one FIR (linear phase). */
struct OverSamplingSettings
{
    int stages = 0;
    int factor = 1;
    int filterType = 1;

    bool operator== (const OverSamplingSettings& o) const noexcept
    {
        return stages == o.stages && factor == o.factor && filterType == o.filterType;
    }
    bool operator!= (const OverSamplingSettings& o) const noexcept { return ! operator== (o); }
};

namespace oversampling
{
constexpr int polyphase = 0;
constexpr int linearPhase = 1;
constexpr int maxStages = 6;
constexpr int maxFactor = 1 << maxStages;
/** FIR taps per unit of factor; also the linear-phase road's delay in base-rate frames. */
constexpr int tapsPerFactor = 48;
constexpr double minRateLowest = 20000.0;
constexpr double minRateHighest = 1000000.0;

/** The factor/stages rule. The ratio exponent gives 2^ratio; a base rate below minRate raises
    the factor to the smallest power of two that reaches minRate (at most 64x). Out-of-range and
    non-finite inputs are clamped or ignored, never trusted. */
OverSamplingSettings computeSettings (int ratioExponent, int filterType, double minRate, double sampleRate) noexcept;

/** Delay in base-rate frames of an up- and down-sampling round trip with these settings:
    the position of the peak of its impulse response. */
int latencySamples (const OverSamplingSettings& settings) noexcept;

/** Modified Bessel function of order 0 by its power series, summed until the latest term
    is at most 1e-6 of the running sum. */
double besselI0 (double x) noexcept;

/** Number of taps of the linear-phase kernel at a factor: 48 * factor + 1. */
constexpr int kernelTaps (int factor) noexcept { return tapsPerFactor * factor + 1; }

/** Fills h with the kernelTaps(factor) taps of the linear-phase kernel: a Kaiser-windowed
    (beta 10) sinc whose cut-off sits at 0.4875 of the base rate, DC gain close to 1. */
void designKernel (int factor, double* h) noexcept;
} // namespace oversampling

/** Up-samples a buffer of pairs before an element's DSP and down-samples it afterwards, with the
    settings it was last configured with: cascaded polyphase allpass half-band stages, or one
    linear-phase FIR.

    Storage is allocated by prepare() (or by the first configuration that oversamples), never while
    processing: blocks of any length are worked through in chunks. The caller sizes the buffers it
    passes (up to maxBlock * factor frames for the oversampled side) before processing. */
class OverSamplingRenderer
{
public:
    OverSamplingRenderer() noexcept;
    virtual ~OverSamplingRenderer();

    OverSamplingRenderer (const OverSamplingRenderer&) = delete;
    OverSamplingRenderer& operator= (const OverSamplingRenderer&) = delete;

    /** Allocates all storage for any factor; call it off the audio thread before processing. */
    void prepare();

    /** Rebuild from plain settings: with stages > 0 all filter state is cleared and the FIR
        kernel is designed for the factor; with stages 0 the filters are left as they are. */
    void configure (const OverSamplingSettings& newSettings);
    const OverSamplingSettings& getSettings() const noexcept { return current; }
    /** Any thread, without the lock that serialises the configuration: the stages in force, for
        a road deciding whether it oversamples at all. */
    int getStagesInForce() const noexcept { return stagesInForce.load (std::memory_order_acquire); }
    int getLatencySamples() const noexcept { return oversampling::latencySamples (current); }

    /** The filters run on 256-bit registers where the processor and the system support them,
        each lane with the same operations in the same order as on 128-bit ones: both give the
        same bits.
        Off forces the 128-bit form everywhere (for comparing the two). Not while processing. */
    void allowWideRegisters (bool allowed) noexcept;
    bool usesWideRegisters() const noexcept { return wide; }

    /** out gets in.size * factor frames. At factor 1 the two buffers swap storage. in and out
        must be different buffers. */
    void upsample (SSE2Buffer& in, SSE2Buffer& out);
    /** out gets in.size / factor frames; in's frames may be overwritten. At factor 1 the two
        buffers swap storage. */
    void downsample (SSE2Buffer& in, SSE2Buffer& out);

private:
    static constexpr int sections = 5;

    struct AllpassChain
    {
        pair x1[sections];
        pair y1[sections];
    };

    /** One 2x stage: chain A on the even phase, chain B on the odd one. */
    struct Stage
    {
        AllpassChain a, b;
    };

    static void clearStage (Stage& s) noexcept;
    static void interpolate (Stage& s, const pair* in, int n, pair* out, bool wide) noexcept;
    static void decimate (Stage& s, const pair* in, int nOut, pair* out, bool wide) noexcept;

    void upsamplePolyphase (const pair* in, int n, pair* out) noexcept;
    void downsamplePolyphase (pair* in, int nOut, pair* out) noexcept;
    /** m frames of the interpolator from the window x (historyFrames frames lead frame 0). */
    void interpolateLinear (const pair* x, int m, pair* out) noexcept;
    void upsampleLinear (const pair* in, int n, pair* out) noexcept;
    void downsampleLinear (const pair* in, int nOut, pair* out) noexcept;

    OverSamplingSettings current { 0, 1, oversampling::linearPhase };
    std::atomic<int> stagesInForce { 0 };

    std::array<Stage, oversampling::maxStages> upStages {};
    std::array<Stage, oversampling::maxStages> downStages {};

    bool prepared = false;
    bool wide = false;
    int kernelSize = 1;
    SSE2Buffer upKernel;     // per phase, 49 taps each, factor folded in
    SSE2Buffer upKernelWide; // per two phases, 49 taps each as {phase p, phase p + 1}
    SSE2Buffer downKernel;   // kernelSize taps
    SSE2Buffer upWork;       // interpolation history followed by the first frames of a block
    SSE2Buffer downWork;     // per phase of the input: its delay line followed by a chunk
    SSE2Buffer scratch;      // intermediate polyphase stages
};
} // namespace pallvenor
