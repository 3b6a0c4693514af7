#pragma once

#include "JuceHeader.h"
#include "chain/MultiOverSampler.h"
#include "dsp/ElementRenderer.h"
#include "dsp/SSE2Buffer.h"
#include "modulation/ModulationInfo.h"
#include "modulation/ModulationSource.h"
#include "items/AudioItem.h"
#include "object/PropertySource.h"
#include "parameters/ParameterKinds.h"
#include "parameters/ParameterList.h"

#include <atomic>
#include <vector>

namespace pallvenor
{
class MultiFXChain;
class ModulationTarget;
class PresetListBase;

/** The base of every processing element. Its element renderer packs the host's float channels
    into pairs of doubles, up-samples them with the element's oversampler, lets the subclass
    process them at the oversampled rate (processOversampled), mixes a delay-aligned dry copy with
    the processed signal and unpacks the result to floats; every entry point below goes through
    it. The element also owns the parameters subclasses expose and fills their per-sample
    modulation blocks.

    Buffers are sized in prepareToPlay and, when an oversampler changes its factor, by that
    oversampler's announcement on the thread that changed it (which holds the oversampler's
    lock, as every block road does); a block road allocates nothing unless a host hands over a
    longer block than it prepared for. */
class MultiFXChainElement : public AudioItem,
                            public ModulationInfo,
                            public MultiOverSampler::Listener,
                            public virtual PropertySource,
                            public ModulationConnectionSource,
                            protected ElementRenderer::Client
{
public:
    PALLVENOR_XMLABLE_TYPE ("MultiFXChainElement")

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void latencyChanged() = 0;
    };

    explicit MultiFXChainElement (int stateCount = 0);
    ~MultiFXChainElement() override;

    //==============================================================================
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override {}

    /** The true delay of the element in base-rate frames: the active oversampler's round trip. */
    virtual int getLatencySamples();
    /** The first five parameters. */
    virtual juce::Array<Parameter*> getQuickParameters();
    /** Sizes renderers, pair arrays and buffers and hands the sample rate to both oversamplers. */
    virtual void reconfigure();
    /** Sets the stateCount pairs to zero. */
    virtual void resetState (pair* state);
    virtual bool isStereoInput() const;
    virtual bool isStereoOutput() const;
    virtual void setChannelCounts (int inputs, int outputs);
    virtual juce::Component* createToolbar (juce::Component* /*owner*/) { return nullptr; }
    /** Parameters that the product's toolbar shows as sliders of their own, after dry and wet. */
    virtual juce::Array<Parameter*> getToolbarParameters() { return {}; }
    /** A component of the element's own for the product's toolbar (owned by the caller), or null. */
    virtual juce::Component* createToolbarComponent() { return nullptr; }
    /** Re-sizes for the new layout (pair counts depend on it). */
    virtual void channelLayoutChanged();
    virtual juce::Array<MultiFXChain*> getSubChains() { return {}; }
    /** Delay of the processed path inside processOversampled, in oversampled frames: the dry copy
        is delayed as much, so that dry and wet add in phase. */
    int getDryDelaySamples() override { return 0; }
    virtual int getNumInputChannels() const { return numInputs; }
    virtual int getNumOutputChannels() const { return numOutputs; }
    virtual void writeExtraXml (juce::XmlElement&, int /*mode*/) const {}
    /** Per-sample modulation, then the whole oversampled road (dry/wet included) on one base-rate
        pair buffer, in place. */
    virtual void processPairBuffer (SSE2Buffer& block);
    /** Per-sample modulation starting from the offsets alone, then processBlock. */
    virtual void processModulated (int numSamples, float* first, float* second, pair* state);
    /** The oversampled road on two float channels, without dry/wet. */
    virtual void processBlock (int numSamples, float* first, float* second, pair* state);
    /** The subclass's DSP, in place on the oversampled frames. */
    void processOversampled (SSE2Buffer& /*pairs*/, pair* /*state*/) override {}
    /** The whole oversampled road on the host's channels, dry/wet included, under both
        oversampler locks. */
    virtual void processBlockLocked (juce::AudioBuffer<float>& buffer);
    virtual juce::Array<Parameter*> getParameters() { return parameters.getParameters(); }
    /** The element's own editor (owned by the caller), or null: its context editor then shows
        a grid of sliders of its parameters. */
    virtual juce::Component* createMainEditor() { return nullptr; }
    /** The editor the frame's context editor shows for this element, owned by the caller. */
    juce::Component* createContextEditor() override;
    /** The compact panel of the element in a chain view. The caller hands over the panel it had
        (or none), which is deleted here, and owns the new one. */
    virtual juce::Component* createChainPanel (std::unique_ptr<juce::Component> previous);
    /** The element's tile in a chain list, owned by the caller. */
    juce::Component* createItemComponent() override;

    //==============================================================================
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Tells the element's listeners, last added first, when the reported latency changed. */
    void latencyChanged() override;
    void sampleRateChanged (double oversampledRate) override;

    void setNonRealtime (bool isNonRealtime);
    bool isNonRealtime() const noexcept { return nonRealtime.load(); }
    MultiOverSampler& getActiveOversampler() noexcept;
    double getOversampledSampleRate() noexcept;
    void addOversamplerListener (MultiOverSampler::Listener* listener);
    MultiOverSampler& getRealtimeOversampler() noexcept { return realtimeOversampler; }
    MultiOverSampler& getOfflineOversampler() noexcept { return offlineOversampler; }

    MultiFXChain* getOwner() const;
    void setOwner (MultiFXChain* chain);
    double getSampleRate() const noexcept { return sampleRate; }
    void toggleExpanded();
    /** The presets of this element's kind, made on first request: named after the element's
        factory, in the folder "<factory name>/presets". Null for an element without a factory. */
    PresetListBase* getPresetList();
    bool isExpanded() const noexcept { return expanded; }

    int getStateCount() const noexcept { return stateCount; }
    SSE2Buffer& getStateBuffer() noexcept { return state; }
    pair* getState() noexcept { return stateCount > 0 ? state.getData() : nullptr; }

    /** Oversampled pair i (pair 0 is the processed one); null when there is none. */
    SSE2Buffer* getOversampledPair (int index) const { return elementRenderer.getOversampledPair (index); }
    int getNumPairs() const noexcept { return elementRenderer.getNumPairs(); }

    ParameterList& getParameterList() noexcept { return parameters; }
    PercentageParameter& getDryParameter() noexcept { return *dry; }
    PercentageParameter& getWetParameter() noexcept { return *wet; }
    OnOffParameter& getMonoParameter() noexcept { return mono; }

    void addModulationTarget (ModulationTarget* target) { modulationTargets.addIfNotAlreadyThere (target); }
    const juce::Array<ModulationTarget*>& getModulationTargets() const noexcept { return modulationTargets; }
    void addXmlChild (XmlAble* child) { xmlChildren.addIfNotAlreadyThere (child); }

    /** The neutral-based offset of parameter index (its neutral value when it has none yet). */
    float getModulationOffset (int index) const noexcept;
    void setModulationOffset (int index, float offset) noexcept;

    /** Gives every parameter an offset record at its neutral value and sizes the state; the first
        half of prepareToPlay, which a chain also runs on its own. */
    void prepareOffsetsAndState();
    /** The second half of releasing: no state, no offsets. */
    void releaseOffsetsAndState();

    /** The largest block prepared for. */
    int getMaximumBlockSize() const noexcept { return maxBlockSize; }

    //==============================================================================
    juce::Array<ModulationConnection*> getConnections() override;
    void infoChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    juce::String getPropertySectionName() override { return getDisplayName(); }
    /** One row, for the mono switch. */
    juce::Array<juce::PropertyComponent*> getPropertyComponents() override;
    /** The element's section, then the realtime and the offline oversampler's. */
    void addPropertiesTo (juce::PropertyPanel& panel) override;
    juce::String getDisplayName() const { return getName(); }
    void ownerListChanged (List* newOwner) override;
    void aboutToBeTrashed (juce::UndoManager* history) override;

    /** Tags of this element's kind are the element's; any other drop goes to the owning chain. */
    bool isInterestedInDrop (DrovankTreeItemDragAndDropComponent* source) override;
    void itemDropped (DrovankTreeItemDragAndDropComponent* source) override;

    /** An inactive element is left out of processing and takes no presets. */
    bool isActive() const override { return AudioItem::isActive(); }
    bool isActive() override { return AudioItem::isActive(); }

    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

    /** Both oversampler locks, realtime first: what every render holds. */
    struct RoadLock
    {
        explicit RoadLock (MultiFXChainElement& e) : realtime (e.realtimeOversampler.getLock()), offline (e.offlineOversampler.getLock()) {}
        juce::ScopedLock realtime, offline;
    };

protected:

    /** The renderer's hooks: modulation per piece and the dry/wet gains, read once per piece. */
    void modulatePiece (int frames, bool fromValue) override { fillModulation (frames, fromValue); }
    ElementRenderer::Mix getDryWet() override { return { dry->getValue(), wet->getValue() }; }

    /** The per-sample modulation blocks of the parameters, last first, for n samples. */
    void fillModulation (int numSamples, bool fromValue);

    /** For a subclass that runs the renderer with a client of its own (under both oversampler
        locks): the renderer and the oversampling kernels it takes, one per pair. */
    ElementRenderer& getElementRenderer() noexcept { return elementRenderer; }
    OverSamplingRenderer* const* getOverSamplingKernels() const noexcept { return kernels.begin(); }
    int getNumOverSamplingKernels() const noexcept { return kernels.size(); }

    std::unique_ptr<PercentageParameter> dry, wet;
    OnOffParameter mono { "mono", false };
    ParameterList parameters;
    juce::Array<ModulationTarget*> modulationTargets;
    juce::Array<XmlAble*> xmlChildren;

private:
    /** Hears the mono switch (a layout change) and the offline oversampler's sync switch (which
        may change the oversampler in force). */
    struct LayoutWatcher : public ParameterListener
    {
        explicit LayoutWatcher (MultiFXChainElement& e) : owner (e) {}
        void parameterChanged (Parameter* changed, juce::UndoManager*) override;
        MultiFXChainElement& owner;
    };

    void activeOversamplerMayHaveChanged();
    juce::Array<Parameter*> allParameters();
    void ensureCapacity();
    int maxFactor() const noexcept;
    ElementRenderer::Context renderContext (pair* stateToUse) noexcept;

    LayoutWatcher layoutWatcher { *this };
    std::unique_ptr<PresetListBase> presetList;
    juce::OwnedArray<MultiOverSampler::Renderer> renderers;
    juce::Array<OverSamplingRenderer*> kernels; // the renderers, as the element renderer takes them
    SSE2Buffer state;
    std::vector<float> offsets;
    juce::Array<Listener*> listeners;
    int numInputs = 2, numOutputs = 2;
    MultiOverSampler realtimeOversampler;
    MultiOverSampler offlineOversampler { "offline" };
    ElementRenderer elementRenderer;
    const int stateCount;
    juce::WeakReference<MultiFXChain> owner;
    std::atomic<bool> nonRealtime { true };
    bool expanded = false;
    double sampleRate = 0.0;

    int maxBlockSize = 0;
    int numPairs = 0; // pairs made so far (the most any layout needed)
    std::atomic<int> reportedLatency { -1 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (MultiFXChainElement)
    JUCE_DECLARE_NON_COPYABLE (MultiFXChainElement)
};
} // namespace pallvenor
