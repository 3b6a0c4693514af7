/*
 * Checks that an EQ's bands are joined to the modulation graph of the product holding it, and that
 * EQ instances report what they depend on. The first two tests build a plug-in, change it, save
 * its state into a memory block, destroy it and load the block into a second one, so what holds
 * there came through the state. The other two build EQScenes directly, without a frame, and look
 * at the frequency axis and the dependency graph.
 */
#include "common/TestSupport.h"
#include "eq/EQInstanceList.h"
#include "eq/EQScenes.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"

#include <gtest/gtest.h>

#include <thread>

using namespace pallvenor;

namespace
{
struct Plugin
{
    Plugin()
    {
        frame = std::make_unique<MultiFxFrame>();
        product = new ModulatableMultiFxProduct (*frame, new EQScenes::Factory());
    }

    // A root of another type makes the reference cast throw, so the test fails here and not
    // through a null pointer later.
    EQScenes& eq() { return dynamic_cast<EQScenes&> (product->getRoot()); }
    EQSceneBand* band (int index) { return eq().getScene().getTypedItems()[index]; }
    HostModulationSources& sources() { return product->getHostSources(); }
    juce::AudioProcessorParameter& hostEntry (int index) { return *frame->getParameters()[index]; }

    juce::MemoryBlock state()
    {
        juce::MemoryBlock chunk;
        frame->getStateInformation (chunk);
        return chunk;
    }

    // Declared first and so destroyed last: the folders are still there while the frame is torn
    // down.
    test::TemporaryDataFolders folders;
    std::unique_ptr<MultiFxFrame> frame;
    ModulatableMultiFxProduct* product = nullptr;
};

/** Every parameter of the band reaches the product's connection list and offers its sources. */
void expectOnTheGraph (Plugin& p, EQSceneBand& band, const char* what)
{
    auto& root = p.eq();
    // Without this guard a null list on both sides would compare equal below, and a band with no
    // connection at all would pass.
    ASSERT_NE (root.getModulationList(), nullptr);
    const auto parameters = band.getParameterList().getParameters();
    // An empty list would let the loop pass without checking anything.
    ASSERT_FALSE (parameters.isEmpty());

    for (auto* parameter : parameters)
    {
        EXPECT_EQ (parameter->getModulationList(), root.getModulationList()) << what << ": " << parameter->getName();
        EXPECT_EQ (parameter->getProviders(), root.getProviders()) << what << ": " << parameter->getName();
    }

    // Asked for by name because the loop sees only what the list holds: a channel parameter
    // missing from it would go unnoticed.
    EXPECT_EQ (band.getParameterList().getParameters().indexOf (&band.getChannelParameter()) >= 0, true) << what;
}
} // namespace

TEST (EQScenesWiring, BandsMadeAfterConstructionOrReadFromAStateOfferTheProductsSources)
{
    juce::MemoryBlock chunk;
    {
        Plugin p;
        auto* made = p.eq().getScene().addBand (0.4, 0.6, nullptr, bandtype::peak);
        ASSERT_NE (made, nullptr);
        expectOnTheGraph (p, *made, "made");
        // The scene's modulation info and its input and output stages are not reached through a
        // band, so each is compared with the product's list separately.
        EXPECT_EQ (p.eq().getScene().getModulationInfo().getModulationList(), p.eq().getModulationList());
        EXPECT_EQ (p.eq().getScene().getInputStage().getModulationList(), p.eq().getModulationList());
        EXPECT_EQ (p.eq().getScene().getOutputStage().getModulationList(), p.eq().getModulationList());
        chunk = p.state();
    }

    Plugin q;
    // Here the state reader makes the band, not a call to addBand, so this covers the second way a
    // band can come into being.
    q.frame->setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_EQ (q.eq().getScene().getTypedItems().size(), 1);
    expectOnTheGraph (q, *q.band (0), "read");
}

TEST (EQScenesWiring, AHostSlotDrivesABandsGainAndTheConnectionSurvivesAState)
{
    juce::MemoryBlock chunk;
    int slot = -1;
    {
        Plugin p;
        auto* band = p.eq().getScene().addBand (0.5, 0.5, nullptr, bandtype::peak);
        ASSERT_NE (band, nullptr);
        auto& gain = band->getGainParameter();
        auto* source = p.sources().getHostSource (7);
        ASSERT_NE (gain.connectToSource (source, 0, nullptr), nullptr);
        // The slot is asked of the source once it is connected, not assumed to be 7.
        slot = source->getSlot();
        EXPECT_EQ (p.frame->getHostParameter (slot), &gain);

        // the host automates the slot from its own thread
        std::thread host ([&] { p.hostEntry (slot).setValue (0.75f); });
        host.join();
        // No messages are pumped between the join and this check, so the value has to arrive
        // without the help of the message loop.
        EXPECT_NEAR (gain.getNormalisedValue(), 0.75, 1.0e-6);
        chunk = p.state();
    }

    Plugin q;
    q.frame->setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_EQ (q.eq().getScene().getTypedItems().size(), 1);
    auto& gain = q.band (0)->getGainParameter();
    EXPECT_NEAR (gain.getNormalisedValue(), 0.75, 1.0e-6);
    EXPECT_TRUE (q.sources().getHostSource (7)->hasConnections());
    // `slot` still holds the number from the first plug-in: the connection must come back on the
    // same host slot, or saved automation would move something else.
    EXPECT_EQ (q.frame->getHostParameter (slot), &gain);

    // A value other than the restored 0.75, so that a slot that no longer drives the gain can't
    // pass.
    std::thread host ([&] { q.hostEntry (slot).setValue (0.25f); });
    host.join();
    EXPECT_NEAR (gain.getNormalisedValue(), 0.25, 1.0e-6);

    // closing with the band connected leaves nothing behind (the sanitisers watch)
    q.frame.reset();
}

TEST (EQScenesWiring, TheGraphsFrequencyAxisIsTheAnalysersOne)
{
    EQScenes eq;
    EXPECT_DOUBLE_EQ (eq.getScene().getFrequencyRatio(), eq.getAnalyserSettings().getFrequencyRatio());

    // a stored state moves the analyser settings; the axis follows them still
    juce::XmlElement stored ("state");
    eq.writeXmlContent (stored, readmode::hostState);
    EQScenes other;
    other.readXmlContent (stored, readmode::hostState, nullptr);
    // Lets notices posted while reading be delivered before the two ratios are compared.
    test::pumpMessages();
    EXPECT_DOUBLE_EQ (other.getScene().getFrequencyRatio(), other.getAnalyserSettings().getFrequencyRatio());
}

TEST (EQScenesWiring, ABandSideChainedFromAnotherInstanceMakesItsInstanceDependOnThat)
{
    EQScenes source, reader, bystander;
    // Side chains refer to an instance by name, so the later checks mean something only if source
    // and reader have different names.
    ASSERT_EQ (source.getName(), "EQ");
    ASSERT_NE (reader.getName(), source.getName());

    auto* first = reader.getScene().addBand (0.3, 0.5, nullptr, bandtype::peak);
    auto* second = reader.getScene().addBand (0.6, 0.5, nullptr, bandtype::peak);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // the bands, last first, lead the instance's dependencies
    const auto dependencies = reader.getDependencies();
    ASSERT_GE (dependencies.size(), 2);
    EXPECT_EQ (dependencies[0], static_cast<Dependency*> (second));
    EXPECT_EQ (dependencies[1], static_cast<Dependency*> (first));

    second->setSideChainSource (source.getName());
    EXPECT_EQ (second->getSideChainScenes(), &source);
    second->setSideChainSource ("no such instance");
    EXPECT_EQ (second->getSideChainScenes(), nullptr);
    second->setSideChainSource ({});
    EXPECT_EQ (second->getSideChainScenes(), nullptr);

    // The baseline: with the side chain cleared there is no dependence, so the true results below
    // can come only from naming the source again.
    EXPECT_FALSE (second->dependsOn (&source));
    EXPECT_FALSE (reader.dependsOn (&source));

    second->setSideChainSource (source.getName());
    // The dependence passes through the band: reader depends on second, and second depends on
    // source. It runs one way, and bystander stays out of it.
    EXPECT_TRUE (second->dependsOn (&source));
    EXPECT_TRUE (reader.dependsOn (&source)) << "a parent chooser must refuse source as reader's parent";
    EXPECT_FALSE (reader.dependsOn (&bystander));
    EXPECT_FALSE (source.dependsOn (&reader));

    // renamed, the source is no longer the one the band names
    source.setName ("Drums");
    EXPECT_FALSE (reader.dependsOn (&source));
}
