/*
 * Tests the parameters of a band as the editor, the host and stored state use them: texts, menus,
 * icons, gestures with undo, XML and automation. A value set on a parameter has to reach the
 * band's coefficients, and several tests evaluate the response from those to prove that it did.
 * Message-thread work such as icon updates is only checked after messages have been pumped,
 * whereas coefficients must follow a store from the audio thread at once. The last test runs both
 * threads together and then compares the band with a fresh one given the same values.
 */
#include "common/TestSupport.h"
#include "eq/EQBand.h"
#include "object/Translate.h"
#include "object/XmlAble.h"
#include "services/MenuSeam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <atomic>
#include <memory>
#include <thread>

using namespace pallvenor;

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

/** A coefficient object with an owner's axis and gain scale, as a scene band has. */
struct AxisCoeffs : BiquadPeakEQCoeffs
{
    // Plain fields that the getters read on every call, so a test can move the axis or scale after
    // construction.
    double minF = 20.0, maxF = 20000.0, scale = 15.0;

    double getMinFrequency() const override { return minF; }
    double getMaxFrequency() const override { return maxF; }
    double getGainScale() const override    { return scale; }
};

// Only parses: the parameter keeps its value and the caller stores the result if it wants to.
// Unusable text gives back the current value, so what was set beforehand matters.
double typed (Parameter& p, const juce::String& text)
{
    return p.getTextReader()->parseText (p, text);
}

/** |H(e^jw)| evaluated from the coefficients directly. */
double responseAt (const BiquadCoefficients& c, double w)
{
    // z1 is e^-jw, a delay of one sample. The stored coefficients are normalised, so the
    // denominator below starts with 1.
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
    return std::abs ((c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2));
}

juce::StringArray menuTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    // The iterator starts before the first item, so next has to run before getItem; submenus are
    // not entered.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().text);
    return texts;
}
} // namespace

TEST (BandParameters, RangesDefaultsNamesAndIcons)
{
    EQBand band;
    struct Row
    {
        // Points into the band above, which outlives the rows.
        Parameter* p;
        juce::String storedName, name, longName, icon;
        double min, max, def;
    };
    // The icons are those of the default type, a peak.
    const Row rows[] = {
        { &band.getTypeParameter(), "type", "EQBand-type", "type", "pk", 0, 10, 0 },
        { &band.getGainParameter(), "gain", "EQBand-gain", "gain", "pk-gain", -1, 1, 0 },
        { &band.getFrequencyParameter(), "freq", "EQBand-frequency", "frequency", "pk-freq", 0, 1, 0.5 },
        { &band.getWidthParameter(), "Q", "EQBand-width", "Q", "q", -2, 2, 0 },
    };

    band.prepareToPlay (48000.0, 64);
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.storedName.toStdString());
        EXPECT_EQ (r.p->getName(), r.name);
        EXPECT_EQ (r.p->getLongName(), r.longName);
        EXPECT_EQ (r.p->getIconName(), r.icon);
        EXPECT_EQ (r.p->getMinimum(), r.min);
        EXPECT_EQ (r.p->getMaximum(), r.max);
        EXPECT_EQ (r.p->getDefault(), r.def);
        EXPECT_EQ (r.p->getValue(), r.def);
        // The cast makes both sides the same base pointer, since that base need not sit at the
        // start of the band.
        EXPECT_EQ (r.p->getRecalculator(), static_cast<ParamaterRecalculator*> (&band));
    }

    // The names follow the band's own name.
    band.setName ("Low");
    EXPECT_EQ (band.getGainParameter().getName(), "Low-gain");
    EXPECT_EQ (band.getTypeParameter().getName(), "Low-type");

    // Without a band: the type answers "type", the width its stored name.
    BandTypeParameter loneType;
    // A width parameter has to work without an owner; then there is no band name to put in front.
    BiquadWidthParameter loneWidth (nullptr, "boostRatio");
    EXPECT_EQ (loneType.getName(), "type");
    EXPECT_EQ (loneWidth.getName(), "boostRatio");

    // Step divisions of the drag (first) and wheel (second) tables.
    auto& g = band.getGainParameter();
    auto& f = band.getFrequencyParameter();
    auto& w = band.getWidthParameter();
    EXPECT_DOUBLE_EQ (g.getStepSize (4, false), 1.0 / 200.0);
    EXPECT_DOUBLE_EQ (g.getStepSize (20, true), 1.0 / 500.0);
    EXPECT_DOUBLE_EQ (f.getStepSize (4, false), 1.0 / 500.0);
    EXPECT_DOUBLE_EQ (f.getStepSize (20, true), 1.0 / 500.0);
    EXPECT_DOUBLE_EQ (w.getStepSize (4, false), 1.0 / 500.0);
    // The drag step of the width is ten times coarser at 0 than at 4.
    EXPECT_DOUBLE_EQ (w.getStepSize (0, false), 1.0 / 50.0);
    EXPECT_DOUBLE_EQ (w.getStepSize (20, true), 1.0 / 500.0);
}

TEST (BandParameters, TypeOptionsMenuAndNames)
{
    BandTypeParameter type;
    const juce::StringArray names { "peak", "low shelf", "high shelf", "band pass", "low pass", "high pass",
                                    "high pass (18db)", "high pass (6db)", "low pass (6db)", "notch", "gain" };
    // The menu order is not the numeric order: the three slope types 8, 9 and 10 come before notch
    // and gain. Position 6 is type 8, so a menu index must not be used as a type value.
    const double values[] = { 0, 1, 2, 3, 4, 5, 8, 9, 10, 6, 7 };
    const char* icons[] = { "pk", "ls", "hs", "bp", "lp", "hp", "hp", "hp", "lp", "nt", "volume" };

    ASSERT_EQ (type.getNumOptions(), names.size());
    for (int i = 0; i < names.size(); ++i)
    {
        const auto* o = type.getOptions()[i];
        EXPECT_EQ (o->getName(), names[i]);
        EXPECT_EQ (o->value, values[i]);
        EXPECT_EQ (o->iconName, icons[i]);
        EXPECT_EQ (BandTypeParameter::getTypeName (values[i]), names[i]);

        // Texts both ways.
        type.setValue (values[i]);
        EXPECT_EQ (type.getValueText(), names[i]);
        // Moves to a different type first. Otherwise typed could return the right number merely by
        // keeping the current value.
        type.setValue (values[(i + 1) % names.size()]);
        EXPECT_EQ (typed (type, names[i]), values[i]);
    }
    // Beyond the range, between two types or below zero there is no name, and the answer is an
    // empty text instead of the nearest type.
    EXPECT_EQ (BandTypeParameter::getTypeName (11), "");
    EXPECT_EQ (BandTypeParameter::getTypeName (2.5), "");
    EXPECT_EQ (BandTypeParameter::getTypeName (-1), "");

    type.setValue (3);
    // Unknown text falls back to the type in force, here 3.
    EXPECT_EQ (typed (type, "no such type"), 3.0);
    type.setValue (7.6); // a type is a whole number
    EXPECT_EQ (type.getValue(), 8.0);

    juce::PopupMenu menu;
    type.addTypesToMenu (menu);
    EXPECT_EQ (menuTexts (menu), names);

    auto* prototype = BandTypeParameter::getPrototype();
    ASSERT_NE (prototype, nullptr);
    // Asked twice, the prototype must be the same object and not a new one.
    EXPECT_EQ (BandTypeParameter::getPrototype(), prototype);
    EXPECT_EQ (prototype->getName(), "type");
}

TEST (BandParameters, ChooseTypeAnswersTheChosenValueOrMinusOne)
{
    auto* prototype = BandTypeParameter::getPrototype();
    struct Case { juce::String pick; int expected; };
    // The empty pick matches no item, so the id stays 0, which is how a dismissed menu reports
    // itself, and the answer has to be -1.
    const Case cases[] = { { "notch", 6 }, { "high pass (6db)", 9 }, { "gain", 7 }, { "", -1 } };

    for (const auto& c : cases)
    {
        // The handler stands in for the real menu. It captures c by reference, which holds because
        // it is replaced before the iteration ends.
        MenuSeam::setHandler ([&] (const juce::PopupMenu& menu, MenuSeam::ResultCallback done) {
            int id = 0;
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                if (it.getItem().text == c.pick)
                    id = it.getItem().itemID;
            // Answers before returning, so chosen can be checked without running the message loop.
            done (id);
        });
        // Neither a type nor -1, so a callback that was never called shows up as well.
        int chosen = -100;
        prototype->chooseType ([&] (int t) { chosen = t; });
        // Removes the handler, which would otherwise stay in force for tests that run later and
        // refer to a case that is gone.
        MenuSeam::setHandler ({});
        EXPECT_EQ (chosen, c.expected) << c.pick;
    }
}

TEST (BandParameters, TextsBothWays)
{
    EQBand band;
    band.prepareToPlay (44100.0, 64);
    auto& g = band.getGainParameter();
    auto& f = band.getFrequencyParameter();
    auto& w = band.getWidthParameter();

    // Shown texts for set values.
    struct Shown { Parameter* p; double value; const char* text; };
    // 440 Hz sits at log(22) / log(1000), about 0.4475. The width 0.15 is a Q of 0.1^0.15 = 0.708
    // and shows as 0.71.
    const Shown shown[] = {
        { &f, 0.5, "632.46hz" },
        { &f, std::log (440.0 / 20.0) / std::log (1000.0), "440.00hz" },
        { &f, 0.0, "20.00hz" },
        { &f, 1.0, "20000.00hz" },
        { &g, -3.5 / 15.0, "-3.50db" },
        { &g, 1.0, "15.00db" },
        { &g, 0.0, "0.00db" },
        { &w, 0.15, "0.71" },
        { &w, -2.0, "100.00" },
        { &w, 2.0, "0.01" },
        { &w, 0.0, "1.00" },
    };
    for (const auto& s : shown)
    {
        s.p->setValue (s.value);
        EXPECT_EQ (s.p->getValueText(), s.text) << s.p->getName() << " " << s.value;
    }

    // Typed texts; text without a usable number keeps the current value.
    struct Typed { Parameter* p; double current; const char* text; double expected; };
    // A typed Q is limited while parsing: 200 would be width -2.3 and becomes -2. A negative Q
    // counts as the smallest one and gives 2, whereas a negative frequency is refused and leaves
    // the value alone.
    const Typed typedCases[] = {
        { &f, 0.2, "1000", std::log (1000.0 * 1000.0 / 20000.0) / std::log (1000.0) },
        { &f, 0.2, "632.4555320336759hz", 0.5 },
        { &f, 0.2, "0", 0.2 },
        { &f, 0.2, "-50", 0.2 },
        { &f, 0.2, "hz", 0.2 },
        { &f, 0.2, "inf", 0.2 },
        { &g, 0.1, "-3.5", -3.5 / 15.0 },
        { &g, 0.1, "6db", 0.4 },
        { &g, 0.1, "loud", 0.1 },
        { &w, 0.3, "0.7071", std::log (0.7071) / std::log (0.1) },
        { &w, 0.3, "200", -2.0 },
        { &w, 0.3, "0.001", 2.0 },
        { &w, 0.3, "-4", 2.0 },
        { &w, 0.3, "wide", 0.3 },
    };
    for (const auto& t : typedCases)
    {
        // Sets a known value first, because the refused texts are expected to return exactly this
        // one.
        t.p->setValue (t.current);
        EXPECT_NEAR (typed (*t.p, t.text), t.expected, 1e-12) << t.p->getName() << " \"" << t.text << "\"";
    }
    EXPECT_NEAR (std::log (1000.0 * 1000.0 / 20000.0) / std::log (1000.0), 0.5663, 1e-4);

    // A value typed as its own text comes back within the text's rounding; out-of-range typing
    // is held to the range by the value road.
    for (double v : { 0.0, 0.123, 0.5, 0.77, 1.0 })
    {
        f.setValue (v);
        const double hz = f.getFrequencyHz();
        f.setValue (typed (f, f.getValueText()));
        // The text has two decimals, so reading it back may be off by half of the last digit,
        // 0.005 Hz.
        EXPECT_NEAR (f.getFrequencyHz(), hz, 0.005 + 1e-12 * hz);
    }
    // 50000 Hz parses to about 1.13, above the axis; setValue then limits it to 1.
    f.setValue (typed (f, "50000"));
    EXPECT_EQ (f.getValue(), 1.0);
    // -100 dB on a 15 dB scale is about -6.7, limited to -1.
    g.setValue (typed (g, "-100"));
    EXPECT_EQ (g.getValue(), -1.0);
}

TEST (BandParameters, GainTextFollowsTheOwnersScaleAndFrequencyItsAxis)
{
    AxisCoeffs c;
    c.scale = 24.0;
    c.minF = 10.0;
    c.maxF = 40000.0;
    c.setSampleRate (96000.0);

    c.getGainParameter().setValue (-0.25);
    // -0.25 of a 24 dB scale is -6 dB; typing goes the other way, 12 / 24 = 0.5.
    EXPECT_EQ (c.getGainParameter().getValueText(), "-6.00db");
    EXPECT_DOUBLE_EQ (c.getGainDb(), -6.0);
    EXPECT_DOUBLE_EQ (typed (c.getGainParameter(), "12"), 0.5);

    auto& f = c.getFrequencyParameter();
    EXPECT_DOUBLE_EQ (f.getFrequencyRatio(), 4000.0);
    f.setValue (0.5);
    // 10 * 40000 equals 20 * 20000, so the middle is 632.46 Hz on the default axis too. It is the
    // typed ends below that tell the two axes apart.
    EXPECT_NEAR (f.getFrequencyHz(), std::sqrt (10.0 * 40000.0), 1e-9);
    EXPECT_EQ (f.getValueText(), "632.46hz");
    EXPECT_NEAR (typed (f, "10"), 0.0, 1e-12);
    EXPECT_NEAR (typed (f, "40000"), 1.0, 1e-12);
}

TEST (BandParameters, ValuesReachTheCoefficients)
{
    EQBand band;
    band.prepareToPlay (48000.0, 64);

    // A peak: at its centre the response is the gain, at Q 1 the half-gain points are where the
    // cookbook's bandwidth puts them; the frequency's w0 is the band's.
    band.getTypeParameter().setValue (0);
    band.getFrequencyParameter().setValue (0.6);
    band.getGainParameter().setValue (0.8);
    band.getWidthParameter().setValue (std::log (2.0) / std::log (0.1)); // Q 2

    // The same as 20 * 1000^0.6, about 1261.9 Hz, which makes w0 about 0.165 at 48000.
    const double f0 = 20000.0 * std::pow (1000.0, 0.6) / 1000.0;
    const double w0 = twoPi * f0 / 48000.0;
    EXPECT_NEAR (band.getFrequencyParameter().getW0(), w0, 1e-15);
    EXPECT_NEAR (band.getW0(), w0, 1e-15);
    EXPECT_NEAR (band.getWidthParameter().getQ(), 2.0, 1e-14);
    const auto c = band.getCoefficients();
    // 0.8 of the 15 dB scale, read at the centre of the peak.
    EXPECT_NEAR (20.0 * std::log10 (responseAt (c, w0)), 12.0, 1e-9);
    // The cookbook's a2 of a Q 2 peak.
    const double alpha = std::sin (w0) / (2.0 * 2.0);
    const double a = std::pow (10.0, 12.0 / 40.0);
    EXPECT_NEAR (c.a2, (1.0 - alpha / a) / (1.0 + alpha / a), 1e-14);

    // The type parameter switches the design: a notch at the same frequency has a zero there.
    band.getTypeParameter().setValue (6);
    EXPECT_EQ (band.getTypeIndex(), 6);
    EXPECT_LT (responseAt (band.getCoefficients(), w0), 1e-9);

    // A rate change moves w0 with the frequency kept in Hz.
    band.getFrequencyParameter().setSampleRate (96000.0);
    EXPECT_EQ (band.getSampleRate(), 96000.0);
    EXPECT_NEAR (band.getFrequencyParameter().getW0(), twoPi * f0 / 96000.0, 1e-15);
    // The zero of the notch must move to the new angle, half the old one, which shows that the
    // rate change led to a new design.
    EXPECT_LT (responseAt (band.getCoefficients(), twoPi * f0 / 96000.0), 1e-9);
}

TEST (BandParameters, AutomationFromTheAudioThreadReachesTheCoefficientsAtOnce)
{
    EQBand band;
    band.prepareToPlay (44100.0, 64);
    // Lets messages left over from setting up run first, so they cannot be what carries the values
    // below.
    test::pumpMessages (20);

    // Host automation stores without a recalculator call; the next block must still hear it.
    band.getGainParameter().setValueFromAudioThread (-0.4);
    const double w0 = band.getW0();
    // No messages are pumped between the store and this read, so the band has to pick up the new
    // gain by itself: -0.4 * 15 = -6 dB.
    EXPECT_NEAR (20.0 * std::log10 (responseAt (band.getCoefficients(), w0)), -6.0, 1e-9);

    band.getFrequencyParameter().setValueFromAudioThread (0.25);
    EXPECT_NEAR (band.getW0(), twoPi * (20.0 * std::pow (1000.0, 0.25)) / 44100.0, 1e-15);

    band.getWidthParameter().setValueFromAudioThread (-1.0);
    // For a peak the width term is the Q itself, 0.1^-1 = 10.
    EXPECT_NEAR (band.getWidthTerm(), 10.0, 1e-12);

    band.getGainQInteractionParameter().setValueFromAudioThread (2.0);
    // The interaction raises Q with the size of the gain, whatever its sign: the -6 dB set above
    // counts as 6, so 6 / 24 * 2 + 1 = 1.5 and the term is 15.
    EXPECT_NEAR (band.getWidthTerm(), 10.0 * (6.0 / 24.0 * 2.0 + 1.0), 1e-12);

    // The icons belong to the message thread: they follow once it runs.
    band.getTypeParameter().setValueFromAudioThread (4);
    EXPECT_EQ (band.getTypeIndex(), 4);
    EXPECT_TRUE (test::pumpUntil ([&] { return band.getGainParameter().getIconName() == "q"; }));
    // Checked with no further pumping, so the icons have to change together with the gain icon
    // waited for above.
    EXPECT_EQ (band.getFrequencyParameter().getIconName(), "lp-freq");
    EXPECT_EQ (band.getWidthParameter().getIconName(), "empty");
}

TEST (BandParameters, IconsFollowTheType)
{
    EQBand band;
    struct Row { int type; const char *freq, *gain, *width; };
    // The order of the rows matters, since one band runs through all of them. Type 8 is expected
    // to show the icons left by 7, and type 10 those left by 2.
    const Row rows[] = {
        { 1, "ls-freq", "ls-gain", "q" }, { 3, "bp-freq", "q", "empty" }, { 7, "empty", "volume", "empty" },
        { 8, "empty", "volume", "empty" }, // the slopes keep what was there
        { 2, "hs-freq", "hs-gain", "q" }, { 10, "hs-freq", "hs-gain", "q" }, { 0, "pk-freq", "pk-gain", "q" },
    };
    for (const auto& r : rows)
    {
        band.setType (r.type);
        EXPECT_EQ (band.getFrequencyParameter().getIconName(), r.freq) << r.type;
        EXPECT_EQ (band.getGainParameter().getIconName(), r.gain) << r.type;
        EXPECT_EQ (band.getWidthParameter().getIconName(), r.width) << r.type;
    }
}

TEST (BandParameters, GestureOnGainOrWidthRecordsTheOtherToo)
{
    EQBand band;
    auto& g = band.getGainParameter();
    auto& w = band.getWidthParameter();
    // This single listener is what ties the two parameters together, and the test calls it
    // directly at index 0.
    ASSERT_EQ (g.getNumInteractionListeners(), 1);
    ASSERT_EQ (w.getNumInteractionListeners(), 1);
    juce::Component c;
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                              0.0f, &c, &c, juce::Time(), {}, juce::Time(), 1, false);

    // One drag on the graph moves gain and width; both changes undo.
    juce::UndoManager history;
    g.setValue (0.2);
    w.setValue (0.5);
    g.beginUndoableChange();
    // Stands for the mouse press. The listener of the gain must open a gesture on the width as
    // well, which the test never does itself.
    g.getInteractionListener (0)->interactionStarted (&g, e);
    EXPECT_DOUBLE_EQ (w.getGestureStart(), w.getNormalisedValue());
    g.setValue (0.6);
    w.setValue (-0.5);
    history.beginNewTransaction();
    g.commitUndoableChange (&history);
    // Can only restore the old width because the listener recorded where it started.
    w.commitUndoableChange (&history);
    // Undoes until nothing is left, so the result does not depend on how many steps the two
    // commits made.
    while (history.undo()) {}
    EXPECT_DOUBLE_EQ (g.getValue(), 0.2);
    EXPECT_DOUBLE_EQ (w.getValue(), 0.5);

    // And the other way round.
    w.beginUndoableChange();
    w.getInteractionListener (0)->interactionStarted (&w, e);
    EXPECT_DOUBLE_EQ (g.getGestureStart(), g.getNormalisedValue());
}

TEST (BandParameters, StoredStateRoundTripsAndKeepsHzAcrossAxes)
{
    EQBand a;
    a.prepareToPlay (48000.0, 64);
    a.getTypeParameter().setValue (2);
    a.getGainParameter().setValue (-0.35);
    a.getFrequencyParameter().setValue (0.731);
    a.getWidthParameter().setValue (-0.4);
    // Not the default, so a restore that forgot the interaction would be noticed.
    a.setGainQInteraction (1.5);

    juce::XmlElement root ("band");
    a.getParameterList().writeXml (root, readmode::hostState);
    const auto* list = root.getChildByName ("parameters");
    ASSERT_NE (list, nullptr);

    // The frequency is stored in Hz.
    const juce::XmlElement* freq = nullptr;
    for (auto* e : list->getChildIterator())
        if (e->getStringAttribute ("name") == "EQBand-frequency")
            freq = e;
    ASSERT_NE (freq, nullptr);
    EXPECT_TRUE (freq->getBoolAttribute ("absolute"));
    // The allowed error is relative, because the stored number is a frequency and not a position
    // between 0 and 1.
    EXPECT_NEAR (freq->getDoubleAttribute ("value"), a.getFrequencyHz(), 1e-9 * a.getFrequencyHz());

    EQBand b;
    b.prepareToPlay (48000.0, 64);
    b.getParameterList().restoreFromXml (root, readmode::hostState, nullptr);
    EXPECT_EQ (b.getTypeParameter().getValue(), 2.0);
    EXPECT_DOUBLE_EQ (b.getGainParameter().getValue(), -0.35);
    EXPECT_NEAR (b.getFrequencyParameter().getValue(), 0.731, 1e-12);
    EXPECT_DOUBLE_EQ (b.getWidthParameter().getValue(), -0.4);
    EXPECT_DOUBLE_EQ (b.getGainQInteraction(), 1.5);
    const auto ca = a.getCoefficients(), cb = b.getCoefficients();
    // Compares the designs as well as the values, since the frequency passes through Hz and a
    // logarithm on its way back.
    for (auto [x, y] : { std::pair { ca.b0, cb.b0 }, { ca.b1, cb.b1 }, { ca.b2, cb.b2 }, { ca.a1, cb.a1 }, { ca.a2, cb.a2 } })
        EXPECT_NEAR (x, y, 1e-12);

    // Read on another axis, the band keeps its frequency in Hz.
    AxisCoeffs wide;
    wide.minF = 10.0;
    wide.maxF = 30000.0;
    wide.setSampleRate (48000.0);
    wide.getFrequencyParameter().restoreFromParameterXml (*list, readmode::hostState, nullptr, {});
    // Position 0.731 is about 3119 Hz. On this wider axis the same frequency lies near 0.717, so
    // the comparison has to be made in Hz.
    EXPECT_NEAR (wide.getFrequencyHz(), a.getFrequencyHz(), 1e-9 * a.getFrequencyHz());

    // With an undo manager the read is one undoable change.
    juce::UndoManager history;
    EQBand c;
    c.getParameterList().restoreFromXml (root, readmode::hostState, &history);
    EXPECT_NEAR (c.getFrequencyParameter().getValue(), 0.731, 1e-12);
    // One undo has to be enough to bring back the default position.
    history.undo();
    EXPECT_EQ (c.getFrequencyParameter().getValue(), 0.5);
}

TEST (BandParameters, FrequencyAsAnObjectOfItsOwn)
{
    EQBand a;
    a.getFrequencyParameter().setValue (0.3);
    juce::XmlElement e ("x");
    // Writes into the element it is given, without the surrounding parameters list used above.
    a.getFrequencyParameter().writeXmlContent (e, readmode::hostState);
    EXPECT_EQ (e.getStringAttribute ("absolute"), "1");
    // Position 0.3 is stored as 20 * 1000^0.3, about 158.9 Hz.
    EXPECT_NEAR (e.getDoubleAttribute ("value"), 20.0 * std::pow (1000.0, 0.3), 1e-9);
    EXPECT_EQ (BiquadFrequencyParameter::getStaticTypeKey(), "BiquadFrequencyParameter");

    EQBand b;
    b.getFrequencyParameter().readXmlContent (e, readmode::hostState, nullptr);
    EXPECT_NEAR (b.getFrequencyParameter().getValue(), 0.3, 1e-12);
}

TEST (BandParameters, HostileStoredFrequenciesKeepTheCurrentOne)
{
    // Zero and negative Hz have no logarithm, 1e400 is too large for a double, and the others give
    // no number. None may disturb the frequency in use.
    const char* stored[] = {
        R"(<parameters><parameter name="EQBand-frequency" absolute="1" value="-3"/></parameters>)",
        R"(<parameters><parameter name="EQBand-frequency" absolute="1" value="0"/></parameters>)",
        R"(<parameters><parameter name="EQBand-frequency" absolute="1" value="abc"/></parameters>)",
        R"(<parameters><parameter name="EQBand-frequency" absolute="1"/></parameters>)",
        R"(<parameters><parameter name="EQBand-frequency" absolute="1" value="nan"/></parameters>)",
        R"(<parameters><parameter name="EQBand-frequency" absolute="1" value="1e400"/></parameters>)",
    };
    for (const char* text : stored)
    {
        EQBand band;
        band.prepareToPlay (44100.0, 64);
        // Deliberately not the default of 0.5, so that keeping the value can be told from
        // resetting it.
        band.getFrequencyParameter().setValue (0.42);
        const auto xml = test::parseXml (text);
        band.getFrequencyParameter().restoreFromParameterXml (*xml, readmode::hostState, nullptr, {});
        EXPECT_EQ (band.getFrequencyParameter().getValue(), 0.42) << text;
        EXPECT_TRUE (band.getCoefficients().isFinite()) << text;
    }

    // A relative value (no "absolute") is the axis position itself; a huge Hz lands beyond the
    // axis and stays below Nyquist in the design.
    EQBand band;
    band.prepareToPlay (44100.0, 64);
    const auto relative = test::parseXml (R"(<parameters><parameter name="EQBand-frequency" value="0.25"/></parameters>)");
    band.getFrequencyParameter().restoreFromParameterXml (*relative, readmode::hostState, nullptr, {});
    EXPECT_EQ (band.getFrequencyParameter().getValue(), 0.25);
    const auto huge = test::parseXml (R"(<parameters><parameter name="EQBand-frequency" absolute="1" value="1e300"/></parameters>)");
    band.getFrequencyParameter().restoreFromParameterXml (*huge, readmode::hostState, nullptr, {});
    EXPECT_TRUE (band.getCoefficients().isFinite());
    // The angle has to stay under pi, which is half the sample rate.
    EXPECT_LT (band.getW0(), twoPi * 0.5);

    // Hostile stored types and widths give a known design.
    const auto type = test::parseXml (R"(<parameters><parameter name="EQBand-type" value="1e9"/>)"
                                      R"(<parameter name="EQBand-width" value="-1e9"/></parameters>)");
    band.getParameterList().restoreFromXml (*type, readmode::hostState, nullptr);
    // An index outside the known types would select no design, so an absurd stored number has to
    // end within the range.
    EXPECT_GE (band.getTypeIndex(), bandtype::first);
    EXPECT_LE (band.getTypeIndex(), bandtype::last);
    EXPECT_TRUE (band.getCoefficients().isFinite());
}

TEST (BandParameters, BandListHoldsItsParametersInOrder)
{
    EQBand band;
    auto& list = band.getParameterList();
    // Asserted before the indexed reads below. The band also has a channel parameter, which is not
    // part of this list.
    ASSERT_EQ (list.getNumParameters(), 5);
    // Compares addresses: the list has to refer to the band's own parameters and not to copies. A
    // change of order here changes what an index means to a caller.
    EXPECT_EQ (list.getParameter (0), &band.getFrequencyParameter());
    EXPECT_EQ (list.getParameter (1), &band.getGainParameter());
    EXPECT_EQ (list.getParameter (2), &band.getWidthParameter());
    EXPECT_EQ (list.getParameter (3), &band.getTypeParameter());
    EXPECT_EQ (list.getParameter (4), &band.getGainQInteractionParameter());
    EXPECT_EQ (band.getGainQInteractionParameter().getLongName(), "gain-Q-interaction");
    EXPECT_EQ (band.getGainQInteractionParameter().getIconName(), "gainQ");
}

TEST (BandParameters, DescriptionsComeFromTheTextTable)
{
    auto* texts = Translate::getInstance();
    // The table belongs to a shared instance, so it is saved here and put back at the end for the
    // tests that follow.
    const juce::var saved = texts->getTable();
    // Installed before the band is built, so the texts are there whether the band reads them on
    // construction or later. The keys are not consecutive: 4 is left out and the type uses 5.
    texts->setTable (juce::JSON::parse (R"({"EQBand": {"0": "g", "1": "f", "2": "w", "3": "c", "5": "t"}})"));

    EQBand band;
    EXPECT_EQ (band.getGainParameter().getHelpText(), "g");
    EXPECT_EQ (band.getFrequencyParameter().getHelpText(), "f");
    EXPECT_EQ (band.getWidthParameter().getHelpText(), "w");
    EXPECT_EQ (band.getChannelParameter().getHelpText(), "c");
    EXPECT_EQ (band.getTypeParameter().getHelpText(), "t");

    // Reached even when a check fails, because EXPECT carries on; an ASSERT above would return
    // early and leave the test table in place.
    texts->setTable (saved);
}

TEST (BandParameters, AutomationOnTheAudioThreadWhileTheEditorChangesTheBand)
{
    EQBand band;
    band.prepareToPlay (48000.0, 32);
    // The plain int and bool would be a data race here, since both threads touch them; atomics are
    // what makes the stop request and the progress count visible across.
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        // Allocated once, outside the loop: the filter state has to carry over from block to
        // block.
        SSE2Buffer state (EQBand::numStatePairs), block (32);
        for (int i = 0; ! stop.load(); ++i)
        {
            // Sweeps the whole gain range, and the width its full -2 to 2, at different speeds so
            // that the pairs of values keep changing.
            band.getGainParameter().setValueFromAudioThread (std::sin (0.01 * i));
            band.getWidthParameter().setValueFromAudioThread (2.0 * std::cos (0.013 * i));
            for (int k = 0; k < 32; ++k)
                block[k] = splat (std::sin (0.2 * k));
            // Works in place, which is why the block is filled afresh on each pass.
            band.processOversampled (block, state.getData());
            for (int k = 0; k < 32; ++k)
                if (! std::isfinite (block[k][0]) || ! std::isfinite (block[k][1]))
                    ADD_FAILURE() << "block " << i;
            blocks.fetch_add (1);
        }
    });

    for (int i = 0; i < 400; ++i)
    {
        // Runs from 0 to 1, so the band also visits both ends of the axis.
        band.getFrequencyParameter().setValue (0.5 + 0.5 * std::sin (0.07 * i));
        // Steps through all eleven types, the slopes included. The last change comes at i = 391
        // with 17 % 11 = 6, the notch.
        if (i % 23 == 0)
            band.setType (i / 23 % 11);
        test::pumpMessages (1);
    }
    // The editing loop may finish before the audio thread has done much; waiting for 100 blocks
    // makes sure the two really had work at the same time or after.
    while (blocks.load() < 100)
        std::this_thread::yield();
    stop = true;
    // From here on a single thread touches the band, so its values can be read without them
    // changing in between.
    audio.join();
    // Runs what the audio thread's stores still left for the message thread.
    test::pumpMessages (20);

    // Settled: the coefficients are those of the values the parameters hold.
    EQBand fresh;
    fresh.prepareToPlay (48000.0, 32);
    fresh.setType (band.getTypeIndex());
    fresh.getFrequencyParameter().setValue (band.getFrequencyParameter().getValue());
    fresh.getGainParameter().setValue (band.getGainParameter().getValue());
    fresh.getWidthParameter().setValue (band.getWidthParameter().getValue());
    // A slope type keeps whatever biquad came before it, so its coefficients depend on the history
    // and not on the values alone. For the others they must be equal to the last bit.
    if (! bandtype::usesButterworth (band.getTypeIndex()))
    {
        EXPECT_EQ (fresh.getCoefficients().b0, band.getCoefficients().b0);
        EXPECT_EQ (fresh.getCoefficients().a1, band.getCoefficients().a1);
        EXPECT_EQ (fresh.getCoefficients().a2, band.getCoefficients().a2);
    }
}
