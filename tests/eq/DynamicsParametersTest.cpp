// Parameters and stored form of the band detector, the saturation stages and the channel switch
// groups: names, kinds, ranges, texts, and what survives a write and a read.

#include "chain/MultiOverSampler.h"
#include "common/TestSupport.h"
#include "eq/ChannelSwitches.h"
#include "eq/Saturation.h"
#include "eq/StripComp.h"
#include "parameters/ParameterList.h"
#include "services/ModifierSeam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <atomic>
#include <limits>
#include <thread>
#include <memory>
#include <vector>

using namespace pallvenor;
using CS = ChannelSwitches;

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace
{
// One row of a parameter table. defaultValue is compared with both the declared default and the
// current value, and a null icon leaves the icon unchecked.
struct Expected
{
    Parameter* p;
    const char* name;
    double minimum, maximum, defaultValue;
    const char* icon;
};

// Compares each row with exact equality, so the owning object must be freshly built: a value set
// before the call would no longer equal the default. The assertion on a null pointer leaves this
// helper at once, so later rows are not looked at, while the failed expectations let the remaining
// checks run.
void expectParameters (std::initializer_list<Expected> rows)
{
    for (const auto& r : rows)
    {
        ASSERT_NE (r.p, nullptr) << r.name;
        EXPECT_EQ (r.p->getName(), r.name);
        EXPECT_EQ (r.p->getMinimum(), r.minimum) << r.name;
        EXPECT_EQ (r.p->getMaximum(), r.maximum) << r.name;
        EXPECT_EQ (r.p->getDefault(), r.defaultValue) << r.name;
        EXPECT_EQ (r.p->getValue(), r.defaultValue) << r.name;
        if (r.icon != nullptr)
        {
            EXPECT_EQ (r.p->getIconName(), r.icon) << r.name;
        }
    }
}

// Joins the text and number of every option as "name=value", in the order the parameter holds
// them. Comparing the whole array therefore checks order, names, values and count in one step; a
// switch gives { "off=0", "on=1" }.
juce::StringArray optionNames (const Parameter& p)
{
    juce::StringArray names;
    for (auto* o : p.getOptions())
        names.add (o->getName() + "=" + juce::String (o->value));
    return names;
}

// Looks at direct children only and returns the first match, or null when none has that name. The
// element still belongs to the parent, so the result must not outlive it.
const juce::XmlElement* parameterNamed (const juce::XmlElement& parent, const juce::String& name)
{
    for (auto* c : parent.getChildIterator())
        if (c->getTagName() == "parameter" && c->getStringAttribute ("name") == name)
            return c;
    return nullptr;
}

// A smoother with step s, started at 0 and driven towards 12: frames until it reaches 11.9.
int framesTo119 (double s)
{
    double v = 0;
    int n = 0;
    // Needs a step above 0: with s = 0 the value stays at 0 and the loop would not end. A step of
    // 1 lands on 12 at once and gives 1. A step of 0.5 passes 6, 9, 10.5, 11.25, 11.625 and
    // 11.8125 and ends at 11.90625, which is 7 frames.
    while (v < 11.9)
    {
        v = (1 - s) * v + s * 12;
        ++n;
    }
    return n;
}

juce::String twoDecimals (double v)
{
    // Rounds halves upwards before the text is made, so the digits don't depend on how the string
    // class rounds: 1.236 becomes 124.1, floor 124, and the text 1.24.
    return juce::String (std::floor (v * 100 + 0.5) / 100, 2);
}

// The left sign flips on every frame while its magnitude stays the same, and the right side holds
// half the level. A detector that works on magnitudes sees a constant level here, which makes its
// expected envelope easy to state.
std::unique_ptr<SSE2Buffer> steadyLevel (double level, int n)
{
    auto b = std::make_unique<SSE2Buffer> (n);
    for (int i = 0; i < n; ++i)
        (*b)[i] = makePair (level * (i % 2 ? 1 : -1), 0.5 * level);
    return b;
}

// Feeds the input as one block and takes lane 0 of each envelope frame. The envelope buffer starts
// without a size, and the loop relies on the size the detector leaves in it. The detector keeps
// its smoothing state between calls, so a second call on the same object continues from the last
// envelope value.
std::vector<double> envelopeOf (StripComp& d, const std::unique_ptr<SSE2Buffer>& in)
{
    SSE2Buffer env;
    d.computeEnvelope (*in, env);
    std::vector<double> out;
    for (int i = 0; i < env.getSize(); ++i)
        out.push_back (env[i][0]);
    return out;
}
} // namespace

//==============================================================================
TEST (StripCompParameters, KindsRangesDefaultsAndIcons)
{
    StripComp d;
    expectParameters ({
        { &d.getThresholdParameter(), "threshold", -50, 0, 0, "threshold" },
        { &d.getAttackParameter(), "attack", 0, 1, 0, "attack" },
        { &d.getReleaseParameter(), "release", 0, 1, 0.3, "release" },
        { &d.getMsParameter(), "ms", 0, 1, 0, "ms" },
        { &d.getRatioParameter(), "ratio", 0, 1, 0, "ratio" },
        { &d.getHardnessParameter(), "hardness", 0, 1, 0.75, "knee" },
        { &d.getMakeupParameter(), "makeup", 0, 36, 0, "makeup" },
        { &d.getMixParameter(), "mix", 0, 1, 1, "percentage" },
    });
    EXPECT_EQ (optionNames (d.getMsParameter()), (juce::StringArray { "L/R=0", "M/S=1" }));
    EXPECT_EQ (d.getMsParameter().getValueText(), "L/R");

    // The text is rounded to two decimals while the range is applied to the value itself: -80 is
    // stored as -50.
    d.getThresholdParameter().setValue (-12.345);
    EXPECT_EQ (d.getThresholdParameter().getValueText(), "-12.35db");
    d.getThresholdParameter().setValue (-80);
    EXPECT_EQ (d.getThreshold(), -50) << "held to its range";
    // The ratio setting is a position from 0 to 1 and not the ratio itself; the middle position
    // reads as 2.00:1.
    d.getRatioParameter().setValue (0.5);
    EXPECT_EQ (d.getRatioParameter().getValueText(), "2.00:1");
    d.getMakeupParameter().setValue (6);
    EXPECT_EQ (d.getMakeupParameter().getValueText(), "6.00db");
}

TEST (StripCompParameters, AttackAndReleaseReadOutsShowTheirTimes)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (double v : { 0.0, 0.125, 0.3, 0.8, 1.0 })
        {
            StripComp d;
            d.setSampleRate (rate);
            d.getAttackParameter().setValue (v);
            d.getReleaseParameter().setValue (v);

            // Steps from the settings, independently of the detector, limited to one frame.
            const double scale = 88200 / rate;
            // The exponents give steps for a rate of 88200, and scale converts them: a lower rate
            // has fewer frames, so each must move further. At 44100 scale is 2, and attack 0 gives
            // g = 2, which is more than a whole step.
            const double g = (1 - std::pow (0.99 * v, 0.007)) * scale, l = (1 - std::pow (0.6 * v, 0.0001)) * scale;
            // Blends from the fast step g to the slow step l as the setting grows, by its square
            // root. The limit matters at low rates: at 44100 and attack 0 the raw step 2 becomes
            // 1, one frame reaches 12, and 1 / 44100 s reads as 0.02ms. At 192000 the step is
            // about 0.459, which takes 8 frames and reads as 0.04ms.
            const double sa = std::min (1.0, (1 - std::sqrt (v)) * g + std::sqrt (v) * l);
            // The added 0.001 keeps the base above 0 at release 0. Without it the power would be 0
            // and the release instant; with it the step at 88.2 kHz is about 0.00069, roughly 6930
            // frames or 79 ms.
            const double sr = std::min (1.0, (1 - std::pow (0.95 * v + 0.001, 0.0001)) * scale);

            const auto percent = juce::String (v * 100, 2) + "%";
            const auto attackText = d.getAttackParameter().getValueText();
            const auto releaseText = d.getReleaseParameter().getValueText();
            // The whole text is compared, so the frame count must agree to within what two
            // decimals of a millisecond can show. The setting itself is printed as a percentage,
            // 0.125 as 12.50%.
            EXPECT_EQ (attackText, percent + " (" + twoDecimals (framesTo119 (sa) / rate * 1000) + "ms)") << rate << " " << v;
            EXPECT_EQ (releaseText, percent + " (" + twoDecimals (framesTo119 (sr) / rate * 1000) + "ms)") << rate << " " << v;
        }

    StripComp d;
    // Asked directly, the detector returns an empty text for parameters it has no special reading
    // for, and the parameter then shows its ordinary text, as the threshold does below.
    EXPECT_EQ (d.getText (d.getThresholdParameter()), "") << "the detector reads out only attack and release";
    EXPECT_EQ (d.getText (d.getMixParameter()), "");
    EXPECT_EQ (d.getThresholdParameter().getValueText(), "0.00db") << "other parameters keep their own texts";
    EXPECT_EQ (d.getReleaseParameter().getValueText(), "30.00% (0.00ms)") << "no rate yet: no time, and no endless count";
}

TEST (StripCompParameters, StoredSettingsRoundTripThroughTheBandsList)
{
    StripComp a;
    a.setSampleRate (48000);
    a.getThresholdParameter().setValue (-23.5);
    a.getAttackParameter().setValue (0.15);
    a.getReleaseParameter().setValue (0.62);

    // The band lists these three among its own parameters.
    ParameterList bandList (false);
    // The list's name becomes the tag under which its values are written, so the list that reads
    // them back must carry the same name.
    bandList.setName ("parameters");
    bandList.addParameter (&a.getThresholdParameter());
    bandList.addParameter (&a.getAttackParameter());
    bandList.addParameter (&a.getReleaseParameter());

    juce::XmlElement state ("band");
    bandList.writeXml (state, readmode::hostState);
    const auto* element = findChildExact (state, "parameters");
    ASSERT_NE (element, nullptr);
    ASSERT_NE (parameterNamed (*element, "threshold"), nullptr);
    // The comparison is exact, so the stored text must keep enough digits for 0.15 to come back as
    // the same double.
    EXPECT_EQ (parameterNamed (*element, "attack")->getDoubleAttribute ("value"), 0.15);

    StripComp b;
    b.setSampleRate (48000);
    ParameterList otherList (false);
    otherList.setName ("parameters");
    // The casts give the initializer list one common element type. The order of adding matches the
    // first list.
    for (auto* p : { (Parameter*) &b.getThresholdParameter(), (Parameter*) &b.getAttackParameter(), (Parameter*) &b.getReleaseParameter() })
        otherList.addParameter (p);
    otherList.restoreFromXml (state, readmode::preset, nullptr);

    EXPECT_EQ (b.getThreshold(), -23.5);
    EXPECT_EQ (b.getAttack(), 0.15);
    EXPECT_EQ (b.getRelease(), 0.62);
    const auto in = steadyLevel (0.4, 300);
    // Equal settings must also give equal processing, frame for frame. Neither detector has run
    // before this line, so both envelopes start from the same state; an earlier run on one of them
    // would leave history and break the equality.
    EXPECT_EQ (envelopeOf (a, in), envelopeOf (b, in));
    EXPECT_EQ (a.getAttackParameter().getValueText(), b.getAttackParameter().getValueText());
}

TEST (StripCompParameters, StoredValuesOutsideTheRangesAreHeldToThem)
{
    auto stored = test::parseXml (R"(<s><parameter name="threshold" value="-1e9"/><parameter name="attack" value="7"/>)"
                                  R"(<parameter name="release" value="-3"/></s>)");
    StripComp d;
    d.setSampleRate (44100);
    // Restores each parameter on its own from the stored element, without a list around it. The
    // three values lie far outside: -1e9 ends at -50, 7 at 1 and -3 at 0.
    for (auto* p : { (Parameter*) &d.getThresholdParameter(), (Parameter*) &d.getAttackParameter(), (Parameter*) &d.getReleaseParameter() })
        p->restoreFromParameterXml (*stored, readmode::preset, nullptr, {});

    EXPECT_EQ (d.getThreshold(), -50);
    EXPECT_EQ (d.getAttack(), 1);
    EXPECT_EQ (d.getRelease(), 0);
    const auto c = d.getCoefficients();
    // The smoother computes (1 - s) * v + s * x, which stays between its old value and the new
    // input only for s from 0 to 1. A larger step would overshoot, and at 44.1 kHz the rate factor
    // of 2 can push a raw step past 1.
    EXPECT_TRUE (c.attackStep >= 0 && c.attackStep <= 1);
    EXPECT_TRUE (c.releaseStep >= 0 && c.releaseStep <= 1);
    for (double e : envelopeOf (d, steadyLevel (2.0, 64)))
        ASSERT_TRUE (std::isfinite (e) && e >= 0);
    // Attack 1 is the slowest setting, so this read-out has the longest attack time to count; it
    // must still come out as a finite number.
    EXPECT_FALSE (d.getAttackParameter().getValueText().contains ("inf"));
}

TEST (StripCompParameters, ParameterChangesTakeEffectAtTheNextBlock)
{
    StripComp d;
    d.setSampleRate (88200);
    d.getThresholdParameter().setValue (-20);
    const auto in = steadyLevel (1.0, 4); // 20 dB above the threshold
    const auto first = envelopeOf (d, in);
    // Full scale is 0 dB, so a threshold of -20 leaves 20 dB above it. At 88.2 kHz the rate factor
    // is 1 and attack 0 gives a step of exactly 1, hence no approach over several frames.
    EXPECT_NEAR (first[0], 20, 1e-9) << "attack 0 at 88.2 kHz: instant";

    d.getThresholdParameter().setValue (-6);
    d.getReleaseParameter().setValue (0);
    const auto second = envelopeOf (d, in);
    const double sr = 1 - std::pow (0.001, 0.0001);
    // The detector starts this block at 20, left over from the first, and now aims at 6 because
    // the threshold is -6. With release 0 the step is about 0.00069, so the first frame is 20 - 14
    // * 0.00069, near 19.990. The default release of 0.3 would give about 19.998, far outside the
    // tolerance.
    EXPECT_NEAR (second[0], (1 - (1 - sr)) * 6 + (1 - sr) * 20, 1e-9) << "falls with the new release step";
}

//==============================================================================
TEST (SaturationParameters, ListOrderKindsAndOptions)
{
    Saturation s;
    auto& list = s.getParameterList();
    EXPECT_EQ (list.getName(), "parameters");
    ASSERT_EQ (list.getNumParameters(), 3);
    // The positions are compared by address, so the list must hold the stage's own parameter
    // objects and not copies of them.
    EXPECT_EQ (list.getParameter (0), &s.getThresholdParameter());
    EXPECT_EQ (list.getParameter (1), &s.getTypeParameter());
    EXPECT_EQ (list.getParameter (2), &s.getMixParameter());

    expectParameters ({
        { &s.getThresholdParameter(), "threshold", -128, 128, 0, nullptr },
        { &s.getTypeParameter(), "type", 0, 3, 3, nullptr },
        { &s.getMixParameter(), "mix", 0, 1, 0, nullptr },
    });
    EXPECT_EQ (s.getTypeParameter().getLongName(), "saturation type");
    EXPECT_EQ (optionNames (s.getTypeParameter()), (juce::StringArray { "Off=0", "Soft=1", "Agressive=2", "Full=3" }));
    EXPECT_EQ (s.getTypeParameter().getValueText(), "Full");
    // A type in between goes to the nearest option: 2.4 becomes 2, and its text is that option's
    // name.
    s.setType (2.4);
    EXPECT_EQ (s.getTypeParameter().getValueText(), "Agressive");
    s.setMix (0.25);
    EXPECT_EQ (s.getMixParameter().getValueText(), "25.00%");
}

TEST (SaturationParameters, StoredStageRoundTripsAndProcessesAlike)
{
    Saturation a;
    a.setType (Saturation::soft);
    a.setMix (0.8);
    a.setThreshold (-12);

    juce::XmlElement state ("stage");
    a.getParameterList().writeXml (state, readmode::hostState);

    Saturation b;
    b.getParameterList().restoreFromXml (state, readmode::preset, nullptr);
    EXPECT_EQ (b.getType(), Saturation::soft);
    EXPECT_EQ (b.getMix(), 0.8);
    EXPECT_EQ (b.getThreshold(), -12);

    // Both stages get their rate only after the settings are in place, and neither has processed
    // anything, so any difference in output must come from the stored values.
    a.sampleRateChanged (48000);
    b.sampleRateChanged (48000);
    SSE2Buffer x (256), y (256);
    for (int i = 0; i < 256; ++i)
        x[i] = y[i] = makePair (0.6 * std::sin (0.05 * i), 0.3 * std::cos (0.02 * i));
    a.processOversampled (x);
    b.processOversampled (y);
    // Compares the bytes, which is stricter than comparing numbers: even a last-bit difference or
    // a zero of the other sign would fail.
    EXPECT_EQ (std::memcmp (x.getData(), y.getData(), sizeof (pair) * 256), 0);
}

TEST (SaturationParameters, HostileStoredValuesStaySafe)
{
    auto stored = test::parseXml (R"(<s><parameters name="parameters"><parameter name="type" value="2.6"/>)"
                                  R"(<parameter name="mix" value="40"/><parameter name="threshold" value="nan"/></parameters></s>)");
    Saturation s, reference;
    s.getParameterList().restoreFromXml (*stored, readmode::preset, nullptr);
    EXPECT_EQ (s.getType(), 3) << "a type is a whole option";
    EXPECT_EQ (s.getThreshold(), 0) << "an unreadable value keeps the current one";

    // The stored mix of 40 is judged by what it does. The reference stage has type 3, mix 1 and
    // the same untouched threshold of 0, so the outputs agree only if 40 is held to 1.
    reference.setType (3);
    reference.setMix (1);
    s.sampleRateChanged (44100);
    reference.sampleRateChanged (44100);
    SSE2Buffer x (128), y (128);
    for (int i = 0; i < 128; ++i)
        x[i] = y[i] = makePair (0.9 * std::sin (0.1 * i), -0.4);
    s.processOversampled (x);
    reference.processOversampled (y);
    EXPECT_EQ (std::memcmp (x.getData(), y.getData(), sizeof (pair) * 128), 0) << "a stored mix above 1 acts as 1";
}

TEST (SaturationParameters, RunsAtTheRateOfTheOversamplerInForce)
{
    Saturation s;
    // No rate is known before the first prepareToPlay, and the stage reports 0 until then.
    EXPECT_EQ (s.getProcessingRate(), 0);
    s.getRealtimeOversampler().setRatioExponent (3);
    s.prepareToPlay (44100, 256);
    // The exponent counts doublings: 3 means 2 * 2 * 2 = 8 times the host rate, here 352800. It is
    // set before prepareToPlay, and the stage has the resulting rate as soon as that call returns.
    EXPECT_EQ (s.getProcessingRate(), 8 * 44100.0);

    // The offline settings, not in force while playing, announce another rate: it is not taken.
    s.getOfflineOversampler().setSync (false);
    s.getOfflineOversampler().setRatioExponent (1);
    EXPECT_EQ (s.getProcessingRate(), 8 * 44100.0);

    s.setNonRealtime (true);
    // Switching to offline rendering brings the other oversampler into force, with exponent 1 and
    // so 88200. Switching back must restore the realtime rate without a new prepareToPlay.
    EXPECT_EQ (s.getProcessingRate(), 2 * 44100.0) << "rendering offline";
    s.setNonRealtime (false);
    EXPECT_EQ (s.getProcessingRate(), 8 * 44100.0);

    s.prepareToPlay (48000, 256);
    EXPECT_EQ (s.getProcessingRate(), 8 * 48000.0);
}

TEST (SaturationParameters, AStageThroughTheElementRoad)
{
    // A new stage ("Full", mix 0) passes the signal; with mix it adds its one-sided part.
    for (double mixValue : { 0.0, 1.0 })
    {
        Saturation s;
        s.setMix (mixValue);
        s.prepareToPlay (48000, 128);
        juce::AudioBuffer<float> block (2, 128);
        for (int i = 0; i < 128; ++i)
        {
            block.setSample (0, i, (float) (0.5 * std::sin (0.05 * i)));
            block.setSample (1, i, (float) (0.25 * std::cos (0.03 * i)));
        }
        // Processing happens in place, so the input has to be copied first or there would be
        // nothing left to compare with.
        const juce::AudioBuffer<float> in (block);
        s.processBlockLocked (block);
        for (int i = 0; i < 128; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                // With mix 0 every sample must come back exactly, so the road may add neither
                // delay nor rounding. With mix 1 a sample may rise but not fall, apart from 1e-6
                // for float rounding.
                if (mixValue == 0)
                    ASSERT_EQ (block.getSample (ch, i), in.getSample (ch, i)) << ch << " " << i;
                else
                    ASSERT_GE (block.getSample (ch, i), in.getSample (ch, i) - 1e-6f) << ch << " " << i;
            }
    }
}

TEST (SaturationParameters, StoredElementRoundTrip)
{
    Saturation a, b;
    a.setType (Saturation::agressive);
    a.setMix (0.4);
    a.setThreshold (7);
    // The wet parameter is not one of the three in the stage's own list, so this value shows that
    // the element stores more than that list.
    a.getWetParameter().setValue (0.5);

    juce::XmlElement scene ("scene");
    a.writeXml (scene, readmode::hostState);
    ASSERT_EQ (scene.getNumChildElements(), 1);
    // Reading takes the parent, just as writing did, and the stage finds its own element among the
    // children.
    b.readXml (scene, readmode::preset, nullptr);
    EXPECT_EQ (b.getType(), Saturation::agressive);
    EXPECT_EQ (b.getMix(), 0.4);
    EXPECT_EQ (b.getThreshold(), 7);
    EXPECT_EQ (b.getWetParameter().getValue(), 0.5);
}

//==============================================================================
TEST (ChannelSwitchesParameters, NamesKindsAndSettings)
{
    // The first flag is the starting state of the switches and the second that of radio mode: proc
    // starts with its switches on and radio mode off, listen the other way round.
    CS proc ("proc", true, false), listen ("listen", false, true);

    juce::Array<Parameter*> switches;
    proc.getParameters (switches);
    ASSERT_EQ (switches.size(), 5);
    const char* names[] = { "procleft", "procright", "procmid", "procside", "procall" };
    const char* longNames[] = { "Left", "Right", "Mid", "Side", "All" };
    const char* icons[] = { "c_left", "c_right", "c_mid", "c_side", "c_all" };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (switches[i]->getName(), names[i]);
        EXPECT_EQ (switches[i]->getLongName(), longNames[i]);
        EXPECT_EQ (switches[i]->getIconName(), icons[i]);
        EXPECT_FALSE (switches[i]->isUndoable());
        EXPECT_EQ (switches[i]->getRecalculator(), &proc);
        EXPECT_EQ (switches[i]->getValue(), 1);
        EXPECT_EQ (optionNames (*switches[i]), (juce::StringArray { "off=0", "on=1" }));
        // Switches are looked up by the bare channel key, while their parameter names carry the
        // group's prefix: the key "mid" leads to "procmid". The lookup is exact about case too,
        // and an unknown key gives null.
        EXPECT_EQ (proc.getSwitch (CS::getChannelNames()[i]), switches[i]);
    }
    EXPECT_EQ (proc.getSwitch ("procmid"), nullptr) << "keys carry no prefix";
    EXPECT_EQ (proc.getSwitch ("Mid"), nullptr);
    EXPECT_EQ (proc.getSwitch (""), nullptr);

    expectParameters ({
        { &proc.getMsRatioParameter(), "msRatio", -1, 1, 0, "listen" },
        { &proc.getRadioModeParameter(), "radioMode", 0, 1, 0, nullptr },
        { &proc.getFollowMasterParameter(), "followMaster", 0, 1, 0, nullptr },
        { &listen.getRadioModeParameter(), "radioMode", 0, 1, 1, nullptr },
    });
    EXPECT_TRUE (proc.getMsRatioParameter().isUndoable());
    EXPECT_EQ (listen.getValue (CS::all), 0);
    EXPECT_EQ (listen.getSwitchName (CS::all), "listenall");
    EXPECT_EQ (proc.getName(), "proc");

    // The group's help text is put in front of each switch's long name, with nothing in between.
    proc.setHelpText ("Pallvenor");
    EXPECT_EQ (proc.getSwitch ("mid")->getHelpText(), "PallvenorMid");
    EXPECT_EQ (proc.getSwitch ("all")->getHelpText(), "PallvenorAll");
}

TEST (ChannelSwitchesParameters, ASwitchChangedLikeAnEditorDoesRunsTheRadioLogicWithTheLiveKeys)
{
    CS view ("view", true, false);
    {
        // The held keys are replaced only until the closing brace, so each block states the keys
        // that its own change is made with.
        const ModifierSeam::ScopedKeys none (juce::ModifierKeys {});
        view.getSwitch ("mid")->setValue (0);
    }
    EXPECT_EQ (view.getValue (CS::mid), 0) << "radio mode off: a plain toggle";
    EXPECT_EQ (view.getValue (CS::side), 1);

    view.getSwitch ("mid")->setValue (1);
    {
        const ModifierSeam::ScopedKeys shift (juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
        // The value written is 0, yet side ends as 1 and the other four as 0. In radio behaviour
        // the change only tells which switch was clicked, and that one is left on alone.
        view.getSwitch ("side")->setValue (0);
    }
    for (int c = 0; c < CS::numChannels; ++c)
        EXPECT_EQ (view.getValue (c), c == CS::side ? 1 : 0) << "shift: radio, the clicked switch alone on";
}

TEST (ChannelSwitchesParameters, XmlFormAndRoundTrip)
{
    const ModifierSeam::ScopedKeys none (juce::ModifierKeys {});
    CS a ("proc", true, false);
    // Mid and left are switched off while radio mode is still off, so each change stays a plain
    // one. Radio mode is turned on only afterwards.
    a.setValue (CS::mid, 0);
    a.setValue (CS::left, 0);
    a.getMsRatioParameter().setValue (-0.25);
    a.getRadioModeParameter().setValue (1);
    a.getFollowMasterParameter().setValue (1);

    juce::XmlElement scene ("scene");
    a.writeXml (scene, readmode::hostState);
    ASSERT_EQ (scene.getNumChildElements(), 1);
    const auto* element = scene.getChildElement (0);
    // The tag carries the group's name, so several groups can be stored under one parent; the type
    // attribute is the same without that name.
    EXPECT_EQ (element->getTagName(), "procchannelswitches");
    EXPECT_EQ (element->getStringAttribute ("type"), "channelswitches");
    EXPECT_EQ (element->getStringAttribute ("id"), a.getIdText());

    juce::StringArray order;
    for (auto* c : element->getChildIterator())
        order.add (c->getTagName() + ":" + c->getStringAttribute ("name"));
    // The stored order begins with the all switch and differs from the order getParameters gives,
    // which begins with left. The stored names carry the prefix only for the switches.
    EXPECT_EQ (order, (juce::StringArray { "parameter:procall", "parameter:procmid", "parameter:procside", "parameter:procleft",
                                           "parameter:procright", "parameter:msRatio", "parameter:radioMode",
                                           "parameter:followMaster" }));

    CS b ("proc", true, false);
    b.readXml (scene, readmode::preset, nullptr);
    EXPECT_EQ (b.getId(), a.getId());
    for (int c = 0; c < CS::numChannels; ++c)
        EXPECT_EQ (b.getValue (c), a.getValue (c)) << c;
    EXPECT_EQ (b.getMsRatio(), -0.25);
    EXPECT_TRUE (b.getRadioMode());
    EXPECT_TRUE (b.getFollowMaster());

    CS other ("view", true, false);
    // Mid is 0 in the stored element and 1 in a new group, so taking over the wrong element would
    // show here.
    other.readXml (scene, readmode::preset, nullptr);
    EXPECT_EQ (other.getValue (CS::mid), 1) << "another group's element is not this group's";
}

TEST (ChannelSwitchesParameters, ReadingNeverRunsTheRadioLogic)
{
    const ModifierSeam::ScopedKeys none (juce::ModifierKeys {});
    auto stored = test::parseXml (
        R"(<scene><viewchannelswitches type="channelswitches">)"
        R"(<parameter name="viewall" value="0"/><parameter name="viewmid" value="1"/><parameter name="viewside" value="1"/>)"
        R"(<parameter name="viewleft" value="0"/><parameter name="viewright" value="0"/>)"
        R"(<parameter name="radioMode" value="1"/></viewchannelswitches></scene>)");

    // All switches start on, so the stored zeros are real changes and not values that were there
    // already.
    CS view ("view", true, false);
    juce::UndoManager history;
    history.beginNewTransaction();
    // In radio mode a click on side would switch mid off. Reading has to bypass that, or a stored
    // state with two switches on could not be restored.
    view.readXml (*stored, readmode::preset, &history);
    EXPECT_EQ (view.getValue (CS::mid), 1);
    EXPECT_EQ (view.getValue (CS::side), 1) << "two switches stay on in radio mode";
    EXPECT_EQ (view.getValue (CS::all), 0);
    EXPECT_TRUE (view.getRadioMode());

    // The switches are not undoable: undoing the read gives back radio mode only.
    history.undo();
    EXPECT_FALSE (view.getRadioMode());
    EXPECT_EQ (view.getValue (CS::side), 1);
    // The all switch is the telling one: it was 1 before the read, so 0 after the undo shows that
    // the switches were left out of the history. Side was 1 before and after.
    EXPECT_EQ (view.getValue (CS::all), 0);

    // After the read the group runs its logic again.
    view.getRadioModeParameter().setValue (1);
    // Radio mode was undone above and has to be turned on again first. Left goes from 0 to 1, and
    // mid and side, still on from the read, must go off.
    view.getSwitch ("left")->setValue (1);
    for (int c = 0; c < CS::numChannels; ++c)
        EXPECT_EQ (view.getValue (c), c == CS::left ? 1 : 0);
}

TEST (ChannelSwitchesParameters, HostileStoredValuesKeepTheMonitorSafe)
{
    auto stored = test::parseXml (
        R"(<s><listenchannelswitches><parameter name="listenall" value="nan"/><parameter name="listenside" value="1"/>)"
        R"(<parameter name="msRatio" value="-400"/><parameter name="radioMode"/></listenchannelswitches></s>)");
    CS listen ("listen", false, true);
    // Set by hand because the group starts with its switches off; only then can an ignored "nan"
    // be told from a reset to the starting value.
    listen.setValue (CS::all, 1);
    listen.readXml (*stored, readmode::hostState, nullptr);
    EXPECT_EQ (listen.getValue (CS::all), 1) << "an unreadable value keeps the current one";
    EXPECT_TRUE (listen.getRadioMode());

    juce::AudioBuffer<float> frame (2, 2);
    frame.setSample (0, 0, 0.5f);
    frame.setSample (1, 0, -0.5f);
    frame.setSample (0, 1, 1.0f);
    frame.setSample (1, 1, 0.0f);
    listen.monitor (frame);
    for (int i = 0; i < 2; ++i)
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_TRUE (std::isfinite (frame.getSample (ch, i)));
    // The first frame has no mid, as 0.5 + -0.5 = 0, and consists of side alone. At a balance of
    // -1 its 0.5 comes out as 10, twenty times as much; a balance of -400 taken as it stands would
    // not give that value.
    EXPECT_FLOAT_EQ (frame.getSample (0, 0), 10.0f) << "the balance is held to -1 .. 1";
}

//==============================================================================
TEST (DynamicsConcurrency, AudioSideReadsWhileTheEditorChangesSettings)
{
    StripComp detector;
    detector.setSampleRate (96000);
    Saturation stage;
    stage.setMix (0.5);
    stage.sampleRateChanged (96000);
    CS listen ("listen", false, true);
    listen.setValue (CS::all, 1);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    // A plain bool is enough: only the audio thread touches it while running, and the test reads
    // it after join. The block counter is atomic because this thread polls it during the run.
    bool finite = true;

    std::thread audio ([&] {
        SSE2Buffer in (256), env, work (256);
        juce::AudioBuffer<float> frame (2, 256);
        for (int i = 0; i < 256; ++i)
            in[i] = makePair (std::sin (0.07 * i), 0.5 * std::cos (0.03 * i));

        while (! stop.load())
        {
            detector.computeEnvelope (in, env);
            // The stage works in place, so every round starts from a new copy. Otherwise the
            // saturated output would be fed in again and again.
            std::memcpy (work.getData(), in.getData(), sizeof (pair) * 256);
            stage.processOversampled (work, nullptr);
            for (int i = 0; i < 256; ++i)
            {
                // Lane 1 holds the left channel and lane 0 the right, so the lanes go into the
                // frame crosswise.
                frame.setSample (0, i, (float) work[i][1]);
                frame.setSample (1, i, (float) work[i][0]);
            }
            listen.monitor (frame);
            for (int i = 0; i < 256; ++i)
                finite = finite && std::isfinite (env[i][0]) && std::isfinite (frame.getSample (0, i));
            ++blocks;
        }
    });

    // A user change depends on the held keys, so they are fixed to none for the whole loop.
    const ModifierSeam::ScopedKeys none (juce::ModifierKeys {});
    // Goes on until 2000 changes are made and 20 blocks have run, whichever takes longer, so a
    // slowly starting audio thread still overlaps with the changes.
    for (int i = 0; i < 2000 || blocks.load() < 20; ++i)
    {
        // The remainders have different lengths (50, 10, 7, 4, 5, 3), so the settings meet in
        // changing combinations and stay within their ranges: threshold 0 to -49, mix 0 to 1,
        // balance -1 to 1.
        detector.setThreshold (-(i % 50));
        detector.setAttack ((i % 10) / 10.0);
        detector.setRelease ((i % 7) / 7.0);
        stage.setType (i % 4);
        stage.setMix ((i % 5) / 4.0);
        listen.setValueFromUser (i % CS::numChannels, 1);
        listen.getMsRatioParameter().setValue ((i % 3) - 1.0);
    }

    // The flag must be set before join, as the audio loop has no other way to end.
    stop = true;
    audio.join();
    EXPECT_TRUE (finite);
    EXPECT_GE (blocks.load(), 20);
}
