/*
 * Tests the analyser settings: their defaults, the values derived from them, the smoothing of
 * bins, change messages and storage as XML. Values are set through parameter objects, and getters
 * such as the FFT size or the top frequency follow from them. Stored values are matched by
 * parameter name and brought into range on reading. The last test covers polyviewSettings, which
 * stores an instance name together with such settings.
 */
#include "analysis/AnalyserSettings.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace pallvenor;

namespace
{
// Pending change messages are merged into one callback, so the tests ask whether the count is
// above zero and not how high it is.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

std::unique_ptr<juce::XmlElement> settingsElement (const juce::String& parameters)
{
    return test::parseXml ("<s>" + parameters + "</s>");
}
} // namespace

TEST (AnalyserSettings, NewSettingsHaveTheDocumentedDefaults)
{
    AnalyserSettings s;
    EXPECT_EQ (s.getOrderParameter().getValue(), 14.0);
    EXPECT_EQ (s.getOrderParameter().getValueText(), "16384");
    // The order is the power of two: 2^14 = 16384.
    EXPECT_EQ (s.getFftSize(), 16384);
    EXPECT_EQ (s.getRefreshRateParameter().getValue(), 20.0);
    EXPECT_EQ (s.getRangeParameter().getValue(), 60.0);
    EXPECT_EQ (s.getCenterParameter().getValue(), 45.0);
    EXPECT_EQ (s.getSlopeParameter().getValue(), 4.5);
    EXPECT_EQ (s.getReleaseParameter().getValue(), 0.5);
    EXPECT_EQ (s.getSmoothParameter().getValue(), 0.0);
    EXPECT_EQ (s.getSampleRate(), -1.0);
    // The ratio between the top and the bottom of the frequency axis. With the top at 22050 Hz the
    // axis starts at 22050 / 2205 = 10 Hz.
    EXPECT_EQ (s.getFrequencyRatio(), 2205.0);
    EXPECT_EQ (s.getLevelRange(), 60.0);
    // The release value to the power of 0.1, about 0.933 for 0.5, so applying the factor ten times
    // multiplies by the release value itself.
    EXPECT_NEAR (s.getReleaseFactor(), std::pow (0.5, 0.1), 1e-15);

    // The options name the FFT sizes 256 .. 65536 and store the order.
    const auto& options = s.getOrderParameter().getOptions();
    ASSERT_EQ (options.size(), 9);
    // Option 0 is order 8 with the name "256" and option 8 is order 16 with the name "65536".
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ (options[i]->getName(), juce::String (1 << (i + 8)));
        EXPECT_EQ (options[i]->value, (double) (i + 8));
    }

    // One wheel step moves a level by one decibel.
    EXPECT_NEAR (s.getCenterParameter().getStepSize (0, true) * s.getCenterParameter().getRange(), 1.0, 1e-12);
    EXPECT_NEAR (s.getRangeParameter().getStepSize (0, true) * s.getRangeParameter().getRange(), 1.0, 1e-12);
    EXPECT_NEAR (s.getSlopeParameter().getStepSize (0, true) * s.getSlopeParameter().getRange(), 1.0, 1e-12);
}

TEST (AnalyserSettings, AnOrderWithoutOptionIsAcceptedAndReadAsANumber)
{
    AnalyserSettings s;
    // Order 7 lies below the first option, which is 8, so there is no name to show and the text
    // falls back to the number. The size still follows as 2^7 = 128.
    s.getOrderParameter().setValue (7.0);
    EXPECT_EQ (s.getOrder(), 7);
    EXPECT_EQ (s.getFftSize(), 128);
    EXPECT_EQ (s.getOrderParameter().getValueText().getDoubleValue(), 7.0);
}

TEST (AnalyserSettings, TheAxisIsDrawableBeforeTheRateIsKnown)
{
    AnalyserSettings s;
    // The rate is still -1 here, and half of that could not serve as the end of a logarithmic
    // axis. Until a rate is set, 22050 Hz stands in as the top; afterwards it is half the rate.
    EXPECT_EQ (s.getTopFrequency(), 22050.0);
    EXPECT_TRUE (std::isfinite (s.positionOfFrequency (1000.0)));
    s.setSampleRate (96000.0);
    EXPECT_EQ (s.getTopFrequency(), 48000.0);
    EXPECT_NEAR (s.frequencyAt (0.0), 48000.0 / 2205.0, 1e-9);
}

TEST (AnalyserSettings, SmoothingPassesOnlyLower)
{
    struct Case { double smooth; std::vector<float> in, up, down; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With smoothing 1 an element becomes the smaller of itself and its finished neighbour. Going
    // up, 5 3 7 1 turns into 5 3 3 1, since 7 is cut to the 3 before it; going down from the end,
    // the last 1 pulls everything to 1. With smoothing 0 nothing changes.
    const Case cases[] = {
        { 1.0, { 0, 10, 0 }, { 0, 0, 0 }, { 0, 0, 0 } },
        { 0.0, { 0, 10, 0 }, { 0, 10, 0 }, { 0, 10, 0 } },
        { 1.0, { 5, 3, 7, 1 }, { 5, 3, 3, 1 }, { 1, 1, 1, 1 } },
        { 1.0, { 4 }, { 4 }, { 4 } },
    };

    for (const auto& c : cases)
    {
        AnalyserSettings s;
        s.getSmoothParameter().setValue (c.smooth);

        // Smoothing works in place, so both directions start from their own copy of the input.
        auto up = c.in;
        s.smoothBinsUp (up.data(), (int) up.size());
        EXPECT_EQ (up, c.up);

        auto down = c.in;
        s.smoothBinsDown (down.data(), (int) down.size());
        EXPECT_EQ (down, c.down);
        EXPECT_EQ (down.back(), c.in.back()) << "the last element never changes going down";
    }

    // Half way: a peak is pulled towards its smoothed neighbour by k = 0.5^0.1.
    AnalyserSettings s;
    s.getSmoothParameter().setValue (0.5);
    // k is about 0.933, so the 10 next to a 0 drops to about 0.067 * 10 = 0.67.
    const float k = (float) std::pow (0.5, 0.1);
    std::vector<float> v { 0, 10 };
    s.smoothBinsUp (v.data(), 2);
    EXPECT_FLOAT_EQ (v[1], (1.0f - k) * 10.0f);

    // As in SSE's minimum, the second operand survives a NaN.
    s.getSmoothParameter().setValue (0.0);
    // At smoothing 0 the neighbour has no weight, but 0 times NaN is still NaN, so the element
    // after the NaN is lost too.
    std::vector<float> n { 1, nan, 2 };
    s.smoothBinsUp (n.data(), 3);
    EXPECT_TRUE (std::isnan (n[1]));
    EXPECT_TRUE (std::isnan (n[2])) << "a NaN neighbour is carried on";
}

TEST (AnalyserSettings, RangeAndOrderBroadcastCenterDoesNot)
{
    struct Case { const char* name; bool broadcasts; };
    for (const auto& c : { Case { "range", true }, Case { "order", true }, Case { "center", false },
                           Case { "slope", false }, Case { "release", false } })
    {
        AnalyserSettings s;
        // Delivers anything still pending from construction before the counter is attached, so
        // that it is not counted.
        test::pumpMessages (20);
        ChangeCounter counter;
        s.addChangeListener (&counter);

        // Moves the named parameter to its maximum, or to its minimum if it is there already, so
        // that the value really changes. Range, for example, goes from 60 to 140.
        for (auto* p : s.getParameters())
            if (p->getName() == c.name)
                p->setValue (p->getValue() == p->getMaximum() ? p->getMinimum() : p->getMaximum());

        test::pumpMessages (50);
        EXPECT_EQ (counter.count > 0, c.broadcasts) << c.name;
        s.removeChangeListener (&counter);
    }
}

TEST (AnalyserSettings, XmlRoundTripKeepsEverySetting)
{
    AnalyserSettings a;
    // All seven values differ from the defaults, so a setting that is not stored would show up in
    // b as its default.
    a.getReleaseParameter().setValue (0.125);
    a.getCenterParameter().setValue (-12.5);
    a.getRangeParameter().setValue (96.0);
    a.getSlopeParameter().setValue (-3.0);
    a.getSmoothParameter().setValue (0.75);
    a.getOrderParameter().setValue (11.0);
    a.getRefreshRateParameter().setValue (60.0);

    juce::XmlElement element ("s");
    a.writeXmlContent (element, readmode::hostState);
    // Other children are allowed beside the parameters, so this is a lower bound; the count of
    // "parameter" elements below is exact.
    EXPECT_EQ (element.getNumChildElements() >= 7, true);
    int parameters = 0;
    for (auto* c : element.getChildWithTagNameIterator ("parameter"))
        parameters += c != nullptr ? 1 : 0;
    EXPECT_EQ (parameters, 7);

    AnalyserSettings b;
    b.readXmlContent (element, readmode::hostState, nullptr);

    const auto pa = a.getParameters();
    const auto pb = b.getParameters();
    ASSERT_EQ (pa.size(), pb.size());
    for (int i = 0; i < pa.size(); ++i)
        EXPECT_EQ (pb[i]->getValue(), pa[i]->getValue()) << pa[i]->getName();

    EXPECT_EQ (b.getSampleRate(), -1.0) << "the rate is not stored";
}

TEST (AnalyserSettings, StoredValuesOutOfRangeAreClamped)
{
    // A finite number outside the range goes to the nearer limit, so order 17 and even 1e300 give
    // 16, and -4 gives 1. Text that is not a finite number, such as "nan", "inf" or "abc", leaves
    // the default of 14.
    struct Case { const char* name; const char* stored; double expected; };
    const Case cases[] = {
        { "order", "0", 1.0 },       { "order", "17", 16.0 },     { "order", "30", 16.0 },
        { "order", "-4", 1.0 },      { "order", "1e300", 16.0 },  { "order", "nan", 14.0 },
        { "order", "inf", 14.0 },    { "order", "abc", 14.0 },    { "order", "9", 9.0 },
        { "refreshRate", "0", 1.0 }, { "refreshRate", "1000", 100.0 },
        { "center", "1e6", 150.0 },  { "center", "-1e6", -150.0 },
        { "range", "0", 0.1 },       { "range", "-20", 0.1 },     { "range", "500", 140.0 },
        { "slope", "99", 20.0 },     { "release", "2", 1.0 },     { "smooth", "-1", 0.0 },
    };

    for (const auto& c : cases)
    {
        // New settings for every case, so a rejected value shows the default and not what the case
        // before left behind.
        AnalyserSettings s;
        const auto xml = settingsElement (juce::String ("<parameter name=\"") + c.name + "\" value=\"" + c.stored + "\"/>");
        s.readXmlContent (*xml, readmode::hostState, nullptr);

        for (auto* p : s.getParameters())
        {
            if (p->getName() == c.name)
            {
                EXPECT_EQ (p->getValue(), c.expected) << c.name << " = " << c.stored;
            }
        }

        // These limits hold whichever parameter was stored. They keep the FFT size, a power of two
        // made from the order, at 2^16 = 65536 or less.
        EXPECT_GE (s.getOrder(), 1);
        EXPECT_LE (s.getOrder(), 16);
        EXPECT_LE (s.getFftSize(), 65536);
    }
}

TEST (AnalyserSettings, InstanceSettingsStoreTheNameBesideTheParameters)
{
    polyviewSettings a;
    EXPECT_TRUE (a.getInstanceNameObject().getName().startsWith ("instance-"));
    EXPECT_EQ (a.getInstanceNameObject().getName(), "instance-1") << "no analyser joins the unnamed group";

    a.getInstanceNameObject().setName ("drums");
    a.getSettings().getOrderParameter().setValue (12.0);

    juce::XmlElement element ("polyviewio");
    a.writeXmlContent (element, readmode::hostState);
    EXPECT_EQ (element.getStringAttribute ("name"), "drums");

    // Starts with a generated name and order 14, so "drums" and 12 can only have come from the
    // element.
    polyviewSettings b;
    b.readXmlContent (element, readmode::hostState, nullptr);
    EXPECT_EQ (b.getInstanceNameObject().getName(), "drums");
    EXPECT_EQ (b.getSettings().getOrder(), 12);
}
