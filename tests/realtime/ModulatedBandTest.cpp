/*
 * Runs forty noise blocks through a prepared plugin while one source drives both the gain and the
 * frequency of a peak band. Allocations, frees and posts are counted around each block, with the
 * callback lock held as part of the measured work. A band setting read back after each block must
 * change often enough, so a zero count can't come from modulation that had no effect.
 */
#include "RealtimeSupport.h"
#include "../modulation/ModulationTestSupport.h"

using namespace pallvenor;
using namespace pallvenor::test;

// A band whose gain and frequency a source moves every block recomputes its design on the
// audio thread, and does so without allocating or posting anything.
TEST (RealtimeModulatedBand, FollowingModulationAllocatesAndPostsNothing)
{
    constexpr int block = 512;
    EQPlugin plugin;
    auto* band = addPeak (plugin.eq(), 0.3, false);
    ASSERT_NE (band, nullptr);

    TestSource source;
    source.setConstant (0.5, block);
    ASSERT_NE (band->getGainParameter().connectToSource (&source, 0, nullptr), nullptr);
    ASSERT_NE (band->getFrequencyParameter().connectToSource (&source, 0, nullptr), nullptr);

    plugin.frame->prepareToPlay (48000.0, block);
    pumpMessages();

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    juce::Random random (5);
    probe::Counts total;
    double lastW0 = -1.0;
    int designsSeen = 0;

    for (int b = 0; b < 40; ++b)
    {
        // The whole block holds one value. It steps from 0.25 at b = 0 to about 0.68 at b = 6 and
        // then drops back, so neighbouring blocks always differ.
        for (int i = 0; i < block; ++i)
            source.getBuffer().data[i] = 0.25 + 0.5 * (b % 7) / 7.0;
        fillNoise (buffer, random);

        const auto counts = countedOn ([&] {
            const juce::ScopedLock sl (plugin.frame->getCallbackLock());
            plugin.frame->processBlock (buffer, midi);
        });
        // The first block still runs but is left out of the sum, so one-time settling doesn't
        // count.
        if (b > 0)
            total = total + counts;

        const double w0 = band->getSettings().w0;
        designsSeen += w0 != lastW0 ? 1 : 0;
        lastW0 = w0;
    }

    EXPECT_EQ (total.total(), 0) << total.describe();
    EXPECT_TRUE (band->getGainParameter().isModulated());
    EXPECT_GT (designsSeen, 20) << "the design follows the source block by block";

    // The source is destroyed before the plugin, so its connections have to go first.
    band->getGainParameter().removeAllConnections (nullptr);
    band->getFrequencyParameter().removeAllConnections (nullptr);
}
