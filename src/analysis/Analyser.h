#pragma once

#include "JuceHeader.h"
#include "analysis/AnalyserSettings.h"
#include "analysis/AnalyzerClient.h"
#include "items/AudioItemList.h"
#include "object/TypeKeys.h"

namespace pallvenor
{
class Analyser;
class AnalyserReference;

//==============================================================================
/** One measured signal of an analyser. */
class AnalyserChannel : public AudioItem,
                        public ParameterListener
{
public:
    PALLVENOR_XMLABLE_TYPE (typekey::AnalyserChannel)

    explicit AnalyserChannel (Analyser& ownerAnalyser);
    ~AnalyserChannel() override;

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void parameterChanged (Parameter*, juce::UndoManager*) override {}

    virtual bool isChannelEnabled() const { return isAudible(); }
    virtual juce::Colour getColour() const { return colour; }
    void setColour (juce::Colour newColour) { colour = newColour; }

    Analyser* getAnalyser() const { return analyser.get(); }

    /** The item's content, then "colour" as ARGB hex text. */
    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    /** A missing "colour" is fully transparent. */
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

private:
    juce::WeakReference<Analyser> analyser;
    juce::Colour colour { 0xff000000 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (AnalyserChannel)
};

//==============================================================================
/** An observer list of channels, kept in step with an analyser's channels once attached. */
class AnalyzerChannelList : public juce::ChangeBroadcaster
{
public:
    AnalyzerChannelList() = default;
    ~AnalyzerChannelList() override;

    void add (AnalyserChannel* channel);
    void remove (AnalyserChannel* channel);
    const juce::Array<AnalyserChannel*>& getChannels() const noexcept { return channels; }

private:
    juce::Array<AnalyserChannel*> channels;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AnalyzerChannelList)
};

//==============================================================================
/** The common base of the analysers: a stored list of channels that belongs to one instance,
    knows that instance's analyser settings and display name, and makes the objects through
    which other instances look at it. */
class Analyser : public TypedAudioItemList<AnalyserChannel>,
                 public virtual SimpleNamableObject
{
public:
    PALLVENOR_XMLABLE_TYPE (typekey::Analyser)

    /** Channels read from one element beyond this many are ignored. */
    static constexpr int maxChannelsRead = 64;

    explicit Analyser (AnalyserSettings& settings);
    ~Analyser() override;

    virtual AnalyserChannel* createChannel();
    /** A new reference of the kind that shows this analyser (owned by the caller). */
    virtual AnalyserReference* createReference() = 0;
    /** A display client for a channel, owned by the caller; null when the analyser makes none. */
    virtual AnalyzerClient* createClient (int channelIndex, AnalyserReference* reference) = 0;
    virtual double getReleaseFactor() const;
    virtual juce::Colour getChannelColour (int channelIndex) const = 0;
    virtual int getNumChannels() const { return getNumItems(); }

    AnalyserSettings* getSettings() const { return settings.get(); }
    /** 2^order of the settings; 0 once they are gone. */
    int getFftSize() const;

    void setSampleRate (double rate) noexcept { sampleRate = rate; }
    double getAnalyserSampleRate() const noexcept { return sampleRate; }

    /** The object whose name is the instance name; the analyser itself once that is gone. */
    NamableObject& getInstanceNameObject() const;
    void setInstanceNameObject (NamableObject* nameObject);

    /** The prefix of the element tag (the tap's name). */
    void setTypePrefix (const juce::String& prefix) { typePrefix = prefix; }
    juce::String getTypePrefix() const override { return typePrefix; }

    void setChannelMirror (AnalyzerChannelList* mirror) { channelMirror = mirror; }

    AudioItem* createItem (const juce::XmlElement* xml) override;
    void itemInserted (AnalyserChannel* channel) override;
    void itemRemoved (AnalyserChannel* channel) override;

    /** "instanceName", then the channels. */
    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    /** Renames the instance (kept when "instanceName" is absent), replaces every channel. */
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

    juce::CriticalSection& getXmlLock() noexcept { return xmlLock; }

protected:
    JUCE_DECLARE_WEAK_REFERENCEABLE (Analyser)

private:
    juce::WeakReference<NamableObject> instanceNameObject;
    juce::WeakReference<AnalyzerChannelList> channelMirror;
    juce::WeakReference<AnalyserSettings> settings;
    double sampleRate = 0.0;
    juce::String typePrefix;
    juce::CriticalSection xmlLock;

    JUCE_DECLARE_NON_COPYABLE (Analyser)
};

//==============================================================================
/** A named group of analysers of every instance in the process ("pre", "post"). */
class AnalyzerList : public juce::DeletedAtShutdown,
                     public juce::ChangeBroadcaster
{
public:
    AnalyzerList() = default;
    ~AnalyzerList() override;

    /** Renews the newcomer's id when another analyser of the group has it, appends it once,
        and sends a change message. */
    void add (Analyser* analyser);
    /** Removes every occurrence and sends a change message. */
    void remove (Analyser* analyser);

    int size() const;
    /** Null for an index outside the group. */
    Analyser* getAnalyser (int index) const;
    bool contains (const Analyser* analyser) const;
    /** A copy of the members, for walking while the group may change. */
    juce::Array<Analyser*> getAnalysers() const;
    /** The member with this id, or null. */
    Analyser* findAnalyser (const juce::Uuid& id) const;

private:
    juce::CriticalSection lock;
    juce::Array<Analyser*> analysers;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AnalyzerList)
    JUCE_DECLARE_NON_COPYABLE (AnalyzerList)
};

/** The group of this name; made when there is none yet. Safe from any thread. */
AnalyzerList* getAnalyzerList (const juce::String& groupName);
} // namespace pallvenor
