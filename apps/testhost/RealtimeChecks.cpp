// The built VST3 on the console host's audio thread, counted by the audio-thread probe beside a
// bare JUCE plug-in in the same run: JUCE's VST3 wrapper allocates a little per block itself, so
// the product is held to exactly what the bare plug-in costs, and nothing beyond.
#include "AudioThreadProbe.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace pallvenor;

namespace
{
juce::File bareBundle()
{
    // the binary lies in PallvenorBare.vst3/Contents/<architecture>-linux/
    return juce::File (PALLVENOR_BARE_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, juce::String& error)
{
    static juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        error = "no plug-in in " + bundle.getFullPathName();
        return {};
    }

    return format.createInstanceFromDescription (*types.getFirst(), 48000.0, 512, error);
}

/** What the audio thread did over `blocks` blocks after the first, blocks of 1 to 512 frames. */
probe::Counts countBlocks (juce::AudioPluginInstance& plugin, int blocks)
{
    plugin.prepareToPlay (48000.0, 512);
    host::pumpMessages (50);

    const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels(), 1);
    juce::AudioBuffer<float> buffer (channels, 512);
    juce::MidiBuffer midi;
    probe::Counts total;
    std::atomic<bool> finished { false };

    std::thread audio ([&] {
        const int sizes[] = { 512, 1, 17, 256, 511, 64, 300 };
        juce::Random random (7);

        for (int b = 0; b < blocks; ++b)
        {
            const int n = sizes[b % (int) std::size (sizes)];
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, n);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    block.setSample (c, i, random.nextFloat() - 0.5f);

            const auto before = probe::read();
            {
                const probe::CountingScope counting;
                plugin.processBlock (block, midi);
            }
            if (b > 0)
                total = total + (probe::read() - before);
        }
        finished = true;
    });

    while (! finished)
        host::pumpMessages (5);
    audio.join();
    plugin.releaseResources();
    return total;
}
} // namespace

TEST (HostRealtime, TheProductAllocatesAndPostsNoMoreThanABarePlugin)
{
    juce::String error;
    auto bare = load (bareBundle(), error);
    ASSERT_NE (bare, nullptr) << error;
    auto product = host::createInstance (error);
    ASSERT_NE (product, nullptr) << error;

    constexpr int blocks = 300;
    const auto baseline = countBlocks (*bare, blocks);
    const auto counted = countBlocks (*product, blocks);

    std::printf ("audio thread over %d blocks: bare plug-in %s; product %s\n", blocks - 1,
                 baseline.describe().c_str(), counted.describe().c_str());

    EXPECT_EQ (counted.news, baseline.news);
    EXPECT_EQ (counted.deletes, baseline.deletes);
    EXPECT_EQ (counted.allocations, baseline.allocations);
    EXPECT_EQ (counted.releases, baseline.releases);
    EXPECT_EQ (counted.posts, baseline.posts);
    EXPECT_EQ (counted.writes, baseline.writes);
}
