#pragma once

#include "JuceHeader.h"
#include "chain/MultiFXChain.h"
#include "eq/ChannelSwitches.h"
#include "eq/EQSceneBand.h"
#include "eq/EQSceneOwner.h"
#include "eq/FreqPane.h"
#include "object/ChangeTransporter.h"
#include "eq/Saturation.h"
#include "modulation/ModulationInfo.h"
#include "items/AudioItemList.h"
#include "parameters/ParameterKinds.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace pallvenor
{
/** A saturation stage of the scene: stored under its own prefix, and found only among the
    elements that name no factory, so a band (a chain element too) is never taken for it. */
class SaturationStage : public Saturation
{
public:
    explicit SaturationStage (const juce::String& prefix) : typePrefix (prefix) {}
    juce::String getTypePrefix() const override { return typePrefix; }
    void setTypePrefix (const juce::String& p) { typePrefix = p; }
    juce::XmlElement* findXmlChild (const juce::XmlElement& parent) const override;

private:
    juce::String typePrefix;
};

/** Makes plain bands (chain elements of the factory "EQBand"). Asked without XML, it opens the
    new band's type menu so the user picks the type. */
class EQbandFactory : public MultiFXChainElementFactory
{
public:
    EQbandFactory() : MultiFXChainElementFactory (EQSceneBand::factoryName) {}
    juce::String getIconName() const override { return "eq"; }
    XmlAbleFactoryProduct* create (const juce::XmlElement* xml) override;
};

/** Makes scene bands, each with its band-pass detector band. */
class EQSceneBandFactory : public EQbandFactory
{
public:
    XmlAbleFactoryProduct* create (const juce::XmlElement* xml) override;
};

/** The gain scale: a range in dB whose modulation adds, as the Q scale's does. */
class GainScaleParameter : public DBParameter
{
public:
    GainScaleParameter();
};

/** One equaliser curve: the ordered, owned list of bands with the input and output saturation
    stages around them, the scene-wide switches and scales, and a hidden band-pass band for
    listening to a band's region.

    The block road, the process order, reading XML and the band-list changes take the band
    list's lock; parameter changes and band management run on the message thread. */
class EQScene : public AudioItem,
                public ParamaterRecalculator,
                public TypedAudioItemList<EQSceneBand>,
                public FreqPane,
                public ParameterSource,
                public ParameterListener
{
public:
    PALLVENOR_XMLABLE_TYPE ("EQScene")

    /** The most bands a scene holds, and a hostile state cannot ask for more. A plain band holds
        some 60 KB, but each linear-phase dynamic band runs a frequency-domain filter of its own
        (megabytes at the larger orders): the bound keeps a full scene of those within reach. */
    static constexpr int maxBands = 32;

    /** The owning EQ element gives new bands their defaults, the bands' filters their order and
        hears of latency changes; without one (tests) the built-in defaults apply. */
    explicit EQScene (EQSceneOwner* owner = nullptr);
    ~EQScene() override;

    EQSceneOwner* getOwner() const noexcept { return owner; }

    /** The modulation graph the scene passes to its stages and to every band it makes or reads,
        so band parameters offer the owner's sources and can be connected. */
    ModulationInfo& getModulationInfo() noexcept { return modulation; }

    //==============================================================================
    /** The block road (audio thread): input stage, bands in process order, output stage, output band. */
    void process (SSE2Buffer& pairs) noexcept;
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    /** The delay of the scene's road in frames at the rate of the pairs. */
    int getLatencySamples() const;
    /** The longest block process() is handed: the bands size their buffers for it when prepared
        or added, so no block grows one. The owner sets it before preparing. */
    void setMaximumBlockFrames (int frames) noexcept { maximumBlockFrames = std::max (1, frames); }
    int getMaximumBlockFrames() const noexcept { return maximumBlockFrames; }

    /** The working buffers the bands borrow for their blocks, one set for the bands and one for
        the detector bands that run inside them: a band of a scene holds none of its own, at any
        oversampling. Audio thread, under the scene's lock. */
    BandBuffers& getBandBuffers (bool forDetector) noexcept { return bandBuffers[forDetector ? 1 : 0]; }
    /** Grows both sets for blocks of frames frames (not on the audio thread). */
    void reserveBandBuffers (int frames);

    /** The host's side-chain pairs for the next block (null when there is none); set before process. */
    void setExternalSideChain (const SSE2Buffer* pairs) noexcept { externalSideChain = pairs; }
    const SSE2Buffer* getExternalSideChain() const noexcept { return externalSideChain; }
    /** Whether a band on the scene's road may read the host's side chain: without one, the
        element need not pack it. Any thread; a change counts from the next block. */
    bool readsHostSideChain() const noexcept { return hostSideChainRead.load (std::memory_order_acquire); }
    /** Looks again after a band's side-chain choice changed (not on the audio thread). */
    void refreshHostSideChainReaders();

    //==============================================================================
    /** Null when the scene already holds maxBands bands. */
    EQSceneBand* addBand (double position, double gain, juce::UndoManager* history, int type);
    void rebuildProcessOrder();
    /** Without keepDeletedDelays, deleted bands that still delay the road leave it too. */
    void rebuildProcessOrder (bool keepDeletedDelays);
    void recalculateBands();
    void regroupLinearPhaseBands();
    /** While one lives, regrouping waits; the last one to go regroups once, so a rate change or
        a state read that touches every band renders each run once rather than once per band. */
    class DeferredRegroup
    {
    public:
        explicit DeferredRegroup (EQScene& s) : scene (s) { ++scene.regroupDeferrals; }
        ~DeferredRegroup();
        DeferredRegroup (const DeferredRegroup&) = delete;
        DeferredRegroup& operator= (const DeferredRegroup&) = delete;

    private:
        EQScene& scene;
    };
    /** Gives every band's filter the owner's DFT order plus its oversampling ratio index; the
        owner calls it when either changes. */
    void refreshFilterOrders();
    /** Takes a band out of the process array (under the list's lock). */
    void removeFromProcessOrder (EQSceneBand* band);
    bool isInProcessOrder (const EQSceneBand* band) const;
    /** The process array's bands, in the order the road runs them. */
    juce::Array<EQSceneBand*> getProcessOrder() const;

    bool usesLinearPhase (bool anyDynamic) const;
    bool hasMinimumPhaseBand() const;
    int getListenChannel() const;
    double positionToFrequency (double x, double y, double& frequency, double& gainFraction) const;
    double gainToY (double dB) const;
    double getTopFrequency() const override    { return topFrequency; }
    double getBottomFrequency() const noexcept { return bottomFrequency; }
    double getLevelRange() const override      { return scale.getValue(); }
    /** The ratio of the graph's axis; the element's analyser settings set it. */
    double getFrequencyRatio() const override  { return frequencyRatio; }
    void setFrequencyRatio (double r)          { if (std::isfinite (r) && r > 1.0) frequencyRatio = r; }
    void enableOutputBand();
    void disableOutputBand();

    //==============================================================================
    OnOffParameter& getPowerParameter() noexcept        { return power; }
    OnOffParameter& getBypassEqParameter() noexcept     { return bypassEq; }
    OnOffParameter& getSaturationParameter() noexcept   { return saturation; }
    PercentageParameter& getDriveParameter() noexcept   { return drive; }
    DBParameter& getGainScaleParameter() noexcept       { return scale; }
    SimpleParameter& getQScaleParameter() noexcept      { return scaleQ; }
    DBParameter& getGainParameter() noexcept            { return gain; }
    SimpleParameter& getGainingParameter() noexcept     { return gaining; }
    ChannelSwitches& getProcessingSwitches() noexcept   { return proc; }
    ChannelSwitches& getViewSwitches() noexcept         { return view; }
    ChannelSwitches& getListenSwitches() noexcept       { return listen; }
    SaturationStage& getInputStage() noexcept           { return *inputStage; }
    SaturationStage& getOutputStage() noexcept          { return *outputStage; }
    EQSceneBand& getOutputBand() noexcept               { return *outputBand; }
    const juce::Array<Parameter*>& getControls() const noexcept { return controls; }
    /** Sends after every parameter change the scene handles. */
    ChangeTransporter& getChangeTransporter() noexcept  { return changeTransporter; }
    EQSceneBandFactory& getBandFactory() noexcept       { return bandFactory; }
    /** Bands waiting to be used again; createItem takes the first one. */
    SimpleOwnedList& getBandPool() noexcept             { return bandPool; }

    void addGainScaleListener (juce::ChangeListener* listener);
    void removeGainScaleListener (juce::ChangeListener* listener);

    double getQScale() const noexcept { return scaleQ.getValue(); }
    bool isPowered() const noexcept   { return power.getValue() != 0.0; }
    bool isEqBypassed() const noexcept { return bypassEq.getValue() != 0.0; }
    bool isReadingXml() const noexcept { return getReadMode() != readmode::none; }

    //==============================================================================
    /** A pooled band, or a new one from the band factory; asked without XML the factory opens the
        type menu. The band is given this scene but not inserted. */
    EQSceneBand* createItem (const juce::XmlElement* xml) override;
    /** A state, preset or paste fills the scene up to this many bands and no further. */
    int getMaxNumItemsRead() const override { return maxBands; }
    /** Moves every band to the trash of history, last first; without a trash they are deleted. */
    void deleteAllItems (juce::UndoManager* history) override;
    /** Band elements are chain elements of the factory "EQBand"; the output stage has no "typename". */
    bool isItemElement (const juce::XmlElement& element) const override;
    void itemInserted (EQSceneBand* band) override;
    void itemRemoved (EQSceneBand* band) override;
    /** The road and the linear-phase runs follow the new order. */
    void itemMoved (EQSceneBand* band) override;
    void muteSoloChanged (const juce::Array<MuteSoloItem*>& items) override;

    // AudioItem and list
    bool isActive() const override { return AudioItem::isActive(); }
    bool isInterestedInDrop (DrovankTreeItemDragAndDropComponent* source) override { return TypedAudioItemList<EQSceneBand>::isInterestedInDrop (source); }
    void itemDropped (DrovankTreeItemDragAndDropComponent* source) override { TypedAudioItemList<EQSceneBand>::itemDropped (source); }
    /** The scene's item listeners let go of it, then every band's. */
    void aboutToBeTrashed (juce::UndoManager* history) override;
    /** The scene's row: not built yet. */
    /** The scene's row, made by the installed editors. */
    juce::Component* createItemComponent() override;
    using TypedAudioItemList<EQSceneBand>::createItemComponent;

    // ParameterSource: the bands' parameter lists in list order
    int getNumParameters() override;
    Parameter* getParameter (int index) override;

    void recalculate (Parameter* changed) override;
    void parameterChanged (Parameter* changed, juce::UndoManager* history) override;

    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

    /** The tags of the stage elements. */
    static constexpr const char* inputStageTag = "inputsaturationmultifxchainelement";
    static constexpr const char* outputStageTag = "multifxchainelement";

private:
    void notifyLatency();
    /** Under the scene's lock. */
    void updateHostSideChainReaders() noexcept;

    class SceneModulation : public ModulationInfo
    {
    public:
        explicit SceneModulation (EQScene& s) : scene (s) {}
        void infoChanged() override;

    private:
        EQScene& scene;
    };

    int regroupDeferrals = 0;
    bool regroupPending = false;

    EQSceneOwner* const owner;

    PercentageParameter drive { "drive", 0.0, 0.0, 1.0 };
    OnOffParameter saturation { "saturation", false };
    OnOffParameter bypassEq { "bypassEq", false };
    OnOffParameter power { "bypass", true };
    SimpleParameter gaining { "gaining", 0.0, 1.0, 1.0 };
    DBParameter gain { "gain", -60.0, 60.0, 0.0 };
    GainScaleParameter scale;
    SimpleParameter scaleQ { "scaleQ", -1.0, 1.0, 0.0 };
    ChannelSwitches proc { "proc", true, false };
    ChannelSwitches view { "view", true, false };
    ChannelSwitches listen { "listen", false, true };

    ChangeTransporter changeTransporter;
    EQSceneBandFactory bandFactory;
    SimpleOwnedList bandPool;
    std::vector<EQSceneBand*> processArray; // capacity kept ahead of the band count
    int processCount = 0;
    juce::Array<Parameter*> controls;
    std::unique_ptr<SaturationStage> inputStage, outputStage;
    bool stagesPrepared = false;
    std::unique_ptr<EQSceneBand> outputBand;

    SceneModulation modulation { *this };

    int maximumBlockFrames = 1;
    BandBuffers bandBuffers[2];
    const SSE2Buffer* externalSideChain = nullptr;
    std::atomic<bool> hostSideChainRead { false };
    double topFrequency = 22000.0, bottomFrequency = 10.0;
    double frequencyRatio = 2205.0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EQScene)
    JUCE_DECLARE_NON_COPYABLE (EQScene)
};
} // namespace pallvenor
