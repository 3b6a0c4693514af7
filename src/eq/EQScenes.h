#pragma once

#include "JuceHeader.h"
#include "chain/MultiFXChain.h"
#include "chain/MultiFXChainElement.h"
#include "dsp/BufferQue.h"
#include "dsp/SSE2Buffer.h"
#include "eq/BandParameters.h"
#include "eq/EQInstance.h"
#include "eq/EQScene.h"
#include "eq/EQSceneOwner.h"
#include "eq/Meter.h"
#include "eq/Polyview.h"
#include "eq/SpectralTransformer.h"
#include "object/ColorableObject.h"
#include "object/LockSource.h"
#include "parameters/ParameterKinds.h"

#include <atomic>
#include <memory>

namespace pallvenor
{
class EQScenesChildren;

/** The equaliser as an effect element, the product's root: one scene of bands between the
    oversampler's up- and down-sampling, the global EQ options, the analyser taps before and after
    the EQ, a peak meter, the references to other instances and the instance's entry in the
    process-wide registry.

    Every block road runs under the EQ lock (getLock), taken before the oversampler locks and the
    scene's lock. Each block's up-sampled input, after the scene gain, is published as this
    instance's side chain, so a band of another instance running at the same oversampled rate can
    be driven by it. */
class EQScenes : public juce::AsyncUpdater,
                 public polyviewIO,
                 public MultiFXChainElement,
                 public SimpleColorableObject,
                 public EQInstance,
                 public LockSource,
                 public EQSceneOwner,
                 public ParameterListener
{
public:
    PALLVENOR_XMLABLE_TYPE ("EQScenes")

    EQScenes();
    ~EQScenes() override;

    //==============================================================================
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override {}
    /** The active oversampler's delay plus the scene's, in base-rate frames. */
    int getLatencySamples() override;
    int getDryDelaySamples() override { return dryDelayInForce.load(); }
    /** The renderer's hooks below run only on a road that holds the EQ lock already: every
        entry into the renderer takes it first. */
    void processOversampled (SSE2Buffer& pairs, pair* state) override;
    /** The host's channels before packing: the scene gain and the input tap. */
    void beforePacking (const ChannelBlock& piece) override;
    /** The host's side-chain pair is packed only while a band may read it. */
    int getNumPairsRead (int available) override;
    /** The meter of the oversampled input. */
    void afterPacking() override;
    /** The output tap, the listen monitor and the instances' mute. */
    void afterUnpacking (const ChannelBlock& piece) override;
    void processBlockLocked (juce::AudioBuffer<float>& buffer) override;
    /** The road a chain runs its elements on: the scene gain, then the base's. */
    void processPairBuffer (SSE2Buffer& block) override;
    void processBlock (int numSamples, float* first, float* second, pair* state) override;
    void processModulated (int numSamples, float* first, float* second, pair* state) override;
    /** The EQ toolbar and the EQ screen, made by the installed editors. */
    juce::Component* createToolbar (juce::Component* productSide) override;
    juce::Component* createMainEditor() override;
    juce::Array<juce::PropertyComponent*> getPropertyComponents() override;
    juce::String getPropertySectionName() override { return getDisplayName(); }
    void addPropertiesTo (juce::PropertyPanel& panel) override { MultiFXChainElement::addPropertiesTo (panel); }

    /** The oversampling-changed step: meter, taps, band filter orders, scene and side chain are
        made ready for the oversampled rate in force. */
    void sampleRateChanged (double oversampledRate) override;

    //==============================================================================
    EQScene& getScene() noexcept { return scene; }
    Meter& getMeter() noexcept { return *meter; }
    EQScenesChildren& getReferences() noexcept { return *children; }
    SpectralTransformer& getFilter() noexcept { return filter; }
    juce::CriticalSection& getLock() override { return eqLock; }

    OnOffParameter& getBandListOption() noexcept              { return bandlist; }
    OnOffParameter& getLinearPhaseOption() noexcept           { return linPhase; }
    OnOffParameter& getInvertQWheelOption() noexcept          { return invertQWheel; }
    OnOffParameter& getMonitorFollowChannelOption() noexcept  { return monitorFollowChannel; }
    OnOffParameter& getMonitorLegacyModeOption() noexcept     { return monitorLegacyMode; }
    PercentageParameter& getGridContrastOption() noexcept     { return gridContrast; }
    PercentageParameter& getGainQInteractionOption() noexcept { return gainQInteraction; }
    BiquadWidthParameter& getDefaultQOption() noexcept        { return defaultQ; }
    BiquadWidthParameter& getBoostRatioOption() noexcept      { return boostRatio; }
    PercentageParameter& getDotScaleOption() noexcept         { return dotScale; }
    OnOffParameter& getShowPopUpsOption() noexcept            { return showPopUps; }
    OnOffParameter& getChooseOnCreateOption() noexcept        { return chooseOnCreate; }
    SteppedParameter& getReferenceGroupOption() noexcept      { return *referenceGroup; }
    OnOffParameter& getLockOption() noexcept                  { return *lock; }
    /** The 11 parameters whose changes Alt copies into every instance. */
    const juce::Array<Parameter*>& getLinkedParameters() const noexcept { return linked; }

    /** Set by the EQ screen while it shows the scene's final band. */
    void setEqScreenFlag (bool on) noexcept { eqScreenFlag = on; }
    bool getEqScreenFlag() const noexcept { return eqScreenFlag; }

    //==============================================================================
    // Names, parent link and registry
    using SimpleNamableObject::setName;
    /** Stores the first name no other instance carries: the wanted one, else it followed by 1, 2 ... */
    void setName (const juce::String& wanted, bool forceNotify) override;
    EQScenes* getParentScenes() const;
    using EQInstance::setParent;
    void setParent (EQScenes* parent) { EQInstance::setParent (parent); }

    double getReferenceGroup() const override { return referenceGroup->getValue(); }
    bool isLockedAgainstStates() const override { return lock->getValue() != 0.0; }
    void writeInstanceState (juce::XmlElement& element) const override;
    void readInstanceState (const juce::XmlElement& element, juce::UndoManager* history) override;
    juce::Colour getInstanceColour() const override { return getColour(); }
    void setInstanceColour (juce::Colour c) override { setColour (c); }
    double getInstanceSampleRate() const override { return getSampleRate(); }

    /** The colour a curve of instance of is drawn in in this element's editor. */
    void getBandColour (juce::Colour& out, int channel, EQScenes* of) const;

    //==============================================================================
    // EQSceneOwner
    double getDefaultWidth() const override              { return defaultQ.getValue(); }
    double getDefaultGainQInteraction() const override   { return gainQInteraction.getValue(); }
    double getDefaultBoostRatio() const override         { return boostRatio.getValue(); }
    bool defaultsToLinearPhase() const override          { return linPhase.getValue() != 0.0; }
    bool choosesTypeOnCreate() const override            { return chooseOnCreate.getValue() != 0.0; }
    int getDftOrder() const override                     { return filter.getOrder(); }
    int getOversamplingRatioIndex() const override;
    void sceneLatencyMayHaveChanged() override;

    //==============================================================================
    /** Whether a block of this instance's up-sampled input is published for the side chains of
        other instances' bands. Any thread. */
    bool hasPublishedBuffer() const noexcept { return queues[0].hasPublishedBuffer(); }

    /** The newest published block, held unchanged for as long as the answer lives; empty when
        there is none. Any thread; never waits. */
    BufferQue<SSE2Buffer>::Reader getPublishedBuffer() const noexcept { return queues[0].getPublishedBuffer(); }

    /** The oversampled rate of the published blocks. */
    double getPublishedRate() const noexcept { return oversampledRate.load(); }

    /** The scene's bands, last first: the instance depends on whatever its bands depend on. */
    juce::Array<Dependency*> getOwnDependencies() override;

    //==============================================================================
    void parameterChanged (Parameter* changed, juce::UndoManager* history) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void handleAsyncUpdate() override;

    /** The element's own mute and solo flags are what the instance's membership in the shared
        mute/solo set carries. */
    void notifyMuteSolo() override;

    /** Hands the modulation graph to the scene first (its stages and bands), then to the
        element's own targets; whichever way the graph arrived. */
    void infoChanged() override;

    //==============================================================================
    void writeXml (juce::XmlElement& parent, int mode) const override { XmlAble::writeXml (parent, mode); }
    void readXml (const juce::XmlElement& parent, int mode, juce::UndoManager* history) override
    {
        XmlAble::readXml (parent, mode, history);
    }
    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

    class Factory : public MultiFXChainElementFactory
    {
    public:
        Factory();
        XmlAbleFactoryProduct* create (const juce::XmlElement* xml) override;
    };

private:
    float sceneGain() const noexcept;
    void refreshLinearPhase();
    void applyOversampledRate (bool force);
    void updateDryDelay();
    void copyMuteSoloToMembership();
    void publishSideChain (const SSE2Buffer& pairs) noexcept;

    // options
    OnOffParameter bandlist { "bandlist", false };
    OnOffParameter linPhase { "linPhase", false };
    OnOffParameter invertQWheel { "invertQWheel", false };
    OnOffParameter monitorFollowChannel { "monitorFollowChannel", false };
    OnOffParameter monitorLegacyMode { "monitorLegacyMode", false };
    PercentageParameter gridContrast { "gridContrast", 0.2, 0.0, 1.0 };
    PercentageParameter gainQInteraction { "gainQInteraction", 0.0, 0.0, 2.0 };
    BiquadWidthParameter defaultQ { nullptr, "Q" };
    BiquadWidthParameter boostRatio { nullptr, "boostRatio" };
    PercentageParameter dotScale { "dotScale", 1.0, 0.0, 2.0 };
    OnOffParameter showPopUps { "showPopUps", false };
    OnOffParameter chooseOnCreate { "chooseOnCreate", false };
    std::unique_ptr<SteppedParameter> referenceGroup;
    std::unique_ptr<OnOffParameter> lock;

    juce::Array<Parameter*> linked;
    SpectralTransformer filter;
    std::unique_ptr<EQScenesChildren> children;
    // The first holds the published side chain; nothing publishes into the second yet.
    BufferQue<SSE2Buffer> queues[2];
    std::unique_ptr<Meter> meter;
    bool eqScreenFlag = false;
    std::atomic<double> oversampledRate { 0.0 };
    juce::AudioBuffer<float> tapFrame;
    juce::WeakReference<EQInstance> cachedParent;
    juce::CriticalSection eqLock;
    // Orders the message thread's refreshes, state reads and order changes against a prepare
    // on another thread; taken before the EQ lock, never by the road.
    juce::CriticalSection settingsLock;
    std::atomic<int> dryDelayInForce { 0 };
    bool linearPhaseAnswer = false;
    int ordersGiven = -1, ratioIndexGiven = -1;
    double appliedRate = 0.0;
    int appliedFrames = 0;
    bool sideChainFilled = false;
    EQScene scene { this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (EQScenes)
    JUCE_DECLARE_NON_COPYABLE (EQScenes)
};
} // namespace pallvenor
