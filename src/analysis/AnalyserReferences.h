#pragma once

#include "JuceHeader.h"
#include "analysis/Analyser.h"
#include "eq/ChannelSwitches.h"
#include "object/OwnedList.h"
#include "object/TypeKeys.h"
#include "object/XmlAble.h"

#include <memory>

namespace pallvenor
{
class AnalyserReferences;
class StereoAnalyzerRenderer;

/** Points at an analyser of the group (of this or another instance), weakly, and remembers the
    target's id so that it can attach again when an analyser with that id joins the group. Its
    name follows the target's instance name; renaming it renames the instance. */
class AnalyserReference : public juce::ChangeListener,
                          public ListItem,
                          public virtual SimpleNamableObject
{
public:
    AnalyserReference();
    ~AnalyserReference() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    virtual void setAnalyser (Analyser* analyser);
    /** The editor row (owned by the caller); null while no editor is installed. */
    virtual juce::Component* createUI();
    /** Appends fresh clients of the shown channels; the caller owns them. */
    virtual void getClients (juce::Array<AnalyzerClient*>& clients) = 0;
    virtual void restoreState (const juce::XmlElement&) {}
    virtual void writeState (juce::XmlElement&) {}

    void nameChanged() override;

    void setOwner (AnalyserReferences* list);
    AnalyserReferences* getOwner() const;
    Analyser* getTarget() const { return target.get(); }
    const juce::String& getIdText() const noexcept { return idText; }
    bool isMaster() const;

private:
    void stopListening();

    juce::WeakReference<AnalyserReferences> owner;
    juce::String idText;
    juce::WeakReference<Analyser> target;
    juce::WeakReference<NamedObject> targetName;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AnalyserReference)
    JUCE_DECLARE_NON_COPYABLE (AnalyserReference)
};

//==============================================================================
/** A reference to a stereo analyser with its own choice of the channels to draw. */
class StereoAnalyzerReference : public AnalyserReference
{
public:
    /** Its row in the reference list, defined by the editor. */
    class UI;

    StereoAnalyzerReference();
    ~StereoAnalyzerReference() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void setAnalyser (Analyser* analyser) override;
    /** One client per switched-on channel, drawing through this reference's renderer, which
        analyses the target with the settings of the list's own analyser. */
    void getClients (juce::Array<AnalyzerClient*>& clients) override;
    /** Null until clients were asked for. */
    StereoAnalyzerRenderer* getRenderer() const noexcept { return renderer.get(); }
    void restoreState (const juce::XmlElement& element) override;
    /** Replaces the element's children by the switches' element. */
    void writeState (juce::XmlElement& element) override;

    ChannelSwitches& getSwitches() noexcept { return *switches; }

private:
    std::unique_ptr<ChannelSwitches> switches;
    std::unique_ptr<StereoAnalyzerRenderer> renderer;
};

//==============================================================================
/** What one tap shows beside its own spectrum: the master reference to its own analyser and
    references to analysers of the same group in other instances. Stored references whose
    analyser is not in the process are kept and written back. */
class AnalyserReferences : public juce::ChangeListener,
                           public OwnedList<AnalyserReference>,
                           public virtual XmlAble
{
public:
    PALLVENOR_XMLABLE_TYPE (typekey::AnalyserReferences)

    AnalyserReferences (Analyser* ownAnalyser, AnalyzerList* group);
    ~AnalyserReferences() override;

    /** Makes the master when it is missing and attaches references to the group's analysers. */
    void rebuild();

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Searched last to first: the reference whose target is the analyser or whose id is its id. */
    AnalyserReference* findReferenceFor (Analyser* analyser) const;

    AnalyserReference* getMaster() const { return master.get(); }
    Analyser* getOwnAnalyser() const { return ownAnalyser.get(); }
    AnalyzerList* getGroup() const { return group.get(); }

    /** Undoably adds a reference to the analyser ("add reference"); null when there is none. */
    AnalyserReference* addReference (Analyser* analyser, juce::UndoManager* history);
    /** Undoably moves the reference into the trash ("remove reference"). */
    bool removeReference (AnalyserReference* reference, juce::UndoManager* history);

    void setTypePrefix (const juce::String& prefix) { typePrefix = prefix; }
    juce::String getTypePrefix() const override { return typePrefix; }

    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

    /** Stored "ref" elements read beyond this many are ignored. */
    static constexpr int maxStoredReferences = 1000;

private:
    AnalyserReference* createReferenceFor (Analyser& analyser) const;

    std::unique_ptr<juce::XmlElement> storedReferences;
    juce::HashMap<juce::String, juce::XmlElement*> storedById { 101 };
    juce::WeakReference<AnalyzerList> group;
    juce::WeakReference<AnalyserReference> master;
    juce::WeakReference<Analyser> ownAnalyser;
    juce::String typePrefix;
    int rebuildDepth = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AnalyserReferences)
    JUCE_DECLARE_NON_COPYABLE (AnalyserReferences)
};
} // namespace pallvenor
