/*
 * Checks how the product's set of modulation sources (LFOs, envelopes, envelope followers) and the
 * connections to parameters are stored, restored and run. The tests feed XML either straight into
 * readXml or through the binary host state of a whole Instance, and compare ids, values and
 * connections with what went in. A connection names its source by id, so ids have to survive a
 * round trip. Order matters as well: a connection read before the set waits as pending until the
 * set has been read. The last two tests cover the sample rate the set runs at and sources that
 * join or leave between audio blocks.
 */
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
// The folders are declared first and so outlive the frame. The product is only pointed to here and
// is never deleted by this struct.
struct Instance
{
    Instance()
    {
        frame = std::make_unique<MultiFxFrame>();
        product = new ModulatableMultiFxProduct (*frame, new EQScenes::Factory());
    }

    ClassicModulationSources& sources() { return product->getModulationSources(); }
    // Dereferences what it finds, so k has to be the number of an existing slot; it counts slots,
    // not entries of the host's list.
    HostModulationSource& slot (int k) { return *product->getHostSources().getHostSource (k); }

    // createStateXml hands over a raw pointer, which is wrapped at once so that the caller owns
    // the tree.
    std::unique_ptr<juce::XmlElement> state() { return std::unique_ptr<juce::XmlElement> (frame->createStateXml()); }

    // Goes through the binary chunk a host would keep, so each restore also covers the conversion
    // to text and back.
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

/** The set's element as an earlier build wrote it, with every source list in it. */
const char* const fullerSet = R"(<classicmodulationsources type="classicmodulationsources" id="0f3c2a9e5b7d4e1f8a6b9c0d1e2f3a4b">
  <envelopefollowermodulationsourcelist type="envelopefollowermodulationsourcelist" id="1a2b3c4d5e6f47a8b9c0d1e2f3a4b5c6">
    <envelopefollowermodulationsource type="envelopefollowermodulationsource" id="2b3c4d5e6f7a48b9c0d1e2f3a4b5c6d7">
      <parameter type="dbparameter" name="gain" value="-6"/>
      <parameter type="percentageparameter" name="attack" value="0.125"/>
      <parameter type="percentageparameter" name="release" value="1.4"/>
    </envelopefollowermodulationsource>
  </envelopefollowermodulationsourcelist>
  <envelopelist type="envelopelist" id="3c4d5e6f7a8b49c0d1e2f3a4b5c6d7e8">
    <flexibleenvelope type="flexibleenvelope" id="8b9c0d1e2f3a4eb5c6d7e8f9a0b1c2d3" name="EG 1" owned="0" length="4" sustianstart="1">
      <flexibleenvelopesegment type="flexibleenvelopesegment" id="9c0d1e2f3a4b4fc6d7e8f9a0b1c2d3e4" minpos="0" maxpos="0" pos="0" value="1" fixed="1" curve="0.5" mode="0" name="">
        <parameter name="time" value="1"/><parameter name="vol" value="1"/>
      </flexibleenvelopesegment>
      <flexibleenvelopesegment type="flexibleenvelopesegment" id="0d1e2f3a4b5c40d7e8f9a0b1c2d3e4f5" minpos="0" maxpos="1" pos="0.25" value="0.2" fixed="0" curve="0.3" mode="2" name="attack" volumeinmacro="1">
        <parameter name="time" value="1.5"/><parameter name="vol" value="0.75"/>
      </flexibleenvelopesegment>
      <flexibleenvelopesegment type="flexibleenvelopesegment" id="1e2f3a4b5c6d41e8f9a0b1c2d3e4f5a6" minpos="0" maxpos="1" pos="0.75" value="1" fixed="0" curve="0.5" mode="3" name="end" release="1"/>
    </flexibleenvelope>
  </envelopelist>
  <lfolist type="lfolist" id="4d5e6f7a8b9c4ad1e2f3a4b5c6d7e8f9">
    <lfo type="lfo" id="5e6f7a8b9c0d4be2f3a4b5c6d7e8f9a0" name="LFO 1"><parameter name="freq" value="0.25"/><parameter name="tempo" value="0.5"/></lfo>
    <lfo type="lfo" id="6f7a8b9c0d1e4cf3a4b5c6d7e8f9a0b1" name="LFO 2"><parameter name="" value="0.75"/></lfo>
  </lfolist>
  <midiremotehub type="midiremotehub" id="7a8b9c0d1e2f4da4b5c6d7e8f9a0b1c2" channel="3">some text</midiremotehub>
</classicmodulationsources>)";

// Looks for the set right under the given element and gives null if it is not there.
const juce::XmlElement* setElementOf (const juce::XmlElement& state)
{
    return findChildExact (state, "classicmodulationsources");
}

// A state holds the set twice, in its own content and in the preset inside the preset list. Each
// step of the path may be missing, and the result is then null.
const juce::XmlElement* setElementOfCurrentPreset (const juce::XmlElement& state)
{
    auto* list = findChildExact (state, "presetlistbase");
    auto* preset = list != nullptr ? findChildExact (*list, "preset") : nullptr;
    return preset != nullptr ? setElementOf (*preset) : nullptr;
}

TEST (ModulationSources, TheSetIsStoredInTheProductsContentUnderItsOwnTag)
{
    Instance i;
    auto state = i.state();

    // Both copies must carry the id of the live set, not ids of their own.
    for (auto* element : { setElementOf (*state), setElementOfCurrentPreset (*state) })
    {
        ASSERT_NE (element, nullptr);
        EXPECT_EQ (element->getStringAttribute ("type"), "classicmodulationsources");
        EXPECT_EQ (element->getStringAttribute ("id"), i.sources().getIdText());
        // connections and host slots are not written here: only the (empty) source lists and
        // the MIDI hub with its four fixed nodes
        ASSERT_EQ (element->getNumChildElements(), 4);
        EXPECT_EQ (element->getChildElement (0)->getTagName(), "envelopefollowermodulationsourcelist");
        EXPECT_EQ (element->getChildElement (1)->getTagName(), "envelopelist");
        EXPECT_EQ (element->getChildElement (2)->getTagName(), "lfolist");
        EXPECT_EQ (element->getChildElement (3)->getTagName(), "classicmidimodulationsources");
        // The first three children are the source lists, empty in a new instance; the fourth is
        // the MIDI hub checked below.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ (element->getChildElement (k)->getNumChildElements(), 0);
        EXPECT_EQ (element->getChildElement (3)->getNumChildElements(), 4);
    }

    // the set comes after the root's content, as the last child of the product's content
    EXPECT_EQ (state->getChildElement (state->getNumChildElements() - 1), setElementOf (*state));
}

/** What the set holds, as a test sees it: ids, names and values of every source. */
juce::String describe (ClassicModulationSources& set)
{
    // One line for each id, source or segment, joined at the end, so that two sets can be compared
    // as a single string and a mismatch shows which line differs.
    juce::StringArray d;
    d.add (set.getIdText());
    d.add (set.getLFOs().getIdText());
    d.add (set.getFollowers().getIdText());
    d.add (set.getEnvelopes().getIdText());

    // Entries of another type are passed over without a word, so a wrong type shows up only as a
    // missing line.
    for (int k = 0; k < set.getEnvelopes().getNumSources(); ++k)
        if (auto* e = dynamic_cast<FlexibleEnvelope*> (set.getEnvelopes().getSource (k)))
        {
            // Numbers are printed with 17 decimals here and below. With only a few, 1/3 and a
            // rounded 0.3333 could look alike and hide a loss in the stored text.
            d.add (e->getIdText() + " " + e->getName() + " " + juce::String (e->getLoop().getLength(), 17));
            for (int n = 0; n < e->getNumSegments(); ++n)
                if (auto* s = e->getSegment (n))
                    d.add (s->getIdText() + " " + s->getName() + " " + juce::String (s->getPosition(), 17) + " "
                           + juce::String (s->getValue(), 17) + " " + juce::String (s->getCurve(), 17) + " "
                           + juce::String ((int) s->getMode()) + " " + juce::String (s->getTime().getValue(), 17) + " "
                           + juce::String (s->getVol().getValue(), 17) + " " + juce::String ((int) s->isSustainStart())
                           + juce::String ((int) s->isSustainEnd()) + juce::String ((int) s->isRelease())
                           + juce::String ((int) s->isVolumeInMacro()) + juce::String ((int) s->isFixed()));
        }

    for (int k = 0; k < set.getLFOs().getNumSources(); ++k)
        if (auto* lfo = dynamic_cast<LFO*> (set.getLFOs().getSource (k)))
            d.add (lfo->getIdText() + " " + lfo->getName() + " " + juce::String (lfo->getFreq().getValue(), 17) + " "
                   + juce::String (lfo->getTempo().getValue(), 17) + " " + juce::String (lfo->getPhaseMarker().getValue(), 17));

    for (int k = 0; k < set.getFollowers().getNumSources(); ++k)
        if (auto* f = dynamic_cast<EnvelopeFollowerModulationSource*> (set.getFollowers().getSource (k)))
            d.add (f->getIdText() + " " + juce::String (f->getGain().getValue(), 17) + " "
                   + juce::String (f->getAttack().getValue(), 17) + " " + juce::String (f->getRelease().getValue(), 17));

    return d.joinIntoString ("\n");
}
} // namespace

TEST (ModulationSources, WhatAnEarlierBuildKeptReadsIntoRealSources)
{
    auto stored = test::parseXml (fullerSet);
    juce::XmlElement parent ("content");
    // readXml looks for the set as a child of the content it is given, hence the wrapper. The
    // parent takes ownership of the copy, while `stored` stays untouched for the comparison at the
    // end.
    parent.addChildElement (new juce::XmlElement (*stored));

    Instance i;
    i.sources().readXml (parent, readmode::hostState, nullptr);
    // The set adopts the stored id in place of the one it was built with.
    EXPECT_EQ (i.sources().getIdText(), "0f3c2a9e5b7d4e1f8a6b9c0d1e2f3a4b");

    auto& lfos = i.sources().getLFOs();
    ASSERT_EQ (lfos.getNumSources(), 2);
    auto* first = dynamic_cast<LFO*> (lfos.getSource (0));
    auto* second = dynamic_cast<LFO*> (lfos.getSource (1));
    ASSERT_TRUE (first != nullptr && second != nullptr);
    EXPECT_EQ (lfos.getIdText(), "4d5e6f7a8b9c4ad1e2f3a4b5c6d7e8f9");
    EXPECT_EQ (first->getIdText(), "5e6f7a8b9c0d4be2f3a4b5c6d7e8f9a0");
    EXPECT_EQ (first->getName(), "LFO 1");
    EXPECT_EQ (first->getFreq().getValue(), 0.25);
    EXPECT_EQ (first->getTempo().getValue(), 0.5);
    EXPECT_EQ (second->getPhaseMarker().getValue(), 0.75);
    // The flat index runs through the lists: the LFOs come first, the envelope follows at 2, and 3
    // is past the end. The follower was read but is not part of this numbering, which is why
    // getNumSources() gives 3 below and not 4.
    EXPECT_EQ (i.sources().getSource (1), second);
    EXPECT_EQ (i.sources().getSource (3), nullptr);
    EXPECT_EQ (i.sources().findById ("6f7a8b9c0d1e4cf3a4b5c6d7e8f9a0b1"), second);

    auto& followers = i.sources().getFollowers();
    ASSERT_EQ (followers.getNumSources(), 1);
    auto* follower = dynamic_cast<EnvelopeFollowerModulationSource*> (followers.getSource (0));
    ASSERT_NE (follower, nullptr);
    EXPECT_EQ (follower->getIdText(), "2b3c4d5e6f7a48b9c0d1e2f3a4b5c6d7");
    EXPECT_EQ (follower->getGain().getValue(), -6.0);
    EXPECT_EQ (follower->getAttack().getValue(), 0.125);
    // A stored 1.4 is kept as it is and not cut to 1.
    EXPECT_EQ (follower->getRelease().getValue(), 1.4);

    auto& envelopes = i.sources().getEnvelopes();
    EXPECT_EQ (envelopes.getIdText(), "3c4d5e6f7a8b49c0d1e2f3a4b5c6d7e8");
    ASSERT_EQ (envelopes.getNumSources(), 1);
    auto* envelope = dynamic_cast<FlexibleEnvelope*> (envelopes.getSource (0));
    ASSERT_NE (envelope, nullptr);
    EXPECT_EQ (envelope->getIdText(), "8b9c0d1e2f3a4eb5c6d7e8f9a0b1c2d3");
    EXPECT_EQ (envelope->getName(), "EG 1");
    EXPECT_EQ (envelope->getLoop().getLength(), 4.0);
    ASSERT_EQ (envelope->getNumSegments(), 3);
    auto* attack = envelope->getSegment (1);
    EXPECT_EQ (attack->getIdText(), "0d1e2f3a4b5c40d7e8f9a0b1c2d3e4f5");
    EXPECT_EQ (attack->getName(), "attack");
    EXPECT_EQ (attack->getPosition(), 0.25);
    // 0.2f widened to a double is about 0.20000000298, so a comparison with the double 0.2 would
    // fail.
    EXPECT_EQ (attack->getValue(), (double) 0.2f) << "a node value is a float";
    EXPECT_EQ (attack->getCurve(), 0.3);
    // The stored mode is the number 2, so the numbering of the node shapes is part of the stored
    // format and must not be shifted.
    EXPECT_EQ (attack->getMode(), NodeShape::flex);
    EXPECT_EQ (attack->getTime().getValue(), 1.5);
    EXPECT_EQ (attack->getVol().getValue(), 0.75);
    EXPECT_TRUE (attack->isVolumeInMacro());
    // The segment has no such flag in the stored text. It comes from sustianstart="1" on the
    // envelope, where 1 is the index of the segment; the odd spelling is part of the stored format
    // and has to be read as it stands.
    EXPECT_TRUE (attack->isSustainStart()) << "the older envelope-level flag";
    // Here the flag stands on the segment itself, as release="1" on the third one.
    EXPECT_TRUE (envelope->getSegment (2)->isRelease());
    EXPECT_TRUE (envelope->getSegment (0)->isFixed());
    EXPECT_EQ (i.sources().getNumSources(), 3);
    EXPECT_EQ (i.sources().getSource (2), envelope);
    EXPECT_EQ (i.sources().findById ("8b9c0d1e2f3a4eb5c6d7e8f9a0b1c2d3"), envelope);

    // the MIDI hub is written in its place; what no list reads comes back unchanged after it
    juce::XmlElement written ("content");
    i.sources().writeXml (written, readmode::hostState);
    auto* set = setElementOf (written);
    ASSERT_NE (set, nullptr);
    // The order is compared as one string, so a tag that is missing, doubled or out of place fails
    // the test.
    juce::StringArray order;
    for (auto* child : set->getChildIterator())
        order.add (child->getTagName());
    EXPECT_EQ (order.joinIntoString (","),
               "envelopefollowermodulationsourcelist,envelopelist,lfolist,classicmidimodulationsources,midiremotehub");
    // The element moved from index 3 to index 4 because the MIDI hub now stands before it. With
    // false as the second argument the attributes must also be in the same order, so the kept
    // element has to come back as it was, including its text.
    EXPECT_TRUE (set->getChildElement (4)->isEquivalentTo (stored->getChildElement (3), false));
}

TEST (ModulationSources, TheWholeSetRoundTripsThroughTheHostState)
{
    auto stored = test::parseXml (fullerSet);
    juce::XmlElement parent ("content");
    parent.addChildElement (new juce::XmlElement (*stored));

    Instance i;
    i.sources().readXml (parent, readmode::hostState, nullptr);

    // values no decimal text would keep
    if (auto* lfo = dynamic_cast<LFO*> (i.sources().getLFOs().getSource (0)))
    {
        // One third would come back changed from a short decimal, and so would the two thirds and
        // the drawn point set below.
        lfo->getFreq().setValue (1.0 / 3.0);
        lfo->getShape().getDrawnMap().setValue (100, 0.1234567890123);
        lfo->getShape().refresh();
    }

    if (auto* e = dynamic_cast<FlexibleEnvelope*> (i.sources().getEnvelopes().getSource (0)))
        e->getSegment (1)->getVol().setValue (2.0 / 3.0);

    // Taken before the state is written, so that a change caused by writing it would show up in
    // the comparison too.
    const auto before = describe (i.sources());
    auto state = i.state();

    // A new instance starts with ids of its own, so equal descriptions prove that the ids were
    // restored along with the values.
    Instance j;
    j.restore (*state);
    EXPECT_EQ (describe (j.sources()), before);

    auto* lfo = dynamic_cast<LFO*> (j.sources().getLFOs().getSource (0));
    ASSERT_NE (lfo, nullptr);
    // describe() does not cover the drawn shape, so one point is followed through the map, the
    // stored text and the restored table, and must arrive without rounding.
    EXPECT_EQ (lfo->getShape().getTable()[100], 0.1234567890123);

    // Writing the restored set again must give the same XML as the first time, in both places.
    // This also catches content that describe() leaves out, such as the kept midiremotehub
    // element.
    auto again = j.state();
    for (auto* element : { setElementOf (*again), setElementOfCurrentPreset (*again) })
    {
        ASSERT_NE (element, nullptr);
        EXPECT_TRUE (element->isEquivalentTo (setElementOf (*state), false)) << element->toString().toStdString();
    }
}

TEST (ModulationSources, ConnectionsFromLFOsComeBackWithTheSet)
{
    std::unique_ptr<juce::XmlElement> state;
    juce::String lfoId;

    {
        Instance i;
        auto* lfo = new LFO();
        // From here on the list holds the LFO, and nothing in this test deletes it.
        lfo->moveToList (&i.sources().getLFOs(), -1, nullptr);
        // Copied out before the instance goes, because the id is the only way to find the LFO
        // again in the next one.
        lfoId = lfo->getIdText();
        ASSERT_NE (i.product->getRoot().getWetParameter().connectToSource (lfo, 0, nullptr), nullptr);
        state = i.state();
    }

    // the parameters are read before the set: their connections wait, then are made
    Instance j;
    j.restore (*state);
    // The restored LFO is a new object with the old id; the pointer from the first instance must
    // not be used here.
    auto* lfo = j.sources().findById (lfoId);
    ASSERT_NE (lfo, nullptr);
    EXPECT_TRUE (j.product->getRoot().getWetParameter().hasConnectionFrom (lfo, -1));
    // Besides being made, the connection has to leave the waiting list, or a later read of a set
    // could try it again.
    EXPECT_EQ (j.product->getRoot().getWetParameter().getNumPendingConnections(), 0);
}

TEST (ModulationSources, HostileSourceListsAreSafe)
{
    Instance i;
    // These mix values that are no number, infinite, negative or too large for a double (1e400)
    // with elements of the wrong type inside a list, and end with a list nested in a list.
    const char* const documents[] = {
        R"(<content><classicmodulationsources><lfolist><lfo><velomap x="nan" mode="77"/><parameter name="freq" value="1e400"/><parameter name="tempo" value="-5"/></lfo><notanlfo/></lfolist></classicmodulationsources></content>)",
        R"(<content><classicmodulationsources><envelopefollowermodulationsourcelist><envelopefollowermodulationsource><parameter name="gain" value="inf"/><parameter name="attack" value="-1"/><parameter name="release" value="nan"/></envelopefollowermodulationsource><lfo/></envelopefollowermodulationsourcelist></classicmodulationsources></content>)",
        R"(<content><classicmodulationsources><envelopelist><flexibleenvelope length="-3" release="-1"><flexibleenvelopesegment pos="nan" value="inf"><parameter name="time" value="-9"/></flexibleenvelopesegment><flexibleenvelopesegment pos="0.5" mode="-7"/></flexibleenvelope><lfo/></envelopelist></classicmodulationsources></content>)",
        R"(<content><classicmodulationsources><lfolist><lfolist><lfo/></lfolist></lfolist></classicmodulationsources></content>)",
    };

    for (auto* text : documents)
    {
        auto doc = test::parseXml (text);
        ASSERT_NE (doc, nullptr);
        // All documents go into the same instance in turn, so a later one also meets what the
        // earlier ones left behind.
        i.sources().readXml (*doc, readmode::hostState, nullptr);
        // The sources are prepared after the read and before the rendering below, so what they
        // derive from the sample rate starts from the values just read.
        i.sources().prepareToPlay (48000.0);

        // Goes over however many LFOs the document left, which may be none; the final check below
        // counts them.
        for (int k = 0; k < i.sources().getLFOs().getNumSources(); ++k)
            if (auto* lfo = dynamic_cast<LFO*> (i.sources().getLFOs().getSource (k)))
            {
                // A value of NaN fails these comparisons too, so they prove more than a range.
                EXPECT_TRUE (lfo->getFreq().getValue() >= -1.0 && lfo->getFreq().getValue() <= 1.0);
                // The lower bound is open: a stored -5 must not end up as zero either.
                EXPECT_TRUE (lfo->getTempo().getValue() > 0.0 && lfo->getTempo().getValue() <= 16.0);
                juce::AudioPlayHead::CurrentPositionInfo p;
                lfo->getRenderer().render (64, 0, p);
                // Bad input may get past the parameter checks and show only in the signal, so each
                // rendered sample is looked at.
                for (int s = 0; s < 64; ++s)
                    ASSERT_TRUE (std::isfinite (lfo->getVoiceBuffer().data[s]));
            }

        for (int k = 0; k < i.sources().getEnvelopes().getNumSources(); ++k)
            if (auto* e = dynamic_cast<FlexibleEnvelope*> (i.sources().getEnvelopes().getSource (k)))
            {
                // The stored length of -3 has to be replaced by something positive.
                EXPECT_GT (e->getLoop().getLength(), 0.0);
                e->getRenderer().reset();
                juce::AudioPlayHead::CurrentPositionInfo p;
                e->getRenderer().render (64, 0, p);
                // Uses the size the buffer reports instead of assuming the 64 samples that were
                // asked for.
                for (int s = 0; s < e->getVoiceBuffer().size; ++s)
                    ASSERT_TRUE (std::isfinite (e->getVoiceBuffer().data[s]));
            }

        for (int k = 0; k < i.sources().getFollowers().getNumSources(); ++k)
            if (auto* f = dynamic_cast<EnvelopeFollowerModulationSource*> (i.sources().getFollowers().getSource (k)))
            {
                // The stored attack is -1 and the release is no number, so the coefficients made
                // from them would show whether such a value got through.
                EXPECT_TRUE (std::isfinite (f->getAttackCoefficient()) && std::isfinite (f->getReleaseCoefficient()));
                EXPECT_TRUE (std::isfinite (f->getGain().getValue()));
            }
    }

    // The LFO of that document sits one level too deep, inside a second lfolist, and must not be
    // picked up. Any LFO left by an earlier document has to be gone as well.
    EXPECT_EQ (i.sources().getLFOs().getNumSources(), 0) << "the last document holds no LFO at the list's level";
}

TEST (ModulationSources, AStateWithoutTheSetLeavesItAlone)
{
    auto stored = test::parseXml (fullerSet);
    juce::XmlElement parent ("content");
    parent.addChildElement (new juce::XmlElement (*stored));

    Instance i;
    i.sources().readXml (parent, readmode::hostState, nullptr);

    const juce::XmlElement without ("content");
    // Content without the set's element must change nothing. It is not the same as an empty set,
    // and the values read above have to stay.
    i.sources().readXml (without, readmode::hostState, nullptr);
    EXPECT_EQ (i.sources().getIdText(), "0f3c2a9e5b7d4e1f8a6b9c0d1e2f3a4b");
    // The one kept child is the midiremotehub element, which none of the lists reads.
    EXPECT_EQ (i.sources().getKeptChildren().size(), 1);
    EXPECT_EQ (i.sources().getEnvelopes().getNumSources(), 1);
    EXPECT_EQ (i.sources().getLFOs().getNumSources(), 2);

    // a damaged id is not adopted; the content is read all the same
    auto damaged = test::parseXml (R"(<content><classicmodulationsources type="classicmodulationsources" id="zz"><lfolist/></classicmodulationsources></content>)");
    i.sources().readXml (*damaged, readmode::hostState, nullptr);
    // The id is still the one adopted from the first document, not "zz" and not a fresh one.
    EXPECT_EQ (i.sources().getIdText(), "0f3c2a9e5b7d4e1f8a6b9c0d1e2f3a4b");
    // Kept children belong to the set that was read last: this one brings none, so the one from
    // before is dropped.
    EXPECT_EQ (i.sources().getKeptChildren().size(), 0);
    EXPECT_EQ (i.sources().getLFOs().getNumSources(), 0) << "an empty list element empties the list";
}

TEST (ModulationSources, ConnectionsToHostSlotsInAStateEndConnected)
{
    // Numbers of host slots, not positions in the host's list. The same three are used to connect
    // in the first instance and to check in the second.
    const std::array<int, 3> parameters { 5, 9, 63 };
    std::unique_ptr<juce::XmlElement> state;

    {
        Instance i;
        auto& root = i.product->getRoot();
        // The order pairs each target with the slot number at the same index, and the second array
        // below has to follow it.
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
        // getSlot() turns the slot into its position in the host's list, and the entry there must
        // lead to the restored parameter.
        EXPECT_EQ (j.frame->getHostParameter (j.slot (parameters[k]).getSlot()), targets[k]) << k;
        EXPECT_EQ (targets[k]->getNumPendingConnections(), 0) << k;
    }

    // Exactly three: none was lost and none was made twice.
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
    // This info has the connection list but no sources, so the parameter can register a wanted
    // connection without being able to find where it comes from.
    listOnly.setModulationList (&i.sources().getModulationList());
    gain.ModulationInfo::copyFrom (listOnly);

    // Uses the id of a slot that does exist, so only the moment of reading decides whether the
    // connection can be made.
    auto stored = test::parseXml ("<parameter name=\"gain\" value=\"0\"><modulations>"
                                  "<modulationconnection sourceid=\"" + slot.getIdString() + "\" targetindex=\"0\"/>"
                                  "</modulations></parameter>");
    gain.readModulations (*stored, readmode::hostState, nullptr);
    ASSERT_EQ (gain.getNumPendingConnections(), 1);
    EXPECT_TRUE (i.sources().getModulationList().isPending (&gain));

    // Now the parameter is offered the real sources as well. That alone must not make the
    // connection.
    gain.ModulationInfo::copyFrom (i.sources().getInfo());
    EXPECT_FALSE (gain.hasConnectionFrom (&slot, -1)) << "nothing is made before the set is read";

    // a state without the set resolves nothing
    i.sources().readXml (juce::XmlElement ("content"), readmode::hostState, nullptr);
    EXPECT_FALSE (gain.hasConnectionFrom (&slot, -1));

    juce::XmlElement content ("content");
    // The set is written out and read straight back, which leaves its content as it was but counts
    // as reading the set. That is what resolves the waiting connection.
    i.sources().writeXml (content, readmode::hostState);
    i.sources().readXml (content, readmode::hostState, nullptr);
    EXPECT_TRUE (gain.hasConnectionFrom (&slot, -1));
    EXPECT_EQ (gain.getNumPendingConnections(), 0);
    EXPECT_EQ (i.frame->getHostParameter (slot.getSlot()), &gain);

    // The parameter is a local declared after the instance and is destroyed before it. It drops
    // its connections and then its info, so that the connection list and the slot are not left
    // pointing at it.
    gain.removeAllConnections (nullptr);
    gain.ModulationInfo::release (gain);
}

TEST (ModulationSources, TheSetRunsAtTheRootsOversampledRate)
{
    Instance i;
    auto& root = i.product->getRoot();
    // The exponent is a power of two: 0 gives a factor of 1, so the set runs at the host's rate.
    root.getRealtimeOversampler().setRatioExponent (0);
    i.frame->prepareToPlay (48000.0, 256);
    EXPECT_DOUBLE_EQ (i.sources().getSampleRate(), 48000.0);

    root.getRealtimeOversampler().setRatioExponent (2);
    // Exponent 2 gives a factor of 4, and 4 x 48000 = 192000. The frame is not prepared again, so
    // the set has to follow a change of ratio while it is already running.
    EXPECT_DOUBLE_EQ (i.sources().getSampleRate(), 192000.0);
    // Oversampling can change the latency, so what the frame tells the host must still agree with
    // the root.
    EXPECT_EQ (i.frame->getLatencySamples(), root.getLatencySamples());

    i.frame->releaseResources();
}

TEST (ModulationSources, ASourceJoiningOrLeavingWhileBlocksRunIsRenderedFromTheNextBlock)
{
    Instance i;
    // Without oversampling a source renders one value per sample of the block, which the size of
    // 64 below relies on.
    i.product->getRoot().getRealtimeOversampler().setRatioExponent (0);
    i.frame->prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer midi;
    const auto run = [&]
    {
        // processBlock works in place, so the block is cleared before each run to start from
        // silence.
        block.clear();
        i.frame->processBlock (block, midi);
    };

    // Repeated so that joining a list from which a source has just been deleted is covered as
    // well.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        run(); // nothing runs

        auto* lfo = new LFO();
        ASSERT_TRUE (lfo->moveToList (&i.sources().getLFOs(), -1, nullptr));
        // A source that joins is taken into the rendering by way of the message loop; without this
        // the block below could still run without it.
        test::pumpMessages (2);
        // Emptying the buffer serves as a marker: if it holds 64 values after the block, they were
        // rendered in that block.
        lfo->getBuffer().resize (0);
        run();
        EXPECT_EQ (lfo->getBuffer().size, 64) << "rendered once the message loop has seen it";

        // The same once more without pumping, to show that the source goes on being rendered and
        // not just once after it joined.
        lfo->getBuffer().resize (0);
        run();
        EXPECT_EQ (lfo->getBuffer().size, 64);

        // Deletes the LFO, so the pointer must not be used after this line. No messages are pumped
        // before the next block, which therefore has to run correctly before the message loop has
        // seen the removal.
        i.sources().getLFOs().deleteAllItems (nullptr);
        run(); // nothing runs again, and nothing touches the source that went
    }

    i.frame->releaseResources();
}
