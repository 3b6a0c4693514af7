/*
 * Keeps five channel switches consistent as a radio group, hands the result to linked groups and
 * applies the chosen view to audio. A click reaches recalculate through the switch's recalculator;
 * applyRadio turns the five values into the new set, and setQuietly writes it back so the rule
 * does not run on its own output. Partners are updated after that, because they may copy the
 * finished switches. The static monitor stands apart from this click path: it works on plain
 * sample pointers and reads no parameters.
 */
#include "eq/ChannelSwitches.h"
#include "services/ModifierSeam.h"

#include <algorithm>
#include <cmath>

namespace pallvenor
{
namespace
{
bool isChannel (int c) noexcept { return c >= 0 && c < ChannelSwitches::numChannels; }

} // namespace

ChannelSwitches::ChannelSwitches (const juce::String& groupName, bool channelsOn, bool isExclusiveGroup)
    : SimpleNamableObject (groupName),
      XmlAble (groupName),
      allSwitch (std::make_unique<OnOffParameter> (groupName + "all", channelsOn)),
      midSwitch (std::make_unique<OnOffParameter> (groupName + "mid", channelsOn)),
      sideSwitch (std::make_unique<OnOffParameter> (groupName + "side", channelsOn)),
      leftSwitch (std::make_unique<OnOffParameter> (groupName + "left", channelsOn)),
      rightSwitch (std::make_unique<OnOffParameter> (groupName + "right", channelsOn)),
      msRatio (std::make_unique<PanParameter> ("msRatio")),
      radioMode (std::make_unique<OnOffParameter> ("radioMode", isExclusiveGroup)),
      followMaster (std::make_unique<OnOffParameter> ("followMaster", false)),
      exclusive (isExclusiveGroup)
{
    // Only the five switches get this object as recalculator. The balance, radio and follow
    // parameters are given none here, so changing them does not run the radio rule.
    struct Setup { OnOffParameter* p; const char* icon; const char* longName; };
    const Setup setups[] = { { allSwitch.get(), "c_all", "All" },    { midSwitch.get(), "c_mid", "Mid" },
                             { sideSwitch.get(), "c_side", "Side" }, { leftSwitch.get(), "c_left", "Left" },
                             { rightSwitch.get(), "c_right", "Right" } };

    for (const auto& s : setups)
    {
        s.p->setIconName (s.icon);
        s.p->setLongName (s.longName);
        s.p->disableUndo();
        s.p->setRecalculator (this);
    }

    msRatio->setIconName ("listen");

    // Indexed by Channel, so a channel number picks its switch directly. The map below is keyed by
    // the bare channel name, "mid" rather than "procmid".
    switches[left] = leftSwitch.get();
    switches[right] = rightSwitch.get();
    switches[mid] = midSwitch.get();
    switches[side] = sideSwitch.get();
    switches[all] = allSwitch.get();

    for (int c = 0; c < numChannels; ++c)
        switchMap.set (getChannelNames()[c], switches[c]);
}

ChannelSwitches::~ChannelSwitches()
{
    // Partner groups hold weak references to this one; clearing here makes them read null before
    // any member is destroyed.
    masterReference.clear();
}

const juce::StringArray& ChannelSwitches::getChannelNames()
{
    // The order must match the Channel enum, since findChannel returns the position as the
    // channel: "side" gives 3, which is the index of the side switch.
    static const juce::StringArray names { "left", "right", "mid", "side", "all" };
    return names;
}

int ChannelSwitches::findChannel (const juce::String& channelName)
{
    const auto& names = getChannelNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i] == channelName)
            return i;
    return -1;
}

juce::String ChannelSwitches::getSwitchName (int channel) const
{
    return isChannel (channel) ? switches[channel]->getName() : juce::String();
}

void ChannelSwitches::getParameters (juce::Array<Parameter*>& out) const
{
    out.clearQuick();
    for (auto* p : switches)
        out.add (p);
}

Parameter* ChannelSwitches::getSwitch (const juce::String& channelName) const
{
    return switchMap.contains (channelName) ? switchMap[channelName] : nullptr;
}

Parameter* ChannelSwitches::getSwitch (int channel) const noexcept
{
    return isChannel (channel) ? switches[channel] : nullptr;
}

double ChannelSwitches::getValue (int channel) const noexcept
{
    // An unknown channel reads as off, so isOn is false for a name that findChannel answers with
    // -1.
    return isChannel (channel) ? switches[channel]->getValue() : 0.0;
}

void ChannelSwitches::setQuietly (Parameter& target, double value)
{
    // Held weakly: should the recalculator be destroyed during setValue, null is put back instead
    // of a dangling pointer. A switch that was already detached stays detached.
    juce::WeakReference<ParamaterRecalculator> attached (target.getRecalculator());
    target.setRecalculator (nullptr);
    target.setValue (value);
    target.setRecalculator (attached.get());
}

void ChannelSwitches::setValue (int channel, double value)
{
    if (isChannel (channel))
        setQuietly (*switches[channel], value);
}

void ChannelSwitches::setValueFromUser (int channel, double value)
{
    if (isChannel (channel))
        switches[channel]->setValue (value);
}

void ChannelSwitches::setHelpText (const juce::String& text)
{
    for (auto* p : switches)
        p->setHelpText (text + p->getLongName());
}

void ChannelSwitches::addPartner (ChannelSwitches* other)
{
    if (other == nullptr || other == this)
        return;

    // The link runs one way: other updates this group only if it is linked back. Two groups linked
    // to each other do not loop, since partners are written through setQuietly.
    for (auto& p : partners)
        if (p.get() == other)
            return;

    partners.add (other);
}

// On entry values[changed] already holds the clicked state, so 0 means a lit switch was clicked
// off. It is lit again, and in a non-exclusive group the others come on if one of them was off:
// {1,0,0,0,0} with left clicked arrives as five zeros and leaves as five ones. Clicking left with
// all five lit leaves only left on. The index is not checked here, so it must be 0 to 4.
double ChannelSwitches::applyRadio (double (&values)[numChannels], int changed, bool isExclusiveGroup) noexcept
{
    double others = 0;

    if (values[changed] == 0)
    {
        values[changed] = 1;

        // The clicked value is already 1 at this point, so the scan can only find other switches
        // that are off.
        if (! isExclusiveGroup)
            for (double v : values)
                if (v == 0)
                    others = 1;
    }

    for (int i = 0; i < numChannels; ++i)
        if (i != changed)
            values[i] = others;

    return others;
}

void ChannelSwitches::recalculate (Parameter* changed)
{
    for (int c = 0; c < numChannels; ++c)
    {
        // A parameter that is not one of the five switches is ignored, without a change message.
        if (switches[c] == changed)
        {
            const auto keys = ModifierSeam::getCurrentModifiersRealtime();
            recalculate (c, { keys.isShiftDown(), keys.isAltDown() });
            return;
        }
    }
}

void ChannelSwitches::recalculate (int changed, Modifiers modifiers)
{
    if (! isChannel (changed))
        return;

    // Shift flips the radio setting for this click: with radio mode on it gives a plain toggle
    // that leaves the other switches and the partners as they are. An exclusive group ignores
    // shift.
    const bool radio = exclusive || ((radioMode->getValue() > 0) != modifiers.shift);

    if (radio)
    {
        // Reduced to exactly 0 or 1, because applyRadio compares with 0; a stored 0.4 counts as
        // on.
        double values[numChannels] {};
        for (int c = 0; c < numChannels; ++c)
            values[c] = switches[c]->getValue() > 0 ? 1.0 : 0.0;

        const double others = applyRadio (values, changed, exclusive);
        for (int c = 0; c < numChannels; ++c)
            setQuietly (*switches[c], values[c]);

        // Taken from the clicked group, not from the partner.
        const bool follow = (followMaster->getValue() > 0) != modifiers.alt;

        for (int i = partners.size(); --i >= 0;)
        {
            auto* partner = partners.getReference (i).get();
            if (partner == nullptr)
                continue;

            // The value 1 means a non-exclusive group has just lit everything. This case is tested
            // before follow, because copying five lit switches would make monitor pick side in the
            // partner.
            if (partner->exclusive && others == 1)
            {
                // An exclusive group plays the first switch that is on: showing every channel
                // here means listening to all of them there, not to what was soloed before.
                for (int c = 0; c < numChannels; ++c)
                    setQuietly (*partner->switches[c], c == all ? 1.0 : 0.0);
            }
            else if (follow)
            {
                // Reads the switches written above, so it has to come after that loop.
                for (int c = 0; c < numChannels; ++c)
                    setQuietly (*partner->switches[c], switches[c]->getValue());
            }

            // Sent even if neither branch touched the partner. As setQuietly bypasses the
            // partner's own recalculate, the partner's partners are not updated in turn.
            partner->sendChangeMessage();
        }
    }

    // Also reached without radio, so a plain toggle is announced too.
    sendChangeMessage();
}

void ChannelSwitches::monitor (juce::AudioBuffer<float>& frame) const noexcept
{
    if (frame.getNumChannels() < 2)
        return;

    // Write pointers reset the frame's "is clear" flag.
    monitor (frame.getWritePointer (0), frame.getWritePointer (1), frame.getNumSamples(),
             isOn (side), isOn (mid), isOn (left), isOn (right), msRatio->getValue());
}

// The "all" switch has no argument: samples pass unchanged when the other four are off. With every
// switch on, side wins.
void ChannelSwitches::monitor (float* l, float* r, int numSamples, bool sideOn, bool midOn,
                               bool leftOn, bool rightOn, double balance) noexcept
{
    if (numSamples <= 0 || l == nullptr || r == nullptr)
        return;

    // Comes before the clamp, which would let a NaN through. An infinite balance becomes 0 as
    // well, not the nearest end.
    if (! std::isfinite (balance))
        balance = 0;
    balance = std::clamp (balance, -1.0, 1.0);

    if (sideOn)
    {
        // Balance -1, 0 and 1 scale side by 10, 1 and 0.1; mid below uses the reciprocal, 0.1, 1
        // and 10.
        const auto k = (float) std::pow (0.1, balance);
        for (int i = 0; i < numSamples; ++i)
            l[i] = r[i] = (l[i] - r[i]) * k;
    }
    else if (midOn)
    {
        // The sum is not halved: equal samples of 0.5 give 1.0 in both channels at balance 0.
        const auto k = (float) (1.0 / std::pow (0.1, balance));
        for (int i = 0; i < numSamples; ++i)
            l[i] = r[i] = (l[i] + r[i]) * k;
    }
    else if (leftOn)
    {
        std::copy (l, l + numSamples, r);
    }
    else if (rightOn)
    {
        std::copy (r, r + numSamples, l);
    }
}

juce::Colour ChannelSwitches::getColour (const juce::String& channelName)
{
    switch (findChannel (channelName))
    {
        case left:  return juce::Colour::fromString ("0xff5fdb76");
        case right: return juce::Colour::fromString ("0xfffc9a9a");
        case mid:   return juce::Colour::fromString ("0xff589fff");
        case side:  return juce::Colour::fromString ("0xfffef365");
        case all:   return juce::Colours::white;
        default:    return juce::Colour();
    }
}

juce::Colour ChannelSwitches::getColour (int channel)
{
    return isChannel (channel) ? getColour (getChannelNames()[channel]) : juce::Colour();
}

// The exclusive flag and the partner links are not written; they come from the constructor and
// addPartner.
void ChannelSwitches::writeXmlContent (juce::XmlElement& element, int mode) const
{
    for (auto* p : { allSwitch.get(), midSwitch.get(), sideSwitch.get(), leftSwitch.get(), rightSwitch.get() })
        p->writeParameterXml (element, mode, {});

    msRatio->writeParameterXml (element, mode, {});
    radioMode->writeParameterXml (element, mode, {});
    followMaster->writeParameterXml (element, mode, {});
}

void ChannelSwitches::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    // Stored switches are taken as they are: the radio logic never runs while reading. The
    // switches are not undoable, so they are read without the history.
    for (auto* p : switches)
        p->setRecalculator (nullptr);

    // With the recalculator attached and radio active, a switch restored as on could clear those
    // restored before it, making the result depend on this order.
    for (auto* p : { allSwitch.get(), leftSwitch.get(), rightSwitch.get(), midSwitch.get(), sideSwitch.get() })
        p->restoreFromParameterXml (element, mode, nullptr, {});

    msRatio->restoreFromParameterXml (element, mode, history, {});
    radioMode->restoreFromParameterXml (element, mode, history, {});
    followMaster->restoreFromParameterXml (element, mode, history, {});

    // No change message is sent here and partners are not updated.
    for (auto* p : switches)
        p->setRecalculator (this);
}
} // namespace pallvenor
