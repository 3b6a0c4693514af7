// LFOs and envelope followers run on the audio thread without allocating, freeing or posting,
// also while the message thread changes their settings and connections.
#include "RealtimeSupport.h"
#include "modulation/EnvelopeFollower.h"
#include "modulation/LFO.h"
#include "modulation/ModulationList.h"
#include "parameters/SimpleParameter.h"

#include <atomic>
#include <thread>
#include <vector>

namespace pallvenor
{
namespace
{
// Two threads share the LFO, the follower and the connection list without any lock in the test
// itself. Only the audio thread's work is counted; the edits may allocate freely.
TEST (ModulationSourcesRealtime, RenderingAllocatesNothingWhileTheMessageThreadEdits)
{
    ModulationList connections;
    LFO lfo;
    EnvelopeFollowerModulationSource follower;

    // prepared as the product's set prepares them: without a block size
    lfo.prepareToPlay (48000.0, 0);
    follower.prepareToPlay (48000.0, 0);

    std::vector<std::unique_ptr<SimpleParameter>> targets;
    for (int k = 0; k < 8; ++k)
    {
        targets.push_back (std::make_unique<SimpleParameter> ("gain" + juce::String (k), -24.0, 24.0, 0.0));
        ModulationInfo info;
        info.setModulationList (&connections);
        // Every target gets the same connection list, which is declared first and so outlives the
        // parameters and both sources.
        targets.back()->ModulationInfo::copyFrom (info);
    }

    std::atomic<bool> running { true };
    probe::Counts audio;
    std::vector<float> signal (1024);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = (float) std::sin ((double) i * 0.05);

    std::thread audioThread ([&]
    {
        audio = test::countedOn ([&]
        {
            juce::AudioPlayHead::CurrentPositionInfo position;
            position.bpm = 120.0;
            const float* channels[] = { signal.data() };

            // The second condition guarantees 64 blocks even if all the edits are over before this
            // thread gets going.
            for (int block = 0; running.load() || block < 64; ++block)
            {
                // Lengths run from 64 to 1023 in a scattered order (64, 161, 258, ...), so they
                // never exceed the 1024 samples of the signal.
                const int n = 64 + (block * 97) % 960;
                // At 120 bpm and 48 kHz a beat lasts 24000 samples, so a block of 240 samples
                // would advance the position by 0.01 beats.
                position.ppqPosition += n / 24000.0;
                lfo.getRenderer().render (n, 0, position);
                follower.process (channels, 1, n);
            }
        });
    });

    for (int round = 0; round < 40; ++round)
    {
        lfo.getFreq().setValue ((round % 7) / 7.0 - 0.5);
        // Cycles through the first 13 tempo options, so the list must hold at least that many.
        lfo.getTempo().setValue (lfo.getTempo().getOptions()[round % 13]->value);
        lfo.getPhaseMarker().setPosition ((round % 5) / 5.0, true);
        lfo.getShape().getDrawnMap().setShape (1 + round % 3);
        lfo.getShape().refresh();
        follower.getAttack().setValue ((round % 4) / 4.0);
        follower.getRelease().setValue ((round % 6) / 2.0);

        for (auto& t : targets)
        {
            // Even rounds connect both sources to all eight targets and odd rounds clear them, so
            // connections appear and vanish under the running renderers.
            if (round % 2 == 0)
            {
                t->connectToSource (&lfo, 0, nullptr);
                t->connectToSource (&follower, 0, nullptr);
            }
            else
            {
                t->removeAllConnections (nullptr);
            }
        }
    }

    // The join must come before the counts are read: they are a plain variable that the audio
    // thread writes when its loop ends.
    running = false;
    audioThread.join();

    EXPECT_EQ (audio.total(), 0) << audio.describe();

    for (auto& t : targets)
        t->removeAllConnections (nullptr);
}
} // namespace
} // namespace pallvenor
