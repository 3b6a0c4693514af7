#include "common/TestSupport.h"
#include "eq/EQScenes.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"
#include "object/XmlHelpers.h"

#include <gtest/gtest.h>

#include <array>

using namespace pallvenor;

namespace
{
struct Instance
{
    Instance()
    {
        frame = std::make_unique<MultiFxFrame>();
        product = new ModulatableMultiFxProduct (*frame, new EQScenes::Factory());
    }

    ClassicModulationSources& sources() { return product->getModulationSources(); }
    HostModulationSource& slot (int k) { return *product->getHostSources().getHostSource (k); }

    std::unique_ptr<juce::XmlElement> state() { return std::unique_ptr<juce::XmlElement> (frame->createStateXml()); }

    void restore (const juce::XmlElement& state)
    {
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (state, chunk);
        frame->setStateInformation (chunk.getData(), (int) chunk.getSize());
    }

    test::TemporaryDataFolders folders;
    std::unique_ptr<MultiFxFrame> frame;
    ModulatableMultiFxProduct* product = nullptr;
};

/** The set's element as a build with every source list writes it. */
const char* const fullerSet = R"(<classicmodulationsources type="classicmodulationsources" id="0f3c2a9e5b7d4e1f8a6b9c0d1e2f3a4b">
  <envelopefollowermodulationsourcelist type="envelopefollowermodulationsourcelist" id="1a2b3c4d5e6f47a8b9c0d1e2f3a4b5c6">
    <envelopefollower type="envelopefollower" id="2b3c4d5e6f7a48b9c0d1e2f3a4b5c6d7" attack="12.5" release="140"/>
  </envelopefollowermodulationsourcelist>
  <envelopelist type="envelopelist" id="3c4d5e6f7a8b49c0d1e2f3a4b5c6d7e8"/>
  <lfolist type="lfolist" id="4d5e6f7a8b9c4ad1e2f3a4b5c6d7e8f9">
    <lfo type="lfo" id="5e6f7a8b9c0d4be2f3a4b5c6d7e8f9a0" name="LFO 1"><parameter name="rate" value="0.25"/></lfo>
    <lfo type="lfo" id="6f7a8b9c0d1e4cf3a4b5c6d7e8f9a0b1" name="LFO 2"/>
  </lfolist>
  <midiremotehub type="midiremotehub" id="7a8b9c0d1e2f4da4b5c6d7e8f9a0b1c2" channel="3">some text</midiremotehub>
</classicmodulationsources>)";

const juce::XmlElement* setElementOf (const juce::XmlElement& state)
{
    return findChildExact (state, "classicmodulationsources");
}

const juce::XmlElement* setElementOfCurrentPreset (const juce::XmlElement& state)
{
    auto* list = findChildExact (state, "presetlistbase");
    auto* preset = list != nullptr ? findChildExact (*list, "preset") : nullptr;
    return preset != nullptr ? setElementOf (*preset) : nullptr;
}
} // namespace

TEST (ModulationSources, TheSetIsStoredInTheProductsContentUnderItsOwnTag)
{
    Instance i;
    auto state = i.state();

    for (auto* element : { setElementOf (*state), setElementOfCurrentPreset (*state) })
    {
        ASSERT_NE (element, nullptr);
        EXPECT_EQ (element->getStringAttribute ("type"), "classicmodulationsources");
        EXPECT_EQ (element->getStringAttribute ("id"), i.sources().getIdText());
        EXPECT_EQ (element->getNumChildElements(), 0) << "connections and host slots are not written here";
    }

    // the set comes after the root's content, as the last child of the product's content
    EXPECT_EQ (state->getChildElement (state->getNumChildElements() - 1), setElementOf (*state));
}

TEST (ModulationSources, WhatAFullerBuildStoredInTheSetRoundTripsUnchanged)
{
    auto stored = test::parseXml (fullerSet);
    juce::XmlElement parent ("content");
    parent.addChildElement (new juce::XmlElement (*stored));

    Instance i;
    i.sources().readXml (parent, readmode::hostState, nullptr);
    EXPECT_EQ (i.sources().getIdText(), "0f3c2a9e5b7d4e1f8a6b9c0d1e2f3a4b");

    juce::XmlElement written ("content");
    i.sources().writeXml (written, readmode::hostState);
    ASSERT_NE (setElementOf (written), nullptr);
    EXPECT_TRUE (setElementOf (written)->isEquivalentTo (stored.get(), false))
        << setElementOf (written)->toString().toStdString();

    // through the host's chunk into a fresh instance, and out again
    auto state = i.state();
    Instance j;
    j.restore (*state);
    EXPECT_EQ (j.sources().getIdText(), "0f3c2a9e5b7d4e1f8a6b9c0d1e2f3a4b");

    auto again = j.state();

    for (auto* element : { setElementOf (*again), setElementOfCurrentPreset (*again) })
    {
        ASSERT_NE (element, nullptr);
        EXPECT_TRUE (element->isEquivalentTo (stored.get(), false)) << element->toString().toStdString();
    }
}

TEST (ModulationSources, AStateWithoutTheSetLeavesItAlone)
{
    auto stored = test::parseXml (fullerSet);
    juce::XmlElement parent ("content");
    parent.addChildElement (new juce::XmlElement (*stored));

    Instance i;
    i.sources().readXml (parent, readmode::hostState, nullptr);

    const juce::XmlElement without ("content");
    i.sources().readXml (without, readmode::hostState, nullptr);
    EXPECT_EQ (i.sources().getIdText(), "0f3c2a9e5b7d4e1f8a6b9c0d1e2f3a4b");
    EXPECT_EQ (i.sources().getKeptChildren().size(), 4);

    // a damaged id is not adopted; the content is read all the same
    auto damaged = test::parseXml (R"(<content><classicmodulationsources type="classicmodulationsources" id="zz"><lfolist/></classicmodulationsources></content>)");
    i.sources().readXml (*damaged, readmode::hostState, nullptr);
    EXPECT_EQ (i.sources().getIdText(), "0f3c2a9e5b7d4e1f8a6b9c0d1e2f3a4b");
    ASSERT_EQ (i.sources().getKeptChildren().size(), 1);
    EXPECT_EQ (i.sources().getKeptChildren()[0]->getTagName(), "lfolist");
}

TEST (ModulationSources, ConnectionsToHostSlotsInAStateEndConnected)
{
    const std::array<int, 3> parameters { 5, 9, 63 };
    std::unique_ptr<juce::XmlElement> state;

    {
        Instance i;
        auto& root = i.product->getRoot();
        Parameter* targets[] = { &root.getWetParameter(), &root.getDryParameter(), &root.getMonoParameter() };

        for (size_t k = 0; k < 3; ++k)
            ASSERT_NE (targets[k]->connectToSource (&i.slot (parameters[k]), 0, nullptr), nullptr);

        state = i.state();
    }

    Instance j;
    j.restore (*state);
    auto& root = j.product->getRoot();
    Parameter* targets[] = { &root.getWetParameter(), &root.getDryParameter(), &root.getMonoParameter() };

    for (size_t k = 0; k < 3; ++k)
    {
        EXPECT_TRUE (targets[k]->hasConnectionFrom (&j.slot (parameters[k]), -1)) << k;
        EXPECT_EQ (j.frame->getHostParameter (j.slot (parameters[k]).getSlot()), targets[k]) << k;
        EXPECT_EQ (targets[k]->getNumPendingConnections(), 0) << k;
    }

    EXPECT_EQ (j.sources().getModulationList().getAllConnections().size(), 3);
    EXPECT_EQ (j.sources().getModulationList().getNumPendingTargets(), 0);
}

TEST (ModulationSources, ConnectionsReadBeforeTheSetAreMadeWhenTheSetIsRead)
{
    Instance i;
    auto& slot = i.slot (12);

    // a parameter that reached the connection list before it was offered any source
    SimpleParameter gain ("gain", -24.0, 24.0, 0.0);
    ModulationInfo listOnly;
    listOnly.setModulationList (&i.sources().getModulationList());
    gain.ModulationInfo::copyFrom (listOnly);

    auto stored = test::parseXml ("<parameter name=\"gain\" value=\"0\"><modulations>"
                                  "<modulationconnection sourceid=\"" + slot.getIdString() + "\" targetindex=\"0\"/>"
                                  "</modulations></parameter>");
    gain.readModulations (*stored, readmode::hostState, nullptr);
    ASSERT_EQ (gain.getNumPendingConnections(), 1);
    EXPECT_TRUE (i.sources().getModulationList().isPending (&gain));

    gain.ModulationInfo::copyFrom (i.sources().getInfo());
    EXPECT_FALSE (gain.hasConnectionFrom (&slot, -1)) << "nothing is made before the set is read";

    // a state without the set resolves nothing
    i.sources().readXml (juce::XmlElement ("content"), readmode::hostState, nullptr);
    EXPECT_FALSE (gain.hasConnectionFrom (&slot, -1));

    juce::XmlElement content ("content");
    i.sources().writeXml (content, readmode::hostState);
    i.sources().readXml (content, readmode::hostState, nullptr);
    EXPECT_TRUE (gain.hasConnectionFrom (&slot, -1));
    EXPECT_EQ (gain.getNumPendingConnections(), 0);
    EXPECT_EQ (i.frame->getHostParameter (slot.getSlot()), &gain);

    gain.removeAllConnections (nullptr);
    gain.ModulationInfo::release (gain);
}

TEST (ModulationSources, TheSetRunsAtTheRootsOversampledRate)
{
    Instance i;
    auto& root = i.product->getRoot();
    root.getRealtimeOversampler().setRatioExponent (0);
    i.frame->prepareToPlay (48000.0, 256);
    EXPECT_DOUBLE_EQ (i.sources().getSampleRate(), 48000.0);

    root.getRealtimeOversampler().setRatioExponent (2);
    EXPECT_DOUBLE_EQ (i.sources().getSampleRate(), 192000.0);
    EXPECT_EQ (i.frame->getLatencySamples(), root.getLatencySamples());

    i.frame->releaseResources();
}
