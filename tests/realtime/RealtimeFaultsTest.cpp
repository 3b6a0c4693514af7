// Faults of the audio road, each shown by a small fixture: what the audio thread allocates or
// posts (counted by the probe), and the data it shares with other threads (seen by the thread
// sanitizer in its build).
#include "RealtimeSupport.h"

#include "chain/MultiFXChain.h"
#include "parameters/SimpleParameter.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace pallvenor;
using namespace pallvenor::test;

// One band for each channel setting from 0 to 4, so that the answer is asked for under all five.
// The bands are built and their messages delivered before counting starts.
TEST (RealtimeBand, AskingWhetherABandIsActiveAllocatesNothing)
{
    EQPlugin plugin;
    plugin.frame->prepareToPlay (48000.0, 512);
    juce::Array<EQSceneBand*> bands;

    for (int channel = 0; channel <= 4; ++channel)
        if (auto* band = addPeak (plugin.eq(), 0.5, false, 0.1 * (channel + 1)))
        {
            band->getChannelParameter().setValue (channel);
            bands.add (band);
        }
    // The loop skips a band that could not be added, so this makes sure that no setting went
    // untested.
    ASSERT_EQ (bands.size(), 5);
    pumpMessages();

    const auto counts = countedOn ([&] {
        for (auto* band : bands)
        {
            (void) band->isActive();
            (void) band->isViewed();
        }
    });
    EXPECT_EQ (counts.total(), 0) << counts.describe();
}

// The new value must be readable as soon as it is set, while the listener hears of it later from
// the message loop. Changes may be merged on the way: the test waits for the last value, not for
// 100 calls.
TEST (RealtimeParameter, AudioThreadChangesPostNothingAndReachTheMessageThread)
{
    SimpleParameter p ("x", 0.0, 1.0, 0.0);
    struct Listener : ParameterListener
    {
        void parameterChanged (Parameter* changed, juce::UndoManager*) override
        {
            // Once false, the flag stays false, so a single call on another thread is enough to
            // fail the test.
            onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
            last = changed->getValue();
            ++calls;
        }
        bool onMessageThread = true;
        double last = -1.0;
        int calls = 0;
    } listener;
    p.addParameterListener (&listener);

    probe::Counts counts;
    std::thread audio ([&] {
        counts = countedOn ([&] {
            for (int i = 1; i <= 100; ++i)
                p.setValueFromAudioThread (i / 100.0);
        });
    });
    audio.join();

    EXPECT_EQ (counts.total(), 0) << counts.describe();
    // Checked before any pumping: the value itself doesn't wait for the message loop. The last
    // step is 100 / 100.0, exactly 1.0, so a plain comparison will do.
    EXPECT_EQ (p.getValue(), 1.0);
    EXPECT_TRUE (pumpUntil ([&] { return listener.last == 1.0; }));
    EXPECT_TRUE (listener.onMessageThread);

    // a parameter that goes away while its change waits is never told
    {
        SimpleParameter gone ("gone", 0.0, 1.0, 0.0);
        gone.addParameterListener (&listener);
        // Joined at once, so the change is made before the parameter is destroyed. Nothing pumps
        // messages inside this block, so the change is still waiting at that point.
        std::thread ([&] { gone.setValueFromAudioThread (0.5); }).join();
        gone.removeParameterListener (&listener);
    }
    const int before = listener.calls;
    pumpMessages (50);
    EXPECT_EQ (listener.calls, before);
    p.removeParameterListener (&listener);
}

TEST (RealtimeBuffers, NoBlockAllocatesFromTheFirstOnAtAnyOversampling)
{
    // The exponents 0 to 4 give ratios of 1, 2, 4, 8 and 16, each with a fresh plugin so that no
    // buffer grown for one ratio hides an allocation at the next.
    for (int stages = 0; stages <= 4; ++stages)
    {
        SCOPED_TRACE ("oversampling " + std::to_string (1 << stages) + "x");
        EQPlugin plugin;
        auto& eq = plugin.eq();
        eq.getRealtimeOversampler().setRatioExponent (stages);
        addPeak (eq, 0.6, false, 0.3);
        if (auto* dynamic = addPeak (eq, -0.6, false, 0.6))
            makeDynamic (*dynamic);
        pumpMessages();

        // What preparing posted is delivered before the first counted block, so that the block
        // meets the finished setup.
        plugin.frame->prepareToPlay (48000.0, 512);
        pumpMessages();
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (stages);

        // Returns the counts of just these blocks. Filling the noise is counted too, but it only
        // writes into the existing buffer.
        auto run = [&] (int blocks) {
            return countedOn ([&] {
                for (int b = 0; b < blocks; ++b)
                {
                    fillNoise (block, random);
                    plugin.frame->processBlock (block, midi);
                }
            });
        };

        // The very first block is measured apart from the steady ones, so buffers that are only
        // sized on first use show up here.
        const auto first = run (1);
        EXPECT_EQ (first.total(), 0) << "first block after preparing: " << first.describe();
        const auto steady = run (8);
        EXPECT_EQ (steady.total(), 0) << "steady blocks: " << steady.describe();

        // a band added while playing
        if (auto* added = addPeak (eq, 0.4, false, 0.8))
            makeDynamic (*added, -0.5);
        // The band is added and announced outside the counted part: adding it may allocate, the
        // blocks that follow may not.
        pumpMessages();
        const auto afterAdding = run (4);
        EXPECT_EQ (afterAdding.total(), 0) << "after adding a band: " << afterAdding.describe();
    }
}

// Polls the dynamic gain on this thread while another processes 400 blocks, with no lock taken by
// the test. The overlap of reading and writing is the point, more than the values read.
TEST (RealtimeDisplay, DynamicGainIsReadWhileBlocksRun)
{
    EQPlugin plugin;
    auto* band = addPeak (plugin.eq(), 0.7, false, 0.4);
    ASSERT_NE (band, nullptr);
    makeDynamic (*band);
    pumpMessages();
    plugin.frame->prepareToPlay (48000.0, 256);
    pumpMessages();

    std::atomic<bool> done { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (3);
        for (int i = 0; i < 400; ++i)
        {
            fillNoise (block, random);
            plugin.frame->processBlock (block, midi);
        }
        done = true;
    });

    double lowest = 1.0;
    // Reads without a pause until the last block is done, so that reads fall at many points of a
    // block.
    while (! done)
        lowest = std::min (lowest, band->getDynamicGain());
    audio.join();

    EXPECT_TRUE (std::isfinite (band->getDynamicGain()));
    EXPECT_LE (lowest, 1.0);
}

namespace
{
/** An element whose latency a test sets. */
class LatencyElement : public MultiFXChainElement
{
public:
    PALLVENOR_XMLABLE_TYPE ("LatencyElement")

    int getLatencySamples() override { return latency.load(); }
    // Atomic because the test changes it on one thread while preparing on another may ask for the
    // latency.
    std::atomic<int> latency { 0 };

    // Builds a LatencyElement whatever XML it is given. The test relies on this when it casts the
    // product's root, since a reference cast throws on any other type.
    struct Factory : MultiFXChainElementFactory
    {
        Factory() : MultiFXChainElementFactory ("LatencyProduct") {}
        XmlAbleFactoryProduct* create (const juce::XmlElement*) override { return new LatencyElement(); }
    };
};
} // namespace

// One thread prepares again and again while this one announces new latencies. Values in the middle
// of the race aren't checked; only the state after both have settled is.
TEST (RealtimeFrame, PreparingWhileTheMessageThreadHearsLatencyChanges)
{
    MultiFxFrame frame;
    auto* product = new MultiFxProduct (frame, new LatencyElement::Factory());
    auto& element = dynamic_cast<LatencyElement&> (product->getRoot());
    frame.prepareToPlay (48000.0, 64);

    std::atomic<bool> done { false };
    std::thread preparer ([&] {
        // Alternates between two sample rates and lets the block size grow from 64 to 103, so that
        // no two calls in a row ask for the same setup.
        for (int i = 0; i < 40; ++i)
            frame.prepareToPlay (i % 2 == 0 ? 48000.0 : 44100.0, 64 + i);
        done = true;
    });

    // latencies beyond what the ring has room for, heard on the message thread
    for (int k = 1; ! done; ++k)
    {
        // Scatters the latencies below 400000: 7919 for k = 1, 15838 for k = 2, and 3869 for k =
        // 51 after wrapping, so that both large jumps up and down occur.
        element.latency.store (k * 7919 % 400000);
        element.latencyChanged();
        pumpMessages (1);
    }
    preparer.join();
    pumpMessages();

    // With the preparer joined, one last change has a definite result: the frame's own latency and
    // the one it reports must both follow it.
    element.latency.store (250000);
    element.latencyChanged();
    pumpMessages();
    EXPECT_EQ (frame.getLatencySamples(), 250000);
    EXPECT_EQ (frame.getReportedLatency(), 250000);
}

// Moves the last of three bands to the front and looks at the scene from inside the listener
// calls, where a half-finished reorder would show.
TEST (RealtimeLists, AReorderIsOneStepAndListenersHearItOutsideTheLock)
{
    EQPlugin plugin;
    auto& scene = plugin.eq().getScene();
    plugin.frame->prepareToPlay (48000.0, 256);
    juce::Array<EQSceneBand*> bands;
    for (int i = 0; i < 3; ++i)
        bands.add (addPeak (plugin.eq(), 0.4, false, 0.2 + 0.2 * i));
    pumpMessages();
    auto* moved = bands[2];
    ASSERT_NE (moved, nullptr);

    struct Listener : ListListener
    {
        Listener (EQScene& s, EQSceneBand& b) : scene (s), band (b) {}
        void itemAdded (List*, ListItem*) override { check(); }
        void itemRemoved (List*, ListItem*) override { check(); }

        // Runs inside each notification. The try comes from another thread because a
        // juce::CriticalSection is re-entrant: the thread that holds it would get in again and
        // learn nothing. A try doesn't block, so the join ends even if the lock is held.
        void check()
        {
            ++calls;
            bool free = false;
            std::thread other ([&] {
                free = scene.getLock().tryEnter();
                if (free)
                    scene.getLock().exit();
            });
            other.join();
            // Both flags gather over all the calls, so one bad notification can't be hidden by a
            // good one after it.
            lockFree = lockFree && free;
            // the road never runs without the band meanwhile
            alwaysActive = alwaysActive && band.isActive() && scene.isInProcessOrder (&band);
        }

        EQScene& scene;
        EQSceneBand& band;
        int calls = 0;
        bool lockFree = true, alwaysActive = true;
    } listener (scene, *moved);

    // Registered for the move alone, so the calls made while the bands were added don't count
    // towards the two expected ones.
    scene.addListListener (&listener);
    ASSERT_TRUE (moved->moveToList (&scene, 0, nullptr));
    scene.removeListListener (&listener);

    EXPECT_EQ (scene.getTypedItems().indexOf (moved), 0);
    EXPECT_EQ (listener.calls, 2) << "a removal and an insertion, as before";
    EXPECT_TRUE (listener.lockFree) << "listeners are told outside the list's lock";
    EXPECT_TRUE (listener.alwaysActive);
    // Still three entries: the move neither lost the band nor entered it twice.
    EXPECT_EQ (scene.getProcessOrder().size(), 3);
    EXPECT_TRUE (scene.isInProcessOrder (moved));
}

// Measures the time that changes on this thread take while another thread holds the road's locks.
// If a single change waited for them, the total would come close to three seconds.
TEST (RealtimeLinearPhase, DraggingABandOfARunNeverWaitsForTheRoad)
{
    EQPlugin plugin;
    juce::Array<EQSceneBand*> bands;
    for (int i = 0; i < 3; ++i)
        bands.add (addPeak (plugin.eq(), 0.4, true, 0.3 + 0.1 * i));
    ASSERT_TRUE (bands[1] != nullptr && bands[1]->isLinearPhase());
    plugin.frame->prepareToPlay (48000.0, 512);
    pumpMessages();

    // a block in progress holds the road's oversampler locks for three seconds
    std::atomic<bool> holding { false };
    std::thread road ([&] {
        // Taken before the flag is raised and kept until the thread ends, so the changes below
        // can't start before the locks are held.
        const MultiFXChainElement::RoadLock rl (plugin.eq());
        holding = true;
        std::this_thread::sleep_for (std::chrono::seconds (3));
    });
    while (! holding)
        std::this_thread::yield();

    const auto start = std::chrono::steady_clock::now();
    // Twenty changes with a short pump each, so every change is also handled and not merely
    // queued. The pumping asks for about 100 ms in all.
    for (int i = 0; i < 20; ++i)
    {
        bands[1]->getFrequencyParameter().setValue (0.35 + 0.01 * i);
        pumpMessages (5);
    }
    // Taken before the join, which would otherwise add the rest of the three seconds.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    road.join();
    pumpMessages();

    // The limit lies far above the pumping time and well below the three seconds, so a slow
    // machine passes and a real wait does not.
    EXPECT_LT (std::chrono::duration<double> (elapsed).count(), 1.5)
        << "each change message waited for the block to end";
}
