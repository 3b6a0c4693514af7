#pragma once

#include "JuceHeader.h"
#include "analysis/AnalyzerClient.h"
#include "analysis/StereoAnalyzer.h"
#include "eq/EQInstanceList.h"
#include "object/PresetList.h"
#include "items/AudioItem.h"
#include "items/AudioItemList.h"
#include "object/ListReaders.h"
#include "object/PresetListListener.h"
#include "object/PresetSource.h"

#include <memory>

namespace pallvenor
{
/** One other (or the own) instance as an EQ instance shows it: named by the instance's id, so it
    survives the instance going away and resolves again when an instance with that id registers.
    It resolves only while both instances are in the same reference group.

    Two renderers turn the instance's "pre" and "post" taps into spectra with the analyser settings
    of the instance holding the reference, so every instance shown beside it is analysed alike. */
class EQScenesInstanceReference : public AudioItem,
                                  public juce::ChangeListener
{
    PALLVENOR_XMLABLE_TYPE ("EQScenesInstanceReference")

public:
    EQScenesInstanceReference (const juce::Uuid& instanceId, EQInstance* owner);
    EQScenesInstanceReference (EQInstance& instance, EQInstance* owner);
    ~EQScenesInstanceReference() override;

    /** The registered instance with this id when it shares the owner's group; else null. */
    EQInstance* findReferencedScenes() const;

    /** Follows the instance the reference resolves to now, or lets go of the last one when it
        resolves to none; a change message in every case. */
    void update();

    /** Stops listening to the last resolved instance and lets go of its analysers. */
    void detach();

    /** Following the resolved instance's "pre" and "post" analysers; null when the holding
        instance has no analyser settings. */
    StereoAnalyzerRenderer* getPreRenderer() const noexcept { return preRenderer.get(); }
    StereoAnalyzerRenderer* getPostRenderer() const noexcept { return postRenderer.get(); }

    /** The reference's eight spectrum displays, made on first use through the installed maker
        (none without one): per channel view left, right, mid, side the "pre" display, then the
        "post" one. The output's mid view starts switched on. */
    const juce::OwnedArray<AnalyzerClient>& getGraphClients();

    /** The instance followed since the last update resolved to it; null once it stops resolving. */
    EQInstance* getCachedTarget() const { return target.get(); }
    EQInstance* getOwner() const { return owner.get(); }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    juce::Colour getColour() const;
    void setColour (juce::Colour newColour);

    void setCurveVisible (int mode);
    void setAnalyserVisible (int mode);
    int getCurveMode() const noexcept { return curveMode; }
    int getAnalyserMode() const noexcept { return analyserMode; }

    /** The resolved instance's content in an element "state"; null when it does not resolve. */
    std::unique_ptr<juce::XmlElement> createStateXml() const;

    /** Lets the resolved instance read the state unless it is locked. */
    void applyState (const juce::XmlElement& state, juce::UndoManager* history);

    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}

    /** The reference's strip, made by the installed editors; else the plain row. */
    juce::Component* createItemComponent() override;

private:
    void sendChangeToOwnerList();

    juce::WeakReference<EQInstance> owner;
    juce::WeakReference<EQInstance> target;
    std::unique_ptr<StereoAnalyzerRenderer> preRenderer, postRenderer;
    // declared after the renderers they read, so they go first
    juce::OwnedArray<AnalyzerClient> graphClients;
    juce::Colour ownColour { 0xff808080 };
    int curveMode = 1;
    int analyserMode = 1;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EQScenesInstanceReference)
};

//==============================================================================
/** References chosen for one purpose (the graph's curves, the analyser's spectra), in the order
    they were chosen; a reference that is deleted drops out. Message thread; every change sends a
    change message. */
class ReferenceSelection : public juce::ChangeBroadcaster
{
public:
    ReferenceSelection() = default;

    /** Appends the reference when it is not chosen yet. */
    void add (EQScenesInstanceReference* reference);
    void remove (EQScenesInstanceReference* reference);
    /** Removes the reference when chosen, else appends it. */
    void toggle (EQScenesInstanceReference* reference);
    void clear();

    bool contains (const EQScenesInstanceReference* reference) const;
    bool isEmpty() const { return getReferences().isEmpty(); }
    /** The live chosen references, oldest first. */
    juce::Array<EQScenesInstanceReference*> getReferences() const;
    /** The newest chosen reference, or null. */
    EQScenesInstanceReference* getNewest() const;

private:
    juce::Array<juce::WeakReference<EQScenesInstanceReference>> chosen;
};

//==============================================================================
/** The references an EQ instance holds to the instances of its reference group (its own
    included), with the two family views that the parent links give, and mix presets: the states
    of all referenced instances in one element. */
class EQScenesChildren : public TypedAudioItemList<EQScenesInstanceReference>,
                         public juce::ChangeListener,
                         public EQInstanceList::Listener,
                         public PresetSource,
                         public PresetListListener
{
public:
    explicit EQScenesChildren (EQInstance& owner);
    ~EQScenesChildren() override;

    EQScenesInstanceReference* createItem (const juce::XmlElement* xml) override;

    /** The first reference in the list with that id, else the last one this list put into a
        trash that still holds it; null when none. */
    EQScenesInstanceReference* findReference (const juce::Uuid& id) const;
    EQScenesInstanceReference* findReference (const EQInstance* instance) const;
    EQScenesInstanceReference* findReferenceByName (const juce::String& name) const;

    /** The reference to the instance, made or brought back from the trash into the list (at the
        end, without history). */
    EQScenesInstanceReference* getOrCreateReference (EQInstance* instance);

    /** The instance of the last selected reference when it resolves, else the owner. */
    EQInstance* getCurrentScenes() const;

    /** The references chosen for the graph's curves and for the analyser's spectra. */
    ReferenceSelection& getCurveSelection() noexcept { return curveSelection; }
    ReferenceSelection& getAnalyserSelection() noexcept { return analyserSelection; }

    /** The instance of the newest curve-chosen reference that still resolves, else the owner. */
    EQInstance* getCurveInstance() const;

    /** The references whose instance resolves and runs at the owner's sample rate (compared as
        whole numbers), in list order. */
    juce::Array<EQScenesInstanceReference*> getMatchingReferences() const;

    /** The references whose instance resolves into the owner's group, in list order. */
    juce::Array<EQScenesInstanceReference*> getReferencesInGroup() const;

    /** A copy of the enabled references audible in the list's mute/solo set, in list order. */
    juce::Array<EQScenesInstanceReference*> getActiveReferences() const;

    /** Updates every reference; those that do not resolve go to the trash (undoably). */
    void purgeUnresolved (juce::UndoManager* history);

    /** Makes sure every instance of the group has a reference, then rebuilds the views. */
    void reconcile();

    const juce::Array<EQScenesInstanceReference*>& getChildrenView() const noexcept { return children; }
    const juce::Array<EQScenesInstanceReference*>& getFamilyView() const noexcept { return family; }
    /** The same views for list editors; each sends a change message when reconcile replaces it. */
    ListReadInterfaceArrayWrapper& getChildrenReader() noexcept { return childrenReader; }
    ListReadInterfaceArrayWrapper& getFamilyReader() noexcept { return familyReader; }

    /** The bands the EQ screen lists and edits: those of the selected references' instances
        (last selected first), or the owner's own when nothing is selected. */
    AggregatedOwnedListReader& getBandReader() noexcept { return bandReader; }
    void rebuildBandReader();

    /** The list of stored mix presets ("mixpreset"); this list is its source and listener. */
    PresetList<Preset>& getMixPresets() noexcept { return mixPresets; }

    /** A mix preset of every reference (see createMixPresetXml); the caller owns it. */
    Preset* createPreset (PresetListBase* list, int mode) override;
    /** Applies a mix preset element as applyMixPreset does. */
    void applyPreset (const juce::XmlElement& preset, juce::UndoManager* history) { applyMixPreset (preset, history); }
    void presetChosen (PresetListBase* list, const juce::XmlElement& element, juce::UndoManager* history, int mode) override;

    /** A mix preset: one "state" per reference, last first, with "id", "name" and its state. */
    std::unique_ptr<juce::XmlElement> createMixPresetXml() const;

    /** Applies each "state" to the reference with its "id", else its "name"; with a selection only
        to the selected references. */
    void applyMixPreset (const juce::XmlElement& preset, juce::UndoManager* history);

    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void instanceRemoved (EQInstanceList& registry, EQInstance& instance) override;
    void instanceIdChanged (EQInstanceList& registry, EQInstance& instance, const juce::Uuid& previousId) override;

protected:
    void itemRemoved (EQScenesInstanceReference* reference) override;

private:
    template <typename Matches>
    EQScenesInstanceReference* findFirst (Matches matches) const;

    juce::WeakReference<EQInstance> owner;
    ReferenceSelection curveSelection, analyserSelection;
    juce::Array<EQScenesInstanceReference*> children, family;
    ListReadInterfaceArrayWrapper childrenReader { this }, familyReader { this };
    AggregatedOwnedListReader bandReader;
    PresetList<Preset> mixPresets { "mixpreset", "mixpreset" };
    // References that left the list; those still in a trash can come back.
    juce::Array<juce::WeakReference<EQScenesInstanceReference>> departed;

    JUCE_DECLARE_NON_COPYABLE (EQScenesChildren)
};
} // namespace pallvenor
