/*
 * Checks the concrete parameter kinds against tables of expected numbers and texts. A value takes
 * two routes here: setValue clamps or rounds it and refreshes the float copy, while getValueText
 * and the text reader turn it into text and back. Reading typed text yields a number without
 * storing it, so the tests pass the result to setValue themselves. Many cases build their
 * parameters through factories or lists, so that one loop can hold every kind to the same rule.
 */
#include "parameters/ParameterKinds.h"
#include "parameters/ParameterText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace pallvenor;

namespace
{
juce::StringArray optionNames (const Parameter& p)
{
    juce::StringArray names;
    for (auto* o : p.getOptions())
        names.add (o->getName());
    return names;
}

std::vector<double> optionValues (const Parameter& p)
{
    std::vector<double> values;
    for (auto* o : p.getOptions())
        values.push_back (o->value);
    return values;
}

// Uses the reader that the parameter itself supplies, so each kind applies its own units and
// option names. The result is returned and not set, which lets a test inspect it before any
// clamping.
double typed (SimpleParameter& p, const juce::String& text)
{
    return p.getTextReader()->parseText (p, text);
}
} // namespace

TEST (ParameterKinds, RangesDefaultsOptionsAndIcons)
{
    struct Row
    {
        // A factory rather than an object, so that each row gets a fresh parameter whose value has
        // not been touched since construction.
        std::function<std::unique_ptr<SimpleParameter>()> make;
        double min, max, def;
        juce::StringArray options;
        juce::String icon, longName;
        // The expected getFloatValue, which for some kinds is not the plain value: -6 in the
        // decibel row gives 10^(-0.3), about 0.501, and 0.5 in the exponential row gives 0.25.
        float floatCopy;
        double wheelEntry; // 0: none
        bool additive;
    };

    const std::vector<Row> rows {
        { [] { return std::make_unique<SimpleParameter> ("s", -2.0, 3.0, 1.5); }, -2, 3, 1.5, {}, "", "s", 1.5f, 0, true },
        { [] { return std::make_unique<OnOffParameter> ("sw", true); }, 0, 1, 1, { "off", "on" }, "", "sw", 1.0f, 0, true },
        { [] { return std::make_unique<OnOffParameter> ("sw", false); }, 0, 1, 0, { "off", "on" }, "", "sw", 0.0f, 0, true },
        { [] { return std::make_unique<SteppedParameter> ("n", 4, true); }, 1, 4, 1, { "I", "II", "III", "IV" }, "", "n", 1.0f, 0, true },
        { [] { return std::make_unique<DBParameter> ("g", -24.0, 24.0, -6.0); }, -24, 24, -6, {}, "volume", "g",
          (float) std::pow (10.0, -6.0 / 20.0), 0, false },
        { [] { return std::make_unique<PanParameter> ("pan"); }, -1, 1, 0, {}, "pan", "pan", 0.0f, 0, true },
        { [] { return std::make_unique<PercentageParameter> ("mix", 0.25, 0.0, 1.0); }, 0, 1, 0.25, {}, "", "mix", 0.25f, 10, true },
        { [] { return std::make_unique<RatioParameter> ("ratio", 0.75); }, 0, 1, 0.75, {}, "", "ratio", 0.75f, 10, true },
        { [] { return std::make_unique<ExponentialParameter> ("e", 0.0, 2.0, 0.5); }, 0, 2, 0.5, {}, "", "e", 0.25f, 0, true },
        { [] { return std::make_unique<TargetChannelParameter>(); }, 0, 4, 0, { "all", "left", "right", "mid", "side" },
          "c_all", "channel", 0.0f, 0, true },
    };

    for (const auto& r : rows)
    {
        auto p = r.make();
        SCOPED_TRACE (p->getName().toStdString());
        EXPECT_EQ (p->getMinimum(), r.min);
        EXPECT_EQ (p->getMaximum(), r.max);
        EXPECT_EQ (p->getDefault(), r.def);
        // Nothing has been set yet, so this shows that a new parameter starts at its default.
        EXPECT_EQ (p->getValue(), r.def);
        EXPECT_EQ (optionNames (*p), r.options);
        EXPECT_EQ (p->getIconName(), r.icon);
        EXPECT_EQ (p->getLongName(), r.longName);
        EXPECT_FLOAT_EQ (p->getFloatValue(), r.floatCopy) << "right after construction";
        EXPECT_EQ (p->isAdditive(), r.additive);
        // Both flags share one expected column because they agree for every kind in the table; the
        // decibel kind is the one where both are false.
        EXPECT_EQ (p->isOffsetAdded(), r.additive);

        const auto& wheel = p->getWheelTable();
        if (r.wheelEntry > 0)
        {
            // The entry under modifier 0 must exist before it is read, since at() throws on a
            // missing key. ASSERT leaves the test here instead.
            ASSERT_EQ (wheel.count (0), 1u);
            EXPECT_EQ (wheel.at (0), r.wheelEntry);
        }
        else
        {
            EXPECT_TRUE (wheel.empty());
        }
    }
}

TEST (ParameterKinds, FloatCopiesFollowEachKindsRule)
{
    DBParameter db ("g", -60.0, 24.0, 0.0);
    for (double v : { -6.0, 0.0, 12.0, -60.0 })
    {
        db.setValue (v);
        EXPECT_DOUBLE_EQ (db.getLinearGain(), std::pow (10.0, v / 20.0));
        EXPECT_FLOAT_EQ (db.getFloatValue(), (float) std::pow (10.0, v / 20.0));
    }
    db.setValue (-6.0);
    EXPECT_NEAR (db.getFloatValue(), 0.501, 0.001);

    // A level restored far outside the range keeps a finite float gain.
    db.disableRangeLimit();
    db.setValue (5000.0);
    // 5000 dB is a gain of 10^250, which fits a double but lies far above the largest float, about
    // 3.4e38, so a bare cast would not give a finite number.
    EXPECT_TRUE (std::isfinite (db.getFloatValue()));

    ExponentialParameter e ("e", 0.0, 4.0, 0.0);
    for (double v : { 0.5, 1.5, 3.0 })
    {
        e.setValue (v);
        // The square is taken in float, after the cast. Squaring the double first could differ in
        // the last bit, and this comparison is exact.
        EXPECT_EQ (e.getFloatValue(), (float) v * (float) v);
    }

    OnOffParameter sw ("x", true);
    sw.setValue (0.7);
    EXPECT_EQ (sw.getValue(), 1.0);
    EXPECT_EQ (sw.getValueText(), "on");

    SteppedParameter st ("s", 8, false);
    st.setValue (3.4);
    EXPECT_EQ (st.getValue(), 3.0);
    st.disableRangeLimit();
    st.setOptionsRoundValue (false);
    st.setValue (5.6);
    EXPECT_EQ (st.getValue(), 6.0) << "integer rounding holds without option rounding too";
}

TEST (ParameterKinds, IntegerParametersRoundFromTheStart)
{
    SimpleParameter p ("n", 0.0, 10.0, 2.5, true);
    // Halves go to the even neighbour: 2.5 becomes 2 here, while 7.5 below becomes 8. Rounding
    // halves up would give 3. The default passes through the same rounding as later values.
    EXPECT_EQ (p.getValue(), 2.0);
    EXPECT_EQ (p.getFloatValue(), 2.0f);
    p.setValue (7.5);
    EXPECT_EQ (p.getValue(), 8.0);

    SimpleParameter later ("m", 0.0, 10.0, 2.5);
    later.setInteger();
    later.setValue (3.5);
    EXPECT_EQ (later.getValue(), 4.0);
}

TEST (ParameterKinds, SteppedOptions)
{
    SteppedParameter roman ("r", 16, true);
    EXPECT_EQ (roman.getNumOptions(), 16);
    EXPECT_EQ (roman.getOptions().getFirst()->getName(), "I");
    EXPECT_EQ (roman.getOptions().getLast()->getName(), "XVI");
    EXPECT_EQ (roman.getValue(), 1.0);

    SteppedParameter plain ("p", 8, false);
    EXPECT_EQ (optionNames (plain), juce::StringArray ({ "1", "2", "3", "4", "5", "6", "7", "8" }));
    EXPECT_EQ (optionValues (plain), (std::vector<double> { 1, 2, 3, 4, 5, 6, 7, 8 }));

    // A count of zero is treated as one step, which leaves the range 1 to 1 with a single option
    // instead of an inverted range.
    SteppedParameter none ("z", 0, true);
    EXPECT_EQ (none.getMinimum(), 1.0);
    EXPECT_EQ (none.getMaximum(), 1.0);
    EXPECT_EQ (none.getNumOptions(), 1);
}

TEST (ParameterKinds, ValueTexts)
{
    PercentageParameter pc ("mix", 0.25, 0.0, 1.0);
    EXPECT_EQ (pc.getValueText(), "25.00%");
    pc.setValue (1.0);
    EXPECT_EQ (pc.getValueText(), "100.00%");

    DBParameter db ("g", -24.0, 24.0, -3.0);
    EXPECT_EQ (db.getValueText(), "-3.00db");

    // The stored value v is shown as 1 / (1 - v) to one: 0.75 gives 4 and 0 gives 1. At v = 1 the
    // divisor is zero, so that end needs the text "inf" of its own.
    RatioParameter ratio ("r", 0.75);
    EXPECT_EQ (ratio.getValueText(), "4.00:1");
    ratio.setValue (0.0);
    EXPECT_EQ (ratio.getValueText(), "1.00:1");
    ratio.setValue (1.0);
    EXPECT_EQ (ratio.getValueText(), "inf:1");

    // 1.125 has an exact binary form, so it is a true tie at two decimals and shows which way the
    // text rounds. Unlike value rounding, which goes to even, the text goes up.
    SimpleParameter s ("s", -10.0, 10.0, 1.125);
    EXPECT_EQ (s.getValueText(), "1.13") << "two decimals, halves up";
    s.setTextConverter (nullptr);
    EXPECT_EQ (s.getValueText(), "1.125") << "no converter: three decimals";
    // pc holds 1.0 itself, so 112.50% can come only from the value of s. As pc is a local object,
    // s must not delete the converter it is given.
    s.setTextConverter (&pc);
    EXPECT_EQ (s.getValueText(), "112.50%") << "an installed converter formats this parameter's value";

    TargetChannelParameter chan;
    chan.setValue (3.0);
    EXPECT_EQ (chan.getValueText(), "mid");
    EXPECT_EQ (chan.getIconName(), "c_mid");

    // The two texts come from different places, so an Arabic option name and a Roman converter
    // text tell them apart for the same value.
    SteppedParameter st ("st", 2000, false);
    st.setValue (1994.0);
    EXPECT_EQ (st.getValueText(), "1994") << "the option's name";
    st.setOptionTextOff (true);
    EXPECT_EQ (st.getValueText(), "MCMXCIV") << "the converter's Roman numeral";
}

TEST (ParameterKinds, TwoOptionsReadAsASwitch)
{
    OnOffParameter sw ("x", false);
    sw.setOptionsRoundValue (false);
    // Rounding would turn 0.3 into 0 and the text into "off". Reading "on" shows that the value
    // stayed unrounded and that a two-option parameter does not need an exact match.
    sw.setValue (0.3);
    EXPECT_EQ (sw.getValueText(), "on");
    sw.setValue (0.0);
    EXPECT_EQ (sw.getValueText(), "off");

    SimpleParameter three ("t", 0.0, 2.0, 0.0);
    three.addOption (new ParameterOption ("zero", 0.0));
    three.addOption (new ParameterOption ("one", 1.0));
    three.addOption (new ParameterOption ("two", 2.0));
    three.setOptionsRoundValue (false);
    three.setValue (1.5);
    EXPECT_EQ (three.getValueText(), "1.50") << "no option matches: the converter's text";
    three.setValue (2.0);
    EXPECT_EQ (three.getValueText(), "two");
}

TEST (ParameterKinds, TypedTextIsReadPerKind)
{
    PercentageParameter pc ("mix", 0.0, 0.0, 1.0);
    // The percent sign is optional, and the number is divided by 100 either way.
    EXPECT_DOUBLE_EQ (typed (pc, "25%"), 0.25);
    EXPECT_DOUBLE_EQ (typed (pc, "50"), 0.5);

    RatioParameter ratio ("r", 0.5);
    // The inverse of the displayed ratio is 1 - 1/n: 4 gives 0.75 and 2 gives 0.5. The ":1" may be
    // left out.
    EXPECT_DOUBLE_EQ (typed (ratio, "4:1"), 0.75);
    EXPECT_DOUBLE_EQ (typed (ratio, "2"), 0.5);
    EXPECT_EQ (typed (ratio, "0"), 0.0) << "1 - 1/0 becomes the minimum";

    DBParameter db ("g", -24.0, 24.0, 0.0);
    EXPECT_DOUBLE_EQ (typed (db, "-3.5db"), -3.5);

    SteppedParameter st ("st", 3000, true);
    // Lower case is accepted, and so is the irregular IC, read as 100 - 1 although the usual form
    // of 99 is XCIX. Ordinary digits work even when the options carry Roman names.
    EXPECT_EQ (typed (st, "mcmxciv"), 1994.0);
    EXPECT_EQ (typed (st, "IC"), 99.0);
    EXPECT_EQ (typed (st, "12"), 12.0);

    OnOffParameter sw ("sw", false);
    EXPECT_EQ (typed (sw, "on"), 1.0);
    EXPECT_EQ (typed (sw, "ON"), 0.0) << "option names compare exactly; no match keeps the value";

    SimpleParameter s ("s", 0.0, 100.0, 0.0);
    EXPECT_DOUBLE_EQ (typed (s, " 42.5 "), 42.5);
}

TEST (ParameterKinds, ValueTextValueRoundTrips)
{
    struct Case
    {
        std::function<std::unique_ptr<SimpleParameter>()> make;
        std::vector<double> values;
        // Half of the last digit shown. Two decimals allow 0.005; a percentage with two decimals
        // resolves 0.0001 of the value, hence 0.00005. Kinds that show option names must come back
        // exactly, so theirs is zero.
        double tolerance;
    };

    // The ratio values are chosen to print as 1, 2, 4 and 10 to one, so two decimals lose nothing
    // and a tight tolerance is enough.
    const std::vector<Case> cases {
        { [] { return std::make_unique<SimpleParameter> ("s", -100.0, 100.0, 0.0); }, { -99.99, -0.01, 0.0, 3.14, 100.0 }, 0.005 },
        { [] { return std::make_unique<PercentageParameter> ("p", 0.0, -1.0, 1.0); }, { -1.0, -0.1234, 0.0, 0.5, 1.0 }, 0.00005 },
        { [] { return std::make_unique<DBParameter> ("d", -60.0, 24.0, 0.0); }, { -60.0, -6.02, 0.0, 23.99 }, 0.005 },
        { [] { return std::make_unique<RatioParameter> ("r", 0.0); }, { 0.0, 0.5, 0.75, 0.9 }, 0.001 },
        { [] { return std::make_unique<OnOffParameter> ("o", false); }, { 0.0, 1.0 }, 0.0 },
        { [] { return std::make_unique<SteppedParameter> ("st", 24, true); }, { 1.0, 4.0, 9.0, 14.0, 24.0 }, 0.0 },
        { [] { return std::make_unique<SteppedParameter> ("sn", 24, false); }, { 1.0, 19.0, 24.0 }, 0.0 },
        { [] { return std::make_unique<TargetChannelParameter>(); }, { 0.0, 1.0, 2.0, 3.0, 4.0 }, 0.0 },
        { [] { return std::make_unique<PanParameter> ("pan"); }, { -1.0, -0.33, 0.0, 0.5, 1.0 }, 0.005 },
    };

    for (const auto& c : cases)
    {
        auto p = c.make();
        for (double v : c.values)
        {
            p->setValue (v);
            const auto text = p->getValueText();
            const double back = typed (*p, text);
            EXPECT_NEAR (back, p->getValue(), c.tolerance) << p->getName() << ": " << text;

            // Moves the value to the other end first. Setting a value equal to the current one
            // does nothing, so without this step the next line might not be a change at all.
            p->setValue (p->getMaximum() == v ? p->getMinimum() : p->getMaximum());
            p->setValue (back);
            // The second trip compares texts and not numbers: once a value has been shown and
            // read, showing it again must not drift.
            EXPECT_EQ (p->getValueText(), text) << p->getName();
        }
    }
}

TEST (ParameterKinds, HostileTypedTextKeepsThePreviousValue)
{
    std::vector<std::unique_ptr<SimpleParameter>> all;
    all.push_back (std::make_unique<SimpleParameter> ("s", -10.0, 10.0, 0.0));
    all.push_back (std::make_unique<PercentageParameter> ("p", 0.0, 0.0, 1.0));
    all.push_back (std::make_unique<DBParameter> ("d", -60.0, 24.0, 0.0));
    all.push_back (std::make_unique<RatioParameter> ("r", 0.0));
    all.push_back (std::make_unique<SteppedParameter> ("st", 16, true));
    all.push_back (std::make_unique<SteppedParameter> ("sn", 16, false));
    all.push_back (std::make_unique<OnOffParameter> ("o", false));
    all.push_back (std::make_unique<TargetChannelParameter>());
    all.push_back (std::make_unique<PanParameter> ("pan"));
    all.push_back (std::make_unique<ExponentialParameter> ("e", 0.0, 2.0, 0.0));

    // Covers names of non-finite numbers, exponents and digit strings too large for a double,
    // units without a number, letters outside ASCII, and signs or exponents without proper digits.
    const juce::StringArray hostile { "", "   ", "nan", "NaN", "inf", "-inf", "Infinity", "1e999", "-1e999",
                                      juce::String::repeatedString ("9", 5000), "garbage", "%", ":1", "db",
                                      "\xc3\xa9\xc3\xa9", "--5", "e5" };

    for (auto& p : all)
    {
        // The middle keeps a kind with a wide range away from both ends, so a fallback to the
        // minimum or maximum would be noticed. A switch has no middle and rounds to one of its
        // ends.
        p->setNormalisedValue (0.5);
        const double before = p->getValue();
        const float beforeFloat = p->getFloatValue();

        for (const auto& text : hostile)
        {
            const double parsed = typed (*p, text);
            // Needed besides the value check below, because setValue ignores non-finite input: a
            // NaN from the reader would leave the value unchanged and go unnoticed.
            EXPECT_TRUE (std::isfinite (parsed)) << p->getName() << " [" << text.substring (0, 20) << "]";
            p->setValue (parsed);
            EXPECT_EQ (p->getValue(), before) << p->getName() << " [" << text.substring (0, 20) << "]";
            EXPECT_EQ (p->getFloatValue(), beforeFloat);
        }

        // A huge but finite number is a number: the range takes it. Option names are no numbers.
        p->setValue (typed (*p, "1e300"));
        // These two kinds match text against option names alone, so "1e300" is no match and the
        // old value stays. A stepped parameter has options as well, but also reads numbers, and so
        // ends at its maximum.
        const bool readsNumbers = dynamic_cast<OnOffParameter*> (p.get()) == nullptr
                               && dynamic_cast<TargetChannelParameter*> (p.get()) == nullptr;
        EXPECT_EQ (p->getValue(), readsNumbers ? p->getMaximum() : before) << p->getName();
    }
}

TEST (ParameterKinds, StepSizes)
{
    SimpleParameter unit ("u", 0.0, 1.0, 0.0);
    SimpleParameter wide ("w", 0.0, 4.0, 0.0);

    // Steps are fractions of the normalised range, written as one over the number of steps.
    // Dragging starts from 500 steps. The wheel starts from 100 for the range 0 to 1, but from 4
    // for the range 0 to 4. A held modifier makes either ten times finer.
    struct Case { SimpleParameter* p; int modifiers; bool wheel; double step; };
    const Case cases[] = {
        { &unit, 0, false, 1.0 / 500 },
        { &unit, stepmodifier::shift, false, 1.0 / 5000 },
        { &unit, 16 | stepmodifier::alt, false, 1.0 / 5000 },
        { &unit, 16, false, 1.0 / 500 },
        { &unit, 0, true, 1.0 / 100 },
        { &unit, stepmodifier::ctrl, true, 1.0 / 1000 },
        { &wide, 0, true, 1.0 / 4 },
        { &wide, stepmodifier::shift, true, 1.0 / 40 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (c.p->getStepSize (c.modifiers, c.wheel), c.step) << c.modifiers << " " << c.wheel;

    // Entries win outright; the wheel's entry for no modifier sets its base.
    wide.setStepSize (stepmodifier::shift, false, 20.0);
    // The entry of 20 is used as it stands; the factor of ten for shift is not applied on top of
    // it.
    EXPECT_DOUBLE_EQ (wide.getStepSize (stepmodifier::shift, false), 1.0 / 20);
    EXPECT_DOUBLE_EQ (wide.getStepSize (16 | stepmodifier::shift, false), 1.0 / 20) << "buttons held while dragging";
    wide.setStepSize (0, true, 8.0);
    EXPECT_DOUBLE_EQ (wide.getStepSize (0, true), 1.0 / 8);
    // Alt has no entry of its own, so it refines the new wheel base: 8 times 10 gives 80 steps.
    EXPECT_DOUBLE_EQ (wide.getStepSize (stepmodifier::alt, true), 1.0 / 80);

    PercentageParameter pc ("p", 0.0, 0.0, 1.0);
    // This kind brings its own wheel entry of 10, which replaces the 100 that a plain 0 to 1 range
    // would get.
    EXPECT_DOUBLE_EQ (pc.getStepSize (0, true), 1.0 / 10);
    EXPECT_DOUBLE_EQ (pc.getStepSize (stepmodifier::shift, true), 1.0 / 100);

    // A zero or negative entry counts as none.
    unit.setStepSize (0, false, 0.0);
    unit.setStepSize (stepmodifier::shift, false, -3.0);
    // Using the zero as a divisor would give an infinite step, and the negative entry would
    // reverse the direction; both fall back to the defaults.
    EXPECT_DOUBLE_EQ (unit.getStepSize (0, false), 1.0 / 500);
    EXPECT_DOUBLE_EQ (unit.getStepSize (stepmodifier::shift, false), 1.0 / 5000);
}

TEST (ParameterKinds, RangeChangesDoNotClampUntilTheNextChange)
{
    SimpleParameter p ("x", 0.0, 10.0, 8.0);
    p.setMaximum (5.0);
    // Narrowing the range leaves 8 standing above the new maximum of 5. The clamp comes with the
    // next setValue, where 7 turns into 5.
    EXPECT_EQ (p.getValue(), 8.0);
    p.setValue (7.0);
    EXPECT_EQ (p.getValue(), 5.0);
    p.setMinimum (6.0);
    EXPECT_EQ (p.getValue(), 5.0);
}

TEST (ParameterKinds, WheelStepFromGestureStart)
{
    SimpleParameter p ("x", 0.0, 4.0, 2.0);
    // Records 2.0 as the start of the gesture. The calls below measure from it, so it has to come
    // first.
    p.beginUndoableChange();
    // The event is not read; any event will do.
    juce::Component c;
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                              0.0f, &c, &c, juce::Time(), {}, juce::Time(), 1, false);
    p.setNormalisedFromGestureStart (1.0, e, p.getStepSize (0, true));
    // One wheel step is 1/4 of a range of 4, thus 1.0: from 2 to 3.
    EXPECT_DOUBLE_EQ (p.getValue(), 3.0);
    p.setNormalisedFromGestureStart (-1.0, e, p.getStepSize (0, true));
    // Again counted from the recorded 2 and not from the current 3, which would have given 2.
    EXPECT_DOUBLE_EQ (p.getValue(), 1.0);
}

TEST (ParameterKinds, NormalisedRoundTripsForEveryKind)
{
    std::vector<std::unique_ptr<SimpleParameter>> continuous;
    continuous.push_back (std::make_unique<DBParameter> ("d", -60.0, 24.0, 0.0));
    continuous.push_back (std::make_unique<PanParameter> ("pan"));
    continuous.push_back (std::make_unique<PercentageParameter> ("p", 0.0, -1.0, 1.0));
    continuous.push_back (std::make_unique<RatioParameter> ("r", 0.0));
    continuous.push_back (std::make_unique<ExponentialParameter> ("e", 0.5, 8.0, 1.0));

    for (auto& p : continuous)
    {
        // The mapping is linear for the decibel and exponential kinds too. Their curves affect the
        // float copy, not the value.
        for (double x : { 0.0, 0.1, 0.37, 0.5, 0.999, 1.0 })
        {
            p->setNormalisedValue (x);
            EXPECT_NEAR (p->getValue(), p->getMinimum() + x * (p->getMaximum() - p->getMinimum()), 1e-12) << p->getName();
            EXPECT_NEAR (p->getNormalisedValue(), x, 1e-12) << p->getName();
        }
        EXPECT_NEAR (p->getDefaultNormalisedValue(),
                     (p->getDefault() - p->getMinimum()) / (p->getMaximum() - p->getMinimum()), 1e-15);
    }

    std::vector<std::unique_ptr<SimpleParameter>> stepped;
    stepped.push_back (std::make_unique<OnOffParameter> ("o", false));
    stepped.push_back (std::make_unique<SteppedParameter> ("s", 12, true));
    stepped.push_back (std::make_unique<TargetChannelParameter>());

    for (auto& p : stepped)
    {
        for (auto* option : p->getOptions())
        {
            p->setValue (option->value);
            const double n = p->getNormalisedValue();
            // Steps away so that the next call has something to restore. The middle option of an
            // odd count stays put here, since 1 - n equals n at 0.5.
            p->setNormalisedValue (1.0 - n);
            p->setNormalisedValue (n);
            EXPECT_EQ (p->getValue(), option->value) << p->getName();
        }

        // Normalised values between steps land on the nearest step.
        p->setNormalisedValue (0.49 / (p->getMaximum() - p->getMinimum()));
        EXPECT_EQ (p->getValue(), p->getMinimum()) << p->getName();
    }
}
