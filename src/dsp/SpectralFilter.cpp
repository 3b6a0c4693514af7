#include "dsp/SpectralFilter.h"

#include <cmath>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <xmmintrin.h>

namespace pallvenor
{
namespace
{
// Flush-to-zero and denormals-are-zero for the worker's transforms, restored on the way out.
struct NoDenormals
{
    NoDenormals() noexcept { _mm_setcsr (saved | 0x8040u); }
    ~NoDenormals() { _mm_setcsr (saved); }
    NoDenormals (const NoDenormals&) = delete;
    NoDenormals& operator= (const NoDenormals&) = delete;
    const unsigned int saved = _mm_getcsr();
};

void fillWithOnes (SSE2Buffer& b, int n)
{
    b.setSize (n);
    for (int i = 0; i < n; ++i)
        b[i] = pairs::one;
}

// A gain that is not a finite number would turn the whole output window into NaN.
void replaceNonFinite (SSE2Buffer& b)
{
    for (int i = 0; i < b.getSize(); ++i)
    {
        const double lane0 = std::isfinite (b[i][0]) ? b[i][0] : 0.0;
        const double lane1 = std::isfinite (b[i][1]) ? b[i][1] : 0.0;
        b[i] = _mm_set_pd (lane1, lane0);
    }
}
/** Filters both lanes' bins 0 .. h in place (FFTW's layout, see FFTRealFixLen::getSpectrum). The
    gains follow the pair layout: bin k's real part takes the gains at k, its imaginary part
    those at h + k, which the pair layout applied to the negated imaginary part. It is negated
    here as well, so that every product is rounded as it always was, signs of zero included. */
void applyGains (double* c0, double* c1, const pair* lr, const pair* ms, int h) noexcept
{
    for (const int k : { 0, h })
    {
        const double s0 = c0[2 * k], s1 = c1[2 * k];
        const double d = (s0 - s1) * ms[k][0];
        const double m = (s0 + s1) * ms[k][1];
        c0[2 * k] = (m + d) * 0.5 * lr[k][0];
        c1[2 * k] = (m - d) * 0.5 * lr[k][1];
        c0[2 * k + 1] = 0.0;
        c1[2 * k + 1] = 0.0;
    }

    const pair negateImaginary = _mm_set_pd (-0.0, 0.0);

    for (int k = 1; k < h; ++k)
    {
        const pair s0 = _mm_xor_pd (_mm_load_pd (c0 + 2 * k), negateImaginary);
        const pair s1 = _mm_xor_pd (_mm_load_pd (c1 + 2 * k), negateImaginary);
        const pair d = (s0 - s1) * _mm_unpacklo_pd (ms[k], ms[h + k]);
        const pair m = (s0 + s1) * _mm_unpackhi_pd (ms[k], ms[h + k]);
        _mm_store_pd (c0 + 2 * k, _mm_xor_pd ((m + d) * pairs::half * _mm_unpacklo_pd (lr[k], lr[h + k]), negateImaginary));
        _mm_store_pd (c1 + 2 * k, _mm_xor_pd ((m - d) * pairs::half * _mm_unpackhi_pd (lr[k], lr[h + k]), negateImaginary));
    }
}
} // namespace

//==============================================================================
FFTRenderer::FFTRenderer (SpectralFilter& owner)
    : juce::Thread ("fft"), filter (owner)
{
}

FFTRenderer::~FFTRenderer()
{
    stop();
}

void FFTRenderer::stop()
{
    {
        const std::lock_guard<std::mutex> l (lock);
        exitRequested = true;
    }
    wake.notify_all();
    done.notify_all();
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

void FFTRenderer::reset (int newOrder)
{
    jassert (! isThreadRunning());

    order = newOrder;
    length = 1 << newOrder;
    if (fft == nullptr || fft->getOrder() != order)
        fft = std::make_unique<FFTRealFixLen> (order);
    fft->prepare();

    for (auto& o : outputs)
    {
        o.setSize (length);
        o.clear();
    }

    const std::lock_guard<std::mutex> l (lock);
    handed = 0;
    finished = 0;
    window = nullptr;
    windowStart = 0;
    outputInUse = 0;
    exitRequested = false;
}

void FFTRenderer::begin()
{
    // The lowest real-time priority: a worker must never take the processor from the audio
    // thread it serves, which no longer waits for it.
    juce::Thread::RealtimeOptions options;
    options.priority = 0;
    followedScheduling = -1;
    realtime = startRealtimeThread (options);

    if (! realtime)
        startThread (juce::Thread::Priority::highest);
}

void FFTRenderer::followAudioThread()
{
    // Worker thread: one step below the thread that pushes the blocks.
    const int wanted = filter.audioScheduling.load();

    if (wanted == followedScheduling || wanted == 0)
        return; // unchanged, or nothing pushed yet

    followedScheduling = wanted;
    const int policy = (wanted - 1) / 1000, rtPriority = (wanted - 1) % 1000;
    sched_param param {};

    if ((policy == SCHED_RR || policy == SCHED_FIFO) && rtPriority > 1)
    {
        param.sched_priority = rtPriority - 1;
        if (pthread_setschedparam (pthread_self(), SCHED_RR, &param) == 0)
            realtime = true;
    }
    else
    {
        param.sched_priority = 0;
        if (pthread_setschedparam (pthread_self(), SCHED_OTHER, &param) == 0)
            realtime = false;
    }
}

void FFTRenderer::hand (const DelaySS2E& ring, int start, std::int64_t id)
{
    {
        const std::lock_guard<std::mutex> l (lock);
        jassert (finished == handed); // the previous job's result has been taken
        jassert (ring.getSize() >= length);

        window = &ring;
        windowStart = start;
        outputInUse ^= 1;
        handed = id;
    }
    wake.notify_one();
}

const pair* FFTRenderer::take (std::int64_t id)
{
    std::unique_lock<std::mutex> l (lock);

    if (finished < id && ! exitRequested)
    {
        filter.waitsForWorkers.fetch_add (1);
        done.wait (l, [this, id] { return finished >= id || exitRequested; });
    }

    return outputs[outputInUse].getData();
}

void FFTRenderer::compute (const DelaySS2E& ring, int start, std::int64_t id)
{
    // Under the worker's lock: the worker sees the job as finished before it could start it.
    const std::lock_guard<std::mutex> l (lock);
    jassert (finished == handed);
    outputInUse ^= 1;
    handed = id;
    transform (ring, start, outputs[outputInUse].getData());
    finished = id;
}

void FFTRenderer::transform (const DelaySS2E& ring, int start, pair* output)
{
    const int first = juce::jmin (length, ring.getSize() - start);

    // Silence filters to silence: the zeros the transforms would give, without them.
    if (! fft->forward (ring.getData() + start, first, ring.getData()))
    {
        std::memset (static_cast<void*> (output), 0, sizeof (pair) * (size_t) length);
        filter.silentWindows.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    {
        const juce::ScopedLock sl (filter.responseLock);

        // Gains of another size belong to an order this job is not for; the pipeline
        // restarts before such a result could be heard.
        if (filter.laneGains.getSize() == length && filter.midSideGains.getSize() == length)
            applyGains (fft->getSpectrum (0), fft->getSpectrum (1), filter.laneGains.getData(),
                        filter.midSideGains.getData(), length / 2);
    }

    fft->inverseScaled (output);
}

void FFTRenderer::run()
{
    const NoDenormals noDenormals;

    for (;;)
    {
        std::int64_t job = 0;
        const DelaySS2E* ring = nullptr;
        int start = 0;
        pair* output = nullptr;
        {
            std::unique_lock<std::mutex> l (lock);
            wake.wait (l, [this] { return exitRequested || handed > finished; });

            if (exitRequested)
                return;

            job = handed;
            ring = window;
            start = windowStart;
            output = outputs[outputInUse].getData();
        }

        followAudioThread();
        transform (*ring, start, output);

        {
            const std::lock_guard<std::mutex> l (lock);
            finished = job;
        }
        done.notify_all();
    }
}

//==============================================================================
SpectralFilter::SpectralFilter()
{
    recalculate();
}

SpectralFilter::~SpectralFilter()
{
    {
        const juce::ScopedLock pl (processingLock);
        stopWorkers();
    }
    workers.clear();
}

int SpectralFilter::getOrder() const noexcept
{
    const double v = orderValue.load (std::memory_order_relaxed);

    if (! std::isfinite (v))
        return defaultOrder;

    return (int) juce::jlimit ((double) minOrder, (double) maxOrder, std::trunc (v));
}

void SpectralFilter::recalculate()
{
    // One hold of the processing lock from the new gains to the restart, so that no block
    // runs through the old pipeline with the response already reset.
    const juce::ScopedLock pl (processingLock);
    {
        const juce::ScopedLock rl (responseLock);
        const int n = getSize();
        if (active.load())
        {
            fillWithOnes (laneGains, n);
            fillWithOnes (midSideGains, n);
        }
    }
    resize(); // an inactive filter gives its gains back and starts from unity when switched on
}

void SpectralFilter::updateResponse (Source& source)
{
    // The source renders into spare arrays without the response lock, so neither a slow
    // source nor one that takes locks of its own can hold up a worker (and through it the
    // audio thread); the new response is swapped in afterwards.
    const juce::ScopedLock render (renderLock);

    // Rendered for the order the pipeline runs, so that a worker never meets gains of another
    // size while an order change is on its way.
    for (;;)
    {
        const int n = 1 << orderInUse.load();
        fillWithOnes (spareLaneGains, n);
        fillWithOnes (spareMidSideGains, n);
        source.renderResponse (spareLaneGains, spareMidSideGains);

        if (spareLaneGains.getSize() != n || spareMidSideGains.getSize() != n)
        {
            jassertfalse; // a source must not resize the arrays
            fillWithOnes (spareLaneGains, n);
            fillWithOnes (spareMidSideGains, n);
        }

        replaceNonFinite (spareLaneGains);
        replaceNonFinite (spareMidSideGains);

        const juce::ScopedLock rl (responseLock);

        if (n == 1 << orderInUse.load()) // else the order changed meanwhile: render again
        {
            laneGains.swapWith (spareLaneGains);
            midSideGains.swapWith (spareMidSideGains);
            return;
        }
    }
}

void SpectralFilter::stopWorkers()
{
    // Only the processing lock is held: a worker may be waiting for the response lock and
    // must be able to finish its job.
    for (auto* w : workers)
        w->stop();
    running = false;
}

int SpectralFilter::effectiveOffset (int off, int h) noexcept
{
    return juce::jlimit (0, h, off);
}

void SpectralFilter::resize()
{
    const juce::ScopedLock pl (processingLock);
    stopWorkers();

    const int o = getOrder();
    orderInUse.store (o);
    length = 1 << o;
    hop = length / 2;

    if (! active.load())
    {
        // Nothing runs: the buffers are made again when the filter is switched on, and its
        // owner renders the response for it then (a response rendered since is kept).
        inputRing.release();
        workers.clear(); // stopped above
        {
            const juce::ScopedLock rl (responseLock);
            laneGains.release();
            midSideGains.release();
            spareLaneGains.release();
            spareMidSideGains.release();
        }
        restartPipeline();
        return;
    }

    while (workers.size() < numRenderers)
        workers.add (new FFTRenderer (*this));

    if (inputRing.getSize() != 2 * length)
        inputRing.setLength (2 * length);
    inputRing.clear();
    inputRing.setPosition (0);

    {
        const juce::ScopedLock rl (responseLock);
        if (laneGains.getSize() != length)
            fillWithOnes (laneGains, length);
        if (midSideGains.getSize() != length)
            fillWithOnes (midSideGains, length);
    }

    for (auto* w : workers)
        w->reset (o);

    restartPipeline();

    bool allRunning = true;
    for (auto* w : workers)
    {
        w->begin();
        allRunning = allRunning && w->isThreadRunning();
    }
    running = allRunning;
}

void SpectralFilter::restartPipeline() noexcept
{
    pipelineOffset = effectiveOffset (offset.load(), hop);
    waitsForWorkers.store (0);
    silentWindows.store (0);
    current = 0;
    currentResult = nullptr;
    previousResult = nullptr;
    resultPosition = 0;
    jobsHanded = 0;
    // The first result is due when the read position reaches H - offset; it belongs to the
    // window ending at H, whose predecessor (job 0) is silence.
    nextJobToTake = pipelineOffset == 0 ? -1 : 0;
}

void SpectralFilter::pushBlock (SSE2Buffer& block)
{
    pushBlock (block.getData(), block.getSize());
}

void SpectralFilter::pushBlock (pair* frames, int numFrames)
{
    if (numFrames <= 0 || ! active.load())
        return;

    const juce::ScopedTryLock sl (processingLock);

    // Being reset (from another thread) or unable to run its workers: the pipeline starts
    // again from silence anyway.
    if (! sl.isLocked() || ! running)
    {
        std::memset (static_cast<void*> (frames), 0, sizeof (pair) * (size_t) numFrames);
        return;
    }

    {
        // the workers keep one step below whatever thread pushes
        int policy = SCHED_OTHER;
        sched_param param {};
        if (pthread_getschedparam (pthread_self(), &policy, &param) == 0)
            audioScheduling.store (1 + policy * 1000 + param.sched_priority);
    }

    const int takePhase = (hop - pipelineOffset) % hop;
    // A job is taken this many frames after it is handed.
    const int takeDelay = takePhase == 0 ? hop : takePhase;
    int i = 0;

    while (i < numFrames)
    {
        const int position = inputRing.getPosition();
        const int phase = position % hop;
        int untilTake = takePhase - phase;
        if (untilTake < 0)
            untilTake += hop;

        if (untilTake == 0)
        {
            takeResult();
            untilTake = hop;
        }

        // A segment ends at the next hop boundary and before the next result is due, and
        // never wraps the ring.
        const int segment = juce::jmin (numFrames - i, hop - phase, untilTake);

        std::memcpy (inputRing.getData() + position, frames + i, sizeof (pair) * (size_t) segment);
        const int next = (position + segment) & (inputRing.getSize() - 1);
        inputRing.setPosition (next);

        // A result due within this block cannot come from a worker in time: the block is
        // worked through hop by hop and such a job runs right here, so nothing waits.
        if (next % hop == 0)
            handOrCompute (inputRing, i + segment + takeDelay < numFrames);

        readResults (frames + i, segment);
        i += segment;
    }
}

void SpectralFilter::blockReady (DelaySS2E& ring)
{
    if (&ring != &inputRing || ! running)
        return;

    // The window's frames are next written two hops from now, by which time its result has
    // been taken.
    const std::int64_t job = ++jobsHanded;
    workers.getUnchecked (current)->hand (ring, ring.startOfNewest (length), job);
    current = (current + 1) % numRenderers;
}

void SpectralFilter::handOrCompute (DelaySS2E& ring, bool dueWithinBlock)
{
    if (! dueWithinBlock)
    {
        blockReady (ring);
        return;
    }

    const std::int64_t job = ++jobsHanded;
    workers.getUnchecked (current)->compute (ring, ring.startOfNewest (length), job);
    current = (current + 1) % numRenderers;
}

void SpectralFilter::takeResult()
{
    const std::int64_t job = nextJobToTake++;
    previousResult = currentResult;
    currentResult = nullptr;
    resultPosition = 0;

    if (job < 1)
        return; // the pipeline is still filling

    if (job > jobsHanded)
    {
        jassertfalse;
        return;
    }

    currentResult = workers.getUnchecked ((int) ((job - 1) % numRenderers))->take (job);
}

void SpectralFilter::readResults (pair* frames, int numFrames) noexcept
{
    // The current result's first half fades in over the previous one's second half.
    const double step = 1.0 / (double) hop;
    const int k0 = resultPosition;
    resultPosition += numFrames;
    jassert (resultPosition <= hop);

    if (currentResult == nullptr && previousResult == nullptr)
    {
        std::memset (static_cast<void*> (frames), 0, sizeof (pair) * (size_t) numFrames);
        return;
    }

    const pair zero = _mm_setzero_pd();
    for (int i = 0; i < numFrames; ++i)
    {
        const int k = k0 + i;
        const pair f = splat ((double) (hop - 1 - k) * step);
        const pair now = currentResult != nullptr ? currentResult[k] : zero;
        const pair before = previousResult != nullptr ? previousResult[hop + k] : zero;
        frames[i] = (pairs::one - f) * now + f * before;
    }
}

int SpectralFilter::getLatencySamples() const noexcept
{
    const int h = getSize() / 2;
    return h * (numRenderers + 1) - effectiveOffset (offset.load(), h);
}

void SpectralFilter::setActive (bool shouldBeActive)
{
    if (active.exchange (shouldBeActive) != shouldBeActive)
        resize();
}

void SpectralFilter::setOffset (int newOffset)
{
    if (offset.exchange (newOffset) != newOffset)
        resize();
}

bool SpectralFilter::workersAreRealtime() const
{
    if (workers.isEmpty())
        return false; // an inactive filter runs none

    for (auto* w : workers)
        if (! w->startedRealtime())
            return false;
    return true;
}
} // namespace pallvenor
