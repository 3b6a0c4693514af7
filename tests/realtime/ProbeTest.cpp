// The probe's own check: every way of allocating, freeing and posting it claims to count is
// counted on a counting thread, and nothing is counted on the others.
#include "AudioThreadProbe.h"
#include "JuceHeader.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

using namespace pallvenor;

namespace
{
// Calls through volatile pointers, so the compiler cannot fold an allocation away.
void* (*volatile mallocFn) (std::size_t) = std::malloc;
// The pointer itself is volatile, so it is read again at each call and the compiler can't assume
// that it still leads to the library function.
void (*volatile freeFn) (void*) = std::free;

// Returns the difference between two readings. The inner braces end the counting scope before the
// second reading, so neither reading nor the subtraction adds to the result.
probe::Counts countedOnThisThread (const std::function<void()>& work)
{
    const auto before = probe::read();
    {
        const probe::CountingScope counting;
        work();
    }
    return probe::read() - before;
}

struct Poster : public juce::AsyncUpdater
{
    // Drops an undelivered update while the derived object is still whole.
    ~Poster() override { cancelPendingUpdate(); }
    void handleAsyncUpdate() override {}
};
} // namespace

// The checks ask for at least one, not exactly one, since a container or string may reach the heap
// more than once for a single case.
TEST (AudioThreadProbe, CountsEveryFormOfNewAndDelete)
{
    // The cases are chosen to reach distinct operators: an alignment of 64 is above the usual
    // default and selects the aligned overloads, and 100 characters don't fit a std::string's
    // internal buffer.
    const struct { const char* name; std::function<void()> work; } cases[] = {
        { "new",              [] { delete new int (1); } },
        { "new[]",            [] { delete[] new int[3]; } },
        { "nothrow new",      [] { delete new (std::nothrow) int (1); } },
        { "nothrow new[]",    [] { delete[] new (std::nothrow) int[3]; } },
        { "aligned new",      [] { struct alignas (64) A { char c[64]; }; delete new A(); } },
        { "aligned new[]",    [] { struct alignas (64) A { char c[64]; }; delete[] new A[2]; } },
        { "std::vector",      [] { std::vector<int> v (100); } },
        { "std::string",      [] { std::string s (100, 'x'); } },
        { "juce::String",     [] { juce::String s ("probe, long enough to need the heap"); } },
    };

    for (const auto& c : cases)
    {
        const auto d = countedOnThisThread (c.work);
        EXPECT_GE (d.news, 1) << c.name;
        EXPECT_GE (d.deletes, 1) << c.name;
    }
}

TEST (AudioThreadProbe, CountsTheMallocFamily)
{
    // Each case pairs its allocation with a release. A realloc of nullptr acts as a malloc,
    // posix_memalign hands over memory only when it returns 0, and the 128 bytes of aligned_alloc
    // are a multiple of its alignment of 64.
    const struct { const char* name; std::function<void()> work; } cases[] = {
        { "malloc",         [] { freeFn (mallocFn (32)); } },
        { "calloc",         [] { std::free (std::calloc (4, 8)); } },
        { "realloc",        [] { std::free (std::realloc (nullptr, 64)); } },
        { "posix_memalign", [] { void* p = nullptr; if (posix_memalign (&p, 16, 64) == 0) std::free (p); } },
        { "aligned_alloc",  [] { std::free (std::aligned_alloc (64, 128)); } },
        { "HeapBlock",      [] { juce::HeapBlock<float> b (256); } },
        { "AudioBuffer",    [] { juce::AudioBuffer<float> b (2, 512); } },
    };

    for (const auto& c : cases)
    {
        const auto d = countedOnThisThread (c.work);
        EXPECT_GE (d.allocations, 1) << c.name;
        EXPECT_GE (d.releases, 1) << c.name;
    }
}

// Only the posting is measured; whether the callbacks arrive doesn't matter here, so all the
// handlers are empty.
TEST (AudioThreadProbe, CountsMessagePosts)
{
    Poster poster;
    juce::ChangeBroadcaster broadcaster;
    struct Listener : juce::ChangeListener { void changeListenerCallback (juce::ChangeBroadcaster*) override {} } listener;
    broadcaster.addChangeListener (&listener);
    juce::Value value;
    // a value posts only when someone listens
    struct ValueListener : juce::Value::Listener { void valueChanged (juce::Value&) override {} } valueListener;
    value.addListener (&valueListener);

    // Each object posts once from a fresh state. That matters because a second triggerAsyncUpdate
    // would post nothing while the first is pending, and a Value tells its listeners only of a
    // real change, here from void to 3.
    const struct { const char* name; std::function<void()> work; } cases[] = {
        { "triggerAsyncUpdate", [&] { poster.triggerAsyncUpdate(); } },
        { "sendChangeMessage",  [&] { broadcaster.sendChangeMessage(); } },
        { "callAsync",          [] { juce::MessageManager::callAsync ([] {}); } },
        { "Value",              [&] { value = 3; } },
    };

    for (const auto& c : cases)
    {
        const auto d = countedOnThisThread (c.work);
        EXPECT_GE (d.posts, 1) << c.name;
    }

    // The update is cancelled and the listeners are removed first, then the queue is pumped while
    // the objects the messages may refer to still exist. This keeps leftovers out of later tests.
    poster.cancelPendingUpdate();
    broadcaster.removeChangeListener (&listener);
    value.removeListener (&valueListener);
    test::pumpMessages (50);
}

// Neither thread opens a scope in the first half, so the allocations of both must go unseen,
// including what std::thread itself needs to start.
TEST (AudioThreadProbe, OnlyCountingThreadsCount)
{
    const auto before = probe::read();
    std::thread other ([] {
        for (int i = 0; i < 100; ++i)
            delete new int (i);
        std::free (std::malloc (10));
    });
    other.join();
    delete new int (2);
    EXPECT_EQ ((probe::read() - before).total(), 0);

    {
        // The inner braces bound the scope: the flag has to be set inside them and cleared again
        // as soon as they close.
        const probe::CountingScope counting;
        EXPECT_TRUE (probe::isCountingOnThisThread());
    }
    EXPECT_FALSE (probe::isCountingOnThisThread());
}
