#pragma once

#include "dsp/FFTWrapper.h"
#include "dsp/SSE2Buffer.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace pallvenor
{
class SpectralFilter;

/** One of a filter's two FFT workers: transforms a window of N frames, applies the filter's
    gains and transforms back, on its own thread. */
class FFTRenderer : public juce::Thread
{
public:
    explicit FFTRenderer (SpectralFilter& owner);
    ~FFTRenderer() override;

    /** Ends the thread and waits for it (never while the caller holds the response lock). */
    void stop();
    /** Sizes and clears the buffers for an order and forgets every job. Only while stopped. */
    void reset (int order);
    /** Starts the thread at the lowest real-time priority where the system allows (above the
        message thread, below any real-time audio thread), else at the highest normal one. Once
        running it stays below the thread that pushes the blocks (see followAudioThread). */
    void begin();

    /** Audio thread: job number id is the window of N frames of the ring starting at start
        (wrapping). The worker copies it itself, so the caller must leave those frames alone
        until it has taken the result. */
    void hand (const DelaySS2E& ring, int start, std::int64_t id);
    /** Audio thread: waits until job id, the one handed last, has finished and answers its
        result (N frames). Results alternate between two buffers, so a result stays as it is
        while the worker runs the next job it is handed. */
    const pair* take (std::int64_t id);
    /** Audio thread: runs job id on the calling thread, for a result due within the block being
        pushed, before any worker could deliver it. take (id) then answers at once. */
    void compute (const DelaySS2E& ring, int start, std::int64_t id);

    bool startedRealtime() const noexcept { return realtime.load(); }

    void run() override;

private:
    void transform (const DelaySS2E& ring, int start, pair* output);
    void followAudioThread();

    SpectralFilter& filter;
    std::unique_ptr<FFTRealFixLen> fft;
    SSE2Buffer outputs[2]; // used by turns
    int order = 0;
    int length = 0;

    std::mutex lock;
    std::condition_variable wake, done;
    // Job numbers rather than a reusable signal: a finish reported for an older job can
    // never be mistaken for the finish of the one being waited for.
    std::int64_t handed = 0;
    std::int64_t finished = 0;
    const DelaySS2E* window = nullptr;
    int windowStart = 0;
    int outputInUse = 0;
    bool exitRequested = false;
    std::atomic<bool> realtime { false };
    int followedScheduling = -1;

    JUCE_DECLARE_NON_COPYABLE (FFTRenderer)
};

/** Filters a stream of pairs in the frequency domain with a magnitude-only response per
    coefficient, so the filter has linear phase. The audio thread only copies frames; the
    transforms run on two worker threads.

    Each window of N = 2^order frames, taken every H = N / 2 frames, is filtered by one
    worker; results overlap by H frames with a linear crossfade. Every result is placed so
    that the delay is getLatencySamples() for any sequence of block lengths.

    The audio thread's work is the same for every frame: it neither copies a window to a
    worker nor a result out of one at a hop, it hands positions and reads the two
    overlapping results where the workers left them.

    An inactive filter holds no buffers and runs no workers: switching it on makes them (on the
    thread that switches, never the audio thread, which meanwhile gets silence), switching it off
    gives them back. */
class SpectralFilter : public DelaySS2E::ConstantBlockListener
{
public:
    /** Supplies the response. Both arrays arrive with N pairs of {1, 1}. laneGains holds the
        final gain of lane 0 and lane 1 per coefficient index; midSideGains holds in lane 0
        the gain of the difference (lane 0 - lane 1) and in lane 1 that of the sum. Indices
        follow the spectrum layout of FFTRealFixLenInterface: write the same gain at k and at
        N/2 + k to keep the phase at zero. */
    class Source
    {
    public:
        virtual ~Source() = default;
        virtual void renderResponse (SSE2Buffer& laneGains, SSE2Buffer& midSideGains) = 0;
    };

    static constexpr int minOrder = 10;
    static constexpr int maxOrder = FFTWrapper::maxOrder;
    static constexpr int defaultOrder = 13;
    static constexpr int numRenderers = 2;

    SpectralFilter();
    ~SpectralFilter() override;

    /** The FFT order as its owner holds it, any number; the filter uses it truncated and held to
        minOrder .. maxOrder (non-finite: the default). Takes effect at the next restart. */
    void setOrderValue (double v) noexcept { orderValue.store (v, std::memory_order_relaxed); }
    /** The order in use: the value truncated and clamped. */
    int getOrder() const noexcept;
    /** The order the running pipeline was made for. */
    int getOrderInUse() const noexcept { return orderInUse.load(); }

    /** Resets both responses to unity and restarts the pipeline. */
    void recalculate();

    /** Lets the source write a new response (not on the audio thread). */
    void updateResponse (Source& source);

    /** Clears the rings and restarts the workers for the current order, active flag and
        offset. The output is silent until the pipeline has filled again. */
    void resize();

    /** Filters the frames in place (audio thread). Blocks may have any length. */
    void pushBlock (SSE2Buffer& block);
    void pushBlock (pair* frames, int numFrames);

    // DelaySS2E::ConstantBlockListener
    int getBlockSize() const override { return getSize() / 2; }
    void blockReady (DelaySS2E& ring) override;

    /** The delay through the filter: 3 H - offset, the offset taken in 0 .. H. */
    int getLatencySamples() const noexcept;

    void setActive (bool shouldBeActive);
    bool isActive() const noexcept { return active.load(); }
    /** The owner sets it to the length of the blocks it pushes. */
    void setOffset (int newOffset);
    int getOffset() const noexcept { return offset.load(); }
    int getSize() const noexcept { return 1 << getOrder(); }
    int getNumRenderers() const noexcept { return numRenderers; }

    /** True when every worker runs at real-time priority (false while inactive: there are none). */
    bool workersAreRealtime() const;

    /** How often the audio thread had to wait for a worker's result since the last resize. */
    int getWaitsForWorkers() const noexcept { return waitsForWorkers.load(); }

    /** How many windows since the last resize were silent (every bit zero) and so were not
        transformed. */
    int getSilentWindows() const noexcept { return silentWindows.load (std::memory_order_relaxed); }

    /** The scheduling of the thread that pushed the last block, as the workers follow it: 1 plus
        the policy times 1000 plus the real-time priority; 0 before any block. */
    int getAudioThreadScheduling() const noexcept { return audioScheduling.load(); }

private:
    friend class FFTRenderer;

    static int effectiveOffset (int offset, int hop) noexcept;
    void stopWorkers();
    void restartPipeline() noexcept;
    void takeResult();
    void handOrCompute (DelaySS2E& ring, bool dueWithinBlock);
    void readResults (pair* frames, int numFrames) noexcept;

    std::atomic<double> orderValue { (double) defaultOrder };
    std::atomic<int> orderInUse { 0 };
    std::atomic<int> offset { 0 };
    std::atomic<bool> active { false };

    juce::CriticalSection processingLock;
    juce::CriticalSection responseLock;
    juce::CriticalSection renderLock; // one response update at a time

    SSE2Buffer laneGains, midSideGains;
    SSE2Buffer spareLaneGains, spareMidSideGains;
    // Two windows long, so that the window a worker is copying stays intact for a hop while
    // new frames arrive.
    DelaySS2E inputRing;
    juce::OwnedArray<FFTRenderer> workers;

    // Pipeline state, set by resize() and used by the audio thread, both under the
    // processing lock.
    int length = 0;
    int hop = 0;
    int pipelineOffset = 0;
    int current = 0;
    std::int64_t jobsHanded = 0;
    std::int64_t nextJobToTake = 0;
    // The output fades from the previous result's second half to the current result's first
    // half; a null result is silence.
    const pair* currentResult = nullptr;
    const pair* previousResult = nullptr;
    int resultPosition = 0;
    bool running = false;
    std::atomic<int> waitsForWorkers { 0 };
    std::atomic<int> silentWindows { 0 };
    std::atomic<int> audioScheduling { 0 };

    JUCE_DECLARE_NON_COPYABLE (SpectralFilter)
};
} // namespace pallvenor
