/*
 * Uses a frame from several threads at once, as a host does, and checks that states, latency and
 * host parameters come out right. The test's own thread plays the message thread: it edits
 * parameters and pumps messages, while an AudioThread or a plain std::thread processes blocks or
 * uses a host entry. Results cross between threads through atomic counters, and the worker threads
 * are joined before the final checks. Latency is also measured by sending an impulse through the
 * frame, so a reported number is compared with the real delay.
 */
#include "common/TestSupport.h"
#include "eq/EQScenes.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace pallvenor;

namespace
{
using Clock = std::chrono::steady_clock;

// The product is built on the frame and is never deleted here; the plain pointer is just a typed
// way to reach it.
struct Instance
{
    Instance()
    {
        frame = std::make_unique<MultiFxFrame>();
        product = new ModulatableMultiFxProduct (*frame, new EQScenes::Factory());
    }

    MultiFXChainElement& root() { return product->getRoot(); }

    juce::MemoryBlock chunk()
    {
        juce::MemoryBlock block;
        frame->getStateInformation (block);
        return block;
    }

    // One line of text makes two states comparable with ==. The XML object belongs to the caller,
    // hence the unique_ptr.
    juce::String stateText()
    {
        std::unique_ptr<juce::XmlElement> state (frame->createStateXml());
        return state->toString (juce::XmlElement::TextFormat().singleLine());
    }

    std::unique_ptr<MultiFxFrame> frame;
    ModulatableMultiFxProduct* product = nullptr;
};

/** Blocks as a host's audio thread runs them: under the processor's callback lock, silence
    while it is suspended, a short rest between blocks. */
struct AudioThread
{
    AudioThread (MultiFxFrame& f, int blockLength, std::function<void (int)> beforeBlock = {})
        : frame (f), thread ([this, blockLength, beforeBlock]
          {
              juce::AudioBuffer<float> buffer (2, blockLength);
              juce::MidiBuffer midi;

              for (int n = 0; ! stop.load(); ++n)
              {
                  {
                      // The lock is released before the rest at the end of the loop, which gives
                      // other threads that want it a chance to get in.
                      const juce::ScopedLock sl (frame.getCallbackLock());

                      if (beforeBlock)
                          beforeBlock (n);

                      // The phase runs on from block to block: with blocks of 256, block 1 starts
                      // at sample 256 of the sine, so there is no jump at the border.
                      for (int c = 0; c < 2; ++c)
                          for (int i = 0; i < blockLength; ++i)
                              buffer.setSample (c, i, 0.25f * std::sin (0.01f * (float) (n * blockLength + i)));

                      if (frame.isSuspended())
                          buffer.clear();
                      else
                          frame.processBlock (buffer, midi);

                      // Suspended blocks count too, so a test waiting for blocks keeps moving
                      // while processing is suspended.
                      blocks.fetch_add (1);
                  }

                  std::this_thread::sleep_for (std::chrono::microseconds (100));
              }
          })
    {
    }

    ~AudioThread() { finish(); }

    // May be called more than once, because a joined thread is no longer joinable. The destructor
    // relies on this, and it also covers a test that leaves early, where destroying a running
    // std::thread would end the program.
    void finish()
    {
        stop.store (true);

        if (thread.joinable())
            thread.join();
    }

    MultiFxFrame& frame;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    // Must stay the last member: the thread starts inside the constructor and uses the frame
    // reference, stop and blocks at once, and members are initialised in the order of their
    // declaration.
    std::thread thread;
};

/** Pumps the message thread until the condition holds; answers it. */
bool serveMessagesUntil (const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds (60))
{
    const auto end = Clock::now() + limit;

    // With true the dispatch returns false at once when the queue is empty, and the short sleep
    // then keeps the loop from spinning.
    while (! condition() && Clock::now() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::microseconds (200));

    // Asked again after the loop, so a condition that came true at the last moment still counts.
    // One with side effects therefore runs one extra time.
    return condition();
}

/** Where the biggest magnitude of the output of an impulse at sample 0 lies. */
int impulseDelay (MultiFxFrame& frame, int blockLength, int length)
{
    juce::AudioBuffer<float> buffer (2, blockLength);
    juce::MidiBuffer midi;

    // flush what earlier blocks left in the filters and the bypass delay
    for (int n = 0; n < (length + blockLength - 1) / blockLength + 2; ++n)
    {
        // For a length of 1024 and blocks of 128 this makes (1024 + 127) / 128 + 2 = 10 silent
        // blocks, two more than the length needs.
        buffer.clear();
        frame.processBlock (buffer, midi);
    }

    int where = -1;
    float biggest = 0.0f;

    for (int start = 0; start < length; start += blockLength)
    {
        // Processing works in place, so the buffer still holds the output of the block before.
        buffer.clear();

        if (start == 0)
            buffer.setSample (0, 0, 1.0f), buffer.setSample (1, 0, 1.0f);

        frame.processBlock (buffer, midi);

        // Reads the left channel only. The strict comparison keeps the earliest of equal peaks,
        // and a peak at index 5 of the block starting at 128 is reported as 133.
        for (int i = 0; i < blockLength; ++i)
            if (std::abs (buffer.getSample (0, i)) > biggest)
                biggest = std::abs (buffer.getSample (0, i)), where = start + i;
    }

    // A peak of 0.5 or less gives -1, so silence or a badly smeared impulse cannot pass for a
    // delay of 0.
    return biggest > 0.5f ? where : -1;
}

/** Hears the root's latency announcements and where they come from. */
struct LatencyWatcher : public MultiFXChainElement::Listener
{
    // May arrive on whichever thread changes the latency, so both counters are atomic and no check
    // is made here.
    void latencyChanged() override
    {
        ++heard;

        if (! juce::MessageManager::existsAndIsCurrentThread())
            ++offMessageThread;
    }

    std::atomic<int> heard { 0 }, offMessageThread { 0 };
};
} // namespace

TEST (FrameThreads, StateIsTakenAndRestoredOnAHostThreadWhileBlocksRunAndTheMessageThreadEdits)
{
    Instance instance;
    auto& root = instance.root();
    root.getRealtimeOversampler().setRatioExponent (1);
    instance.frame->prepareToPlay (48000.0, 256);

    // The two states differ in wet level, help switch and oversampling ratio, so each change from
    // one to the other has to rebuild the oversampling while blocks run.
    root.getWetParameter().setValue (0.25);
    instance.frame->getShowHelp()->setValue (1.0);
    const auto first = instance.chunk();
    const auto firstText = instance.stateText();

    root.getWetParameter().setValue (0.75);
    instance.frame->getShowHelp()->setValue (0.0);
    root.getRealtimeOversampler().setRatioExponent (2);
    const auto second = instance.chunk();

    AudioThread audio (*instance.frame, 256);
    constexpr int rounds = 24;
    std::atomic<int> done { 0 };
    std::atomic<size_t> smallest { std::numeric_limits<size_t>::max() };

    std::thread host ([&]
    {
        for (int k = 0; k < rounds; ++k)
        {
            juce::MemoryBlock saved;
            instance.frame->getStateInformation (saved);
            // Load and store are two separate steps, which is enough because this thread alone
            // writes the value.
            smallest.store (std::min (smallest.load(), saved.getSize()));

            // Even rounds restore the second state and odd ones the first, so the last round, 23,
            // ends on the first.
            const auto& chunk = (k % 2) == 0 ? second : first;
            instance.frame->setStateInformation (chunk.getData(), (int) chunk.getSize());
            done.fetch_add (1);
        }
    });

    auto& hostSlot = *instance.product->getHostSources().getHostSource (3);
    int edits = 0;

    const bool finished = serveMessagesUntil ([&]
    {
        // what an editor does between the host's requests
        root.getDryParameter().setValue ((edits % 10) / 10.0);
        instance.frame->setBypassed ((edits % 7) == 0);

        // Within five edits the mono parameter is connected at 0 and released at 2, so restores
        // meet it both with and without a connection.
        if ((edits % 5) == 0)
            root.getMonoParameter().connectToSource (&hostSlot, 0, nullptr);
        else if ((edits % 5) == 2)
            root.getMonoParameter().removeAllConnections (nullptr);

        ++edits;
        return done.load() == rounds;
    });

    // Both threads are joined before the ASSERT below, which could otherwise leave the test while
    // the host thread is still joinable.
    host.join();
    audio.finish();

    ASSERT_TRUE (finished);
    EXPECT_GT (audio.blocks.load(), 0);
    // Shows that the message thread kept working between the restores instead of waiting for them.
    EXPECT_GT (edits, rounds);
    EXPECT_GT (smallest.load(), (size_t) 100) << "every state taken was whole";

    // the instance still works and takes a state as before
    root.getMonoParameter().removeAllConnections (nullptr);
    instance.frame->setStateInformation (first.getData(), (int) first.getSize());
    // Restoring must undo the dry and bypass edits as well, because the first state was taken
    // before any of them.
    EXPECT_EQ (instance.stateText(), firstText);
    EXPECT_EQ (instance.frame->getLatencySamples(), root.getLatencySamples());
}

TEST (FrameThreads, AnOfflineSwitchAskedOnTheAudioThreadIsMadeOffItWithTheTrueLatency)
{
    Instance instance;
    auto& root = instance.root();
    auto& offline = root.getOfflineOversampler();
    // Realtime runs without oversampling and with no latency, while offline gets linear phase
    // filters at exponent 2. With sync off the two stay different, so a switch shows up as a
    // change of delay.
    root.getRealtimeOversampler().setRatioExponent (0);
    offline.setSync (false);
    offline.setFilterType (oversampling::linearPhase);
    offline.setRatioExponent (2);

    constexpr int blockLength = 128;
    instance.frame->prepareToPlay (48000.0, blockLength);
    ASSERT_EQ (instance.frame->getLatencySamples(), 0);
    ASSERT_EQ (impulseDelay (*instance.frame, blockLength, 1024), 0);

    LatencyWatcher watcher;
    root.addListener (&watcher);

    // Goes into offline mode, back, and in again, so that both directions and a repeated switch
    // are covered.
    for (const bool offlineWanted : { true, false, true })
    {
        const int heardBefore = watcher.heard.load();
        // Declared outside the inner block so that it outlives the audio thread, which reads it by
        // reference.
        std::atomic<bool> wanted { offlineWanted };

        {
            // as the VST3 wrapper does: the mode is told before every block, on the audio thread
            AudioThread audio (*instance.frame, blockLength, [&] (int) { instance.frame->setNonRealtime (wanted.load()); });
            // Messages have to be pumped while waiting, since the switch asked for on the audio
            // thread is carried out on this one.
            ASSERT_TRUE (serveMessagesUntil ([&] { return audio.blocks.load() > 20 && root.isNonRealtime() == offlineWanted; }));

            // a few more blocks in the new mode
            const int seen = audio.blocks.load();
            ASSERT_TRUE (serveMessagesUntil ([&] { return audio.blocks.load() > seen + 10; }));
        }

        // The audio thread is joined by now, so from here this thread alone calls processBlock.
        test::pumpMessages();
        EXPECT_GT (watcher.heard.load(), heardBefore);
        EXPECT_EQ (watcher.offMessageThread.load(), 0) << "the switch was made on the audio thread";

        // Taken from the oversampler in force, so the three reported values and the measured delay
        // are compared with one source.
        const int expected = offlineWanted ? offline.getLatencySamples() : root.getRealtimeOversampler().getLatencySamples();
        EXPECT_EQ (root.getLatencySamples(), expected);
        EXPECT_EQ (instance.frame->getLatencySamples(), expected);
        EXPECT_EQ (instance.frame->getReportedLatency(), expected);

        if (offlineWanted)
        {
            EXPECT_GT (expected, 0);
        }

        EXPECT_EQ (impulseDelay (*instance.frame, blockLength, 1024), expected) << (offlineWanted ? "offline" : "realtime");

        // the bypassed road delays the dry signal by the same amount
        instance.frame->setBypassed (true);
        EXPECT_EQ (impulseDelay (*instance.frame, blockLength, 1024), expected) << "bypassed";
        instance.frame->setBypassed (false);
    }

    // The watcher is destroyed before the instance, so it has to be off the listener list by then.
    root.removeListener (&watcher);
}

TEST (FrameThreads, OfflineAskedBeforePlaybackIsInForceFromTheFirstBlock)
{
    Instance instance;
    auto& root = instance.root();
    auto& offline = root.getOfflineOversampler();
    root.getRealtimeOversampler().setRatioExponent (0);
    offline.setSync (false);
    offline.setRatioExponent (1);

    // a host thread announces an export, then prepares
    std::thread host ([&] { instance.frame->setNonRealtime (true); });
    // Joining at once fixes the order: the request comes from a foreign thread but is complete
    // before prepareToPlay. No messages are pumped in between, so preparing has to put the mode in
    // force by itself.
    host.join();
    instance.frame->prepareToPlay (44100.0, 512);

    EXPECT_TRUE (root.isNonRealtime());
    EXPECT_EQ (instance.frame->getLatencySamples(), offline.getLatencySamples());
    EXPECT_EQ (impulseDelay (*instance.frame, 512, 2048), offline.getLatencySamples());
    // A switch still waiting in the message queue must not undo the mode once it is delivered.
    test::pumpMessages();
    EXPECT_TRUE (root.isNonRealtime());
}

TEST (FrameThreads, HostEntriesSwapTheirParameterWhileTheAudioThreadUsesThem)
{
    Instance instance;
    auto& sources = instance.product->getHostSources();
    auto& source = *sources.getHostSource (7);
    const int slot = source.getSlot();
    // The host keeps this one entry for good; what changes below is the parameter that answers
    // behind it.
    auto* entry = instance.frame->getParameters()[slot];
    ASSERT_NE (entry, nullptr);

    auto& root = instance.root();
    Parameter* candidates[] = { &root.getWetParameter(), &root.getDryParameter(), &root.getMonoParameter() };

    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 };

    std::thread audio ([&]
    {
        for (int n = 0; ! stop.load(); ++n)
        {
            const float v = entry->getValue();
            // Has to hold in the middle of a swap too, whichever parameter answers, because hosts
            // work with normalised values.
            EXPECT_TRUE (v >= 0.0f && v <= 1.0f);
            entry->setValue ((float) (n % 11) / 10.0f);
            (void) entry->getDefaultValue();
            (void) entry->isBoolean();
            (void) entry->getNumSteps();
            reads.fetch_add (1);
        }
    });

    for (int k = 0; k < 300; ++k)
    {
        // The three candidates take turns. Connecting puts one into the slot and removing its
        // connections brings the placeholder back, so each round swaps twice under the running
        // thread.
        auto* p = candidates[k % 3];
        ASSERT_NE (p->connectToSource (&source, 0, nullptr), nullptr) << k;
        EXPECT_EQ (instance.frame->getHostParameter (slot), p);
        test::pumpMessages (1);
        p->removeAllConnections (nullptr);
        EXPECT_EQ (instance.frame->getHostParameter (slot), &source.getPlaceholder());
    }

    // The answer is not checked: this only gives the other thread time for more reads after the
    // last swap.
    serveMessagesUntil ([&] { return reads.load() > 1000; });
    stop.store (true);
    audio.join();
    test::pumpMessages();

    EXPECT_GT (reads.load(), 0);
    // The name belongs to the slot, so it stays the same whichever parameters have been behind it.
    EXPECT_EQ (entry->getName (100), "parameter-" + juce::String (slot));
    // After the swaps the entry must still pass values through, now to the placeholder.
    entry->setValue (0.4f);
    EXPECT_FLOAT_EQ (entry->getValue(), 0.4f);
    EXPECT_FLOAT_EQ ((float) source.getPlaceholder().getNormalisedValue(), 0.4f);
}

TEST (FrameThreads, AParameterTakenOutOfItsHostSlotMayBeDeletedAtOnce)
{
    Instance instance;
    auto& source = *instance.product->getHostSources().getHostSource (21);
    const int slot = source.getSlot();
    auto* entry = instance.frame->getParameters()[slot];
    ASSERT_NE (entry, nullptr);

    std::atomic<bool> stop { false };
    std::atomic<int> uses { 0 };

    std::thread audio ([&]
    {
        for (int n = 0; ! stop.load(); ++n)
        {
            entry->setValue ((float) (n % 5) / 4.0f);
            (void) entry->getValue();
            uses.fetch_add (1);
        }
    });

    for (int k = 0; k < 200; ++k)
    {
        auto gain = std::make_unique<SimpleParameter> ("gain" + juce::String (k), -24.0, 24.0, 0.0);
        // This parameter is made outside the product, so it is given the product's modulation info
        // before it asks for a connection.
        gain->ModulationInfo::copyFrom (instance.product->getModulationSources().getInfo());
        ASSERT_NE (gain->connectToSource (&source, 0, nullptr), nullptr) << k;
        EXPECT_EQ (instance.frame->getHostParameter (slot), gain.get());

        // Two uses are awaited because the first one counted may have begun before the connection
        // was made; the second has then run entirely with the new parameter behind the entry.
        const int seen = uses.load();
        while (uses.load() < seen + 2)
            std::this_thread::yield();

        // the owner lets go of the slot, then deletes the parameter while blocks still use the entry
        gain->removeAllConnections (nullptr);
        EXPECT_EQ (instance.frame->getHostParameter (slot), &source.getPlaceholder()) << k;
        // Nothing waits between the release and this deletion, so removing the connections must
        // not return while the entry can still reach the parameter.
        gain.reset();
        EXPECT_FALSE (source.hasConnections()) << k;
    }

    stop.store (true);
    audio.join();
    test::pumpMessages();
    EXPECT_EQ (entry->getName (100), "parameter-" + juce::String (slot));
}
