/*
 * Checks that a prepared delay element processes audio without allocating, and that its
 * oversampling settings can change on one thread while another renders. The replaced global
 * operators route allocations through malloc and count them only while a CountAllocations lives on
 * the same thread. The first test relies on that count; the second runs an audio thread against a
 * loop of setting changes and counts bad samples.
 */
#include "ChainTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

using namespace pallvenor;
using namespace pallvenor::test;

// Counts the allocations the current thread makes while counting is on.
namespace
{
thread_local bool countingAllocations = false;
thread_local int allocationsCounted = 0;

struct CountAllocations
{
    // Probes don't nest: an inner one would zero the outer count and, when it ends, switch
    // counting off for both.
    CountAllocations() { allocationsCounted = 0; countingAllocations = true; }
    ~CountAllocations() { countingAllocations = false; }
    int count() const { return allocationsCounted; }
};
} // namespace

void* operator new (std::size_t size)
{
    if (countingAllocations)
        ++allocationsCounted;
    // malloc (0) may return null, which would be taken for a failed allocation; asking for one
    // byte avoids that.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
// Forwards to the operator above, so an array is counted once, like a single object.
void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

TEST (ChainElementRealtime, BlocksAllocateNothingOncePrepared)
{
    {
        CountAllocations probe;
        delete new int (1);
        ASSERT_EQ (probe.count(), 1) << "the counter sees allocations";
    }
    for (int stages : { 0, 1, 3, 6 })
        for (int type : { 0, 1 })
        {
            SCOPED_TRACE ("stages " + std::to_string (stages) + " type " + std::to_string (type));
            DelayElement e (5);
            setOversampling (e, stages, type);
            e.prepareToPlay (48000, 512);
            e.getDryParameter().setValue (0.4);
            e.getWetParameter().setValue (0.7);

            juce::AudioBuffer<float> block (2, 2048);
            block.clear();
            SSE2Buffer pairBlock (512);
            float l[512] = {}, r[512] = {};
            {
                CountAllocations counter;
                for (int n : { 512, 1, 300, 2048, 17 }) // 2048 is worked through in prepared lengths
                {
                    juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, 0, n);
                    e.processBlockLocked (view);
                }
                e.processPairBuffer (pairBlock);
                e.processModulated (512, l, r, nullptr);
                e.setNonRealtime (true);  // hosts switch on the audio thread
                e.processBlockLocked (block);
                e.setNonRealtime (false);
                EXPECT_EQ (counter.count(), 0);
            }
        }
}

TEST (ChainElementRealtime, OversamplingChangesFromTheMessageThreadWhileAudioRuns)
{
    DelayElement e (3);
    e.prepareToPlay (48000, 256);
    e.getDryParameter().setValue (0.5);
    e.getWetParameter().setValue (0.5);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<int> faults { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, 256);
        while (! stop.load())
        {
            // Processing is in place, so the block is refilled each round; otherwise the last
            // output would become the next input and the bound of 2.0 would no longer test a
            // single pass.
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (block.getWritePointer (c), 0.25f, 256);
            // Blocks 0 to 6 run in realtime mode, 7 to 13 offline, and so on.
            e.setNonRealtime ((blocks.load() / 7) % 2 == 1);
            e.processBlockLocked (block);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (block.getSample (c, i)) || std::abs (block.getSample (c, i)) > 2.0f)
                        ++faults;
            ++blocks;
        }
    });

    auto& rt = e.getRealtimeOversampler();
    auto& off = e.getOfflineOversampler();
    for (int i = 0; i < 120; ++i)
    {
        rt.setRatioExponent (i % 7);
        rt.setFilterType (i % 2);
        off.setRatioExponent ((i * 3) % 7);
        if (i % 10 == 0)
            off.setSync (! off.getSync());
        e.getDryParameter().setValue ((i % 3) * 0.5);
        std::this_thread::yield();
    }
    // The 120 changes may be over before the audio thread has got far. Thirty blocks include the
    // mode switches at 7, 14, 21 and 28.
    while (blocks.load() < 30)
        std::this_thread::yield();
    stop = true;
    audio.join();
    EXPECT_EQ (faults.load(), 0);
}
