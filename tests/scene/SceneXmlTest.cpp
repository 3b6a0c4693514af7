/*
 * Checks that a scene survives being written to XML and read back, that unusual or malformed
 * content still leaves it able to process, and that it can be edited while another thread runs it.
 * The round-trip tests fill a scene with fillScene, take its element with written, and hand a copy
 * under a new parent to readXml, which looks for the scene below the element it is given. The last
 * two tests leave XML aside and cover the limits of the filter order and changes made during
 * processing.
 */
#include "SceneTestSupport.h"

#include "object/VEXOHistory.h"
#include "object/XmlHelpers.h"

#include <atomic>
#include <thread>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
// Returns a copy of the scene's element, since root and its children go away on return. writeXml
// must have added a child, as the pointer is not checked.
std::unique_ptr<juce::XmlElement> written (const EQScene& scene)
{
    juce::XmlElement root ("root");
    scene.writeXml (root, readmode::hostState);
    return std::make_unique<juce::XmlElement> (*root.getFirstChildElement());
}

// Values are moved away from what a new scene has, such as the level range of 15 and the Q scale
// of 0, because a value left at its default would look right even if it were never stored.
void fillScene (EQScene& scene)
{
    // This comes before the bands because addSceneBand divides by the level range: 4 dB becomes 4
    // / 20 = 0.2.
    scene.getGainScaleParameter().setValue (20.0);
    scene.getQScaleParameter().setValue (0.3);
    scene.getBypassEqParameter().setValue (1.0);
    scene.getGainParameter().setValue (-4.5);
    scene.getGainingParameter().setValue (0.25);
    // Set so that the 0.0 expected in the copy shows that drive is left out of the XML.
    scene.getDriveParameter().setValue (0.6);
    scene.getInputStage().setType (1);
    scene.getInputStage().setMix (0.4);
    scene.getInputStage().setThreshold (-6.0);
    scene.getOutputStage().setType (2);
    scene.getOutputStage().setMix (0.7);
    scene.getViewSwitches().setValue (ChannelSwitches::findChannel ("side"), 0.0);

    auto* a = addSceneBand (scene, 1, 150.0, 4.0, 0.7, 3);
    a->getLinearPhaseParameter().setValue (1.0);
    auto* b = addSceneBand (scene, 0, 2500.0, -7.0, 3.0, 0);
    b->getRatioParameter().setValue (-0.35);
    b->getDetector().setThreshold (-22.0);
    b->getDetector().setAttack (0.15);
    b->getRangeParameter().setValue (2.25);
    b->setExternalSideChain (true);
    b->setSideChainSource ("bus 2");
    // addSceneBand switches the detector band off, so only this band has one, and the round trip
    // must keep both states.
    b->updateDetectorBand (true);
    auto* c = addSceneBand (scene, 9, 40.0, 0.0, 1.0, 2);
    c->getBoostRatioParameter().setValue (0.5);
    c->getGainQInteractionParameter().setValue (1.5);
}
} // namespace

TEST (SceneXml, ARoundTripKeepsEveryBandBothStagesAndAllValues)
{
    EQScene scene;
    fillScene (scene);
    const auto first = written (scene);

    // Three bands, the stages apart from them.
    int bandElements = 0;
    for (auto* child : first->getChildIterator())
        bandElements += child->getStringAttribute ("typename") == "EQBand" ? 1 : 0;
    EXPECT_EQ (bandElements, 3);
    EXPECT_NE (findChildExact (*first, EQScene::inputStageTag), nullptr);

    EQScene copy;
    juce::XmlElement parent ("root");
    // The parent takes ownership of the element it is given, so it gets a copy and first stays
    // available for the comparison.
    parent.addChildElement (new juce::XmlElement (*first));
    copy.readXml (parent, readmode::hostState, nullptr);

    // Stops here on a wrong count, before the bands are fetched by index.
    ASSERT_EQ (copy.getNumItems(), 3);
    const auto second = written (copy);
    // With false the attributes must also come in the same order, so the second writing has to
    // repeat the first one closely.
    EXPECT_TRUE (first->isEquivalentTo (second.get(), false)) << first->toString() << "\n---\n" << second->toString();

    EXPECT_EQ (copy.getInputStage().getMix(), 0.4);
    EXPECT_EQ (copy.getInputStage().getType(), 1.0);
    EXPECT_EQ (copy.getInputStage().getThreshold(), -6.0);
    EXPECT_EQ (copy.getOutputStage().getMix(), 0.7);
    EXPECT_EQ (copy.getOutputStage().getType(), 2.0);
    EXPECT_EQ (copy.getLevelRange(), 20.0);
    EXPECT_EQ (copy.getDriveParameter().getValue(), 0.0); // not stored
    auto* b = copy.getTypedItem (1);
    EXPECT_EQ (b->getRatioParameter().getValue(), -0.35);
    EXPECT_TRUE (b->hasExternalSideChain());
    EXPECT_EQ (b->getSideChainSourceName(), "bus 2");
    EXPECT_TRUE (b->hasDetectorBand());
    EXPECT_FALSE (copy.getTypedItem (0)->hasDetectorBand());
    EXPECT_EQ (copy.getTypedItem (0)->getChannelIndex(), 3);
    EXPECT_EQ (copy.getTypedItem (2)->getTypeIndex(), 9);
    EXPECT_TRUE (copy.getTypedItem (0)->isLinearPhase());
}

TEST (SceneXml, FilesOfEitherFormReadBack)
{
    EQScene scene;
    fillScene (scene);
    const auto stored = written (scene);

    // The output stage in front of the bands, and a file with a single stage element.
    juce::XmlElement reordered (*stored);
    auto* output = findChildExact (reordered, EQScene::outputStageTag);
    // Bands carry a typename attribute, so elements with one are passed over; of the rest the last
    // match wins.
    for (auto* child : reordered.getChildIterator())
        if (child->getTagName() == EQScene::outputStageTag && ! child->hasAttribute ("typename"))
            output = child;
    ASSERT_NE (output, nullptr);
    // Copied before the removal, which deletes the original and leaves output dangling. reordered
    // then owns the copy, now its first child.
    auto* moved = new juce::XmlElement (*output);
    reordered.removeChildElement (output, true);
    reordered.insertChildElement (moved, 0);
    auto* input = findChildExact (reordered, EQScene::inputStageTag);
    reordered.removeChildElement (input, true);

    EQScene copy;
    juce::XmlElement parent ("root");
    parent.addChildElement (new juce::XmlElement (reordered));
    copy.readXml (parent, readmode::hostState, nullptr);
    EXPECT_EQ (copy.getNumItems(), 3);
    EXPECT_EQ (copy.getOutputStage().getMix(), 0.7);
    // fillScene gave the input stage a mix of 0.4 and type 1, so 0.7 and 2 can only have come from
    // the output stage's element.
    EXPECT_EQ (copy.getInputStage().getMix(), 0.7); // one stage element sets both
    EXPECT_EQ (copy.getInputStage().getType(), 2.0);
}

TEST (SceneXml, HostileContentLeavesASafeScene)
{
    // The texts are well-formed XML, as the parse result is used unchecked. What is wrong is the
    // content: values that are not finite or far too large, a foreign or absent typename, empty
    // elements, and no scene at all.
    const char* texts[] = {
        "<root><eqscene type=\"eqscene\"><multifxchainelement typename=\"EQBand\"><parameters name=\"parameters\">"
        "<parameter name=\"linearPhase\" value=\"nan\"/><parameter name=\"ratio\" value=\"1e300\"/></parameters>"
        "</multifxchainelement><multifxchainelement typename=\"Other\"/><parameter name=\"scale\" value=\"-inf\"/>"
        "</eqscene></root>",
        "<root><eqscene type=\"eqscene\"><selecteditems/><procchannelswitches/><multifxchainelement/>"
        "</eqscene></root>",
        "<root/>",
    };

    for (auto* text : texts)
    {
        EQScene scene;
        auto xml = parseXml (text);
        scene.readXml (*xml, readmode::hostState, nullptr);
        // The first text has two chain elements but only one typed as a band, so a second item
        // would mean the foreign one was taken in.
        EXPECT_LE (scene.getNumItems(), 1);
        EXPECT_TRUE (std::isfinite (scene.getLevelRange()));
        // A bad value may show only once filters are designed and run, so one block of a constant
        // 0.5 goes through as well.
        scene.prepareToPlay (48000.0, 64);
        SSE2Buffer pairs (64);
        for (int i = 0; i < 64; ++i)
            pairs[i] = pallvenor::splat (0.5);
        scene.process (pairs);
        for (int i = 0; i < 64; ++i)
            EXPECT_TRUE (std::isfinite (pairs[i][0]) && std::isfinite (pairs[i][1]));
    }
}

TEST (SceneMends, FilterOrdersAreHeldToWhatTheTransformSupports)
{
    EQSceneBand band (false);
    // The order used is the sum of both arguments, held between minOrder and maxOrder: 16 + 1 = 17
    // and 13 + 2 = 15 pass unchanged, while 16 + 6 = 22 ends at the maximum and 2 + 0 at the
    // minimum.
    band.setFilterOrder (16, 6);
    EXPECT_EQ (band.getFilter().getOrder(), SpectralTransformer::maxOrder);
    band.setFilterOrder (16, 1);
    EXPECT_EQ (band.getFilter().getOrder(), 17);
    band.setFilterOrder (13, 2);
    EXPECT_EQ (band.getFilter().getOrder(), 15);
    band.setFilterOrder (2, 0);
    EXPECT_EQ (band.getFilter().getOrder(), SpectralTransformer::minOrder);
}

TEST (SceneMends, DesignsRingsAndBandsChangeWhileTheAudioThreadRuns)
{
    EQScene scene;
    auto* slope = addSceneBand (scene, 8, 80.0, 0.0, 1.0, 0);
    auto* dyn = addSceneBand (scene, 0, 1000.0, -6.0, 1.0, 0);
    dyn->getRatioParameter().setValue (1.0);
    dyn->setExternalSideChain (true);
    scene.prepareToPlay (48000.0, 256);

    std::atomic<bool> stop { false };
    // Starts true and is only ever cleared, so one bad sample in any block is remembered.
    std::atomic<bool> finite { true };
    std::atomic<int> blocks { 0 };
    // The thread uses the scene and the flags by reference, so it must be joined before they go
    // out of scope. Avoid ASSERT macros until then: they return early, and destroying a joinable
    // thread terminates the program.
    std::thread audio ([&] {
        SSE2Buffer pairs (256), sc (256);
        for (int i = 0; i < 256; ++i)
            sc[i] = pallvenor::splat (0.5);
        while (! stop.load())
        {
            for (int i = 0; i < 256; ++i)
                pairs[i] = pallvenor::splat (std::sin (i * 0.1));
            scene.setExternalSideChain (&sc);
            scene.process (pairs);
            for (int i = 0; i < 256; ++i)
                if (! (std::isfinite (pairs[i][0]) && std::isfinite (pairs[i][1]) && std::abs (pairs[i][0]) < 100.0))
                    finite = false;
            ++blocks;
        }
    });

    VEXOHistory history;
    for (int round = 0; round < 12; ++round)
    {
        // Cycles through types 8, 9 and 10 and then goes back to 0, so each round changes the type
        // twice while blocks are running.
        slope->setType (8 + round % 3);  // a new design each time
        slope->setType (0);
        dyn->getLinearPhaseParameter().setValue (round % 2 == 0 ? 1.0 : 0.0); // rings resized
        auto* extra = addSceneBand (scene, 9, 200.0, 0.0, 1.0, 0);
        extra->getLinearPhaseParameter().setValue (1.0);
        // A trashed linear-phase band stays in the road; clearing the history deletes it.
        extra->moveToTrash (&history);
        // extra must not be used after this call.
        history.clearHistory();
    }

    stop.store (true);
    // Joining first makes sure no block is still running when the results and the scene are
    // checked.
    audio.join();
    // Without at least one block the finite check would pass while proving nothing.
    EXPECT_GT (blocks.load(), 0);
    EXPECT_TRUE (finite.load()) << "every block the audio thread ran stayed finite and bounded";

    // What is left filters as designed: the dynamic band and the last slope type, no leftovers.
    EXPECT_EQ (scene.getNumItems(), 2);
    // Every round ends with setType (0), so 0 is the type that must remain.
    EXPECT_EQ (slope->getTypeIndex(), 0);
}
