/*
 * Exercises the 64 host slots that follow the frame's own parameters in the host's list.
 * Connecting a model parameter to host source k puts it behind entry getFirstSlot() + k, which
 * then takes over its name, value and automation; disconnecting brings the placeholder back. The
 * tests reach the entries through hostEntry, as a host would, and a Spy records what the frame
 * reports. The state tests carry a binary chunk from one instance to another, or back into the
 * same one, and compare slot by slot.
 */
#include "common/TestSupport.h"
#include "eq/EQScenes.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

using namespace pallvenor;

namespace
{
// The destructor's body runs before the members go, and they go in reverse order: the spy before
// the frame, the folders last. That is why the spy is taken off the listener list in the body.
struct Frame
{
    Frame()
    {
        frame = std::make_unique<MultiFxFrame>();
        product = new ModulatableMultiFxProduct (*frame, new EQScenes::Factory());
        frame->addListener (&spy);
    }

    // Dereferences the frame, so a test that resets it has to put another one in its place.
    ~Frame() { frame->removeListener (&spy); }

    HostModulationSources& sources() { return product->getHostSources(); }
    Parameter& wet() { return product->getRoot().getWetParameter(); }
    // Takes a position in the host's whole list, not a slot number, and the position must exist
    // because the result is dereferenced.
    juce::AudioProcessorParameter& hostEntry (int index) { return *frame->getParameters()[index]; }

    struct Spy : public juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float v) override
        {
            values.emplace_back (index, v);
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            // Counts only notices flagged as a change of parameter info, such as a new name; other
            // kinds of change are passed over.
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
    // The slots close the list: were the first at 10, there would be 74 entries and the last slot
    // would be number 73.
    ASSERT_EQ (f.frame->getParameters().size(), first + 64);
    ASSERT_EQ (f.frame->getPluginParameters().getNumParameters(), first + 64);

    for (int k = 0; k < 64; ++k)
    {
        // The placeholder carries the position in the whole list and not k: with the first slot at
        // 10, slot 3 would read "parameter-13".
        EXPECT_EQ (f.hostEntry (first + k).getName (100), "parameter-" + juce::String (first + k));
        EXPECT_EQ (f.hostEntry (first + k).getValue(), 0.0f);
    }
}

TEST (HostSlots, AConnectedParameterIsAutomatedThroughItsSlot)
{
    Frame f;
    const int slot = f.sources().getHostSource (3)->getSlot();
    auto& wet = f.wet();

    // Set before the connection is made, so the 0.25 read from the slot below must have been taken
    // over from the parameter.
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
    // Nothing has been pumped yet: the parameter must have moved by the time the host's call
    // returns, and only the echo may wait for the message loop.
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
    // The freed slot takes values of its own again, so this zero must not reach the parameter,
    // which stays at 0.5.
    f.hostEntry (slot).setValue (0.0f);
    EXPECT_DOUBLE_EQ (wet.getNormalisedValue(), 0.5);
}

TEST (HostSlots, ConnectionsComeBackOnTheSameSlotsFromAState)
{
    juce::MemoryBlock chunk;
    int slot = -1;

    {
        // This instance is gone before the next one is built, so only the chunk can carry the
        // connection over.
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

    // The comparison k == 40 is itself the expected value: one source is connected and the other
    // 63 are not.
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

    // The reset destroys the frame while three connections are alive, which is the case under
    // test. The spy leaves first, and a new frame is put in so that the destructor of Frame has
    // something to dereference; taking off a listener that was never added does nothing in JUCE.
    // The product pointer is not used after this.
    f.frame->removeListener (&f.spy);
    f.frame.reset();
    f.frame = std::make_unique<MultiFxFrame>();
}

TEST (HostSlots, WhatTheHostGaveEverySlotSurvivesAStateRoundTrip)
{
    juce::MemoryBlock chunk;
    int first = -1;
    // Slot numbers with their values. One third has no exact decimal form, so it shows whether the
    // stored text keeps a float to the last bit.
    const std::vector<std::pair<int, float>> freeValues { { 1, 0.75f }, { 2, 1.0f / 3.0f }, { 63, 1.0f } };
    float connectedValue = 0.0f;

    {
        Frame f;
        first = f.sources().getFirstSlot();

        for (const auto& [k, v] : freeValues)
            f.hostEntry (first + k).setValue (v);

        // a connected slot carries its parameter's value, set by the host through the slot
        ASSERT_NE (f.wet().connectToSource (f.sources().getHostSource (5), 0, nullptr), nullptr);
        f.hostEntry (first + 5).setValue (0.3f);
        // Read back instead of taken as 0.3f, because the value has passed through the parameter's
        // own range and may have been rounded there.
        connectedValue = f.hostEntry (first + 5).getValue();
        f.frame->getStateInformation (chunk);
    }

    // read back from fresh instances, twice, and once into an instance whose slots the host had moved
    for (int generation = 1; generation <= 3; ++generation)
    {
        Frame g;

        // Slots the chunk holds at zero must be brought back to zero, not left at the 0.5 the host
        // gave them.
        if (generation == 3)
            for (int k = 0; k < 64; ++k)
                g.hostEntry (first + k).setValue (0.5f);

        g.frame->setStateInformation (chunk.getData(), (int) chunk.getSize());

        for (int k = 0; k < 64; ++k)
        {
            float expected = 0.0f;
            for (const auto& [slot, v] : freeValues)
                if (slot == k)
                    expected = v;
            if (k == 5)
                expected = connectedValue;

            EXPECT_EQ (g.hostEntry (first + k).getValue(), expected) << "slot " << k << ", generation " << generation;
        }

        EXPECT_EQ (g.frame->getHostParameter (first + 5), &g.wet());
        // Overwrites the chunk, so each round reads what the round before wrote and small losses
        // would add up.
        g.frame->getStateInformation (chunk);
    }
}

TEST (HostSlots, StatesWithoutSlotValuesAndDamagedOnesLeaveFreeSlotsAtZero)
{
    Frame f;
    const int first = f.sources().getFirstSlot();
    juce::MemoryBlock chunk;
    f.frame->getStateInformation (chunk);
    auto state = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (state, nullptr);

    // as written before slots were stored, and with values that are no slot's
    std::function<void (juce::XmlElement&)> damage = [&] (juce::XmlElement& e)
    {
        // Walks the whole tree, so the list is added wherever the set's element occurs. It is
        // added to the child and not to e, which leaves the iteration over e undisturbed.
        for (auto* child : e.getChildIterator())
        {
            if (child->getTagName() == "classicmodulationsources")
            {
                auto* slots = child->createNewChildElement ("hostslots");
                // The first four indices name no slot; "1.5" must not be cut to 1. Slots 2 to 5
                // exist but get values that are no number, missing or out of range: 7 is held to
                // 1, -3 to 0, and the other two leave zero.
                for (const auto& [index, value] : std::vector<std::pair<juce::String, juce::String>> {
                         { "-1", "0.5" }, { "64", "0.5" }, { "1.5", "0.5" }, { "abc", "0.5" }, { "2", "nan" },
                         { "3", "" }, { "4", "7" }, { "5", "-3" } })
                {
                    auto* slot = slots->createNewChildElement ("slot");
                    slot->setAttribute ("index", index);
                    slot->setAttribute ("value", value);
                }
            }
            damage (*child);
        }
    };
    damage (*state);

    // Moves every slot off zero first, so that a zero read afterwards must come from the restore.
    for (int k = 0; k < 64; ++k)
        f.hostEntry (first + k).setValue (0.25f);

    juce::MemoryBlock damaged;
    juce::AudioProcessor::copyXmlToBinary (*state, damaged);
    f.frame->setStateInformation (damaged.getData(), (int) damaged.getSize());

    for (int k = 0; k < 64; ++k)
    {
        const float expected = k == 4 ? 1.0f : 0.0f; // out of range is held to the range
        EXPECT_EQ (f.hostEntry (first + k).getValue(), expected) << "slot " << k;
    }

    // the state as it was, without the element
    for (int k = 0; k < 64; ++k)
        f.hostEntry (first + k).setValue (0.25f);
    f.frame->setStateInformation (chunk.getData(), (int) chunk.getSize());
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ (f.hostEntry (first + k).getValue(), 0.0f) << "slot " << k;
}
