// The product's modulation sources on a host's audio thread: the processor renders its LFOs and
// envelope followers into the band gains they modulate, and a flexible envelope's voice starts,
// renders and is let go, while the message thread adds and removes sources, connects and
// disconnects them and edits the envelope's nodes. The audio thread allocates, frees and posts
// nothing.
#include "../scene/SceneTestSupport.h"
#include "RealtimeSupport.h"
#include "modulation/ClassicModulationSources.h"
#include "modulation/ModulationConnection.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
// Gives the processor a fixed tempo of 128 bpm and a position that the audio thread moves on after
// each block.
struct BeatPlayHead : public juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo p;
        p.setBpm (128.0);
        p.setPpqPosition (ppq.load());
        return p;
    }

    // Atomic, so getPosition may be called from any thread. The audio thread is its only writer,
    // which is why a separate load and store lose no step.
    std::atomic<double> ppq { 0.0 };
};

// The calling thread plays the message thread and makes all the edits, while a second thread
// processes blocks and renders one envelope voice until told to stop.
TEST (ProductModulationRealtime, SourcesRunWithoutAllocatingWhileTheMessageThreadEdits)
{
    EQPlugin plugin;
    auto& sources = plugin.product->getModulationSources();
    auto& scene = plugin.eq().getScene();

    juce::Array<EQSceneBand*> bands;
    for (int i = 0; i < 6; ++i)
        bands.add (addSceneBand (scene, bandtype::peak, 200.0 * (i + 1), 6.0, 1.0, 0));

    for (int k = 0; k < 4; ++k)
        (new LFO())->moveToList (&sources.getLFOs(), -1, nullptr);
    auto* follower = new EnvelopeFollowerModulationSource();
    follower->moveToList (&sources.getFollowers(), -1, nullptr);
    auto* envelope = dynamic_cast<FlexibleEnvelope*> (sources.getEnvelopes().createSource (0, nullptr, nullptr));
    ASSERT_NE (envelope, nullptr);
    // Five nodes whose values alternate 1, 0, 1, 0, 1, placed at 0.125 to 0.625.
    for (int n = 1; n < 6; ++n)
        envelope->getLoop().addNode ((float) (n % 2), n / 8.0, false, nullptr);
    // The nodes have to be in place by now, because segments 2, 4 and 5 are used directly. The
    // sustain runs from 2 to 4 and the release sits at 5.
    envelope->getSegment (2)->setSustainStart (true);
    envelope->getSegment (4)->setSustainEnd (true);
    envelope->getSegment (5)->setRelease (true);

    BeatPlayHead head;
    plugin.frame->setPlayHead (&head);
    plugin.frame->prepareToPlay (48000.0, 512);

    // an envelope voice needs a connection to render
    ASSERT_NE (bands[0]->getWidthParameter().connectToSource (envelope, 0, nullptr), nullptr);
    // The test owns this voice, and only the audio thread touches it until the join. It is
    // declared after the plugin, so it is destroyed before the envelope it renders.
    auto voice = std::unique_ptr<FlexibleEnvelopePolyClient> (dynamic_cast<FlexibleEnvelopePolyClient*> (envelope->createRenderer()));

    std::atomic<bool> running { true };
    probe::Counts audio;

    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::AudioPlayHead::CurrentPositionInfo position;
        juce::Random random (3);

        // the first block after a prepare may settle buffers; everything after it is counted
        plugin.frame->processBlock (buffer, midi);

        audio = countedOn ([&]
        {
            // At least 64 blocks run however fast the edits finish, which is enough for the voice
            // to start at block 0, be released at 25 and start again at 40.
            for (int block = 0; running.load() || block < 64; ++block)
            {
                // Lengths stay between 32 and 511, within the buffer's 512 samples, and change
                // with every block: 32, 129, 226 and so on.
                const int n = 32 + (block * 97) % 480;
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        buffer.setSample (c, i, random.nextFloat() - 0.5f);

                // The view borrows the channels of the larger buffer, so a shorter block needs no
                // sample memory of its own.
                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, 0, n);
                plugin.frame->processBlock (view, midi);
                // Samples times beats per minute, divided by samples per minute: 480 samples move
                // the position by about 0.0213 beats. The 128 and 48000 must match the play head's
                // tempo and the prepared rate.
                head.ppq = head.ppq.load() + n * 128.0 / (60.0 * 48000.0);

                // The voice lives in cycles of 40 blocks: a restart, 25 blocks held, then 15
                // blocks after the release.
                if (block % 40 == 0)
                    voice->reset();
                if (block % 40 == 25)
                    voice->release();
                voice->render (n, block % 7, position);
            }
        });
    });

    juce::Array<LFO*> added;
    for (int round = 0; round < 60; ++round)
    {
        // The four LFOs added at the start are never removed, so the count can't be zero. Now and
        // then the pick may be one of the temporary LFOs.
        auto lfo = dynamic_cast<LFO*> (sources.getLFOs().getSource (round % sources.getLFOs().getNumSources()));
        lfo->getFreq().setValue ((round % 7) / 7.0 - 0.5);
        lfo->getPhaseMarker().setPosition ((round % 5) / 5.0, true);
        follower->getAttack().setValue ((round % 4) / 4.0);

        for (int b = 0; b < bands.size(); ++b)
        {
            auto& gain = bands[b]->getGainParameter();
            auto& frequency = bands[b]->getFrequencyParameter();
            // Neighbouring bands are in opposite states and swap each round: in round 0 bands 0, 2
            // and 4 connect while 1, 3 and 5 are cleared.
            if ((round + b) % 2 == 0)
            {
                gain.connectToSource (lfo, 0, nullptr);
                frequency.connectToSource (follower, 0, nullptr);
            }
            else
            {
                gain.removeAllConnections (nullptr);
                frequency.removeAllConnections (nullptr);
            }
        }

        // sources come and go while they run
        if (round % 3 == 0)
        {
            auto* fresh = new LFO();
            fresh->moveToList (&sources.getLFOs(), -1, nullptr);
            added.add (fresh);
        }
        else if (round % 3 == 1 && ! added.isEmpty())
        {
            // The LFO added in one round is taken out in the next. Only gains are ever connected
            // to LFOs here, so clearing every gain detaches this one; then it leaves the list, and
            // only then may it be deleted.
            auto* gone = added.removeAndReturn (0);
            for (auto* b : bands)
                b->getGainParameter().removeAllConnections (nullptr);
            gone->moveToList (nullptr, -1, nullptr);
            delete gone;
        }

        // the envelope's nodes are edited while its voices render
        if (auto* s = envelope->getSegment (1 + round % 4))
            s->setValue ((float) ((round % 10) / 10.0));
        if (round % 4 == 0)
            envelope->getLoop().addNode (0.5f, 0.9 + round / 1000.0, false, nullptr);
        else if (round % 4 == 2 && envelope->getNumSegments() > 6)
            if (auto* s = envelope->getSegment (envelope->getNumSegments() - 1))
            {
                // The segment leaves the list before it is deleted. The check for more than six
                // keeps indices 0 to 5 alive, which the edits of segments 1 to 4 depend on.
                s->moveToList (nullptr, -1, nullptr);
                delete s;
            }
        envelope->getSegment (1)->getTime().setValue ((round % 3) * 0.5);
        envelope->loopChanged();

        // new sources join the running ones from the message loop
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    // The audio thread finishes the block it is in and stores its counts, and the join makes them
    // readable here.
    running = false;
    audioThread.join();

    EXPECT_EQ (audio.total(), 0) << audio.describe();

    for (auto* b : bands)
    {
        b->getGainParameter().removeAllConnections (nullptr);
        b->getFrequencyParameter().removeAllConnections (nullptr);
        b->getWidthParameter().removeAllConnections (nullptr);
    }
    // The play head is a local declared after the plugin and goes first, so the frame must let go
    // of the pointer before that.
    plugin.frame->setPlayHead (nullptr);
    plugin.frame->releaseResources();
}
} // namespace
