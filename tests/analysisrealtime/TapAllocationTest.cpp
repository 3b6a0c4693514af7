// This binary replaces the global allocation functions with counting ones; they count only on a
// thread that switched counting on, so everything else in the process allocates as usual.

#include "eq/Polyview.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace
{
// The flag is per thread and the counter is shared: a thread under test is measured while others
// allocate freely. Both are set up without dynamic initialisation, so allocations made during
// program start find them ready.
thread_local bool countingOnThisThread = false;
std::atomic<long> allocations { 0 };

void* allocate (std::size_t size)
{
    if (countingOnThisThread)
        allocations.fetch_add (1, std::memory_order_relaxed);

    // malloc may return null for a size of 0, which would be taken for a failure here, so such a
    // request gets one byte.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (countingOnThisThread)
        allocations.fetch_add (1, std::memory_order_relaxed);

    void* p = nullptr;
    // posix_memalign requires a multiple of the pointer size: where pointers have 8 bytes, an
    // alignment of 4 is raised to 8.
    const auto a = juce::jmax ((std::size_t) alignment, sizeof (void*));

    if (posix_memalign (&p, a, size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();

    return p;
}

// Counts for the lifetime of the object on the thread that creates it. Scopes must not be nested:
// the inner destructor would end counting for the outer one too.
struct CountingScope
{
    CountingScope() { countingOnThisThread = true; }
    ~CountingScope() { countingOnThisThread = false; }
};
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// This form must not throw, so the failure of the shared helper is turned into a null pointer.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
// Memory from malloc and from posix_memalign is both released with free, so every form of delete
// can do the same.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

using namespace pallvenor;

// A count of zero in the next test means something only if the hook works, so this one proves that
// it sees an allocation.
TEST (TapAllocation, TheCountingHookSeesAllocationsOnACountingThread)
{
    const long before = allocations.load();
    {
        const CountingScope counting;
        auto* probe = new juce::String ("probe");
        delete probe;
    }
    EXPECT_GT (allocations.load(), before);
}

TEST (TapAllocation, PushingBlocksAllocatesNothingInSteadyState)
{
    polyviewIO taps;
    auto& settings = taps.getAnalyserSettings().getSettings();
    // 2^12 = 4096 points, so the longest blocks pushed below exceed a whole window.
    settings.getOrderParameter().setValue (12.0);
    StereoAnalyzerRenderer preRenderer (settings), postRenderer (settings);
    preRenderer.setAnalyser (&taps.getPre().getAnalyser());
    postRenderer.setAnalyser (&taps.getPost().getAnalyser());

    juce::AudioBuffer<float> stereo (2, 8192), mono (1, 8192);
    for (int i = 0; i < 8192; ++i)
    {
        stereo.setSample (0, i, std::sin ((float) i * 0.01f));
        stereo.setSample (1, i, std::cos ((float) i * 0.02f));
        mono.setSample (0, i, std::sin ((float) i * 0.03f));
    }

    std::atomic<bool> done { false }, readerRunning { false };
    std::atomic<int> reads { 0 };
    // Starts at -1, so a result that was never stored cannot pass for a count of zero.
    std::atomic<long> audioAllocations { -1 };

    // The audio thread pushes blocks of every size, longer ones than the tap converts at once
    // among them, while the message thread computes spectra from the same analysers.
    std::thread audio ([&] {
        const int sizes[] = { 1, 32, 64, 441, 512, 1024, 1500, 4096, 8192 };
        // the two sides must overlap however the machine schedules them
        while (! readerRunning.load())
            std::this_thread::yield();

        const int readsBefore = reads.load();
        const long before = allocations.load();
        {
            const CountingScope counting;
            // Runs at least 200 rounds, then goes on until the reader has finished three more
            // passes. The cap of 200000 rounds keeps a starved reader from hanging the test.
            for (int round = 0; round < 200 || (reads.load() < readsBefore + 3 && round < 200000); ++round)
                for (int size : sizes)
                {
                    // These buffers refer to the sample memory of the larger ones, and JUCE keeps
                    // a short channel list inside the object, so building them does not disturb
                    // the count.
                    const juce::AudioBuffer<float> in (stereo.getArrayOfWritePointers(), 2, size);
                    const juce::AudioBuffer<float> one (mono.getArrayOfWritePointers(), 1, size);
                    taps.getPre().push (in);
                    taps.getPost().push (one);
                }
        }
        // Stored outside the counting scope and before done is set, so the result is there when
        // the reader leaves its loop.
        audioAllocations.store (allocations.load() - before);
        done.store (true);
    });

    int computed = 0;
    readerRunning.store (true);
    // The body runs before the flag is looked at, so at least one pass of reads takes place.
    do
    {
        preRenderer.getSpectra();
        postRenderer.getSpectra();
        ++computed;
        reads.fetch_add (1);
    } while (! done.load());
    audio.join();

    EXPECT_EQ (audioAllocations.load(), 0);
    EXPECT_GT (preRenderer.getNumComputations(), 0);
    EXPECT_GT (computed, 0);
}
