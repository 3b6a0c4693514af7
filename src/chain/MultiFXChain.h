#pragma once

#include "JuceHeader.h"
#include "chain/MultiFXChainElement.h"
#include "items/AudioItem.h"
#include "items/AudioItemList.h"
#include "object/PresetListListener.h"
#include "object/Singleton.h"
#include "object/XmlAbleFactory.h"

namespace pallvenor
{
class MultiFXSubChain;

/** Makes one kind of chain element; elements are stored with the factory's name as "typename". */
class MultiFXChainElementFactory : public XmlAbleFactoryT<MultiFXChainElement>,
                                   public virtual PropertySource
{
public:
    using XmlAbleFactoryT<MultiFXChainElement>::XmlAbleFactoryT;

    /** True when the element's "typename" (empty when missing) is this factory's name. */
    bool canCreate (const juce::XmlElement& xml) const override;
    /** Flags 0 offer every factory; any other flags only those allowed in restricted chains. */
    bool isAvailable (int flags) const override;
    XmlAbleFactoryProduct* create (const juce::XmlElement* xml) override = 0;
    /** The name in lower case when the icon set has that icon, else "fx". */
    juce::String getIconName() const override;
    virtual bool isAllowedInRestrictedChain() const { return false; }

    /** Whether the icon set has an icon of this name; the icon set installs the test. */
    static void setIconLookup (std::function<bool (const juce::String&)> hasIcon);
};

//==============================================================================
/** The process-wide registry of element factories. It starts empty. */
class MultiFXChainElemtentManager : public XmlAbleFactoryManagerT<MultiFXChainElement>
{
public:
    MultiFXChainElemtentManager() = default;
    ~MultiFXChainElemtentManager() override;

    /** A new sub-chain from the last registered sub-chain factory; null when there is none. */
    MultiFXSubChain* createSubChain() const;

    PALLVENOR_DECLARE_SINGLETON (MultiFXChainElemtentManager)
};

//==============================================================================
/** An ordered, owned list of chain elements with totals over them, an enabled flag and the
    restricted mode, in which only elements whose factory allows it are offered and kept audible. */
class MultiFXChain : public TypedAudioItemList<MultiFXChainElement>,
                     public ParameterSource,
                     public ModulationInfo,
                     public AudioItem,
                     public ModulationConnectionSource,
                     public virtual PresetListListener
{
public:
    PALLVENOR_XMLABLE_TYPE ("MultiFXChain")

    /** A chain named "chain", enabled, with its presets in "multifxchain/presets". */
    explicit MultiFXChain (bool restrictedChain = false);
    ~MultiFXChain() override;

    /** With xml: the registered factory for it makes the element (null when none accepts it);
        without: none (the create menu delivers new elements asynchronously, see showCreateMenu). */
    AudioItem* createItem (const juce::XmlElement* xml) override;

    /** Offers the factories available to this chain and appends the chosen element. */
    void showCreateMenu (juce::UndoManager* history);

    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    void itemInserted (MultiFXChainElement* element) override;
    void itemRemoved (MultiFXChainElement* element) override;
    /** The chains inside the elements (and inside those), last element first. */
    virtual juce::Array<MultiFXChain*> getSubChains();

    int getNumParameters() override;
    Parameter* getParameter (int index) override;
    juce::Array<ModulationConnection*> getConnections() override;

    bool isEnabled() const noexcept { return enabled; }
    void setEnabled (bool shouldBeEnabled);
    bool isRestricted() const noexcept { return restricted; }

    int getTotalStateCount() const noexcept { return totalStateCount; }
    int getTotalParameterCount() const noexcept { return totalParameterCount; }

    /** The modulation graph the elements' parameters connect through. */
    void setModulationInfo (const ModulationInfo& info) { assign (info); }
    const ModulationInfo& getModulationInfo() const noexcept { return *this; }
    void infoChanged() override;

    /** Changes of the modulation graph are the chain's own changes. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The answer of mute and solo: the enabled flag. */
    bool isMuteSoloEnabled() const override { return enabled; }

    /** The chain's own presets. */
    PresetListBase* getPresetList() noexcept { return presetList.get(); }
    /** The chain's element inside an element of the chain's tag. */
    Preset* createPreset (PresetListBase* list, int mode) override;
    /** Reads the chain from the preset, keeping its own name and identity (undoably with a
        history). A preset without a chain changes nothing. */
    void presetChosen (PresetListBase* list, const juce::XmlElement& element, juce::UndoManager* history, int mode) override;
    bool isActive() const override { return AudioItem::isActive(); }
    bool isActive() override { return AudioItem::isActive(); }

    /** Accepted when the list takes it, it is a chain element, the restricted rule allows it and
        this chain is not inside the element. */
    bool canTakeElement (MultiFXChainElement* element);
    bool isInterestedInDrop (DrovankTreeItemDragAndDropComponent* source) override;
    void itemDropped (DrovankTreeItemDragAndDropComponent* source) override;
    bool acceptsTaggedItem (const TaggedItemBase& tag) override;
    void receiveTaggedItems (const juce::Array<TaggedItemBase*>&) override {}

    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    /** "enabled", or in older files not "muted"; then the elements by their "typename". */
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

private:
    void recomputeTotals();

    int totalStateCount = 0;
    int totalParameterCount = 0;
    const bool restricted;
    bool enabled = true;
    std::unique_ptr<PresetListBase> presetList;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MultiFXChain)
    JUCE_DECLARE_NON_COPYABLE (MultiFXChain)
};

//==============================================================================
/** A chain element that runs an inner chain of elements on its oversampled pairs. */
class MultiFXSubChain : public MultiFXChainElement
{
public:
    PALLVENOR_XMLABLE_TYPE ("MultiFXSubChain")

    MultiFXSubChain();
    ~MultiFXSubChain() override;

    MultiFXChain& getChain() noexcept { return chain; }

    void prepareToPlay (double sampleRate, int blockSize) override;
    void processOversampled (SSE2Buffer& pairs, pair* state) override;
    /** The inner chain takes on the graph too. */
    void infoChanged() override;
    juce::Array<MultiFXChain*> getSubChains() override;
    int getLatencySamples() override;
    int getDryDelaySamples() override;

    void writeExtraXml (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

    class Factory : public MultiFXChainElementFactory
    {
    public:
        Factory() : MultiFXChainElementFactory ("subChain") {}
        XmlAbleFactoryProduct* create (const juce::XmlElement* xml) override;
        bool isAllowedInRestrictedChain() const override { return true; }
    };

private:
    /** Prepares the inner chain for the oversampled rate whenever it changes. */
    struct InnerRate : public MultiOverSampler::Listener
    {
        explicit InnerRate (MultiFXSubChain& s) : owner (s) {}
        void sampleRateChanged (double oversampledRate) override;
        MultiFXSubChain& owner;
    };

    MultiFXChain chain;
    InnerRate innerRate { *this };
};
} // namespace pallvenor
