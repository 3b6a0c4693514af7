/*
 * Checks groups of channel switches on two levels, plus the encode and decode steps that let a
 * filter work on one channel view of a stereo pair. State set through setValue goes in directly,
 * while click goes through setValueFromUser under simulated keys, which is where radio behaviour
 * and partner updates come in. The monitor tests then push short stereo frames through a group and
 * compare both output channels. Partner tests share one fixture whose view and listen groups point
 * at each other, and build a new one per scenario so that no state carries over.
 */
#include "eq/ChannelSwitches.h"
#include "services/ModifierSeam.h"
#include "ui/TarvilLook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace pallvenor;
using CS = ChannelSwitches;

namespace
{
// Checks both directions: the listed channels must be on and the unlisted ones off, so a stray
// extra switch fails too.
void expectSwitches (const CS& g, std::initializer_list<int> on)
{
    for (int c = 0; c < CS::numChannels; ++c)
    {
        const bool expected = std::find (on.begin(), on.end(), c) != on.end();
        EXPECT_EQ (g.isOn (c), expected) << g.getName() << " " << CS::getChannelNames()[c];
    }
}

// Goes through setValue rather than a click, so radio rules do not interfere and even an exclusive
// group can be given no switch or several. The monitor rows depend on this.
void setOnly (CS& g, std::initializer_list<int> on)
{
    for (int c = 0; c < CS::numChannels; ++c)
        g.setValue (c, 0);
    for (int c : on)
        g.setValue (c, 1);
}

// A click on a switch with the given keys held.
void click (CS& g, int channel, double value, CS::Modifiers keys = {})
{
    juce::ModifierKeys m;
    if (keys.shift)
        m = m.withFlags (juce::ModifierKeys::shiftModifier);
    if (keys.alt)
        m = m.withFlags (juce::ModifierKeys::altModifier);
    // Has to be a named object that lives past the next call. An unnamed temporary would be
    // destroyed at the end of this statement, before the click reads the keys.
    const ModifierSeam::ScopedKeys held (m);
    g.setValueFromUser (channel, value);
}

// Each pair is one sample, left then right, so the buffer is as long as the list. Channel 0
// receives the left values.
juce::AudioBuffer<float> frameOf (std::initializer_list<std::pair<float, float>> samples)
{
    juce::AudioBuffer<float> b (2, (int) samples.size());
    int i = 0;
    for (auto [l, r] : samples)
    {
        b.setSample (0, i, l);
        b.setSample (1, i, r);
        ++i;
    }
    return b;
}

// The scene's three groups: "listen" exclusive with only "all" on, partners of "view".
struct SceneGroups
{
    CS proc { "proc", true, false };
    CS view { "view", true, false };
    CS listen { "listen", false, true };

    SceneGroups()
    {
        // The link is made in both directions, so a click in either group can reach the other.
        // proc stays without partners.
        view.addPartner (&listen);
        listen.addPartner (&view);
        listen.setValue (CS::all, 1);
    }
};
} // namespace

TEST (ChannelSwitchesTest, MonitorPlaysWhatTheSwitchSelects)
{
    struct Row { std::initializer_list<int> on; double balance; float l, r, outL, outR; };
    // Expected gains come from 0.1 raised to the balance. At balance 1, mid is divided by 0.1 and
    // side multiplied by it; at -1 the roles swap. For 0.25 and 0.5, mid is the unhalved sum 0.75,
    // giving 7.5 at balance 1, and side is left minus right, -0.25, giving -0.025.
    const float tenth = (float) std::pow (0.1, 1.0), ten = (float) (1.0 / std::pow (0.1, 1.0));
    // The last three rows fix the precedence when several switches are on: side beats mid, mid
    // beats left, and left beats right and all. With 0.5 and 0.25, side plus mid yields 0.25, the
    // difference, not the sum 0.75. No switch on behaves like all.
    const Row rows[] = {
        { { CS::all }, 0, 0.3f, -0.7f, 0.3f, -0.7f },
        { {}, 0, 0.3f, -0.7f, 0.3f, -0.7f },
        { { CS::left }, 0, 0.3f, -0.7f, 0.3f, 0.3f },
        { { CS::right }, 0, 0.3f, -0.7f, -0.7f, -0.7f },
        { { CS::mid }, 0, 1.0f, 1.0f, 2.0f, 2.0f },
        { { CS::side }, 0, 1.0f, -1.0f, 2.0f, 2.0f },
        { { CS::mid }, 1, 0.25f, 0.5f, 0.75f * ten, 0.75f * ten },
        { { CS::mid }, -1, 0.25f, 0.5f, 0.75f * tenth, 0.75f * tenth },
        { { CS::side }, 1, 0.25f, 0.5f, -0.25f * tenth, -0.25f * tenth },
        { { CS::side }, -1, 0.25f, 0.5f, -0.25f * ten, -0.25f * ten },
        { { CS::side, CS::mid }, 0, 0.5f, 0.25f, 0.25f, 0.25f },
        { { CS::mid, CS::left }, 0, 0.5f, 0.25f, 0.75f, 0.75f },
        { { CS::left, CS::right, CS::all }, 0, 0.5f, 0.25f, 0.5f, 0.5f },
    };

    for (const auto& row : rows)
    {
        CS g ("listen", false, true);
        setOnly (g, row.on);
        g.getMsRatioParameter().setValue (row.balance);
        auto frame = frameOf ({ { row.l, row.r }, { row.l, row.r } });
        g.monitor (frame);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_FLOAT_EQ (frame.getSample (0, i), row.outL) << "row with balance " << row.balance;
            EXPECT_FLOAT_EQ (frame.getSample (1, i), row.outR);
        }
    }
}

TEST (ChannelSwitchesTest, NewListenGroupLeavesFrameUntouched)
{
    SceneGroups s;
    expectSwitches (s.listen, { CS::all });
    EXPECT_TRUE (s.listen.getRadioMode());
    // A NaN sample shows that the data passes through without arithmetic or sanitising. It needs
    // isnan below because NaN never compares equal to itself.
    auto frame = frameOf ({ { 0.1f, 0.2f }, { -0.3f, std::numeric_limits<float>::quiet_NaN() } });
    s.listen.monitor (frame);
    EXPECT_EQ (frame.getSample (0, 0), 0.1f);
    EXPECT_EQ (frame.getSample (1, 0), 0.2f);
    EXPECT_EQ (frame.getSample (0, 1), -0.3f);
    EXPECT_TRUE (std::isnan (frame.getSample (1, 1)));

    juce::AudioBuffer<float> cleared (2, 4);
    cleared.clear();
    s.listen.monitor (cleared);
    // JUCE marks a buffer as cleared and may skip work on it while the flag is set. Monitoring
    // must drop the flag even when the samples stay as they were.
    EXPECT_FALSE (cleared.hasBeenCleared());

    juce::AudioBuffer<float> mono (1, 3);
    mono.clear();
    // Side needs both channels, so selecting it first makes the mono case meaningful; with all on,
    // monitor would leave the samples alone anyway.
    click (s.listen, CS::side, 1, {});
    s.listen.monitor (mono); // needs two channels; must not touch memory it does not have
    EXPECT_EQ (mono.getSample (0, 0), 0.0f);
}

TEST (ChannelSwitchesTest, ExclusiveGroupKeepsExactlyTheClickedSwitch)
{
    SceneGroups s;
    click (s.listen, CS::left, 1, {});
    expectSwitches (s.listen, { CS::left });

    auto frame = frameOf ({ { 0.4f, -0.9f } });
    s.listen.monitor (frame);
    EXPECT_EQ (frame.getSample (1, 0), 0.4f);

    // A click cannot switch the only switch off.
    click (s.listen, CS::left, 0, {});
    expectSwitches (s.listen, { CS::left });
    // Shift inverts radio mode in an ordinary group, but must not release an exclusive one: mid
    // still replaces left.
    click (s.listen, CS::mid, 1, { true, true });
    expectSwitches (s.listen, { CS::mid });
}

TEST (ChannelSwitchesTest, RadioModeFollowsShift)
{
    struct Row { bool radioMode, shift; std::initializer_list<int> before; int clicked; double value; std::initializer_list<int> after; };
    // In radio mode, switching a channel on leaves it alone on. Switching one off depends on the
    // others: if they are all on, the clicked one ends up alone on, otherwise the whole group
    // comes back. The last row shows the second case with side still on, so the clicked switch
    // need not have been the sole one.
    const Row rows[] = {
        { false, false, { 0, 1, 2, 3, 4 }, CS::mid, 0, { 0, 1, 3, 4 } },  // plain toggle
        { false, true, { 0, 1, 2, 3, 4 }, CS::mid, 0, { CS::mid } },      // shift: radio, off while all on
        { true, false, { 0, 1, 2, 3, 4 }, CS::mid, 0, { CS::mid } },
        { true, true, { 0, 1, 2, 3, 4 }, CS::mid, 0, { 0, 1, 3, 4 } },    // shift inverts radio mode
        { true, false, { CS::left }, CS::side, 1, { CS::side } },          // on: alone on
        { true, false, { CS::side }, CS::side, 0, { 0, 1, 2, 3, 4 } },     // the only one off: all back
        { true, false, { CS::side, CS::mid }, CS::mid, 0, { 0, 1, 2, 3, 4 } }, // others off: all back
    };

    for (const auto& row : rows)
    {
        CS view ("view", true, false);
        view.getRadioModeParameter().setValue (row.radioMode ? 1 : 0);
        setOnly (view, row.before);
        click (view, row.clicked, row.value, { row.shift, false });
        expectSwitches (view, row.after);
    }
}

TEST (ChannelSwitchesTest, PartnersFollowTheRadioClick)
{
    {
        SceneGroups s;
        // followMaster and alt combine as an exclusive or for listen: either one by itself makes
        // view follow, both together do not. This block and the next two cover those three
        // combinations.
        s.listen.getFollowMasterParameter().setValue (1);
        click (s.listen, CS::right, 1, {});
        expectSwitches (s.view, { CS::right });
    }
    {
        SceneGroups s;
        s.listen.getFollowMasterParameter().setValue (1);
        click (s.listen, CS::right, 1, { false, true }); // alt: do not follow
        expectSwitches (s.view, { 0, 1, 2, 3, 4 });
    }
    {
        SceneGroups s;
        click (s.listen, CS::right, 1, { false, true }); // alt without followMaster: follow
        expectSwitches (s.view, { CS::right });
    }
    {
        // Turning every view switch back on makes the exclusive listen group play all.
        SceneGroups s;
        click (s.listen, CS::left, 1, {});
        setOnly (s.view, { CS::left });
        // Shift puts view into radio mode for this click. Left is its sole active switch, so
        // turning it off restores all five, and listen moves from left to all.
        click (s.view, CS::left, 0, { true, false });
        expectSwitches (s.view, { 0, 1, 2, 3, 4 });
        expectSwitches (s.listen, { CS::all });
        auto frame = frameOf ({ { 0.4f, -0.9f } });
        s.listen.monitor (frame);
        // Tells the two listen states apart: with left still selected the right output would be
        // 0.4, with all it keeps its own -0.9.
        EXPECT_EQ (frame.getSample (1, 0), -0.9f);
    }
}

TEST (ChannelSwitchesTest, VanishedPartnerIsSkippedAndPartnersAreUnique)
{
    CS view ("view", true, false);
    {
        auto listen = std::make_unique<CS> ("listen", false, true);
        view.addPartner (listen.get());
        view.addPartner (listen.get());
        view.addPartner (&view);
        view.addPartner (nullptr);
        // Of four calls one counts: the repeat, the group itself and null are ignored.
        EXPECT_EQ (view.getNumPartners(), 1);
    }
    // listen is destroyed by now. Following is switched on so that the click really tries to reach
    // partners and has to skip the vanished one, while view itself still changes.
    view.getFollowMasterParameter().setValue (1);
    click (view, CS::mid, 0, { true, false });
    expectSwitches (view, { CS::mid });
}

TEST (ChannelSwitchesTest, NamesLookupsAndColours)
{
    CS g ("proc", true, false);
    EXPECT_EQ (g.getSwitchName (CS::mid), "procmid");
    EXPECT_EQ (g.getSwitchName (CS::all), "procall");
    // An index outside the channels gives an empty name, as an unknown name gives -1, reads as
    // off, or gets the fully transparent colour further down.
    EXPECT_EQ (g.getSwitchName (9), "");
    EXPECT_EQ (CS::findChannel ("side"), CS::side);
    // Lookup is case-sensitive and takes the bare channel name, not the one prefixed with the
    // group name.
    EXPECT_EQ (CS::findChannel ("Side"), -1);
    EXPECT_EQ (CS::findChannel ("procside"), -1);
    EXPECT_FALSE (g.isOn ("nothing"));
    EXPECT_TRUE (g.isOn ("right"));

    EXPECT_EQ (CS::getColour ("left").getARGB(), 0xff5fdb76u);
    EXPECT_EQ (CS::getColour (1).getARGB(), 0xfffc9a9au);
    EXPECT_EQ (CS::getColour (2).getARGB(), 0xff589fffu);
    EXPECT_EQ (CS::getColour ("side").getARGB(), 0xfffef365u);
    EXPECT_EQ (CS::getColour (4), TarvilLook::getInstance()->getWhiteColour());
    EXPECT_EQ (CS::getColour (7).getARGB(), 0u);
    EXPECT_EQ (CS::getColour (-1).getARGB(), 0u);
    EXPECT_EQ (CS::getColour ("centre").getARGB(), 0u);
}

TEST (ChannelSwitchesTest, HostileValuesAreIgnored)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    CS g ("view", true, false);
    g.setValue (CS::mid, nan);
    click (g, CS::side, inf, {});
    click (g, 17, 1, {});
    g.setValue (-3, 0);
    // The group starts with everything on, so a NaN, an infinity or a bad index that got through
    // would show up as a changed switch.
    expectSwitches (g, { 0, 1, 2, 3, 4 });
    g.getMsRatioParameter().setValue (nan);
    EXPECT_EQ (g.getMsRatio(), 0);
    g.getMsRatioParameter().setValue (5);
    // Out-of-range balance is clamped, 5 becoming 1, whereas NaN left the balance at 0.
    EXPECT_EQ (g.getMsRatio(), 1);

    float l[2] = { 1, 1 }, r[2] = { 1, 1 };
    CS::monitor (l, r, 2, false, true, false, false, nan);
    EXPECT_EQ (l[0], 2.0f) << "a non-finite balance counts as centred";
    // Has no expectation after it: the test passes if the call returns without dereferencing the
    // null left pointer.
    CS::monitor (nullptr, r, 2, true, false, false, false, 0);
}

TEST (ChannelSwitchesTest, BandChannelCodingRoutesEachChannelExactly)
{
    const pair in = makePair (0.75, -0.25); // left 0.75, right -0.25
    // Doubles both lanes, including the one that is not selected. That is why decode also takes
    // the unfiltered lanes: it takes the unselected part from them.
    auto gain2 = [] (pair p) { return p * splat (2.0); };

    // The sign is opposite to the side that monitor plays, which is left minus right. Here -0.25 -
    // 0.75 gives -1.
    const pair rightIsMinus = bandchannel::encode (in, bandchannel::side);
    EXPECT_EQ (rightIsMinus[0], -1.0) << "first lane: right minus left";
    EXPECT_EQ (rightIsMinus[1], 0.5) << "second lane: left plus right";
    EXPECT_EQ (bandchannel::encode (in, bandchannel::left)[1], 0.75);

    struct Row { int code; double left, right; };
    // A filter doubling its input, applied to one channel view at a time.
    const Row rows[] = {
        { bandchannel::all, 1.5, -0.5 },
        { bandchannel::left, 1.5, -0.25 },
        { bandchannel::right, 0.75, -0.5 },
        { bandchannel::mid, 1.0, 0.0 },     // mid 0.5 -> 1.0, side -1 kept
        { bandchannel::side, 1.25, -0.75 }, // side -1 -> -2, mid 0.5 kept
    };
    for (const auto& row : rows)
    {
        const pair d = bandchannel::encode (in, row.code);
        const pair y = bandchannel::decode (d, gain2 (d), row.code);
        EXPECT_EQ (leftOf (y), row.left) << row.code;
        EXPECT_EQ (rightOf (y), row.right) << row.code;

        const pair same = bandchannel::decode (d, d, row.code);
        EXPECT_EQ (leftOf (same), 0.75) << "an identity filter rebuilds the pair, code " << row.code;
        EXPECT_EQ (rightOf (same), -0.25);
    }

    // Identical lanes carry no side: a side band leaves them alone, a mid band moves both equally.
    const pair mono = splat (0.3);
    const pair sideOut = bandchannel::decode (bandchannel::encode (mono, bandchannel::side),
                                              gain2 (bandchannel::encode (mono, bandchannel::side)), bandchannel::side);
    // The side lane is 0.3 - 0.3 = 0 and doubling keeps it 0, so the result must be exactly the
    // input, without rounding drift.
    EXPECT_EQ (sideOut[0], 0.3);
    EXPECT_EQ (sideOut[1], 0.3);
    const pair midOut = bandchannel::decode (bandchannel::encode (mono, bandchannel::mid),
                                             gain2 (bandchannel::encode (mono, bandchannel::mid)), bandchannel::mid);
    EXPECT_EQ (midOut[0], midOut[1]);
    EXPECT_DOUBLE_EQ (midOut[0], 0.6);
}
