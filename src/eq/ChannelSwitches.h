#pragma once

#include "JuceHeader.h"
#include "dsp/BandChannel.h"
#include "dsp/SSE2Buffer.h"
#include "object/TypeKeys.h"
#include "object/XmlAble.h"
#include "parameters/ParameterKinds.h"

#include <memory>

namespace pallvenor
{
/** A named group of on/off switches, one per channel view of a stereo signal, with a
    mid/side balance, a radio mode and a follow option. Scenes use one group to choose which
    channels the bands process, one for what the editor shows and one for what the monitor
    lets through; analysers use them to choose what they draw.

    The group's name prefixes its switches' names and its XML tag ("procmid", "procchannelswitches"). */
class ChannelSwitches : public SimpleNamableObject,
                        public ParamaterRecalculator,
                        public XmlAble
{
public:
    PALLVENOR_XMLABLE_TYPE (typekey::ChannelSwitches)

    /** Switch order, also the colour index: left, right, mid, side, all. */
    enum Channel { left = 0, right, mid, side, all, numChannels };

    /** Modifier keys of a click (shift: radio mode inverted, alt: follow inverted). */
    struct Modifiers
    {
        bool shift = false;
        bool alt = false;
    };

    ChannelSwitches (const juce::String& name, bool channelsOn, bool exclusive);
    ~ChannelSwitches() override;

    bool isExclusive() const noexcept { return exclusive; }

    /** "left", "right", "mid", "side", "all", in switch order. */
    static const juce::StringArray& getChannelNames();
    /** The switch named channelName (without the group prefix), or -1 when there is none. */
    static int findChannel (const juce::String& channelName);
    /** The group's name for a switch: the group name followed by the channel's name, e.g. "procmid". */
    juce::String getSwitchName (int channel) const;

    /** out := the switches in the order left, right, mid, side, all. */
    void getParameters (juce::Array<Parameter*>& out) const;
    /** The switch of a channel name without the group prefix; null for any other name. */
    Parameter* getSwitch (const juce::String& channelName) const;
    Parameter* getSwitch (int channel) const noexcept;

    PanParameter& getMsRatioParameter() noexcept          { return *msRatio; }
    OnOffParameter& getRadioModeParameter() noexcept      { return *radioMode; }
    OnOffParameter& getFollowMasterParameter() noexcept   { return *followMaster; }

    double getValue (int channel) const noexcept;
    bool isOn (int channel) const noexcept { return getValue (channel) > 0; }
    bool isOn (const juce::String& channelName) const noexcept { return isOn (findChannel (channelName)); }

    /** Sets a switch without running the radio logic. */
    void setValue (int channel, double value);

    /** A switch changed by the user: sets it, which runs the radio logic with the live keys. */
    void setValueFromUser (int channel, double value);

    double getMsRatio() const noexcept    { return msRatio->getValue(); }
    bool getRadioMode() const noexcept    { return radioMode->getValue() > 0; }
    bool getFollowMaster() const noexcept { return followMaster->getValue() > 0; }

    /** Every switch's help text becomes text followed by the switch's long name. */
    void setHelpText (const juce::String& text);

    /** Links another group that follows this one; a group already linked is not added twice. */
    void addPartner (ChannelSwitches* other);
    int getNumPartners() const noexcept { return partners.size(); }

    /** The radio logic after a switch changed, with the modifier keys held now. */
    void recalculate (Parameter* changed) override;
    /** The radio logic with given keys. */
    void recalculate (int changed, Modifiers modifiers);

    /** Radio rule on five switch values after `changed` was clicked: returns the value every
        other switch is given (the clicked one always ends on). */
    static double applyRadio (double (&values)[numChannels], int changed, bool exclusive) noexcept;

    /** The monitor path on a float frame (channel 0 left, channel 1 right): side, then mid,
        left and right, the first switch that is on decides; "all" leaves the frame alone.
        Mid and side are the plain sum and difference, scaled by the balance. */
    void monitor (juce::AudioBuffer<float>& frame) const noexcept;
    static void monitor (float* leftChannel, float* rightChannel, int numSamples,
                         bool sideOn, bool midOn, bool leftOn, bool rightOn, double balance) noexcept;

    static juce::Colour getColour (const juce::String& channelName);
    static juce::Colour getColour (int channel);

    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

private:
    /** Sets a switch with its recalculator detached, so the radio logic does not run again. */
    static void setQuietly (Parameter& target, double value);

    // Declared first, destroyed last.
    std::unique_ptr<OnOffParameter> allSwitch, midSwitch, sideSwitch, leftSwitch, rightSwitch;
    std::unique_ptr<PanParameter> msRatio;
    std::unique_ptr<OnOffParameter> radioMode, followMaster;

    juce::HashMap<juce::String, Parameter*> switchMap { 101 };
    juce::Array<juce::WeakReference<ChannelSwitches>> partners;
    Parameter* switches[numChannels] {};
    const bool exclusive;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ChannelSwitches)
    JUCE_DECLARE_NON_COPYABLE (ChannelSwitches)
};
} // namespace pallvenor
