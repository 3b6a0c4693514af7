/*
 * Tests the LFO by rendering blocks at a chosen tempo and beat position and comparing the samples
 * with a sine worked out separately. renderBlock drives one block and copies the voice buffer,
 * while tableAt gives the value that the wave table holds at a phase. Except where a test leaves
 * it out on purpose, an LFO is prepared with a sample rate before it renders. Control steps run on
 * from one render call to the next, so the order and length of blocks matter. The last tests cover
 * option texts, XML state and the source list.
 */
#include "ModulationTestSupport.h"
#include "modulation/LFO.h"

#include <cmath>

namespace pallvenor::test
{
namespace
{
juce::AudioPlayHead::CurrentPositionInfo positionAt (double bpm, double ppq)
{
    juce::AudioPlayHead::CurrentPositionInfo p;
    p.bpm = bpm;
    p.ppqPosition = ppq;
    return p;
}

// Returns a copy, so a result can still be compared after the same LFO has rendered its next
// block.
std::vector<double> renderBlock (LFO& lfo, int n, double bpm, double ppq)
{
    lfo.getRenderer().render (n, 0, positionAt (bpm, ppq));
    const auto& b = lfo.getVoiceBuffer();
    return std::vector<double> (b.data, b.data + b.size);
}

/** 2v - 1 of the sine table read at phase h (cycles), linearly interpolated. */
double tableAt (LFO& lfo, double h)
{
    const auto* t = lfo.getShape().getTable();
    const int n = lfo.getShape().getTableSize();
    // Taking off the floor wraps negative phases as well: h = -0.25 becomes 0.75, which is u = 384
    // in a table of 512.
    const double u = n * (h - std::floor (h));
    const int i = (int) std::floor (u);
    const double f = u - i;
    // Maps a stored 0..1 to -1..1. Both indices wrap, so the last entry blends into the first, and
    // a u that rounds up to n reads entry 0 rather than past the end.
    return 2.0 * ((1.0 - f) * t[i % n] + f * t[(i + 1) % n]) - 1.0;
}

// freq is a power of ten that multiplies the rate. For "1/16" at freq -1, 120 bpm and 48000 Hz, a
// beat is 24000 samples, a quarter of that is 6000, and a tenth of the speed makes the cycle
// 60000.
struct RateCase
{
    double freq;
    const char* option;
    double bpm;
    double sampleRate;
    double samplesPerCycle;
};
} // namespace

TEST (LFO, CycleLengthFollowsTempoOptionAndRate)
{
    // samples per cycle = 60 sr / (bpm * cycles per beat * 10^freq)
    const RateCase cases[] = {
        { 0.0, "1/4", 120.0, 48000.0, 24000.0 },
        { 1.0, "1/4", 120.0, 48000.0, 2400.0 },
        { -1.0, "1/16", 120.0, 48000.0, 60000.0 },
        { 0.0, "1/8", 90.0, 44100.0, 14700.0 },
        { 0.0, "1/2", 100.0, 96000.0, 115200.0 },
        { std::log10 (2.0), "1", 120.0, 48000.0, 48000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.option) + " freq " + juce::String (c.freq) + " at " + juce::String (c.bpm));
        LFO lfo;
        lfo.getFreq().setValue (c.freq);

        // Options are matched by name. A name that matches nothing would leave the default "1/4"
        // in place, and the cycle length check below would then fail for the other cases.
        for (auto* o : lfo.getTempo().getOptions())
            if (o->getName() == c.option)
                lfo.getTempo().setValue (o->value);

        lfo.prepareToPlay (c.sampleRate, 512);
        // Turns beats into samples without rendering, so a wrong period shows up apart from a
        // wrong waveform. The tolerance is relative because the cycles run from 2400 to 115200
        // samples.
        EXPECT_NEAR (lfo.getCycleBeats() * 60.0 * c.sampleRate / c.bpm, c.samplesPerCycle, 1e-6 * c.samplesPerCycle);

        // Two cycles, so the wrap from the end of the table to its start is covered. The longest
        // case renders 230400 samples in one call, far more than the 512 given to prepareToPlay.
        const int n = (int) c.samplesPerCycle * 2;
        const auto out = renderBlock (lfo, n, c.bpm, 0.0);
        const int step = lfo.getControlStep();
        double worst = 0.0;

        for (int j = 0; j < n; ++j)
        {
            const double h = j / c.samplesPerCycle;
            worst = std::max (worst, std::abs (out[(size_t) j] - std::sin (juce::MathConstants<double>::twoPi * h)));

            // the first sample of each control step is the table itself at that phase
            if (j % step == 0)
            {
                EXPECT_NEAR (out[(size_t) j], tableAt (lfo, h), 2e-5) << j;
            }
        }

        // the ramps between steps stay close to the sine they sample
        const double stepPhase = juce::MathConstants<double>::twoPi * step / c.samplesPerCycle;
        // A straight line across a step of d radians strays from a sine by at most d * d / 8. With
        // 48 samples per step and 2400 per cycle, d is about 0.126 and the bound about 0.002; the
        // extra 1e-4 leaves room for the table's own error.
        EXPECT_LT (worst, stepPhase * stepPhase / 8.0 + 1e-4);
    }
}

TEST (LFO, PhaseMarkerAndBeatPositionShiftTheWave)
{
    struct Case
    {
        double phase, ppq, first;
    };

    // one beat per cycle: the first value is the sine at (ppq mod 1) + phase
    const Case cases[] = {
        { 0.0, 0.0, 0.0 },     { 0.25, 0.0, 1.0 },   { 0.75, 0.0, -1.0 }, { 0.75, 0.5, 1.0 },
        { 0.0, -0.25, -1.0 },  { 0.5, -3.75, -1.0 }, { 0.0, 1.0e6 + 0.25, 1.0 },
    };

    // Traced for phase 0.5 and ppq -3.75: the beat wraps to 0.25, the sum is 0.75, and the sine
    // there is -1. The case at a million beats checks that the fraction survives a large position.
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("phase " + juce::String (c.phase) + " ppq " + juce::String (c.ppq));
        LFO lfo;
        lfo.prepareToPlay (48000.0, 64);
        lfo.getPhaseMarker().setPosition (c.phase, true);
        // One sample is enough, as the first sample of a fresh LFO starts a control step and so
        // comes straight from the table.
        const auto out = renderBlock (lfo, 1, 120.0, c.ppq);
        EXPECT_NEAR (out[0], c.first, 1e-5);
    }
}

TEST (LFO, ControlStepsRunOnAcrossBlocks)
{
    LFO whole, split;

    for (auto* l : { &whole, &split })
    {
        l->getFreq().setValue (1.0);
        l->prepareToPlay (48000.0, 256);
    }

    ASSERT_EQ (whole.getControlStep(), 48);

    // a block shorter than a step continues the ramp rather than reading the table again
    const auto all = renderBlock (whole, 40, 120.0, 0.0);
    const auto a = renderBlock (split, 25, 120.0, 0.0);
    // Passes beat 0 again although 25 samples have gone by. All 40 samples lie inside the first
    // step of 48, so the position is not looked at and the ramp must simply go on from sample 25.
    const auto b = renderBlock (split, 15, 120.0, 0.0);

    for (int j = 0; j < 25; ++j)
        EXPECT_DOUBLE_EQ (all[(size_t) j], a[(size_t) j]);

    for (int j = 0; j < 15; ++j)
        EXPECT_DOUBLE_EQ (all[(size_t) (25 + j)], b[(size_t) j]);

    // within a step the values are a straight ramp
    for (int j = 1; j + 1 < 40; ++j)
        EXPECT_NEAR (all[(size_t) j + 1] - all[(size_t) j], all[1] - all[0], 1e-6);

    // a rate below 1 kHz still steps once per sample instead of dividing by zero
    LFO slow;
    slow.prepareToPlay (500.0, 16);
    EXPECT_EQ (slow.getControlStep(), 1);
    const auto s = renderBlock (slow, 16, 120.0, 0.0);
    EXPECT_NEAR (s[0], 0.0, 1e-6);

    // never prepared: the block is still filled, and holds the phase
    LFO cold;
    // At beat 0.25 the sine is at its peak, so all eight samples are 1 when the phase stands
    // still.
    const auto c = renderBlock (cold, 8, 120.0, 0.25);
    ASSERT_EQ (c.size(), 8u);
    for (double v : c)
        EXPECT_NEAR (v, 1.0, 1e-5);
}

TEST (LFO, TempoOptionsKeepTheirValuesAndTexts)
{
    LFO lfo;
    auto& tempo = lfo.getTempo();
    ASSERT_EQ (tempo.getNumOptions(), 13);
    EXPECT_EQ (tempo.getValue(), 1.0);
    EXPECT_EQ (tempo.getValueText(), "1/4");

    // The value is in cycles per beat: "64" stands for 64 whole notes, or 256 beats, and 1 / 256
    // is 0.00390625.
    tempo.setValue (tempo.getOptions()[0]->value);
    EXPECT_EQ (tempo.getValue(), 0.00390625);
    EXPECT_EQ (tempo.getValueText(), "64");

    struct Case
    {
        double freq;
        const char* text;
    };

    for (const auto& c : { Case { 1.0, "10x" }, Case { -1.0, "0.1x" }, Case { 0.0, "1x" } })
    {
        lfo.getFreq().setValue (c.freq);
        EXPECT_EQ (lfo.getFreq().getValueText(), c.text);
        // The period shrinks as the rate grows: freq 1 reads "10x" and scales the period by 0.1.
        EXPECT_DOUBLE_EQ (lfo.getPeriodScale(), std::pow (10.0, -c.freq));
    }

    EXPECT_EQ (lfo.getName(), "LFO");
    EXPECT_TRUE (lfo.isPoly());
    EXPECT_TRUE (lfo.showsConnectionControls());
    EXPECT_EQ (lfo.getShape().getTableSize(), 512);
    EXPECT_EQ (lfo.getShape().getMode(), VeloMap::Mode::draw);
}

TEST (LFO, StateRoundTripsAndDamagedStateIsSafe)
{
    LFO a;
    a.getFreq().setValue (0.3);
    a.getTempo().setValue (2.0);
    a.getPhaseMarker().setPosition (0.4, true);
    a.getShape().getDrawnMap().setValue (7, 0.9);
    // The drawn map is edited directly, so the shape is refreshed before its table is saved and
    // compared.
    a.getShape().refresh();

    juce::XmlElement parent ("state");
    a.writeXml (parent, 0);
    auto* e = parent.getChildByName ("lfo");
    ASSERT_NE (e, nullptr);
    EXPECT_EQ (e->getStringAttribute ("type"), "lfo");
    ASSERT_NE (e->getFirstChildElement(), nullptr);
    EXPECT_EQ (e->getFirstChildElement()->getTagName(), "velomap");

    // Counts the freq and tempo entries and the one whose name is present but empty; hasAttribute
    // keeps an entry without any name from being counted as the last.
    int parameters = 0;
    for (auto* p : e->getChildWithTagNameIterator ("parameter"))
        parameters += (p->getStringAttribute ("name") == "freq" || p->getStringAttribute ("name") == "tempo"
                       || (p->hasAttribute ("name") && p->getStringAttribute ("name").isEmpty())) ? 1 : 0;
    EXPECT_EQ (parameters, 3);

    LFO b;
    b.readXml (parent, 0, nullptr);
    EXPECT_DOUBLE_EQ (b.getFreq().getValue(), 0.3);
    EXPECT_DOUBLE_EQ (b.getTempo().getValue(), 2.0);
    EXPECT_DOUBLE_EQ (b.getPhaseMarker().getValue(), 0.4);
    // The period scale has to follow the restored rate with no further call after readXml.
    EXPECT_DOUBLE_EQ (b.getPeriodScale(), std::pow (10.0, -0.3));

    for (int i = 0; i < 512; ++i)
        ASSERT_DOUBLE_EQ (b.getShape().getTable()[i], a.getShape().getTable()[i]) << i;

    EXPECT_DOUBLE_EQ (b.getShape().getTable()[7], 0.9);

    // a file with junk ahead of the map, an unreadable rate, a phase outside a cycle and an
    // out-of-range tempo: the map is still found, the rate kept, the rest brought into range
    auto damaged = juce::parseXML ("<state><lfo type=\"lfo\" id=\"x\"><junk/><velomap x=\"1\" mode=\"1\"/>"
                                   "<parameter name=\"freq\" value=\"nan\"/>"
                                   "<parameter name=\"tempo\" value=\"1e300\"/>"
                                   "<parameter name=\"\" value=\"7.5\"/></lfo></state>");
    ASSERT_NE (damaged, nullptr);
    LFO c;
    // Set away from the default, so that keeping the old rate can be told apart from falling back
    // to a default one.
    c.getFreq().setValue (0.5);
    c.readXml (*damaged, 0, nullptr);
    EXPECT_DOUBLE_EQ (c.getFreq().getValue(), 0.5);
    EXPECT_LE (c.getTempo().getValue(), 16.0);
    EXPECT_GE (c.getPhaseMarker().getValue(), 0.0);
    EXPECT_LE (c.getPhaseMarker().getValue(), 1.0);
    c.prepareToPlay (48000.0, 32);
    for (double v : renderBlock (c, 32, 120.0, 3.3))
        EXPECT_TRUE (std::isfinite (v) && v >= -1.0 && v <= 1.0);
}

TEST (LFO, ListMakesOnlyLFOs)
{
    LFOList list;
    EXPECT_EQ (list.getName(), "lfos");
    // An element with another tag gives null and must leave the list empty.
    EXPECT_EQ (list.createSourceFromXml (juce::XmlElement ("flexibleenvelope"), nullptr), nullptr);
    EXPECT_EQ (list.getNumSources(), 0);

    juce::XmlElement e ("lfo");
    e.setAttribute ("type", "lfo");
    auto* s = list.createSourceFromXml (e, nullptr);
    ASSERT_NE (s, nullptr);
    EXPECT_NE (dynamic_cast<LFO*> (s), nullptr);
    EXPECT_EQ (list.getNumSources(), 1);
}
} // namespace pallvenor::test
