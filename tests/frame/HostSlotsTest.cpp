#include "common/TestSupport.h"
#include "eq/EQScenes.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"

#include <gtest/gtest.h>

#include <thread>

using namespace pallvenor;

namespace
{
struct Frame
{
    Frame()
    {
        frame = std::make_unique<MultiFxFrame>();
        product = new ModulatableMultiFxProduct (*frame, new EQScenes::Factory());
        frame->addListener (&spy);
    }

    ~Frame() { frame->removeListener (&spy); }

    HostModulationSources& sources() { return product->getHostSources(); }
    Parameter& wet() { return product->getRoot().getWetParameter(); }
    juce::AudioProcessorParameter& hostEntry (int index) { return *frame->getParameters()[index]; }

    struct Spy : public juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float v) override
        {
            values.emplace_back (index, v);
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            infoChanges += details.parameterInfoChanged ? 1 : 0;
        }

        std::vector<std::pair<int, float>> values;
        int infoChanges = 0;
    };

    test::TemporaryDataFolders folders;
    std::unique_ptr<MultiFxFrame> frame;
    ModulatableMultiFxProduct* product = nullptr;
    Spy spy;
};
} // namespace

TEST (HostSlots, TheHostSeesTheFramesParametersThenSixtyFourSlots)
{
    Frame f;
    const int first = f.sources().getFirstSlot();
    ASSERT_GE (first, 0);
    ASSERT_EQ (f.frame->getParameters().size(), first + 64);
    ASSERT_EQ (f.frame->getPluginParameters().getNumParameters(), first + 64);

    for (int k = 0; k < 64; ++k)
    {
        EXPECT_EQ (f.hostEntry (first + k).getName (100), "parameter-" + juce::String (first + k));
        EXPECT_EQ (f.hostEntry (first + k).getValue(), 0.0f);
    }
}

TEST (HostSlots, AConnectedParameterIsAutomatedThroughItsSlot)
{
    Frame f;
    const int slot = f.sources().getHostSource (3)->getSlot();
    auto& wet = f.wet();

    wet.setValue (wet.getMinimum() + 0.25 * wet.getRange());
    ASSERT_NE (wet.connectToSource (f.sources().getHostSource (3), 0, nullptr), nullptr);

    EXPECT_EQ (f.hostEntry (slot).getName (100), wet.getLongName());
    EXPECT_EQ (f.hostEntry (slot).getValue(), 0.25f);
    EXPECT_EQ (f.hostEntry (slot).getCurrentValueAsText(), wet.getValueText());
    EXPECT_GE (f.spy.infoChanges, 1) << "the host learns that the slot was renamed";

    // the host automates the slot (on its own thread), and sees the change echoed under the slot
    f.spy.values.clear();
    std::thread host ([&] { f.hostEntry (slot).setValue (0.75f); });
    host.join();
    EXPECT_DOUBLE_EQ (wet.getNormalisedValue(), 0.75);
    test::pumpUntil ([&] { return ! f.spy.values.empty(); });
    ASSERT_FALSE (f.spy.values.empty());
    EXPECT_EQ (f.spy.values.back(), std::make_pair (slot, 0.75f));

    // an editor move is reported under the slot too
    f.spy.values.clear();
    wet.setNormalisedValue (0.5);
    ASSERT_FALSE (f.spy.values.empty());
    EXPECT_EQ (f.spy.values.back(), std::make_pair (slot, 0.5f));

    // disconnecting gives the slot back to its placeholder
    const int before = f.spy.infoChanges;
    wet.removeAllConnections (nullptr);
    EXPECT_EQ (f.hostEntry (slot).getName (100), "parameter-" + juce::String (slot));
    EXPECT_GT (f.spy.infoChanges, before);
    f.hostEntry (slot).setValue (0.0f);
    EXPECT_DOUBLE_EQ (wet.getNormalisedValue(), 0.5);
}

TEST (HostSlots, ConnectionsComeBackOnTheSameSlotsFromAState)
{
    juce::MemoryBlock chunk;
    int slot = -1;

    {
        Frame f;
        ASSERT_NE (f.wet().connectToSource (f.sources().getHostSource (40), 0, nullptr), nullptr);
        slot = f.sources().getHostSource (40)->getSlot();
        f.frame->getStateInformation (chunk);
    }

    Frame g;
    EXPECT_FALSE (g.sources().getHostSource (40)->hasConnections());
    g.frame->setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_TRUE (g.sources().getHostSource (40)->hasConnections());
    EXPECT_EQ (g.frame->getHostParameter (slot), &g.wet());
    EXPECT_EQ (g.hostEntry (slot).getName (100), g.wet().getLongName());

    for (int k = 0; k < 64; ++k)
        EXPECT_EQ (g.sources().getHostSource (k)->hasConnections(), k == 40) << k;
}

TEST (HostSlots, ClosingWithConnectionsLeavesNothingBehind)
{
    Frame f;

    auto& root = f.product->getRoot();
    Parameter* parameters[] = { &root.getWetParameter(), &root.getDryParameter(), &root.getMonoParameter() };

    for (int k = 0; k < 3; ++k)
        ASSERT_NE (parameters[k]->connectToSource (f.sources().getHostSource (k), 0, nullptr), nullptr);

    f.frame->removeListener (&f.spy);
    f.frame.reset();
    f.frame = std::make_unique<MultiFxFrame>();
}
