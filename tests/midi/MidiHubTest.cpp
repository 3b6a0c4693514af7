/*
 * Tests the hub that receives MIDI, its list of modulation sources, the connections made from them
 * and the listeners that hear notes. An incoming message sets the current index of the bend,
 * velocity, key or controller source it addresses, and a connection looks that index up in its own
 * map to get the value a voice reads. The XML tests write the list below a parent element and read
 * it into a hub, partly through a history to check undo and redo. The last two tests install
 * global hooks for menus and editors and have to clear them again before they end.
 */
#include "MidiTestSupport.h"
#include "midi/MidiEditors.h"
#include "object/HistorySource.h"
#include "object/VEXOHistory.h"
#include "object/XmlHelpers.h"
#include "services/MenuSeam.h"

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
juce::StringArray namesOf (const MidiRemoteHub& hub)
{
    juce::StringArray names;

    for (int i = 0; i < hub.getNumSources(); ++i)
        names.add (hub.getSource (i)->getName());

    return names;
}

// A missing source answers -100, which no source can hold, so it cannot pass for one resting at
// index 0.
int indexOf (MidiModulationNode* node) { return node != nullptr ? node->getCurrentIndex() : -100; }

// The inherited constructors allow a listener to be made with a hub or without one.
struct CountingListener : public MidiListener
{
    using MidiListener::MidiListener;
    void noteOn (const juce::MidiMessage& m) override { ons.add (m.getNoteNumber()); }
    void noteOff (const juce::MidiMessage& m) override { offs.add (m.getNoteNumber()); }
    juce::Array<int> ons, offs;
};
} // namespace

TEST (MidiHub, AFreshHubListsTheFourNodesWithTheirRanges)
{
    MidiRemoteHub hub;
    EXPECT_EQ (hub.getName(), "MIDI");
    EXPECT_EQ (hub.getIconName(), "midi");
    EXPECT_EQ (hub.getFactory().getName(), "controller");
    EXPECT_EQ (hub.getFactory().getIconName(), "midi");
    EXPECT_EQ (namesOf (hub), juce::StringArray ({ "bendUp", "bendDown", "velocity", "key" }));

    // The wheel's centre is 8192 of 0..16383, which leaves 8191 steps above it and 8192 below.
    // With the resting index 0 added, that makes 8192 and 8193 values.
    const int counts[] = { 8192, 8193, 128, 128 };

    for (int i = 0; i < 4; ++i)
    {
        auto* node = dynamic_cast<MidiModulationNode*> (hub.getSource (i));
        ASSERT_NE (node, nullptr);
        EXPECT_EQ (node->getValueCount(), counts[i]);
        EXPECT_EQ (node->getIdString(), node->getName());
        EXPECT_TRUE (node->isHiddenFromGathering());
        EXPECT_TRUE (node->rendersIntoConnections());
        EXPECT_FALSE (node->canBeDeleted());
        EXPECT_FALSE (node->canBeRenamed());
        EXPECT_EQ (node->getIconName(), "midi");
        // There is no renderer to create, as these nodes render into their connections.
        EXPECT_EQ (node->createRenderer(), nullptr);
    }

    // An index outside the list, negative ones included, answers null instead of being clamped.
    EXPECT_EQ (hub.getSource (4), nullptr);
    EXPECT_EQ (hub.getSource (-1), nullptr);
    EXPECT_EQ (hub.findById ("velocity"), hub.getSource (2));

    MidiModulationNode unnamed;
    EXPECT_EQ (unnamed.getName(), "unnamed");
    EXPECT_TRUE (unnamed.hasId ("unnamed"));
}

TEST (MidiHub, ControllerSourcesAreMadeOncePerNumberAndNamedAfterTheController)
{
    MidiRemoteHub hub;
    auto& list = hub.getSources();
    auto* seven = list.getOrCreateControllerSource (7);
    ASSERT_NE (seven, nullptr);
    // Asking again returns the same object, so the source count rises by one and not two.
    EXPECT_EQ (list.getOrCreateControllerSource (7), seven);
    EXPECT_EQ (hub.getNumSources(), 5);
    EXPECT_EQ (hub.getSource (4), seven);
    EXPECT_EQ (seven->getIdString(), "cc7");
    EXPECT_EQ (seven->getName(), juce::String (juce::MidiMessage::getControllerName (7)));
    EXPECT_FALSE (seven->isHiddenFromGathering());
    EXPECT_TRUE (seven->canBeDeleted());
    EXPECT_EQ (seven->getValueCount(), 128);
    EXPECT_EQ (list.findControllerSource (7), seven);
    // Finding does not create: number 8 stays absent after the lookup.
    EXPECT_EQ (list.findControllerSource (8), nullptr);

    // stored connections name it by its id; menus by its name
    EXPECT_EQ (hub.findById ("cc7"), seven);
    EXPECT_EQ (hub.findById (seven->getName()), seven);

    // Numbers for which JUCE has no name are written as "CC:" and the number, including values
    // that are no controller number at all.
    EXPECT_EQ (ControllerModulationSource::nameFor (3), "CC:3");
    EXPECT_EQ (ControllerModulationSource::nameFor (200), "CC:200");
    EXPECT_EQ (ControllerModulationSource::nameFor (-4), "CC:-4");
    EXPECT_EQ (list.getOrCreateControllerSource (3)->getName(), "CC:3");
}

TEST (MidiHub, ReceivedMessagesMoveTheSourcesTheyAddress)
{
    MidiRemoteHub hub;
    auto& list = hub.getSources();
    auto* cc7 = list.getOrCreateControllerSource (7);
    auto* cc74 = list.getOrCreateControllerSource (74);

    // Above the centre the up source takes the position less 8192, so 12288 gives 4096, and the
    // down source returns to 0. Below it the down source takes 8192 less the position, so 8191
    // gives 1. Note offs leave velocity and key where they were, and the channels used here all
    // move the same sources.
    struct Case
    {
        const char* name;
        juce::MidiMessage message;
        int bendUp, bendDown, velocity, key, seven, seventyFour;
    };

    // each case starts from the state the one before left
    const std::vector<Case> cases = {
        { "bend at the top", juce::MidiMessage::pitchWheel (1, 16383), 8191, 0, 0, 0, 0, 0 },
        { "bend at the bottom", juce::MidiMessage::pitchWheel (1, 0), 0, 8192, 0, 0, 0, 0 },
        { "bend a quarter up", juce::MidiMessage::pitchWheel (2, 12288), 4096, 0, 0, 0, 0, 0 },
        { "bend one step down", juce::MidiMessage::pitchWheel (3, 8191), 0, 1, 0, 0, 0, 0 },
        { "bend centred", juce::MidiMessage::pitchWheel (1, 8192), 0, 0, 0, 0, 0, 0 },
        { "note on", juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0, 0, 100, 64, 0, 0 },
        { "note on velocity 0 is a note off", juce::MidiMessage::noteOn (1, 30, (juce::uint8) 0), 0, 0, 100, 64, 0, 0 },
        { "note off", juce::MidiMessage::noteOff (1, 64, (juce::uint8) 50), 0, 0, 100, 64, 0, 0 },
        { "loudest top note", juce::MidiMessage::noteOn (16, 127, (juce::uint8) 127), 0, 0, 127, 127, 0, 0 },
        { "controller 7", juce::MidiMessage::controllerEvent (1, 7, 99), 0, 0, 127, 127, 99, 0 },
        { "controller 74", juce::MidiMessage::controllerEvent (5, 74, 127), 0, 0, 127, 127, 99, 127 },
        { "controller without a source", juce::MidiMessage::controllerEvent (1, 10, 5), 0, 0, 127, 127, 99, 127 },
        { "controller 7 at 0", juce::MidiMessage::controllerEvent (1, 7, 0), 0, 0, 127, 127, 0, 127 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        hub.handleIncomingMessage (c.message);
        EXPECT_EQ (indexOf (list.getBendUpSource()), c.bendUp);
        EXPECT_EQ (indexOf (list.getBendDownSource()), c.bendDown);
        EXPECT_EQ (indexOf (list.getVelocitySource()), c.velocity);
        EXPECT_EQ (indexOf (list.getKeySource()), c.key);
        EXPECT_EQ (indexOf (cc7), c.seven);
        EXPECT_EQ (indexOf (cc74), c.seventyFour);
    }

    // a buffer is taken event by event, in order
    juce::MidiBuffer buffer;
    buffer.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 20), 0);
    buffer.addEvent (juce::MidiMessage::noteOn (1, 41, (juce::uint8) 21), 5);
    hub.handleIncomingBuffer (buffer);
    // The note at sample 5 is applied last, so its values remain; the reverse order would leave 40
    // and 20.
    EXPECT_EQ (indexOf (list.getKeySource()), 41);
    EXPECT_EQ (indexOf (list.getVelocitySource()), 21);
}

TEST (MidiHub, EncoderControllersStepFromWhereTheyAre)
{
    MidiRemoteHub hub;
    auto* cc = hub.getSources().getOrCreateControllerSource (20);
    // In this mode a controller value is a step in 7-bit two's complement: 10 moves up by ten, and
    // 127 means 127 - 128 = -1.
    cc->setEncoderMode (ControllerModulationSource::encoder);
    hub.handleIncomingMessage (juce::MidiMessage::controllerEvent (1, 20, 10));
    EXPECT_EQ (cc->getCurrentIndex(), 10);
    hub.handleIncomingMessage (juce::MidiMessage::controllerEvent (1, 20, 127));
    EXPECT_EQ (cc->getCurrentIndex(), 9);
    // 65 is a step of -63, which from 9 would lead to -54, so the index stops at 0.
    hub.handleIncomingMessage (juce::MidiMessage::controllerEvent (1, 20, 65));
    EXPECT_EQ (cc->getCurrentIndex(), 0) << "steps stop at the range";
    // Steps of +63 go 0, 63, 126 and then stop at 127; the remaining ones change nothing.
    for (int k = 0; k < 5; ++k)
        hub.handleIncomingMessage (juce::MidiMessage::controllerEvent (1, 20, 63));
    EXPECT_EQ (cc->getCurrentIndex(), 127);

    // An unknown mode is ignored and the old one stays, rather than falling back to absolute.
    cc->setEncoderMode (7);
    EXPECT_EQ (cc->getEncoderMode(), ControllerModulationSource::encoder);
    cc->setEncoderMode (ControllerModulationSource::absolute);
    // Back in absolute mode the same 65 is taken as the index itself.
    hub.handleIncomingMessage (juce::MidiMessage::controllerEvent (1, 20, 65));
    EXPECT_EQ (cc->getCurrentIndex(), 65);
}

TEST (MidiHub, ConnectionsTakeTheMappedValueOfTheCurrentIndex)
{
    MidiGraph g;
    auto& voice = g.makeTarget<VoiceParameter>();
    auto& block = g.makeTarget<SimpleParameter> ("block", 0.0, 1.0, 0.25);
    auto& list = g.hub.getSources();

    auto* c = midiConnection (voice.connectToSource (list.getVelocitySource(), 0, nullptr));
    ASSERT_NE (c, nullptr);
    EXPECT_TRUE (c->isVoiceConstant());
    // The table has one entry for each value the source can take, so the current index can be used
    // on it directly.
    EXPECT_EQ (c->getTableSize(), 128);
    EXPECT_EQ (c->getOwnMap().getName(), "map");
    EXPECT_EQ (c->getOwnMap().getMode(), VeloMap::Mode::disabled);
    EXPECT_EQ (c->getVoiceConstantValue(), 1.0f) << "a new connection yields 1";
    EXPECT_EQ (c->getInputPosition(), 0);

    // With the map enabled the value comes from the table. No note has arrived yet, so it is entry
    // 0.
    c->getOwnMap().setMode (VeloMap::Mode::curve);
    const double* table = c->getOwnMap().getTable();
    EXPECT_EQ (c->getVoiceConstantValue(), (float) table[0]);

    for (int velocity : { 1, 64, 100, 127 })
    {
        g.hub.handleIncomingMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8) velocity));
        // Both sides are the same double narrowed to float, so an exact comparison holds.
        EXPECT_EQ (c->getVoiceConstantValue(), (float) c->getOwnMap().getTable()[velocity]) << velocity;
        EXPECT_EQ (list.getVelocitySource()->getInputPosition(), velocity);
    }

    // the voice reads the value through the target's voice-constant fold
    voice.setValue (0.2);
    c->getDepthParameter().setValue (0.5);
    // The fold adds depth times value to the base: a map value of 1 would give 0.2 + 0.5 = 0.7.
    EXPECT_NEAR (voice.applyVoiceConstantConnections (0.2), 0.2 + 0.5 * c->getVoiceConstantValue(), 1e-6);

    // the bend connections get one point per bend step
    auto* up = midiConnection (voice.connectToSource (list.getBendUpSource(), 0, nullptr));
    auto* down = midiConnection (voice.connectToSource (list.getBendDownSource(), 0, nullptr));
    ASSERT_TRUE (up != nullptr && down != nullptr);
    EXPECT_EQ (up->getTableSize(), 8192);
    EXPECT_EQ (down->getTableSize(), 8193);
    down->getOwnMap().setMode (VeloMap::Mode::curve);
    // The lowest wheel position gives index 8192, the last entry of the down table. With 8192
    // entries, as the up table has, this lookup would run past the end.
    g.hub.handleIncomingMessage (juce::MidiMessage::pitchWheel (1, 0));
    EXPECT_EQ (down->getVoiceConstantValue(), (float) down->getOwnMap().getTable()[8192]);

    // a block-bound connection reads a buffer nothing fills: it adds nothing to the fold
    auto* b = midiConnection (block.connectToSource (list.getKeySource(), 0, nullptr));
    ASSERT_NE (b, nullptr);
    EXPECT_FALSE (b->isVoiceConstant());
    EXPECT_TRUE (b->isBound());
    EXPECT_TRUE (b->readsOwnBuffer());
    block.processModulation (8);
    // With nothing added, each sample of the block holds the parameter's plain value.
    for (int i = 0; i < block.getBuffer().size; ++i)
        EXPECT_EQ (block.getBuffer().data[i], (double) block.getFloatValue());
}

TEST (MidiHub, AConnectionKeepsItsMapThroughItsXml)
{
    MidiGraph g;
    auto& voice = g.makeTarget<VoiceParameter>();
    auto* key = g.hub.getSources().getKeySource();
    // Moves the key source to 90 before connecting. Both connections hang on this source, so their
    // values are looked up at the same index and can be compared.
    g.hub.handleIncomingMessage (juce::MidiMessage::noteOn (1, 90, (juce::uint8) 1));
    auto* c = midiConnection (voice.connectToSource (key, 0, nullptr));
    ASSERT_NE (c, nullptr);
    c->getOwnMap().setMode (VeloMap::Mode::curve);
    const float expected = c->getVoiceConstantValue();
    // If the curve gave 1 here, the restored connection could not be told from a new one, which
    // also yields 1.
    EXPECT_NE (expected, 1.0f);

    std::unique_ptr<juce::XmlElement> xml (c->createXml (0));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "modulationconnection");
    EXPECT_EQ (xml->getStringAttribute ("type"), "midi");
    EXPECT_EQ (xml->getStringAttribute ("sourceid"), "key");
    // Counts the maps instead of finding the first, so a map written twice would show.
    int maps = 0;
    for (auto* child : xml->getChildIterator())
        maps += child->hasTagName ("velomap") ? 1 : 0;
    EXPECT_EQ (maps, 1);

    auto& other = g.makeTarget<VoiceParameter>();
    auto* d = midiConnection (other.connectToSource (key, 0, nullptr));
    ASSERT_NE (d, nullptr);
    // The value before restoring, to prove that the change below comes from the XML.
    EXPECT_EQ (d->getVoiceConstantValue(), 1.0f);
    d->restoreFromXml (*xml, 0, nullptr);
    EXPECT_EQ (d->getOwnMap().getMode(), VeloMap::Mode::curve);
    EXPECT_EQ (d->getVoiceConstantValue(), expected);
}

TEST (MidiHub, TheListIsWrittenWithControllersTwiceAndReadBackOnce)
{
    MidiRemoteHub hub;
    auto& list = hub.getSources();
    list.getOrCreateControllerSource (7)->setEncoderMode (1);
    list.getOrCreateControllerSource (64);
    list.getVelocitySource()->getOwnMap().setMode (VeloMap::Mode::draw);

    juce::XmlElement parent ("content");
    hub.writeXml (parent, 0);
    auto* element = findChildExact (parent, "classicmidimodulationsources");
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getStringAttribute ("type"), "classicmidimodulationsources");

    juce::StringArray ids;
    for (auto* child : element->getChildIterator())
        ids.add (child->getStringAttribute ("id"));
    // Four named nodes and two controllers, the controllers written twice: 4 + 2 * 2 = 8.
    EXPECT_EQ (ids.size(), 8);
    // The four names with their commas are 6 + 1 + 8 + 1 + 8 + 1 + 3 = 28 characters long.
    EXPECT_EQ (ids.joinIntoString (",").substring (0, 28), "bendUp,bendDown,velocity,key");
    EXPECT_EQ (ids.indexOf ("cc7"), 4);
    EXPECT_EQ (ids.indexOf ("cc64"), 5);
    // The search starts at index 6, past the first copies at 4 and 5. The second copies may come
    // in either order.
    EXPECT_EQ (ids.indexOf ("cc7", false, 6) >= 6, true);
    EXPECT_EQ (ids.indexOf ("cc64", false, 6) >= 6, true);
    EXPECT_EQ (element->getChildElement (4)->getTagName(), "controllermodulationsource");
    EXPECT_EQ (element->getChildElement (4)->getIntAttribute ("ccno"), 7);
    EXPECT_EQ (element->getChildElement (4)->getIntAttribute ("encodermode"), 1);
    EXPECT_EQ (element->getChildElement (0)->getTagName(), "midimodulationnode");
    EXPECT_NE (findChildExact (*element->getChildElement (0), "velomap"), nullptr);

    MidiRemoteHub other;
    // Kept to show later that reading fills the existing node. Connections made to it would lose
    // their source if it were replaced.
    auto* keptVelocity = other.getSources().getVelocitySource();
    // Controller 11 is missing from the written state, so it has to be gone after the read.
    other.getSources().getOrCreateControllerSource (11);
    other.readXml (parent, 0, nullptr);
    // Four named nodes and two controllers: the second copy of each controller adds no further
    // source.
    EXPECT_EQ (namesOf (other).size(), 6);
    EXPECT_EQ (other.getSources().findControllerSource (11), nullptr) << "the state's controllers replace the old ones";
    ASSERT_NE (other.getSources().findControllerSource (7), nullptr);
    EXPECT_EQ (other.getSources().findControllerSource (7)->getEncoderMode(), 1);
    EXPECT_NE (other.getSources().findControllerSource (64), nullptr);
    EXPECT_EQ (other.getSources().getVelocitySource(), keptVelocity) << "named nodes are read into, not replaced";
    EXPECT_EQ (keptVelocity->getOwnMap().getMode(), VeloMap::Mode::draw);
    // Reading leaves the number of values alone; the default of 128 would cut the bend range
    // short.
    EXPECT_EQ (other.getSources().getBendUpSource()->getValueCount(), 8192);
}

TEST (MidiHub, StoredNodesOfUnknownNamesBecomeNewNodes)
{
    auto stored = parseXml (R"(<c><classicmidimodulationsources type="classicmidimodulationsources">
        <midimodulationnode type="midimodulationnode" id="velocity" name="velocity"><velomap mode="1"/></midimodulationnode>
        <midimodulationnode type="midimodulationnode" id="foo" name="foo"/>
        <somethingelse id="bar"/>
      </classicmidimodulationsources></c>)");
    MidiRemoteHub hub;
    hub.readXml (*stored, 0, nullptr);
    // The node with an unknown id is appended behind the named four, while the element with an
    // unknown tag is skipped.
    EXPECT_EQ (namesOf (hub), juce::StringArray ({ "bendUp", "bendDown", "velocity", "key", "foo" }));
    EXPECT_EQ (hub.getSources().getVelocitySource()->getOwnMap().getMode(), VeloMap::Mode::draw);
    auto* foo = dynamic_cast<MidiModulationNode*> (hub.getSource (4));
    ASSERT_NE (foo, nullptr);
    EXPECT_EQ (foo->getValueCount(), 128);
    EXPECT_TRUE (hub.findById ("foo") == foo);

    // a state without the element leaves everything as it was
    hub.readXml (juce::XmlElement ("c"), 0, nullptr);
    // The "foo" node of the earlier read is still there, so a missing element does not count as an
    // empty list.
    EXPECT_EQ (hub.getNumSources(), 5);
}

TEST (MidiHub, UndoingAStateReadLeavesOneSourcePerControllerAndNoStrayNodes)
{
    auto stored = parseXml (R"(<c><classicmidimodulationsources type="classicmidimodulationsources">
        <controllermodulationsource id="cc7" ccno="7" encodermode="1"/>
        <midimodulationnode type="midimodulationnode" id="foo" name="foo"/>
      </classicmidimodulationsources></c>)");
    MidiRemoteHub hub;
    auto& list = hub.getSources();
    // Exists before the read with encoder mode 0, whereas the stored state brings its own
    // controller 7 with mode 1.
    auto* learned = list.getOrCreateControllerSource (7);
    ASSERT_NE (learned, nullptr);

    // Counts by number over the whole list, since findControllerSource returns a single source and
    // would hide a duplicate.
    auto controllersNumbered = [&] (int number) {
        int n = 0;
        for (int i = 0; i < hub.getNumSources(); ++i)
            if (auto* cc = dynamic_cast<ControllerModulationSource*> (hub.getSource (i)); cc != nullptr && cc->getControllerNumber() == number)
                ++n;
        return n;
    };

    VEXOHistory history;
    history.beginNewTransaction ("change preset");
    // With a history passed in, the read becomes part of the open transaction and can be taken
    // back.
    hub.readXml (*stored, 0, &history);
    ASSERT_NE (list.findControllerSource (7), nullptr);
    EXPECT_EQ (list.findControllerSource (7)->getEncoderMode(), 1);
    EXPECT_EQ (controllersNumbered (7), 1);
    // Four named nodes, one controller 7 and "foo".
    EXPECT_EQ (hub.getNumSources(), 6);

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (controllersNumbered (7), 1);
    // The same object has to return, not an equal one, so pointers held elsewhere stay valid.
    EXPECT_EQ (list.findControllerSource (7), learned);
    EXPECT_EQ (learned->getEncoderMode(), 0);
    EXPECT_EQ (hub.findById ("foo"), nullptr);
    // Undo restores the order as well as the contents, hence the comparison of the full list of
    // names.
    juce::StringArray before ({ "bendUp", "bendDown", "velocity", "key" });
    before.add (learned->getName());
    EXPECT_EQ (namesOf (hub), before);

    // Redo applies the stored state once more, again without leaving the learned source next to
    // the stored one.
    ASSERT_TRUE (history.redo());
    EXPECT_EQ (controllersNumbered (7), 1);
    ASSERT_NE (list.findControllerSource (7), nullptr);
    EXPECT_EQ (list.findControllerSource (7)->getEncoderMode(), 1);
    EXPECT_NE (hub.findById ("foo"), nullptr);
    EXPECT_EQ (hub.getNumSources(), 6);
}

TEST (MidiHub, StoredNodesNeitherReadIntoControllersNorRenameTheNamedNodes)
{
    // findById also matches a source's name, so a plain node stored under the controller's name
    // could be mistaken for the controller when it is read. The raw string is split to insert that
    // name as both id and name.
    const juce::String wheel (juce::MidiMessage::getControllerName (1));
    auto stored = parseXml (R"(<c><classicmidimodulationsources type="classicmidimodulationsources">
        <controllermodulationsource id="cc1" ccno="1" encodermode="1"/>
        <midimodulationnode type="midimodulationnode" id=")" + wheel + R"(" name=")" + wheel + R"(" encodermode="0"><velomap mode="1"/></midimodulationnode>
        <midimodulationnode type="midimodulationnode" id="velocity" name="renamed"><velomap mode="1"/></midimodulationnode>
      </classicmidimodulationsources></c>)");
    MidiRemoteHub hub;
    hub.readXml (*stored, 0, nullptr);

    auto* cc1 = hub.getSources().findControllerSource (1);
    ASSERT_NE (cc1, nullptr);
    EXPECT_EQ (cc1->getEncoderMode(), 1);
    EXPECT_NE (cc1->getOwnMap().getMode(), VeloMap::Mode::draw) << "the plain node did not read into the controller";
    // Four named nodes, controller 1 and a separate new node for the stored plain one.
    EXPECT_EQ (hub.getNumSources(), 6);

    auto* velocity = hub.getSources().getVelocitySource();
    // The stored node is matched by its id and its map is taken over, but the name stays, as
    // "velocity" is how the node is looked up.
    EXPECT_EQ (velocity->getName(), "velocity");
    EXPECT_EQ (hub.findById ("velocity"), velocity);
    EXPECT_EQ (velocity->getOwnMap().getMode(), VeloMap::Mode::draw);
}

TEST (MidiHub, HostileControllerNumbersAreRefused)
{
    // None of these is a whole number from 0 to 127. They must be dropped, not clamped or cut, or
    // "128" would turn into 127 and "7.5" into 7.
    const char* const cases[] = { "-1", "128", "200", "2147483648", "7.5", "abc", "nan", "" };

    for (const char* number : cases)
    {
        SCOPED_TRACE (number);
        auto stored = parseXml (juce::String (R"(<c><classicmidimodulationsources type="classicmidimodulationsources">
            <controllermodulationsource id="x" ccno=")") + number + R"(" encodermode="9"/>
            <controllermodulationsource id="y" ccno="127" encodermode="-3"/>
          </classicmidimodulationsources></c>)");
        MidiRemoteHub hub;
        hub.readXml (*stored, 0, nullptr);
        // The four named nodes and controller 127: the bad entry is left out without ending the
        // read, so the valid one after it still arrives.
        EXPECT_EQ (hub.getNumSources(), 5);
        auto* last = hub.getSources().findControllerSource (127);
        ASSERT_NE (last, nullptr);
        // An encoder mode of -3 is not accepted and leaves the mode at 0.
        EXPECT_EQ (last->getEncoderMode(), 0);
    }

    // a flood of controllers is cut off
    juce::String many = R"(<c><classicmidimodulationsources type="classicmidimodulationsources">)";
    // The ids all differ, so the nodes cannot be merged and only the limit holds their number
    // down.
    for (int k = 0; k < 5000; ++k)
        many << "<midimodulationnode id=\"n" << k << "\"/>";
    many << "</classicmidimodulationsources></c>";
    MidiRemoteHub hub;
    hub.readXml (*parseXml (many), 0, nullptr);
    EXPECT_LE (hub.getNumSources(), 4 + ClassicMidiModulationSources::maxItemsRead);
}

TEST (MidiHub, LearningIsUndoneAndRedone)
{
    MidiRemoteHub hub;
    auto& list = hub.getSources();
    juce::UndoManager history;

    history.beginNewTransaction ("learn controller");
    // The arguments are the list, the old number and the new one, with -1 for none: this learns
    // controller 5 afresh. The history takes ownership of the action.
    history.perform (new ClassicMidiModulationSources::UndoableControllerLearn (&list, -1, 5));
    auto* five = list.findControllerSource (5);
    ASSERT_NE (five, nullptr);
    EXPECT_EQ (hub.getNumSources(), 5);

    history.undo();
    EXPECT_EQ (list.findControllerSource (5), nullptr);
    EXPECT_EQ (hub.getNumSources(), 4);

    history.redo();
    ASSERT_NE (list.findControllerSource (5), nullptr);
    EXPECT_EQ (hub.getNumSources(), 5);

    // learning a number that has its source changes nothing, and its undo takes nothing away
    history.beginNewTransaction ("learn controller");
    history.perform (new ClassicMidiModulationSources::UndoableControllerLearn (&list, -1, 5));
    EXPECT_EQ (hub.getNumSources(), 5);
    // The action found the source already there, so its undo must not remove what it did not add.
    history.undo();
    EXPECT_NE (list.findControllerSource (5), nullptr);
    EXPECT_EQ (hub.getNumSources(), 5);

    // moving onto a number that is taken keeps both
    list.getOrCreateControllerSource (9);
    // Used directly and not through a history, so single moves and the source the action keeps can
    // be checked in between.
    ClassicMidiModulationSources::UndoableControllerLearn move (&list, 5, 9);
    move.moveController (5, 9);
    EXPECT_NE (list.findControllerSource (5), nullptr);
    EXPECT_NE (list.findControllerSource (9), nullptr);

    // removing a learned source keeps it in the action, and learning it again brings it back
    auto* nine = list.findControllerSource (9);
    move.moveController (9, -1);
    EXPECT_EQ (list.findControllerSource (9), nullptr);
    // While the source is out of the list the action holds it, which keeps the pointer valid for
    // the comparison.
    EXPECT_EQ (move.getKeptSource(), nine);
    move.moveController (-1, 9);
    EXPECT_EQ (list.findControllerSource (9), nine);
    // Once the source is back in the list the action lets go of it, so there is one holder at a
    // time.
    EXPECT_EQ (move.getKeptSource(), nullptr);
}

TEST (MidiHub, AnActionOutlivingItsListDoesNothing)
{
    // Held by pointer so that it can be destroyed while the action still exists.
    auto hub = std::make_unique<MidiRemoteHub>();
    ClassicMidiModulationSources::UndoableControllerLearn learn (&hub->getSources(), -1, 3);
    EXPECT_TRUE (learn.perform());
    hub.reset();
    // Success is reported even with nothing left to change. juce::UndoManager clears its whole
    // history when an undo answers false.
    EXPECT_TRUE (learn.undo());
    EXPECT_TRUE (learn.perform());
}

TEST (MidiHub, ListenersHearNotesAndLeaveCleanly)
{
    auto hub = std::make_unique<MidiRemoteHub>();
    CountingListener a (hub.get());
    CountingListener b;
    b.setSender (hub.get());
    // Setting the same sender again must not register the listener twice, or it would hear each
    // note double.
    b.setSender (hub.get());
    EXPECT_EQ (hub->getListeners().size(), 2);

    hub->handleIncomingMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    // A note on of velocity 0 reaches listeners as a note off, which is why 61 is expected among
    // the offs.
    hub->handleIncomingMessage (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 0));
    hub->handleIncomingMessage (juce::MidiMessage::noteOff (1, 62));
    hub->handleIncomingMessage (juce::MidiMessage::controllerEvent (1, 1, 3));
    EXPECT_EQ (a.ons, juce::Array<int> ({ 60 }));
    EXPECT_EQ (a.offs, juce::Array<int> ({ 61, 62 }));
    EXPECT_EQ (b.ons, a.ons);

    a.setLearning (true);
    EXPECT_TRUE (a.isLearning());
    a.setLearning (false);
    EXPECT_FALSE (a.isLearning());

    juce::MidiBuffer buffer;
    buffer.addEvent (juce::MidiMessage::noteOn (1, 70, (juce::uint8) 1), 0);
    buffer.addEvent (juce::MidiMessage::noteOn (1, 71, (juce::uint8) 1), 3);
    // Hands the events straight to this listener, without passing them through the hub.
    a.handleMidiBuffer (buffer);
    EXPECT_EQ (a.ons, juce::Array<int> ({ 60, 70, 71 }));

    b.setSender (nullptr);
    EXPECT_EQ (hub->getListeners().size(), 1);
    a.setLearning (true);
    // Destroys the hub while a listener is still registered, and even learning. The listener must
    // lose its sender pointer rather than keep a dangling one.
    hub.reset();
    EXPECT_EQ (a.getSender(), nullptr);
    // Without a sender this has to run through without reaching for the hub.
    a.setLearning (true);
}

namespace
{
// Stands in for an editor that offers a history. The menu code is given only the clicked
// component, so the history has to be reached through that component's parents.
struct HistoryHolder : juce::Component, HistorySource
{
    VEXOHistory* getHistory() override { return &history; }
    VEXOHistory history;
};

// A click at the origin whose modifiers decide whether it counts as a right click.
juce::MouseEvent clickOn (juce::Component& c, juce::ModifierKeys mods)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
}

// The names let a test tell which maker was called. The caller owns the returned component.
juce::Component* makeControllerEditor (ControllerModulationSource&) { return new juce::Component ("controller editor"); }
juce::Component* makeConnectionEditor (MidiModulationConnection&) { return new juce::Component ("connection editor"); }
} // namespace

TEST (MidiHub, TheConnectionsNodeMenuDeletesTheSelectedNodesInOneStep)
{
    MidiGraph g;
    auto& voice = g.makeTarget<VoiceParameter>();
    auto* c = midiConnection (voice.connectToSource (g.hub.getSources().getKeySource(), 0, nullptr));
    ASSERT_NE (c, nullptr);
    auto& loop = c->getOwnMap().getLoop();
    // Counted before adding, because the loop already has its fixed end nodes.
    const int before = loop.getNumItems();
    // Added without a history, so the only step to undo later is the removal.
    auto* a = loop.addNode (0.5f, 0.3, false, nullptr);
    auto* b = loop.addNode (0.2f, 0.6, false, nullptr);
    ASSERT_TRUE (a != nullptr && b != nullptr);
    // Both nodes are selected while the click below lands on just one of them; the menu acts on
    // the selection.
    loop.getNodeSelection().selectOnly (a);
    loop.getNodeSelection().addToSelection (b);

    HistoryHolder holder;
    juce::Component graph;
    holder.addAndMakeVisible (graph);
    std::vector<juce::PopupMenu> menus;
    // The handler captures this by reference, so assigning it between clicks changes the next
    // reply: 0 dismisses the menu, 1 picks the delete item.
    int answer = 1;
    // Answers at once inside the call, so the effect of a menu is complete when nodeMenu returns.
    MenuSeam::setHandler ([&] (const juce::PopupMenu& menu, MenuSeam::ResultCallback done) {
        menus.push_back (menu);
        done (answer);
    });

    c->nodeMenu (a, clickOn (graph, {}));
    EXPECT_TRUE (menus.empty()) << "only a right click opens it";

    // a fixed end node offers the item disabled
    answer = 0;
    c->nodeMenu (loop.getNode (0), clickOn (graph, juce::ModifierKeys::rightButtonModifier));
    ASSERT_EQ (menus.size(), 1u);
    juce::PopupMenu::MenuItemIterator fixedItems (menus.back());
    ASSERT_TRUE (fixedItems.next());
    EXPECT_EQ (fixedItems.getItem().text, "delete");
    EXPECT_FALSE (fixedItems.getItem().isEnabled);

    answer = 1;
    c->nodeMenu (a, clickOn (graph, juce::ModifierKeys::rightButtonModifier));
    ASSERT_EQ (menus.size(), 2u);
    juce::PopupMenu::MenuItemIterator items (menus.back());
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().itemID, 1);
    EXPECT_TRUE (items.getItem().isEnabled);
    // The menu holds the one item and nothing else.
    EXPECT_FALSE (items.next());

    // Both selected nodes are gone, from before + 2 back to before.
    EXPECT_EQ (loop.getNumItems(), before);
    EXPECT_EQ (holder.history.getUndoDescription(), "remove nodes");
    // A single undo has to return both nodes, which shows that they were removed in one
    // transaction.
    holder.history.undo();
    EXPECT_EQ (loop.getNumItems(), before + 2);

    // without a history nothing is removed
    juce::Component bare;
    // Reuses the pointer from before the removal, which relies on undo putting back the same node
    // object.
    loop.getNodeSelection().selectOnly (a);
    c->nodeMenu (a, clickOn (bare, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (loop.getNumItems(), before + 2);
    // The handler refers to local variables of this test, so it must be gone before they are.
    MenuSeam::setHandler ({});
}

TEST (MidiHub, EditorsComeFromTheInstalledMakers)
{
    MidiGraph g;
    auto* cc = g.hub.getSources().getOrCreateControllerSource (1);
    auto& voice = g.makeTarget<VoiceParameter>();
    auto* c = voice.connectToSource (cc, 0, nullptr);
    ASSERT_NE (c, nullptr);
    // With no maker installed there is no editor, and callers get null.
    EXPECT_EQ (cc->createEditor(), nullptr);
    EXPECT_EQ (c->createEditor(), nullptr);

    MidiEditors::setControllerEditorMaker (makeControllerEditor);
    MidiEditors::setConnectionEditorMaker (makeConnectionEditor);
    // createEditor passes ownership on, so each result goes straight into a unique_ptr.
    std::unique_ptr<juce::Component> sourceEditor (cc->createEditor());
    std::unique_ptr<juce::Component> connectionEditor (c->createEditor());
    ASSERT_TRUE (sourceEditor != nullptr && connectionEditor != nullptr);
    EXPECT_EQ (sourceEditor->getName(), "controller editor");
    EXPECT_EQ (connectionEditor->getName(), "connection editor");
    // The makers are global; left in place they would also serve tests that run later in this
    // process.
    MidiEditors::setControllerEditorMaker (nullptr);
    MidiEditors::setConnectionEditorMaker (nullptr);
}
