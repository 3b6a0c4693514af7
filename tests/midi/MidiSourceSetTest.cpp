/*
 * Checks that the MIDI hub inside a product's modulation sources is saved and restored with the
 * product, and that MIDI given to the processor leaves it untouched. Most tests change one
 * instance, take its state as XML and load it into a fresh one, then look the sources and
 * connections up again. One test feeds hand-written XML straight to the source set to cover
 * repeated, out-of-range and unknown elements.
 */
#include "MidiTestSupport.h"
#include "eq/EQScenes.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"
#include "object/XmlHelpers.h"

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
// A complete product in its frame. The data folders are declared first, so they are in place
// before the frame is made and are destroyed after it.
struct Instance
{
    Instance()
    {
        frame = std::make_unique<MultiFxFrame>();
        product = new ModulatableMultiFxProduct (*frame, new EQScenes::Factory());
    }

    ClassicModulationSources& sources() { return product->getModulationSources(); }
    MidiRemoteHub& hub() { return sources().getMidiHub(); }
    Parameter& wet() { return product->getRoot().getWetParameter(); }

    std::unique_ptr<juce::XmlElement> state() { return std::unique_ptr<juce::XmlElement> (frame->createStateXml()); }

    // Packs the XML into the binary form setStateInformation expects, so a restore takes the same
    // path as one made by a host.
    void restore (const juce::XmlElement& state)
    {
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (state, chunk);
        frame->setStateInformation (chunk.getData(), (int) chunk.getSize());
    }

    TemporaryDataFolders folders;
    std::unique_ptr<MultiFxFrame> frame;
    ModulatableMultiFxProduct* product = nullptr;
};

// Matches on the stored id text, such as "cc1", and returns the first hit, or null when the
// parameter has no connection from that source.
ModulationConnection* connectionFrom (Parameter& p, const juce::String& sourceId)
{
    for (auto* c : p.getConnections())
        if (c->getSourceIdText() == sourceId)
            return c;

    return nullptr;
}
} // namespace

TEST (MidiSourceSet, TheHubComesWithTheSetAndIsStoredInIt)
{
    Instance i;
    EXPECT_EQ (i.hub().getNumSources(), 4);
    // the menus still offer the host slots only
    EXPECT_EQ (i.sources().getInfo().getProviders().size(), 1);

    // Adds a fifth source to the initial four. The encoder mode and the velocity curve are changed
    // too, so that the state carries settings as well as the source itself.
    i.hub().getSources().getOrCreateControllerSource (21)->setEncoderMode (1);
    auto* velocity = i.hub().getSources().getVelocitySource();
    velocity->getOwnMap().setMode (VeloMap::Mode::curve);
    auto state = i.state();

    Instance j;
    j.restore (*state);
    auto* cc = j.hub().getSources().findControllerSource (21);
    ASSERT_NE (cc, nullptr);
    EXPECT_EQ (cc->getEncoderMode(), 1);
    EXPECT_EQ (j.hub().getNumSources(), 5);
    EXPECT_EQ (j.hub().getSources().getVelocitySource()->getOwnMap().getMode(), VeloMap::Mode::curve);
}

TEST (MidiSourceSet, ConnectionsFromControllersComeBackWithTheState)
{
    Instance i;
    auto* cc = i.hub().getSources().getOrCreateControllerSource (1);
    auto* c = midiConnection (i.wet().connectToSource (cc, 0, nullptr));
    ASSERT_NE (c, nullptr);
    c->getOwnMap().setMode (VeloMap::Mode::curve);
    // Map mode and depth belong to the connection and not to the source, so they check that its
    // own settings are stored too.
    c->getDepthParameter().setValue (0.5);
    auto state = i.state();

    Instance j;
    j.restore (*state);
    auto* restored = midiConnection (connectionFrom (j.wet(), "cc1"));
    ASSERT_NE (restored, nullptr);
    // The connection must point at the source object in the second instance's hub; a matching id
    // text alone would not show that it is bound.
    EXPECT_EQ (restored->getSource(), j.hub().getSources().findControllerSource (1));
    EXPECT_EQ (restored->getOwnMap().getMode(), VeloMap::Mode::curve);
    EXPECT_DOUBLE_EQ (restored->getDepthParameter().getValue(), 0.5);
    EXPECT_EQ (j.sources().getModulationList().getNumPendingTargets(), 0);

    // a second restore into the same instance replaces the source and finds it again
    j.restore (*state);
    auto* again = midiConnection (connectionFrom (j.wet(), "cc1"));
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->getSource(), j.hub().getSources().findControllerSource (1));
}

TEST (MidiSourceSet, AnEarlierStateKeepingTheHubVerbatimReadsIntoTheRealHub)
{
    // the set's element as an earlier build wrote it back: the hub's element untouched
    auto stored = parseXml (R"(<content><classicmodulationsources type="classicmodulationsources" id="0f3c2a9e5b7d4e1f8a6b9c0d1e2f3a4b">
        <envelopefollowermodulationsourcelist type="envelopefollowermodulationsourcelist"/>
        <envelopelist type="envelopelist"/>
        <lfolist type="lfolist"/>
        <classicmidimodulationsources type="classicmidimodulationsources">
          <midimodulationnode type="midimodulationnode" id="bendUp" name="bendUp"><velomap mode="0"/></midimodulationnode>
          <controllermodulationsource type="controllermodulationsource" id="cc74" name="Sound Controller 5" ccno="74" encodermode="0"/>
          <controllermodulationsource type="controllermodulationsource" id="cc74" name="Sound Controller 5" ccno="74" encodermode="1"/>
          <controllermodulationsource type="controllermodulationsource" id="cc300" ccno="300"/>
        </classicmidimodulationsources>
        <somethingnew a="1"/>
      </classicmodulationsources></content>)");

    Instance i;
    i.sources().readXml (*stored, readmode::hostState, nullptr);
    // Four initial sources plus one for controller 74. Its two elements share a single source, and
    // number 300, beyond MIDI's range of 0 to 127, gets none.
    EXPECT_EQ (i.hub().getNumSources(), 5);
    auto* cc = i.hub().getSources().findControllerSource (74);
    ASSERT_NE (cc, nullptr);
    EXPECT_EQ (cc->getEncoderMode(), 1) << "a repeated element reads into the same source";
    EXPECT_EQ (i.hub().getSources().getBendUpSource()->getOwnMap().getMode(), VeloMap::Mode::curve);
    // Upward bend covers half of the 14-bit pitch wheel range: 16384 / 2 = 8192 values.
    EXPECT_EQ (i.hub().getSources().getBendUpSource()->getValueCount(), 8192);
    ASSERT_EQ (i.sources().getKeptChildren().size(), 1) << "only what no list reads is kept as it was";
    EXPECT_EQ (i.sources().getKeptChildren()[0]->getTagName(), "somethingnew");

    juce::XmlElement written ("content");
    i.sources().writeXml (written, readmode::hostState);
    auto* set = findChildExact (written, "classicmodulationsources");
    ASSERT_NE (set, nullptr);
    // Five children were read and five are written: the three lists, the hub and the unknown
    // element. The hub's element is not among the kept ones, so it isn't written a second time
    // from there.
    EXPECT_EQ (set->getNumChildElements(), 5);
    EXPECT_NE (findChildExact (*set, "classicmidimodulationsources"), nullptr);
    EXPECT_NE (findChildExact (*set, "somethingnew"), nullptr);
}

TEST (MidiSourceSet, MidiHandedToTheProcessorReachesNoSource)
{
    // The product declares no MIDI; what a host or the standalone program's MIDI input hands
    // to the processor is not taken.
    Instance i;
    auto& list = i.hub().getSources();
    auto* cc = list.getOrCreateControllerSource (1);
    auto* c = midiConnection (i.wet().connectToSource (cc, 0, nullptr));
    ASSERT_NE (c, nullptr);

    // The block below has the same 256 samples as announced here, and the events at positions 0,
    // 10 and 20 fall inside it.
    i.frame->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 70, (juce::uint8) 99), 0);
    // 16000 lies far above the wheel's centre of 8192, so a hub that received it would have an
    // upward bend to report.
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 16000), 10);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 90), 20);
    i.frame->processBlock (buffer, midi);
    i.frame->releaseResources();

    // The key, velocity and controller values sent were 70, 99 and 90, all different from 0, so an
    // index of 0 means that the message never arrived.
    EXPECT_EQ (list.getKeySource()->getCurrentIndex(), 0);
    EXPECT_EQ (list.getVelocitySource()->getCurrentIndex(), 0);
    EXPECT_EQ (list.getBendUpSource()->getCurrentIndex(), 0);
    EXPECT_EQ (cc->getCurrentIndex(), 0);
    EXPECT_EQ (c->getVoiceConstantValue(), 1.0f);
}
