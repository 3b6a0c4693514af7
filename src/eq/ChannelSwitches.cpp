#include "eq/ChannelSwitches.h"
#include "ui/TarvilLook.h"

#include <algorithm>
#include <cmath>

namespace pallvenor
{
namespace
{
bool isChannel (int c) noexcept { return c >= 0 && c < ChannelSwitches::numChannels; }

double onOff (double value) noexcept { return std::clamp (value, 0.0, 1.0); }
} // namespace

ChannelSwitches::ChannelSwitches (const juce::String& groupName, bool channelsOn, bool isExclusiveGroup)
    : name (groupName), exclusive (isExclusiveGroup), radioMode (isExclusiveGroup ? 1.0 : 0.0)
{
    std::fill (std::begin (switches), std::end (switches), channelsOn ? 1.0 : 0.0);
}

ChannelSwitches::~ChannelSwitches()
{
    masterReference.clear();
}

const juce::StringArray& ChannelSwitches::getChannelNames()
{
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
    return isChannel (channel) ? name + getChannelNames()[channel] : juce::String();
}

double ChannelSwitches::getValue (int channel) const noexcept
{
    return isChannel (channel) ? switches[channel] : 0.0;
}

void ChannelSwitches::setQuietly (int channel, double value) noexcept
{
    if (isChannel (channel) && std::isfinite (value))
        switches[channel] = onOff (value);
}

void ChannelSwitches::setValue (int channel, double value) noexcept
{
    setQuietly (channel, value);
}

void ChannelSwitches::setValueFromUser (int channel, double value, Modifiers modifiers)
{
    if (! isChannel (channel) || ! std::isfinite (value))
        return;

    const double before = switches[channel];
    setQuietly (channel, value);
    if (switches[channel] != before)
        recalculate (channel, modifiers);
}

void ChannelSwitches::setMsRatio (double value) noexcept
{
    if (std::isfinite (value))
        msRatio = std::clamp (value, -1.0, 1.0);
}

void ChannelSwitches::setRadioMode (double value) noexcept
{
    if (std::isfinite (value))
        radioMode = onOff (value);
}

void ChannelSwitches::setFollowMaster (double value) noexcept
{
    if (std::isfinite (value))
        followMaster = onOff (value);
}

void ChannelSwitches::addPartner (ChannelSwitches* other)
{
    if (other == nullptr || other == this)
        return;

    for (auto& p : partners)
        if (p.get() == other)
            return;

    partners.add (other);
}

double ChannelSwitches::applyRadio (double (&values)[numChannels], int changed, bool isExclusiveGroup) noexcept
{
    double others = 0;

    if (values[changed] == 0)
    {
        values[changed] = 1;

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

void ChannelSwitches::recalculate (int changed, Modifiers modifiers)
{
    if (! isChannel (changed))
        return;

    const bool radio = exclusive || ((radioMode > 0) != modifiers.shift);

    if (radio)
    {
        double values[numChannels] {};
        std::copy (std::begin (switches), std::end (switches), values);
        const double others = applyRadio (values, changed, exclusive);
        for (int i = 0; i < numChannels; ++i)
            setQuietly (i, values[i]);

        const bool follow = (followMaster > 0) != modifiers.alt;

        for (int i = partners.size(); --i >= 0;)
        {
            auto* partner = partners.getReference (i).get();
            if (partner == nullptr)
                continue;

            if (partner->exclusive && others == 1)
            {
                // An exclusive group keeps one switch on: showing every channel here
                // means listening to all of them there, not to what was soloed before.
                for (int c = 0; c < numChannels; ++c)
                    partner->setQuietly (c, c == all ? 1.0 : 0.0);
            }
            else if (follow)
            {
                for (int c = 0; c < numChannels; ++c)
                    partner->setQuietly (c, switches[c]);
            }

            partner->sendChangeMessage();
        }
    }

    sendChangeMessage();
}

void ChannelSwitches::monitor (juce::AudioBuffer<float>& frame) const noexcept
{
    if (frame.getNumChannels() < 2)
        return;

    monitor (frame.getWritePointer (0), frame.getWritePointer (1), frame.getNumSamples(),
             isOn (side), isOn (mid), isOn (left), isOn (right), msRatio);
}

void ChannelSwitches::monitor (float* l, float* r, int numSamples, bool sideOn, bool midOn,
                               bool leftOn, bool rightOn, double balance) noexcept
{
    if (numSamples <= 0 || l == nullptr || r == nullptr)
        return;

    if (! std::isfinite (balance))
        balance = 0;
    balance = std::clamp (balance, -1.0, 1.0);

    if (sideOn)
    {
        const auto k = (float) std::pow (0.1, balance);
        for (int i = 0; i < numSamples; ++i)
            l[i] = r[i] = (l[i] - r[i]) * k;
    }
    else if (midOn)
    {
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
        case all:   return TarvilLook::getInstance()->getWhiteColour();
        default:    return juce::Colour();
    }
}

juce::Colour ChannelSwitches::getColour (int channel)
{
    return isChannel (channel) ? getColour (getChannelNames()[channel]) : juce::Colour();
}
} // namespace pallvenor
