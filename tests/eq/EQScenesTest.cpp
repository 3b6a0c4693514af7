/*
 * Exercises EQScenes both directly and inside a plugin frame, checking identity, stored state,
 * audio and latency. Live instances find one another through a shared registry, so names, ids,
 * mute and solo, linked parameters and side chains depend on which instances exist at that moment,
 * and many tests use scope to end one on purpose. Audio tests set up bands and channel counts,
 * call prepareToPlay, then push blocks that are processed in place, so they keep a copy of the
 * input or generate it again for comparison. Latency tests send an impulse through and compare its
 * peak position with the reported delay. State tests write an XML element or a chunk and read it
 * into another instance, either as a host state or as a preset.
 */
#include "common/TestSupport.h"
#include "eq/EQPluginSupport.h"
#include "scene/SceneTestSupport.h"
#include "eq/EQInstanceList.h"
#include "eq/EQScenes.h"
#include "eq/EQScenesChildren.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"
#include "services/ModifierSeam.h"
#include "ui/ParameterPropertyComp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using namespace pallvenor;

namespace
{
constexpr double rate = 48000.0;

using Plugin = test::EQPlugin;
using test::addPeak;
using test::impulseThrough;
using test::noise;
using test::peakPosition;
} // namespace

//==============================================================================
TEST (EQScenes, NewInstancesAreNamedUniquelyAndRenamingAddsTheNextFreeNumber)
{
    // The first instance gets the bare name and later ones a number, counted over the instances
    // alive now. The expected names therefore hold only if no instance from an earlier test in the
    // same process is still alive.
    EQScenes a, b;
    EXPECT_EQ (a.getName(), "EQ");
    EXPECT_EQ (b.getName(), "EQ1");

    EQScenes c;
    EXPECT_EQ (c.getName(), "EQ2");

    // "EQ" belongs to a and "EQ1" to b, so the next free number is 2. The name c already holds
    // does not count against it, which is why it ends as "EQ2" again and not as "EQ3".
    c.setName ("EQ");
    EXPECT_EQ (c.getName(), "EQ2");
    b.setName ("Drums");
    EXPECT_EQ (b.getName(), "Drums");
    // Renaming b to "Drums" released "EQ1", so c now gets exactly the name it asks for.
    c.setName ("EQ1");
    EXPECT_EQ (c.getName(), "EQ1");

    auto* registry = EQInstanceList::getInstanceWithoutCreating();
    ASSERT_NE (registry, nullptr);
    EXPECT_EQ (registry->findByName ("Drums"), static_cast<EQInstance*> (&b));
}

TEST (EQScenes, AStateWhoseIdIsLiveGetsAFreshIdAndColourAndDropsTheStoredOnes)
{
    // Both instances stay alive while b reads the state of a. That makes the stored id a
    // duplicate, which b must refuse so that a lookup by id still leads to a.
    EQScenes a, b;
    a.setColour (juce::Colour (0xff102030));

    juce::XmlElement state ("state");
    a.writeXmlContent (state, readmode::hostState);
    state.setAttribute ("id", a.getIdText());
    state.setAttribute ("eqreference", "x");

    b.readXmlContent (state, readmode::hostState, nullptr);

    EXPECT_NE (b.getId(), a.getId());
    EXPECT_FALSE (b.getId().isNull());
    // The colour goes the same way as the id: on a collision b does not take the stored one, and a
    // keeps its own.
    EXPECT_NE (b.getColour(), juce::Colour (0xff102030));
    EXPECT_EQ (a.getColour(), juce::Colour (0xff102030));
    EXPECT_EQ (EQInstanceList::getInstanceWithoutCreating()->findById (a.getId()), static_cast<EQInstance*> (&a));
    // The caller's element is left as it was.
    EXPECT_EQ (state.getStringAttribute ("id"), a.getIdText());

    // Once the first instance is gone the id is free to take, with the stored colour.
    const auto freeId = a.getId();
    juce::XmlElement again ("state");
    a.writeXmlContent (again, readmode::hostState);
    again.setAttribute ("id", a.getIdText());
    {
        EQScenes c;
        c.readXmlContent (again, readmode::hostState, nullptr);
        EXPECT_NE (c.getId(), freeId);
    }
}

TEST (EQScenes, SceneGainScalesTheInputBeforeTheBands)
{
    // The factor is 10^(dB/20), so -60 dB gives 10^-3 = 0.001. No band is added, which leaves the
    // scene gain as the only thing that can change the samples.
    struct Case { double dB; double factor; };

    for (auto c : { Case { 0.0, 1.0 }, Case { -60.0, 0.001 } })
    {
        EQScenes eq;
        eq.prepareToPlay (rate, 256);
        eq.getScene().getGainParameter().setValue (c.dB);

        const auto input = noise (2, 256, 7);
        auto block = input;
        eq.processBlockLocked (block);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
            {
                const float expected = (float) (input.getSample (ch, i) * c.factor);
                // At 0 dB the comparison is exact, because a gain of one must not alter a single
                // bit. At other gains the product is rounded, so a small tolerance is allowed.
                if (c.dB == 0.0)
                    ASSERT_EQ (block.getSample (ch, i), input.getSample (ch, i)) << "bits kept at 0 dB";
                else
                    ASSERT_NEAR (block.getSample (ch, i), expected, 1e-7f);
            }
    }
}

TEST (EQScenes, AnInstanceThatIsNotAudibleAmongInstancesOutputsSilence)
{
    EQScenes a, b;
    a.prepareToPlay (rate, 128);
    b.prepareToPlay (rate, 128);

    // Makes new noise on each call, since the block is overwritten by processing. Adding the
    // levels of both channels means the result is exactly 0 only when both are silent.
    auto rms = [] (EQScenes& e)
    {
        auto block = noise (2, 128, 3);
        e.processBlockLocked (block);
        return block.getRMSLevel (0, 0, 128) + block.getRMSLevel (1, 0, 128);
    };

    EXPECT_GT (rms (a), 0.1f);
    a.getInstanceMuteSolo()->setMuted (true);
    // The flag is set on the membership object here, so the test pumps messages until the audible
    // state has followed before it processes a block.
    test::pumpUntil ([&] { return ! a.isAudibleAmongInstances(); });
    EXPECT_EQ (rms (a), 0.0f);
    EXPECT_GT (rms (b), 0.1f);

    a.getInstanceMuteSolo()->setMuted (false);
    // Now a is not muted itself: it falls silent only because another instance is soloed.
    b.getInstanceMuteSolo()->setSoloed (true);
    test::pumpUntil ([&] { return ! a.isAudibleAmongInstances(); });
    EXPECT_EQ (rms (a), 0.0f);
    EXPECT_GT (rms (b), 0.1f);
}

// The table follows one rule. If any instance is soloed, an instance is heard only when it is
// soloed itself, whatever its own mute says; with no solo anywhere, it is heard unless muted. The
// fifth row shows solo winning over mute: a is both muted and soloed and is still heard.
TEST (EQScenes, TheElementsOwnMuteAndSoloFlagsDecideWhetherItIsHeardAmongInstances)
{
    struct Step
    {
        bool aMuted, aSoloed, bMuted, bSoloed;
        bool aHeard, bHeard;
    };

    // The rows run in sequence on the same two instances, so each one also checks that the flags
    // of the row before are fully replaced. The last row clears everything, which the check with a
    // third instance after the loop relies on.
    const Step steps[] {
        { false, false, false, false, true, true },
        { true, false, false, false, false, true },
        { false, true, false, false, true, false },
        { false, true, false, true, true, true },
        { true, true, false, true, true, true },
        { false, false, false, true, false, true },
        { false, false, true, false, true, false },
        { true, false, true, false, false, false },
        { false, false, false, false, true, true },
    };

    // The table runs twice with the same expectations, first through the setters and then through
    // a stored state, so both ways of setting the flags must have the same effect on the other
    // instance.
    for (const bool throughState : { false, true })
    {
        EQScenes a, b;

        const auto apply = [&] (EQScenes& e, bool muted, bool soloed)
        {
            if (! throughState)
            {
                e.setMuted (muted);
                e.setSoloed (soloed);
                return;
            }

            // The element is written by the same instance that reads it back, and only the two
            // flags are overwritten. Everything else returns as it was, so a change in audibility
            // can come only from the flags.
            juce::XmlElement state ("EQScenes");
            e.writeXmlContent (state, readmode::hostState);
            state.setAttribute ("muted", muted ? "1" : "0");
            state.setAttribute ("soloed", soloed ? "1" : "0");
            e.readXmlContent (state, readmode::hostState, nullptr);
        };

        for (const auto& s : steps)
        {
            SCOPED_TRACE (testing::Message() << (throughState ? "state " : "setters ") << s.aMuted << s.aSoloed << s.bMuted
                                             << s.bSoloed);
            apply (a, s.aMuted, s.aSoloed);
            apply (b, s.bMuted, s.bSoloed);

            // at once, without waiting for a message
            EXPECT_EQ (a.isAudibleAmongInstances(), s.aHeard);
            EXPECT_EQ (b.isAudibleAmongInstances(), s.bHeard);
            EXPECT_EQ (a.getInstanceMuteSolo()->isMuted(), s.aMuted);
            EXPECT_EQ (a.getInstanceMuteSolo()->isSoloed(), s.aSoloed);
        }

        // a soloed instance that goes away leaves the other heard
        {
            // The solo of c silences a while c lives. Its end of scope must withdraw that solo, or
            // a would stay silent because of an instance that no longer exists.
            EQScenes c;
            c.setSoloed (true);
            EXPECT_FALSE (a.isAudibleAmongInstances());
        }
        EXPECT_TRUE (a.isAudibleAmongInstances());
    }
}

TEST (EQScenes, AStateWithoutMuteAndSoloClearsTheMembershipsFlags)
{
    EQScenes a, b;
    // Two separate reasons keep a unheard: its own mute and the solo of b. Clearing the solo of b
    // removes just one of them, so a must still be silent at the end while b is heard.
    a.setMuted (true);
    b.setSoloed (true);
    ASSERT_FALSE (a.isAudibleAmongInstances());

    juce::XmlElement state ("EQScenes");
    b.writeXmlContent (state, readmode::hostState);
    // A flag missing from the state counts as cleared; the solo that b has at this moment must not
    // survive the read.
    state.removeAttribute ("muted");
    state.removeAttribute ("soloed");
    b.readXmlContent (state, readmode::hostState, nullptr);

    EXPECT_FALSE (b.isSoloed());
    EXPECT_FALSE (b.getInstanceMuteSolo()->isSoloed());
    EXPECT_FALSE (a.isAudibleAmongInstances()) << "a's own mute still holds";
    EXPECT_TRUE (b.isAudibleAmongInstances());
}

// Copying needs two things at once: the Alt key held and an undo history passed to setValue. The
// three calls cover history without Alt, both together, and Alt without history, and only the
// second reaches the other instance.
TEST (EQScenes, AltCopiesALinkedParameterIntoEveryInstance)
{
    EQScenes a, b;
    juce::UndoManager history;
    auto& typeA = a.getScene().getOutputStage().getTypeParameter();
    auto& typeB = b.getScene().getOutputStage().getTypeParameter();
    const double before = typeB.getValue();

    typeA.setValue (1.0, &history);
    EXPECT_EQ (typeA.getValue(), 1.0);
    EXPECT_EQ (typeB.getValue(), before);

    {
        // The inner block limits the simulated Alt key to this one change, so it does not leak
        // into the checks and calls that follow.
        const ModifierSeam::ScopedKeys keys (juce::ModifierKeys::altModifier);
        typeA.setValue (2.0, &history);
    }
    EXPECT_EQ (typeB.getValue(), 2.0);

    // Without a history the change is not the user's: it stays in its instance.
    {
        const ModifierSeam::ScopedKeys keys (juce::ModifierKeys::altModifier);
        typeA.setValue (0.0, nullptr);
    }
    EXPECT_EQ (typeB.getValue(), 2.0);
    // The number of linked parameters is fixed here, so adding one to the set or taking one out
    // needs this count changed too.
    EXPECT_EQ (a.getLinkedParameters().size(), 11);
}

TEST (EQScenes, InvertQWheelIsNotStored)
{
    EQScenes a;
    a.getInvertQWheelOption().setValue (1.0);
    // The dot scale is the control value: it must come through the same state, which shows that
    // the read took effect and that only the wheel option was left out.
    a.getDotScaleOption().setValue (1.5);

    juce::XmlElement state ("state");
    a.writeXmlContent (state, readmode::hostState);

    EQScenes b;
    b.readXmlContent (state, readmode::hostState, nullptr);
    EXPECT_EQ (b.getInvertQWheelOption().getValue(), 0.0);
    EXPECT_EQ (b.getDotScaleOption().getValue(), 1.5);
}

TEST (EQScenes, WholeElementRoundTripsThroughXml)
{
    // The element and the parent's id are declared outside the block because they must outlive the
    // two instances. Once those are gone, the name "Vocal" is free, so b can take it without a
    // number being added. The parent link is compared by id, as no live parent is left to point
    // to.
    juce::String firstText;
    juce::XmlElement state ("state");
    juce::Uuid parentId;
    {
        EQScenes parent, a;
        parentId = parent.getId();
        a.setParent (&parent);
        a.setName ("Vocal");
        a.setColour (juce::Colour (0xff336699));
        a.getLinearPhaseOption().setValue (1.0);
        a.getGainQInteractionOption().setValue (1.25);
        a.getDefaultQOption().setValue (-0.5);
        a.getBoostRatioOption().setValue (0.3);
        a.getDotScaleOption().setValue (0.75);
        a.getGridContrastOption().setValue (0.6);
        a.getReferenceGroupOption().setValue (5.0);
        a.getMonitorFollowChannelOption().setValue (1.0);
        a.getMonitorLegacyModeOption().setValue (1.0);
        a.getBandListOption().setValue (1.0);
        a.getShowPopUpsOption().setValue (1.0);
        a.getChooseOnCreateOption().setValue (1.0);
        a.getLockOption().setValue (1.0);
        a.getFilter().setOrder (15.0);
        a.getScene().getGainParameter().setValue (-3.0);
        // The ratio is an exponent of two: 2 stands for four times the sample rate, and it is read
        // back below through getRatioExponent.
        a.getRealtimeOversampler().getRatioParameter().setValue (2.0);
        a.getWetParameter().setValue (0.5);
        addPeak (a, 0.4, false);
        a.writeXmlContent (state, readmode::hostState);
        EXPECT_EQ (state.getStringAttribute ("parent"), parentId.toString());

        // The written order: references, chain content, scene, options, analysers, lock.
        juce::StringArray order;
        // Builds a flat list of the children in written order, using the name attribute for
        // parameters and the tag for everything else. The "stepsize" elements are skipped so that
        // they do not shift the offsets checked below.
        for (auto* child : state.getChildIterator())
            if (child->getTagName() != "stepsize")
                order.add (child->getTagName() == "parameter" ? child->getStringAttribute ("name") : child->getTagName());
        const auto scene = order.indexOf ("eqscene");
        EXPECT_LT (order.indexOf ("audioitemlist"), order.indexOf ("mono"));
        EXPECT_LT (order.indexOf ("multioversampler"), scene);
        // Thirteen entries, from dotScale at +1 to boostRatio at +13, follow the scene directly,
        // then come polyviewio and the lock. A stored option added among them moves these offsets.
        EXPECT_EQ (order.indexOf ("dotScale"), scene + 1);
        EXPECT_EQ (order.indexOf ("boostRatio"), scene + 13);
        EXPECT_EQ (order.indexOf ("polyviewio"), scene + 14);
        EXPECT_EQ (order.indexOf ("lock"), scene + 15);
        EXPECT_EQ (order.indexOf ("invertQWheel"), -1);

        firstText = state.toString();
    }

    EQScenes b;
    b.readXmlContent (state, readmode::hostState, nullptr);
    EXPECT_EQ (b.getName(), "Vocal");
    EXPECT_EQ (b.getColour(), juce::Colour (0xff336699));
    EXPECT_EQ (b.getParentId(), parentId);
    EXPECT_EQ (b.getLinearPhaseOption().getValue(), 1.0);
    EXPECT_DOUBLE_EQ (b.getGainQInteractionOption().getValue(), 1.25);
    EXPECT_DOUBLE_EQ (b.getDefaultQOption().getValue(), -0.5);
    EXPECT_DOUBLE_EQ (b.getBoostRatioOption().getValue(), 0.3);
    EXPECT_DOUBLE_EQ (b.getDotScaleOption().getValue(), 0.75);
    EXPECT_DOUBLE_EQ (b.getGridContrastOption().getValue(), 0.6);
    EXPECT_EQ (b.getReferenceGroupOption().getValue(), 5.0);
    EXPECT_EQ (b.getMonitorFollowChannelOption().getValue(), 1.0);
    EXPECT_EQ (b.getMonitorLegacyModeOption().getValue(), 1.0);
    EXPECT_EQ (b.getBandListOption().getValue(), 1.0);
    EXPECT_EQ (b.getShowPopUpsOption().getValue(), 1.0);
    EXPECT_EQ (b.getChooseOnCreateOption().getValue(), 1.0);
    EXPECT_EQ (b.getLockOption().getValue(), 1.0);
    EXPECT_EQ (b.getFilter().getOrder(), 15);
    EXPECT_DOUBLE_EQ (b.getScene().getGainParameter().getValue(), -3.0);
    EXPECT_EQ (b.getRealtimeOversampler().getRatioExponent(), 2);
    EXPECT_DOUBLE_EQ (b.getWetParameter().getValue(), 0.5);
    EXPECT_EQ (b.getScene().getNumItems(), 1);

    // Written again, the state is the same but for the ids of the objects made anew.
    juce::XmlElement second ("state");
    b.writeXmlContent (second, readmode::hostState);
    EXPECT_EQ (second.getNumChildElements(), state.getNumChildElements());
    EXPECT_EQ (second.getStringAttribute ("id"), state.getStringAttribute ("id"));

    // A preset (mode 1) takes the scene and the band defaults, not the instance's identity.
    EQScenes c;
    const auto name = c.getName();
    c.readXmlContent (state, readmode::preset, nullptr);
    EXPECT_EQ (c.getName(), name);
    EXPECT_EQ (c.getLinearPhaseOption().getValue(), 1.0);
    // The state holds 0.75 for the dot scale, yet c stays at 1.0, while the linear phase default
    // of 1.0 from the same state is taken.
    EXPECT_EQ (c.getDotScaleOption().getValue(), 1.0);
    EXPECT_EQ (c.getScene().getNumItems(), 1);
}

TEST (EQScenes, HostileStatesKeepTheCurrentState)
{
    EQScenes eq;
    // Colour and dot scale are set to recognisable values first, so that a value kept can be told
    // apart from one reset to its default.
    eq.setColour (juce::Colour (0xff445566));
    eq.getDotScaleOption().setValue (0.5);
    const auto id = eq.getId();
    const auto name = eq.getName();

    // Adds a child in the same shape the writer produces, a "parameter" element with a name and a
    // value. The value is text, so strings such as "nan" reach the reader's own number parsing.
    auto parameter = [] (juce::XmlElement& e, const char* n, const juce::String& v)
    {
        auto* p = e.createNewChildElement ("parameter");
        p->setAttribute ("name", n);
        p->setAttribute ("value", v);
    };

    const juce::String nan = "nan", inf = "inf", huge = "1e308";
    juce::XmlElement state ("state");
    state.setAttribute ("id", "not an id");
    state.setAttribute ("color", "zzzz not a colour");
    state.setAttribute ("parent", "{garbage}");
    parameter (state, "dotScale", nan);
    parameter (state, "order", huge);
    parameter (state, "Q", inf);
    parameter (state, "gainQInteraction", "-" + inf);
    parameter (state, "referenceGroup", huge);
    parameter (state, "lock", "nan");
    state.createNewChildElement ("eqscene")->setAttribute ("id", "x");
    state.createNewChildElement ("polyviewio")->createNewChildElement ("prepolyview");

    eq.readXmlContent (state, readmode::hostState, nullptr);

    EXPECT_EQ (eq.getId(), id);
    EXPECT_EQ (eq.getName(), name);
    EXPECT_EQ (eq.getColour(), juce::Colour (0xff445566));
    EXPECT_TRUE (eq.getParentId().isNull());
    EXPECT_EQ (eq.getDotScaleOption().getValue(), 0.5);
    EXPECT_TRUE (std::isfinite (eq.getDefaultQOption().getValue()));
    EXPECT_TRUE (std::isfinite (eq.getGainQInteractionOption().getValue()));
    // Only the range is checked for the order: the stored 1e308 may be limited or refused, but the
    // result must lie within the bounds. The reference group is likewise checked only against its
    // upper bound.
    EXPECT_GE (eq.getFilter().getOrder(), SpectralTransformer::minOrder);
    EXPECT_LE (eq.getFilter().getOrder(), 16);
    EXPECT_LE (eq.getReferenceGroupOption().getValue(), 16.0);
    EXPECT_EQ (eq.getLockOption().getValue(), 0.0);

    // An empty element changes nothing but the parent, which its absence clears.
    eq.readXmlContent (juce::XmlElement ("empty"), readmode::hostState, nullptr);
    EXPECT_EQ (eq.getDotScaleOption().getValue(), 0.5);
    EXPECT_EQ (eq.getName(), name);

    // Still processes.
    eq.prepareToPlay (rate, 64);
    auto block = noise (2, 64, 1);
    eq.processBlockLocked (block);
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE (std::isfinite (block.getSample (0, i)));
}

TEST (EQScenes, ParentWalksEndOnStoredCycles)
{
    EQScenes a, b;
    // Parents are stored as ids, so two instances can name each other and form a loop. A walk up
    // the parents has no natural end here and must notice that it has come round.
    a.setParentId (b.getId());
    b.setParentId (a.getId());

    EXPECT_EQ (a.getParentScenes(), &b);
    EXPECT_EQ (b.getParentScenes(), &a);
    EXPECT_TRUE (a.isDescendantOf (&b));
    // The outsider is the hard case. A search for b succeeds at the first step, but one for an
    // instance outside the loop never finds it, so it returns false only if the walk stops by
    // itself.
    EQScenes outsider;
    EXPECT_FALSE (a.isDescendantOf (&outsider));
    EXPECT_TRUE (a.getDependencies().contains (&b));
    EXPECT_TRUE (a.dependsOn (&b));
    EXPECT_FALSE (a.dependsOn (&outsider));
}

//==============================================================================
TEST (EQScenes, AnEqWithoutBandsPassesTheFrameRoadUnchanged)
{
    Plugin plugin;
    plugin.frame->prepareToPlay (rate, 256);
    EXPECT_EQ (plugin.frame->getReportedLatency(), 0);

    const auto input = noise (2, 256, 11);
    auto block = input;
    juce::MidiBuffer midi;
    plugin.frame->processBlock (block, midi);

    // The comparison is exact, so with no bands neither the frame nor the element may scale, delay
    // or round the signal.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (block.getSample (ch, i), input.getSample (ch, i));
}

TEST (EQScenes, ReportedLatencyIsTheMeasuredDelay)
{
    struct Case { int ratio; bool linearPhase; int block; };

    // The cases separate the sources of delay: a linear-phase band alone, the oversampler alone,
    // then both together. The last one uses a block of 100 frames, which is not a power of two, so
    // the delay must not depend on such block sizes.
    for (auto c : { Case { 0, true, 512 }, Case { 2, false, 256 }, Case { 2, true, 512 }, Case { 1, true, 100 } })
    {
        Plugin plugin;
        auto& eq = plugin.eq();
        eq.getFilter().setOrder (11.0);
        eq.getRealtimeOversampler().getTypeParameter().setValue (oversampling::linearPhase);
        eq.getRealtimeOversampler().getRatioParameter().setValue ((double) c.ratio);
        ASSERT_NE (addPeak (eq, 0.0, c.linearPhase), nullptr);

        plugin.frame->prepareToPlay (rate, c.block);
        test::pumpMessages (50);

        const int reported = eq.getLatencySamples();
        EXPECT_EQ (plugin.frame->getReportedLatency(), reported);
        EXPECT_EQ (plugin.frame->getLatencySamples(), reported);
        if (c.linearPhase)
        {
            // The total must exceed the oversampler's own delay, because the linear-phase band
            // adds to it.
            EXPECT_GT (reported, eq.getActiveOversampler().getLatencySamples());
        }

        // The run is longer than the reported delay by four blocks and 8192 frames, so an impulse
        // that arrives late still falls inside the output and shows up as a wrong position.
        const auto out = impulseThrough (*plugin.frame, reported + 4 * c.block + 8192, c.block);
        EXPECT_EQ (peakPosition (out), reported) << "ratio " << c.ratio << " linear " << c.linearPhase;
        const float tolerance = c.ratio > 0 ? 0.1f : 1e-3f; // the oversampler's kernel spreads the impulse
        EXPECT_NEAR (out[(size_t) reported], 1.0f, tolerance);

        // Dry and wet stay aligned: at any mix the impulse arrives at the same frame.
        eq.getDryParameter().setValue (0.5);
        eq.getWetParameter().setValue (0.5);
        plugin.frame->prepareToPlay (rate, c.block);
        const auto mixed = impulseThrough (*plugin.frame, reported + 4 * c.block + 8192, c.block);
        EXPECT_EQ (peakPosition (mixed), reported);
        EXPECT_NEAR (mixed[(size_t) reported], 1.0f, tolerance);
        // The match holds for the whole output, not just the peak. With oversampling the wet
        // impulse is spread by the kernel, so the dry signal must carry the same spread to agree
        // within 1e-5.
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR (mixed[i], out[i], 1e-5f) << "dry and wet null against the wet road at " << i;
    }
}

TEST (EQScenes, PublishedInputFeedsAnotherInstancesSideChain)
{
    EQScenes source, reader;
    source.prepareToPlay (rate, 128);
    reader.prepareToPlay (rate, 128);

    auto block = noise (2, 128, 5);
    // This block is processed before any band exists, so the input must be published even when
    // nobody is reading it yet.
    source.processBlockLocked (block);

    auto* readingBand = reader.getScene().addBand (0.5, 0.5, nullptr, bandtype::peak);
    auto* ownBand = source.getScene().addBand (0.5, 0.5, nullptr, bandtype::peak);
    ASSERT_NE (readingBand, nullptr);
    ASSERT_NE (ownBand, nullptr);
    ownBand->setSideChainSource (source.getName());

    SSE2Buffer copied (128);
    // A return value of 0 means that no signal was delivered, here because no instance has that
    // name. On success the call returns the number of frames, 128.
    readingBand->setSideChainSource ("nobody");
    EXPECT_EQ (readingBand->readPublishedSideChain (copied.getData(), 128), 0);
    EXPECT_EQ (ownBand->readPublishedSideChain (copied.getData(), 128), 0) << "never its own";
    readingBand->setSideChainSource (source.getName());
    EXPECT_EQ (readingBand->readPublishedSideChain (copied.getData(), 128), 128);

    const auto input = noise (2, 128, 5);
    // The input is generated again from the same seed, because the first block was overwritten in
    // place. Checking the last frame shows that the copy reaches the end of the block, with left
    // and right in their places.
    EXPECT_FLOAT_EQ ((float) leftOf (copied[127]), input.getSample (0, 127));
    EXPECT_FLOAT_EQ ((float) rightOf (copied[127]), input.getSample (1, 127));
}

TEST (EQScenes, TheMeterFollowsTheOversampledInput)
{
    EQScenes eq;
    eq.getRealtimeOversampler().getRatioParameter().setValue (1.0);
    eq.prepareToPlay (rate, 256);
    // Ratio 1 doubles the rate, so one step of the meter lasts 1 / 96000 s and not 1 / 48000 s.
    EXPECT_DOUBLE_EQ (eq.getMeter().getTimeStep(), 1.0 / (2.0 * rate));

    eq.getMeter().addDisplay();
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    // Only the first channel carries signal. The limits leave room below its level of 0.5 and
    // would catch channels that are swapped or mixed.
    for (int i = 0; i < 256; ++i)
        block.setSample (0, i, 0.5f);
    eq.processBlockLocked (block);
    EXPECT_GT (eq.getMeter().getPeak (0), 0.3);
    EXPECT_LT (eq.getMeter().getPeak (1), 0.05);
}

//==============================================================================
TEST (EQScenesThreads, AudioRunsWhileTheMessageThreadReadsStatesAndChangesBands)
{
    EQScenes eq;
    eq.prepareToPlay (rate, 256);
    addPeak (eq, 0.3, false);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        // The same block goes round again and again, each output becoming the next input.
        // Non-finite samples in channel 0 are set to zero so that they are not fed back in.
        auto block = noise (2, 256, 9);
        while (! stop.load())
        {
            eq.processBlockLocked (block);
            for (int i = 0; i < 256; ++i)
                if (! std::isfinite (block.getSample (0, i)))
                    block.setSample (0, i, 0.0f);
            ++blocks;
        }
    });

    juce::UndoManager history;
    for (int round = 0; round < 20; ++round)
    {
        juce::XmlElement state ("state");
        eq.writeXmlContent (state, readmode::hostState);
        // The arguments vary with the round, and every third round adds a linear-phase band, so
        // the delay is disturbed along with the bands while audio runs. A null result is accepted
        // and only skips the gain change.
        auto* band = addPeak (eq, 0.1 * (round % 5), round % 3 == 0);
        if (band != nullptr)
            band->getGainParameter().setValue (0.2, &history);
        eq.getScene().getGainParameter().setValue (-1.0 * (round % 4));
        eq.readXmlContent (state, readmode::preset, nullptr);
        test::pumpMessages (5);
    }

    test::pumpUntil ([&] { return blocks.load() > 10; }, 5000);
    // The thread uses eq, stop and blocks by reference, so it must be joined before they go out of
    // scope. An ASSERT between its start and the join could return early and destroy a joinable
    // thread, which ends the process.
    stop = true;
    audio.join();
    EXPECT_GT (blocks.load(), 10);
}

//==============================================================================
namespace
{
/** A band that cuts 12 dB at 1 kHz while its detector hears more than -30 dB. */
EQSceneBand* dynamicCut (EQScenes& eq)
{
    // The band stays in the scene and the caller gets a plain pointer to it, valid only while eq
    // is alive.
    auto* b = test::addSceneBand (eq.getScene(), 0, 1000.0, -12.0, 1.0, 0);
    b->getRatioParameter().setValue (1.0);
    b->getDetector().setThreshold (-30.0);
    b->getDetector().setAttack (0.2);
    b->getDetector().setRelease (0.5);
    b->updateDetectorBand (false);
    return b;
}

/** Blocks of a 1 kHz sine at 0.01 (10 dB below the threshold) on channels 0 and 1 and, when the
    buffer has four, a 200 Hz side chain of the given level on channels 2 and 3. The level in dB of
    the last 8000 frames of channel 0 against the input's. */
double cutThrough (EQScenes& eq, int channels, double sideChainLevel, EQScenes* alongside = nullptr,
                   double alongsideLevel = 0.0)
{
    // 48000 is not a multiple of 256, so the loop runs 188 blocks and ends slightly past the
    // total. Measuring begins with the first block at or after frame 40000, which starts at 40192;
    // the last 31 blocks, 7936 frames, are counted, and everything before gives the detector time
    // to settle.
    const int block = 256, total = 48000;
    juce::AudioBuffer<float> buffer (channels, block), other (2, block);
    double inEnergy = 0, outEnergy = 0;

    for (int start = 0; start < total; start += block)
    {
        for (int i = 0; i < block; ++i)
        {
            // Time is taken from the running frame and not from the position in the block, which
            // keeps the sines continuous; a jump at each block edge would add energy at other
            // frequencies.
            const double t = (double) (start + i) / rate;
            const float main = (float) (0.01 * std::sin (test::twoPi * 1000.0 * t));
            buffer.setSample (0, i, main);
            buffer.setSample (1, i, main);
            for (int c = 2; c < channels; ++c)
                buffer.setSample (c, i, (float) (sideChainLevel * std::sin (test::twoPi * 200.0 * t)));
            other.setSample (0, i, (float) (alongsideLevel * std::sin (test::twoPi * 200.0 * t)));
            other.setSample (1, i, other.getSample (0, i));
        }

        // The other instance goes first, so that its input for this block is already published
        // when eq processes the same stretch of time.
        if (alongside != nullptr)
            alongside->processBlockLocked (other);

        const auto input = buffer;
        eq.processBlockLocked (buffer);

        if (start >= total - 8000)
            for (int i = 0; i < block; ++i)
            {
                inEnergy += (double) input.getSample (0, i) * input.getSample (0, i);
                outEnergy += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
            }
    }

    // The ratio is one of energies, hence the factor 10 and not 20: a 12 dB cut leaves about 0.063
    // of the energy. The main sine is always present, so the divisor is not zero.
    return 10.0 * std::log10 (outEnergy / inEnergy);
}
} // namespace

TEST (EQScenes, TheHostsSideChainBusDrivesABandAndKeepsOutOfTheSceneGain)
{
    struct Case { double level; double cut; };

    // A side chain of 0.8 is about -2 dB, far above the -30 dB threshold, so the full cut applies.
    // With a silent side chain nothing is cut.
    for (auto c : { Case { 0.8, -12.0 }, Case { 0.0, 0.0 } })
    {
        EQScenes eq;
        eq.setChannelCounts (4, 2);
        dynamicCut (eq)->setExternalSideChain (true);
        eq.prepareToPlay (rate, 256);
        EXPECT_NEAR (cutThrough (eq, 4, c.level), c.cut, 0.1) << "side chain " << c.level;
    }

    // The scene gain lowers the main signal only: a side chain a few dB above the threshold, which
    // -20 dB would take far below it, cuts as much as at 0 dB.
    double cuts[2] {};
    for (int i = 0; i < 2; ++i)
    {
        EQScenes eq;
        eq.setChannelCounts (4, 2);
        dynamicCut (eq)->setExternalSideChain (true);
        eq.getScene().getGainParameter().setValue (i == 0 ? 0.0 : -20.0);
        eq.prepareToPlay (rate, 256);
        // 0.08 is about -22 dB, 8 dB above the threshold. Were the scene gain of -20 dB applied to
        // it as well, it would drop to about -42 dB and the band would stop cutting.
        cuts[i] = cutThrough (eq, 4, 0.08);
    }
    // The first check makes sure the band really cuts at 0 dB; otherwise the second would hold
    // even if the side chain were lowered too. The second expects the same cut plus the 20 dB
    // taken from the main signal.
    EXPECT_LT (cuts[0], -1.0);
    EXPECT_NEAR (cuts[1], cuts[0] - 20.0, 0.01);
}

TEST (EQScenes, ABandTakingTheHostsSideChainWhileBlocksRunHearsItFromTheNextBlock)
{
    // While no band reads the host's side chain its pair is left unpacked: a band that starts to
    // read it, added or switched over between two blocks, must find it in the very next one.
    enum class Start { added, switched };
    const int block = 256;

    for (auto start : { Start::added, Start::switched })
        for (double level : { 0.8, 0.0 })
        {
            SCOPED_TRACE (std::string (start == Start::added ? "added" : "switched") + " side chain " + std::to_string (level));
            EQScenes eq;
            eq.setChannelCounts (4, 2);
            // In the switched case the band exists from the start but listens to its own input; in
            // the added case there is no band until the eight blocks have run.
            EQSceneBand* band = start == Start::switched ? dynamicCut (eq) : nullptr;
            eq.prepareToPlay (rate, block);

            juce::AudioBuffer<float> buffer (4, block);
            int frame = 0;
            auto run = [&]
            {
                for (int i = 0; i < block; ++i, ++frame)
                {
                    const double t = frame / rate;
                    const float main = (float) (0.01 * std::sin (test::twoPi * 1000.0 * t));
                    const float side = (float) (level * std::sin (test::twoPi * 200.0 * t));
                    buffer.setSample (0, i, main);
                    buffer.setSample (1, i, main);
                    buffer.setSample (2, i, side);
                    buffer.setSample (3, i, side);
                }
                eq.processBlockLocked (buffer);
            };

            for (int i = 0; i < 8; ++i)
                run();

            if (start == Start::added)
                band = dynamicCut (eq);
            ASSERT_NE (band, nullptr);
            band->setExternalSideChain (true);
            // Exactly one block runs before the gain is read, so a side chain picked up one block
            // late would fail here. The silent case guards the opposite error, a gain that rises
            // without any signal.
            run();

            // 1 is the full cut, 0 none: the band's own input stays 10 dB below the threshold.
            if (level > 0.0)
                EXPECT_GT (band->getDynamicGain(), 0.5) << "the first block after the switch hears the side chain";
            else
                EXPECT_LT (band->getDynamicGain(), 0.5);
        }
}

TEST (EQScenes, ABandNamingAnotherInstanceIsDrivenByThatInstancesInput)
{
    EQScenes drums, bass;
    drums.setName ("drums");
    auto* band = dynamicCut (bass);
    band->setSideChainSource ("drums");
    drums.prepareToPlay (rate, 256);
    bass.prepareToPlay (rate, 256);

    EXPECT_NEAR (cutThrough (bass, 2, 0.0, &drums, 0.8), -12.0, 0.1);
    EXPECT_NEAR (cutThrough (bass, 2, 0.0, &drums, 0.0), 0.0, 0.1);

    // A source at another oversampled rate is not taken: the band hears its own quiet input.
    drums.getRealtimeOversampler().getRatioParameter().setValue (1.0);
    EXPECT_NEAR (cutThrough (bass, 2, 0.0, &drums, 0.8), 0.0, 0.1);
}

TEST (EQScenes, LatencyFollowsBandsAndOversamplingChangedWhilePrepared)
{
    Plugin plugin;
    auto& eq = plugin.eq();
    eq.getFilter().setOrder (10.0);
    eq.getRealtimeOversampler().getTypeParameter().setValue (oversampling::linearPhase);
    plugin.frame->prepareToPlay (rate, 256);
    auto* band = addPeak (eq, 0.0, false);
    ASSERT_NE (band, nullptr);
    test::pumpMessages (50);
    EXPECT_EQ (plugin.frame->getReportedLatency(), 0);

    // Pumps messages first so that a changed delay can reach the frame, then returns the reported
    // value together with the position where an impulse really arrives. The callers compare the
    // two after each change, with no new prepareToPlay in between.
    auto measure = [&]
    {
        test::pumpMessages (50);
        const int reported = plugin.frame->getReportedLatency();
        EXPECT_EQ (reported, eq.getLatencySamples());
        const auto out = impulseThrough (*plugin.frame, reported + 4096, 256);
        return std::make_pair (reported, peakPosition (out));
    };

    band->getLinearPhaseParameter().setValue (1.0);
    auto [linear, measuredLinear] = measure();
    EXPECT_GT (linear, 0);
    EXPECT_EQ (measuredLinear, linear);

    eq.getRealtimeOversampler().getRatioParameter().setValue (2.0);
    auto [oversampled, measuredOversampled] = measure();
    // Only a change is demanded here, not a direction; the match with the measured position is
    // what proves the new value right.
    EXPECT_NE (oversampled, linear);
    EXPECT_EQ (measuredOversampled, oversampled);

    eq.getFilter().setOrder (12.0);
    auto [larger, measuredLarger] = measure();
    EXPECT_GT (larger, oversampled);
    EXPECT_EQ (measuredLarger, larger);
}

TEST (EQScenes, PropertyRowsShowTheOptionsInTheirOrder)
{
    EQScenes eq;
    auto rows = eq.getPropertyComponents();
    juce::StringArray names;
    for (auto* row : rows)
        names.add (row->getName());
    // The rows belong to the caller and must be deleted here, which is why their names are copied
    // out first.
    for (auto* row : rows)
        delete row;

    // The chain element's rows first, then the options.
    auto own = eq.MultiFXChainElement::getPropertyComponents();
    const int chainRows = own.size();
    for (auto* row : own)
        delete row;
    ASSERT_EQ (names.size(), chainRows + 15);
    names.removeRange (0, chainRows);
    EXPECT_EQ (names[0], "reference group");
    EXPECT_EQ (names[12], "input type");
    EXPECT_EQ (names[13], "output type");
    EXPECT_EQ (names[14], "scale of graph handles");
}

TEST (EQScenes, ARestoredStateWithLinearPhaseBandsReportsItsLatencyAtOnce)
{
    Plugin first;
    first.eq().getFilter().setOrder (10.0);
    addPeak (first.eq(), 0.0, true);
    first.frame->prepareToPlay (rate, 128);
    test::pumpMessages (50);
    const int latency = first.frame->getReportedLatency();
    ASSERT_GT (latency, 0);
    juce::MemoryBlock chunk;
    first.frame->getStateInformation (chunk);

    Plugin second;
    // The second plugin is prepared before the restore, so its delay has to change from 0 while it
    // is already set up. The first is still alive, which is why the restored instance must end up
    // with another id.
    second.frame->prepareToPlay (rate, 128);
    EXPECT_EQ (second.frame->getReportedLatency(), 0);
    second.frame->setStateInformation (chunk.getData(), (int) chunk.getSize());

    // No message has been delivered since: the restore itself told the host.
    EXPECT_EQ (second.frame->getReportedLatency(), latency);
    EXPECT_EQ (second.eq().getScene().getNumItems(), 1);
    EXPECT_NE (second.eq().getId(), first.eq().getId());
    const auto out = impulseThrough (*second.frame, latency + 2048, 128);
    EXPECT_EQ (peakPosition (out), latency);
}

TEST (EQScenes, CurvesTakeTheChannelColourUntilAnotherInstanceIsShown)
{
    EQScenes a;
    a.getReferences().reconcile();
    juce::Colour c;
    a.getBandColour (c, 1, &a);
    EXPECT_EQ (c, ChannelSwitches::getColour (1));
    // A channel of -1 is not an index into the switches: it takes the colour of entry 4.
    a.getBandColour (c, -1, &a);
    EXPECT_EQ (c, ChannelSwitches::getColour (4));

    EQScenes b;
    b.setColour (juce::Colour (0xff0000ee));
    // The references are brought up to date again because b did not exist at the first call. Its
    // curve then takes the instance's own colour in place of the channel's, so the two can be told
    // apart.
    a.getReferences().reconcile();
    a.getBandColour (c, 1, &b);
    EXPECT_EQ (c, juce::Colour (0xff0000ee));
}

TEST (EQScenes, AMonoLayoutIsEqualisedOnItsOneChannel)
{
    EQScenes eq;
    eq.setChannelCounts (1, 1);
    test::addSceneBand (eq.getScene(), 0, 1000.0, 12.0, 1.0, 0);
    eq.prepareToPlay (rate, 256);

    juce::AudioBuffer<float> block (1, 256);
    double inEnergy = 0, outEnergy = 0;
    for (int start = 0; start < 48000; start += 256)
    {
        for (int i = 0; i < 256; ++i)
            block.setSample (0, i, (float) (0.1 * std::sin (test::twoPi * 1000.0 * (start + i) / rate)));
        const auto input = block;
        eq.processBlockLocked (block);
        // The blocks before frame 40000 are left out so that the filter's start-up does not enter
        // the level. At 12 dB the sine of 0.1 grows to about 0.4.
        if (start >= 40000)
            for (int i = 0; i < 256; ++i)
            {
                inEnergy += (double) input.getSample (0, i) * input.getSample (0, i);
                outEnergy += (double) block.getSample (0, i) * block.getSample (0, i);
            }
    }
    EXPECT_NEAR (10.0 * std::log10 (outEnergy / inEnergy), 12.0, 0.1);
}
