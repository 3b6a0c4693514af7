/*
 * Drives a multi-segment envelope through a small rig and checks rendered levels, segment lengths,
 * sustain and release order, flags, modulation and XML state. The rig puts an envelope in a list
 * and, on request, connects it to a parameter, without which the renderer leaves its buffer alone.
 * A typical test sets nodes, calls reset() so that the renderer takes up the settings, then
 * renders blocks or reads the segment records. A node's value runs opposite to its level: value
 * 0.8 means level 0.2. At the default rate of 12800, 1/128 of the one-second loop is 100 samples.
 */
#include "ModulationTestSupport.h"
#include "modulation/ClassicModulationSources.h"
#include "modulation/FlexibleEnvelope.h"
#include "object/XmlHelpers.h"
#include "parameters/ParameterList.h"

#include <cmath>
#include <functional>
#include <vector>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
/** An envelope in a list, connected to one parameter so that its renderer writes. */
struct Rig
{
    // The list gets its ModulationList before the envelope is created, and the target copies its
    // context from the list, so both ends of a later connection work with the same one.
    explicit Rig (double rate = 12800.0)
    {
        list.ModulationInfo::setModulationList (&connections);
        envelope = dynamic_cast<FlexibleEnvelope*> (list.createSource (0, nullptr, nullptr));
        target.ModulationInfo::copyFrom (list);
        envelope->prepareToPlay (rate, 0);
    }

    // A destructor body runs before the members are destroyed, so the connection is cut while
    // target, envelope and connections all still exist.
    ~Rig() { target.removeAllConnections (nullptr); }

    // ASSERT_NE returns from this function only: a failure is recorded, but the calling test
    // carries on.
    void connect() { ASSERT_NE (target.connectToSource (envelope, 0, nullptr), nullptr); }

    /** Nodes at the positions with the values (the first node is the envelope's own). */
    void setNodes (const std::vector<std::pair<double, double>>& nodes, NodeShape shape = NodeShape::linear)
    {
        // The loop already has node 0, so only its value is set and nodes[0].first is ignored. The
        // others are added with value before position, the reverse of the order in the pair.
        auto& loop = envelope->getLoop();
        loop.getNode (0)->setValue ((float) nodes[0].second);

        for (size_t k = 1; k < nodes.size(); ++k)
            loop.addNode ((float) nodes[k].second, nodes[k].first, false, nullptr);

        for (int k = 0; k < loop.getNumNodes(); ++k)
            loop.getNode (k)->setMode (shape);

        // Values and shapes were written straight to the nodes, so the envelope is told once,
        // after the last edit.
        envelope->loopChanged();
    }

    FlexibleEnvelopeSegment& segment (int k) { return *envelope->getSegment (k); }

    /** Renders n samples one block of `block` at a time and returns them. */
    std::vector<double> render (int n, int block = 64, std::function<void (int)> before = {})
    {
        std::vector<double> out;
        juce::AudioPlayHead::CurrentPositionInfo position;

        for (int done = 0; done < n;)
        {
            const int count = std::min (block, n - done);
            // The callback gets the number of samples rendered so far and runs before the block,
            // so a change it makes can affect that block.
            if (before)
                before (done);
            envelope->getRenderer().render (count, 0, position);
            // Every block is read from index 0 of the voice buffer, so its samples are copied out
            // before the next render overwrites them.
            for (int i = 0; i < count; ++i)
                out.push_back (envelope->getVoiceBuffer().data[i]);
            done += count;
        }

        return out;
    }

    /** The segment index after each sample, with repeats folded. */
    std::vector<int> indicesOver (int n, std::function<void (int)> at = {})
    {
        std::vector<int> seen;
        // With one-sample blocks the callback runs ahead of every sample, so the index recorded
        // for k is the one in force just before sample k is rendered. A segment entered by the
        // very last sample is not seen.
        render (n, 1, [&] (int k)
        {
            if (at)
                at (k);
            const int i = envelope->getRenderer().getIndex();
            if (seen.empty() || seen.back() != i)
                seen.push_back (i);
        });
        return seen;
    }

    ModulationList connections;
    EnvelopeList list;
    SimpleParameter target { "gain", -24.0, 24.0, 0.0 };
    FlexibleEnvelope* envelope = nullptr;
};
} // namespace

TEST (FlexibleEnvelope, ANewEnvelopeHasOneFixedSilentNodeAndASecond)
{
    Rig r;
    auto& e = *r.envelope;
    EXPECT_EQ (e.getName(), "EG");
    ASSERT_EQ (e.getNumSegments(), 1);
    EXPECT_TRUE (r.segment (0).isFixed());
    EXPECT_EQ (r.segment (0).getPosition(), 0.0);
    EXPECT_EQ (r.segment (0).getLevel(), 0.0f);
    EXPECT_DOUBLE_EQ (e.getLoop().getLengthInSeconds(), 1.0);
    EXPECT_TRUE (e.isPoly());
    EXPECT_EQ (e.getIconName(), "envelope");

    e.getLoop().addNode (0.5f, 0.5, false, nullptr);
    e.getLoop().addNode (0.5f, 0.75, false, nullptr);
    EXPECT_EQ (r.segment (1).getName(), "segment2");
    EXPECT_EQ (r.segment (2).getName(), "segment3");

    // not connected: the renderer leaves the buffer as it is
    e.getRenderer().reset();
    // 7.0 marks the buffer: a renderer that wrote zeros or levels while unconnected would be
    // noticed.
    auto& voice = e.getVoiceBuffer();
    voice.resize (16);
    voice.fill (7.0);
    juce::AudioPlayHead::CurrentPositionInfo position;
    e.getRenderer().render (16, 0, position);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (voice.data[i], 7.0);
}

TEST (FlexibleEnvelope, SegmentDurationsFollowPositionsTimeAndRate)
{
    struct Case { double time; int samples; };
    // The time acts as a square on the one-second segment: 2.0 gives 4 * 44100 = 176400 samples
    // and 0.5 gives a quarter, 11025. A time of 0 still leaves one sample, not none.
    for (const auto& c : { Case { 1.0, 44100 }, Case { 2.0, 176400 }, Case { 0.0, 1 }, Case { 0.5, 11025 } })
    {
        Rig r (44100.0);
        r.setNodes ({ { 0.0, 1.0 }, { 1.0, 0.0 } });
        r.segment (0).getTime().setValue (c.time);
        r.envelope->getRenderer().reset();
        EXPECT_EQ (r.envelope->getRenderer().getRecord (0).length, c.samples) << c.time;

        // the last segment lasts practically for ever and its time cannot go below 1
        EXPECT_EQ (r.segment (1).getBaseSamples(), FlexibleEnvelopeSegment::lastSegmentSamples);
        r.segment (1).getTime().setValue (0.0);
        EXPECT_EQ (r.segment (1).getTime().getValue(), 1.0);
        r.segment (1).getTime().setValue (1.5);
        r.envelope->getRenderer().reset();
        EXPECT_EQ (r.envelope->getRenderer().getRecord (1).length, (int) (1.0e9 * 2.25));
    }

    // a shortest segment of two samples at 48 kHz, four at 96
    for (const auto& [rate, shortest] : { std::pair { 48000.0, 2 }, std::pair { 96000.0, 4 } })
    {
        // The shortest length depends on the rate: the same time of 0 gave one sample at 44.1 kHz
        // above.
        Rig r (rate);
        r.setNodes ({ { 0.0, 1.0 }, { 0.5, 0.0 } });
        r.segment (0).getTime().setValue (0.0);
        r.envelope->getRenderer().reset();
        EXPECT_EQ (r.envelope->getRenderer().getRecord (0).length, shortest);
    }
}

TEST (FlexibleEnvelope, LinearSegmentsRunFromLevelToLevel)
{
    Rig r;
    r.connect();
    // levels 0 -> 0.2 -> 0.8 -> 0.8, a hundred samples each at 12.8 kHz over a one-second loop
    r.setNodes ({ { 0.0, 1.0 }, { 1.0 / 128, 0.8 }, { 2.0 / 128, 0.2 } });
    r.envelope->getRenderer().reset();
    // Blocks of 37 put both segment changes inside a block: sample 100 falls in the third (74 to
    // 110) and sample 200 in the sixth (185 to 221). A renderer that changed segment only at block
    // borders would fail.
    const auto out = r.render (300, 37);

    for (int k = 0; k < 300; ++k)
    {
        const double expected = k < 100 ? 0.002 * k : k < 200 ? 0.2 + 0.006 * (k - 100) : 0.8;
        ASSERT_NEAR (out[(size_t) k], expected, 2e-5) << k;
    }

    EXPECT_NEAR (out[101], 0.206, 2e-5);
    // Having reached its last node is not enough to finish, since the level there is 0.8.
    EXPECT_FALSE (r.envelope->getRenderer().isFinished());
}

TEST (FlexibleEnvelope, CurvedSegmentsLandOnTheCurveAtEachControlStep)
{
    struct Case { NodeShape shape; double curve; double from, to; };
    const double pi = juce::MathConstants<double>::pi;
    // Gives the share of the way from start to end level at x, the elapsed share of the segment.
    // Each shape starts at 0 and ends at 1.
    const auto f = [pi] (const Case& c, double x)
    {
        switch (c.shape)
        {
            // At curve 0.5 the denominator is (-1) * (x - 1) + x = 1, which leaves a straight
            // line. In general f(0.5) equals the curve value, so smaller values hold the change
            // back and larger ones bring it forward.
            case NodeShape::flex: return x / ((1.0 - 1.0 / c.curve) * (x - 1.0) + x);
            case NodeShape::sine: return (std::cos (x * pi - pi) + 1.0) * 0.5;
            // The direction picks the formula so that a fall mirrors a rise in time. Halfway, a
            // rise from 0.2 has covered 0.586 of the 0.6 span and a fall from 0.8 has covered
            // 0.414; both are then at about 0.551.
            case NodeShape::exponential: return c.to > c.from ? 1.0 - (std::pow (2.0, 1.0 - x) - 1.0) : std::pow (2.0, x) - 1.0;
            case NodeShape::linear: break;
        }
        return x;
    };

    for (const auto& c : { Case { NodeShape::flex, 0.5, 0.2, 0.8 }, Case { NodeShape::flex, 0.1, 0.2, 0.8 },
                           Case { NodeShape::flex, 0.9, 0.8, 0.2 }, Case { NodeShape::sine, 0.5, 0.2, 0.8 },
                           Case { NodeShape::exponential, 0.5, 0.2, 0.8 }, Case { NodeShape::exponential, 0.5, 0.8, 0.2 } })
    {
        Rig r;
        r.connect();
        // a linear run to the start level, then the curved segment of 1000 samples
        r.setNodes ({ { 0.0, 1.0 }, { 1.0 / 128, 1.0 - c.from }, { 11.0 / 128, 1.0 - c.to } }, NodeShape::linear);
        // Only segment 1 is curved. Segment 0 stays linear, so the curve begins at sample 100 from
        // the known level c.from.
        r.segment (1).setMode (c.shape);
        r.segment (1).setCurve (c.curve);
        r.envelope->getRenderer().reset();
        const int step = r.envelope->getControlStep();
        ASSERT_EQ (step, 12);

        const auto out = r.render (1200, 128);
        // Only samples a whole number of control steps into the segment are compared, 0 to 996;
        // those between are not held to the curve. The steps count from the segment's start:
        // sample 100 is no multiple of 12, nor of the block size.
        for (int j = 0; j * step <= 1000; ++j)
        {
            const double x = j * step / 1000.0;
            ASSERT_NEAR (out[(size_t) (100 + j * step)], c.from + (c.to - c.from) * f (c, x), 1e-4)
                << (int) c.shape << " " << c.curve << " at " << x;
        }
    }

    // the flex curve's bow: f(0.5) = 0.1 for curve 0.1
    EXPECT_NEAR (0.5 / ((1.0 - 1.0 / 0.1) * (0.5 - 1.0) + 0.5), 0.1, 1e-12);
}

TEST (FlexibleEnvelope, SustainLoopRepeatsUntilReleaseThenPlaysOn)
{
    Rig r;
    r.connect();
    // The levels are 0, 0.5, 0.8, 0.6, 0.4 and 0, with 100 samples between neighbours. Node 3 both
    // ends the sustain loop and starts the release, so the loop plays segments 1 and 2 over and
    // over.
    r.setNodes ({ { 0.0, 1.0 }, { 1.0 / 128, 0.5 }, { 2.0 / 128, 0.2 }, { 3.0 / 128, 0.4 }, { 4.0 / 128, 0.6 }, { 5.0 / 128, 1.0 } });
    r.segment (1).setSustainStart (true);
    r.segment (3).setSustainEnd (true);
    r.segment (3).setRelease (true);
    r.envelope->getRenderer().reset();

    auto held = r.indicesOver (1000);
    // 1000 samples at 100 per segment make ten entries: segment 0 once, then 1 and 2 in turn.
    EXPECT_EQ (held, (std::vector<int> { 0, 1, 2, 1, 2, 1, 2, 1, 2, 1 }));

    const float before = r.envelope->getRenderer().getLevel();
    r.envelope->getRenderer().release();
    const auto released = r.render (1);
    EXPECT_NEAR (released[0], before, 1e-6) << "the release starts from the level the voice had";
    // Release jumps to segment 3 from the middle of the loop. Segments 3 and 4 take about 200 of
    // the 400 samples, which leaves the last segment time to be seen.
    EXPECT_EQ (r.indicesOver (400), (std::vector<int> { 3, 4, 5 }));
    EXPECT_TRUE (r.envelope->getRenderer().isFinished()) << "it arrived at a last node of level 0";
}

TEST (FlexibleEnvelope, OnlyASustainEndJumpsToTheLastSegment)
{
    Rig r;
    r.connect();
    r.setNodes ({ { 0.0, 1.0 }, { 1.0 / 128, 0.5 }, { 2.0 / 128, 0.2 }, { 3.0 / 128, 0.4 }, { 4.0 / 128, 1.0 } });
    // Without a sustain start there is nothing to loop back to, so on reaching node 2 the voice
    // goes straight to segment 4 and never plays 2 or 3.
    r.segment (2).setSustainEnd (true);
    r.envelope->getRenderer().reset();
    EXPECT_EQ (r.indicesOver (600), (std::vector<int> { 0, 1, 4 }));
    // The last node's level is 0 here too, but the voice jumped to that segment instead of running
    // down to it, and so it does not count as finished.
    EXPECT_FALSE (r.envelope->getRenderer().isFinished());
}

TEST (FlexibleEnvelope, FinishedOnlyAtALastLevelOfExactlyZero)
{
    // Value 0.9999 is a level of 0.0001, which is small but still keeps the voice alive.
    for (const auto& [lastValue, finishes] : { std::pair { 1.0, true }, std::pair { 0.9999, false } })
    {
        Rig r;
        r.connect();
        r.setNodes ({ { 0.0, 1.0 }, { 1.0 / 128, 0.0 }, { 2.0 / 128, lastValue } });
        r.envelope->getRenderer().reset();
        // The first node's level is 0 as well, so a level of zero at the start must not count as
        // finished.
        EXPECT_FALSE (r.envelope->getRenderer().isFinished());
        r.render (250);
        EXPECT_EQ (r.envelope->getRenderer().isFinished(), finishes) << lastValue;
    }
}

TEST (FlexibleEnvelope, MutedRendersOneAndHoldsItsPlace)
{
    Rig r;
    r.connect();
    r.setNodes ({ { 0.0, 1.0 }, { 1.0 / 128, 0.0 }, { 2.0 / 128, 1.0 } });

    // never started: zeros
    for (double v : r.render (10))
        EXPECT_EQ (v, 0.0);

    r.envelope->getRenderer().reset();
    // The level climbs by 0.01 a sample, so these 50 samples end at 0.49 and the next one due is
    // 0.5.
    const auto a = r.render (50);
    r.envelope->setMuted (true);
    // 500 samples would outlast both 100-sample segments, so a voice that moved on while muted
    // could not resume at 0.5.
    for (double v : r.render (500))
        EXPECT_EQ (v, 1.0);
    r.envelope->setMuted (false);
    const auto b = r.render (1);
    EXPECT_NEAR (b[0], a.back() + 0.01, 1e-5) << "the voice goes on from where it was muted";
}

TEST (FlexibleEnvelope, VoiceConstantModulationScalesTimeAndLevel)
{
    Rig r;
    // No connect() here: the test reads the records that reset() fills and renders nothing.
    r.setNodes ({ { 0.0, 1.0 }, { 0.5, 0.0 }, { 1.0, 1.0 } });

    TestSourceList sources;
    auto* source = dynamic_cast<TestSource*> (sources.createSource (0, nullptr, nullptr));
    r.segment (1).getVol().addProvider (&sources);
    r.segment (0).getTime().addProvider (&sources);

    auto* vol = r.segment (1).getVol().connectToSource (source, 0, nullptr);
    auto* time = r.segment (0).getTime().connectToSource (source, 0, nullptr);
    ASSERT_TRUE (vol != nullptr && time != nullptr);
    EXPECT_TRUE (vol->isVoiceConstant());
    vol->setVoiceConstantValue (0.5f);
    time->setVoiceConstantValue (2.0f);
    time->getDepthParameter().setValue (0.5);

    // The reset comes after the voice values and the depth are set, because the records take them
    // up at this point.
    r.envelope->getRenderer().reset();
    const auto& rec1 = r.envelope->getRenderer().getRecord (1);
    const auto& rec0 = r.envelope->getRenderer().getRecord (0);
    // The depth of vol was left alone and acts as 1: 1 * 0.5 * 1 + 0 = 0.5. Node 1 has value 0,
    // hence level 1, and the volume scales that to 0.5.
    EXPECT_FLOAT_EQ (rec1.vol, 0.5f);
    EXPECT_FLOAT_EQ (rec1.level(), 0.5f);
    // x * v * d + (1 - d) * x with x = 1, v = 2, d = 0.5
    EXPECT_FLOAT_EQ (rec0.time, 1.5f);
    // The modulated factor scales the 6400 samples directly. The parameter's own value would enter
    // as a square, as in the duration test.
    EXPECT_EQ (rec0.length, 9600); // half a second at 12.8 kHz, times 1.5

    // an envelope never modulates its own segments
    EXPECT_EQ (r.segment (1).getVol().connectToSource (r.envelope, 0, nullptr), nullptr);

    // sources was declared after r and is destroyed first, so the segment parameters inside r drop
    // their connections to it before the test ends.
    r.segment (1).getVol().removeAllConnections (nullptr);
    r.segment (0).getTime().removeAllConnections (nullptr);
    r.segment (1).getVol().ModulationInfo::release (r.segment (1).getVol());
    r.segment (0).getTime().ModulationInfo::release (r.segment (0).getTime());
}

TEST (FlexibleEnvelope, FlagsAreExclusiveAndSustainEdgesAlign)
{
    Rig r;
    r.setNodes ({ { 0.0, 1.0 }, { 0.2, 0.5 }, { 0.4, 0.2 }, { 0.6, 0.4 } });
    r.segment (1).setSustainStart (true);
    // Setting the flag on one segment takes it away from the segment that had it.
    r.segment (2).setSustainStart (true);
    EXPECT_FALSE (r.segment (1).isSustainStart());
    EXPECT_TRUE (r.segment (2).isSustainStart());

    r.segment (3).setSustainEnd (true);
    r.segment (3).setValue (0.9f);
    // Segments 2 and 3 are now the sustain edges. Dragging the end copies its value to the start,
    // so the loop repeats without a step in level.
    r.envelope->nodeDragged (&r.segment (3));
    EXPECT_FLOAT_EQ ((float) r.segment (2).getValue(), 0.9f);

    r.segment (1).setValue (0.3f);
    // Segment 1 is neither edge, so dragging it leaves both at 0.9.
    r.envelope->nodeDragged (&r.segment (1));
    EXPECT_FLOAT_EQ ((float) r.segment (2).getValue(), 0.9f);
    EXPECT_FLOAT_EQ ((float) r.segment (3).getValue(), 0.9f);

    // the node menu toggles the flags and the alignment
    auto menu = r.envelope->createNodeMenu (r.segment (1));
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().isSeparator ? juce::String ("-") : it.getItem().text);
    EXPECT_EQ (texts.joinIntoString ("|"), "set sustain start|set sustain end|align sustain edges|set release|-|remove selected");
    // Result numbers do not follow the order of the menu: 3 is the release, fourth in the list of
    // texts, while 5 is the alignment, third in it. Reordering the entries must not renumber them.
    r.envelope->handleNodeMenuResult (&r.segment (1), 3, nullptr);
    EXPECT_TRUE (r.segment (1).isRelease());
    r.envelope->handleNodeMenuResult (&r.segment (1), 5, nullptr);
    // The entry toggles, and the alignment was on until now, as the drag above relied on.
    EXPECT_FALSE (r.envelope->alignSustainEdges);
    r.envelope->handleNodeMenuResult (&r.segment (1), 4, nullptr);
    EXPECT_EQ (r.envelope->getNumSegments(), 4) << "nothing is removed without a history";
}

TEST (FlexibleEnvelope, StateRoundTripsWithOlderFlagsRead)
{
    Rig r;
    r.setNodes ({ { 0.0, 1.0 }, { 0.25, 0.5 }, { 0.5, 0.2 } }, NodeShape::sine);
    // 1/3 has no finite decimal form and is later compared with EXPECT_EQ, so the stored text
    // needs enough digits to give back the same double.
    r.segment (1).getTime().setValue (1.0 / 3.0);
    r.segment (1).getVol().setValue (0.7);
    r.segment (1).setVolumeInMacro (true);
    r.segment (2).setRelease (true);
    r.segment (1).setName ("attack");
    r.envelope->setName ("env");

    // writeXml() adds a child to the parent it is given, and that local parent owns the child, so
    // a copy is returned to outlive it.
    const auto xmlOf = [] (FlexibleEnvelope& e)
    {
        juce::XmlElement parent ("parent");
        e.writeXml (parent, 0);
        return std::make_unique<juce::XmlElement> (*parent.getFirstChildElement());
    };
    auto xml = xmlOf (*r.envelope);
    ASSERT_EQ (xml->getTagName(), "flexibleenvelope");
    auto* seg = xml->getChildByName ("flexibleenvelopesegment");
    ASSERT_NE (seg, nullptr);

    EnvelopeList other;
    auto* copy = dynamic_cast<FlexibleEnvelope*> (other.createSourceFromXml (*xml, nullptr));
    ASSERT_NE (copy, nullptr);
    ASSERT_EQ (copy->getNumSegments(), 3);
    EXPECT_EQ (copy->getIdText(), r.envelope->getIdText());
    EXPECT_EQ (copy->getName(), "env");
    EXPECT_EQ (copy->getSegment (1)->getName(), "attack");
    EXPECT_EQ (copy->getSegment (1)->getTime().getValue(), 1.0 / 3.0);
    EXPECT_EQ (copy->getSegment (1)->getVol().getValue(), 0.7);
    EXPECT_TRUE (copy->getSegment (1)->isVolumeInMacro());
    EXPECT_TRUE (copy->getSegment (2)->isRelease());
    EXPECT_EQ (copy->getSegment (2)->getMode(), NodeShape::sine);
    EXPECT_TRUE (copy->getSegment (0)->isFixed());
    // Passing false makes the order of attributes count as well, so writing the copy has to give
    // the same element, not just the same values.
    EXPECT_TRUE (xmlOf (*copy)->isEquivalentTo (xml.get(), false)) << xmlOf (*copy)->toString() << xml->toString();

    // an older file keeps the flags on the envelope, as node indices
    xml->setAttribute ("sustianstart", 2);
    // Index 9 is beyond the three nodes and is dropped, not moved to the last one: no segment ends
    // up as sustain end. Index 2 exists and is taken.
    xml->setAttribute ("sustainend", 9);
    auto* older = dynamic_cast<FlexibleEnvelope*> (other.createSourceFromXml (*xml, nullptr));
    ASSERT_NE (older, nullptr);
    EXPECT_TRUE (older->getSegment (2)->isSustainStart());
    for (int k = 0; k < older->getNumSegments(); ++k)
        EXPECT_FALSE (older->getSegment (k)->isSustainEnd());

    juce::XmlElement foreign ("lfo");
    EXPECT_EQ (other.createSourceFromXml (foreign, nullptr), nullptr);
    EXPECT_EQ (other.createItem (&foreign), nullptr);
}

TEST (FlexibleEnvelope, HostileStoredEnvelopesAreSafe)
{
    juce::String many = "<flexibleenvelope length=\"2\">";
    // 5000 nodes share only seven positions and arrive out of order after each seventh, which
    // tests the node limit, duplicates and sorting together.
    for (int k = 0; k < 5000; ++k)
        many << "<flexibleenvelopesegment pos=\"" << (k % 7) / 7.0 << "\" value=\"0.5\"/>";
    many << "</flexibleenvelope>";

    const juce::String documents[] = {
        "<flexibleenvelope/>",
        "<flexibleenvelope length=\"nan\" sustianstart=\"-1\" release=\"99999999999999\"/>",
        "<flexibleenvelope length=\"1e400\"><flexibleenvelopesegment pos=\"0.9\" value=\"0\"/>"
        "<flexibleenvelopesegment pos=\"0.1\" value=\"1\" mode=\"77\" curve=\"nan\"/>"
        "<flexibleenvelopesegment pos=\"inf\" value=\"-5\"><parameter name=\"time\" value=\"1e300\"/><parameter name=\"vol\" value=\"nan\"/></flexibleenvelopesegment></flexibleenvelope>",
        "<flexibleenvelope length=\"1000000\"><flexibleenvelopesegment pos=\"0\" value=\"0\"><parameter name=\"time\" value=\"2\"/></flexibleenvelopesegment>"
        "<flexibleenvelopesegment pos=\"1\" value=\"0\"/></flexibleenvelope>",
        many,
    };

    for (const auto& text : documents)
    {
        // Rate 0 stands for an envelope without a usable sample rate; lengths and levels must
        // still come out as usable numbers.
        for (double rate : { 0.0, 16000.0, 44100.0 })
        {
            auto doc = parseXml (text);
            ASSERT_NE (doc, nullptr);
            Rig r (rate);
            // This is a second envelope beside the one the rig made, so it is prepared and
            // connected here by itself.
            auto* e = dynamic_cast<FlexibleEnvelope*> (r.list.createSourceFromXml (*doc, nullptr));
            ASSERT_NE (e, nullptr) << text;
            ASSERT_LE (e->getNumSegments(), FlexibleEnvelope::nodeLimit);
            EXPECT_TRUE (e->getLoop().isSorted());
            e->prepareToPlay (rate, 0);
            ASSERT_NE (r.target.connectToSource (e, 0, nullptr), nullptr);

            auto& renderer = e->getRenderer();
            renderer.reset();
            // An envelope without segments is allowed, and then there is no current segment.
            // Rendering it below must still give finite output.
            if (e->getNumSegments() == 0)
            {
                EXPECT_EQ (renderer.getCurrent(), nullptr);
            }

            juce::AudioPlayHead::CurrentPositionInfo position;
            // The second render argument cycles through 0, 1 and 2, so blocks do not all begin
            // alike. Release comes after block 10 and leaves nine blocks to play in the released
            // state.
            for (int block = 0; block < 20; ++block)
            {
                renderer.render (512, block % 3, position);
                for (int i = 0; i < e->getVoiceBuffer().size; ++i)
                    ASSERT_TRUE (std::isfinite (e->getVoiceBuffer().data[i])) << text;
                if (block == 10)
                    renderer.release();
            }

            // The fourth document, read as seconds, asks for 1000000 * 4 * 44100 = 1.764e11
            // samples, far more than an int holds. The check catches a length that wrapped to a
            // negative number as well as a zero one.
            for (int k = 0; k < e->getNumSegments(); ++k)
                EXPECT_GE (renderer.getRecord (k).length, 1);

            r.target.removeAllConnections (nullptr);
        }
    }
}

TEST (FlexibleEnvelope, ARenderPastThePreparedRoomWritesOnlyWhatFits)
{
    Rig r;
    r.connect();
    r.setNodes ({ { 0.0, 1.0 }, { 0.5, 0.0 } });
    r.envelope->getRenderer().reset();
    auto& voice = r.envelope->getVoiceBuffer();
    const int room = voice.capacity;
    juce::AudioPlayHead::CurrentPositionInfo position;
    // The count alone fills the capacity, so with the extra 100 the request goes past the end. The
    // size stops at the capacity.
    r.envelope->getRenderer().render (room, 100, position);
    EXPECT_EQ (voice.capacity, room) << "never grown while rendering";
    EXPECT_EQ (voice.size, room);
}

TEST (EnvelopeList, EnvelopesAndTheirSegmentsShareTheListsContext)
{
    ModulationList connections;
    EnvelopeList list;
    list.ModulationInfo::setModulationList (&connections);
    EXPECT_EQ (list.getName(), "envelopes");
    EXPECT_EQ (list.getIconName(), "envelope");

    auto* made = dynamic_cast<FlexibleEnvelope*> (list.createSource (0, nullptr, nullptr));
    ASSERT_NE (made, nullptr);
    made->getLoop().addNode (0.5f, 0.5, false, nullptr);
    // The node was added after the envelope had its context. After infoChanged() the new segment's
    // time and vol must have the same ModulationList as the list.
    made->infoChanged();
    EXPECT_EQ (made->getModulationList(), &connections);
    EXPECT_EQ (made->getSegment (1)->getTime().getModulationList(), &connections);
    EXPECT_EQ (made->getSegment (1)->getVol().getModulationList(), &connections);

    // one that comes in from elsewhere takes the context too
    EnvelopeList elsewhere;
    // This envelope starts in a list without a ModulationList, so the pointer found after the move
    // can only have come from the new list.
    auto* moved = dynamic_cast<FlexibleEnvelope*> (elsewhere.createSource (0, nullptr, nullptr));
    ASSERT_NE (moved, nullptr);
    EXPECT_EQ (moved->getModulationList(), nullptr);
    moved->moveToList (&list, -1, nullptr);
    EXPECT_EQ (moved->getModulationList(), &connections);
    EXPECT_EQ (moved->getSegment (0)->getVol().getModulationList(), &connections);
    EXPECT_EQ (list.getNumSources(), 2);
}

TEST (EnvelopeList, TheSetOffersLFOsThenEnvelopes)
{
    // Declared in order of dependence: the set is destroyed first, then the table, then the list
    // the table was built on.
    ParameterList hostList { false };
    ParameterListHostTable table (hostList);
    ClassicModulationSources set (table);

    for (int k = 0; k < 2; ++k)
        set.getLFOs().createSource (0, nullptr, nullptr);
    for (int k = 0; k < 3; ++k)
        set.getEnvelopes().createSource (0, nullptr, nullptr);

    // One index runs across both lists, with the LFOs taking 0 and 1. Index 2 is therefore
    // envelope 0 and index 4 is envelope 2, while 5 and -1 fall outside and give null.
    EXPECT_EQ (set.getNumSources(), 5);
    EXPECT_EQ (set.getSource (1), set.getLFOs().getSource (1));
    EXPECT_EQ (set.getSource (2), set.getEnvelopes().getSource (0));
    EXPECT_EQ (set.getSource (4), set.getEnvelopes().getSource (2));
    EXPECT_EQ (set.getSource (5), nullptr);
    EXPECT_EQ (set.getSource (-1), nullptr);

    // every list is prepared with the set
    set.prepareToPlay (48000.0);
    auto* e = dynamic_cast<FlexibleEnvelope*> (set.getEnvelopes().getSource (0));
    ASSERT_NE (e, nullptr);
    EXPECT_EQ (e->getSampleRate(), 48000.0);
    // The control step grows with the rate: 48 samples here, against 12 at the rig's 12.8 kHz.
    EXPECT_EQ (e->getControlStep(), 48);
}
