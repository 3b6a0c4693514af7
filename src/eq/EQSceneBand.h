#pragma once

#include "JuceHeader.h"
#include "dsp/BandKernel.h"
#include "dsp/SSE2Buffer.h"
#include "dsp/SeqLocked.h"
#include "dsp/SideChainSource.h"
#include "eq/EQBand.h"
#include "dsp/SmoothedButterworth.h"
#include "eq/SpectralTransformer.h"
#include "eq/StripComp.h"
#include "items/AudioItem.h"
#include "object/Dependency.h"

#include <array>
#include <atomic>
#include <memory>
#include <utility>

namespace pallvenor
{
class EQScene;

/** Where a band finds the side chain another instance publishes, and that instance. The
    registry of instances answers it; a band only knows the name it was given. */
class SideChainLookup : public SideChainReader
{
public:
    /** The dependency of the instance published under name, so choosers can refuse routing an
        instance into itself; null when there is none. Message thread. */
    virtual Dependency* findDependency (const juce::String& name) { return nullptr; }
};

/** One band of an EQ scene: a biquad band that filters with minimum phase (per-frame gliding
    coefficients, or a smoothed Butterworth design for the slope types) or linear phase (its own
    frequency-domain filter), on all, left, right, mid or side, optionally as a dynamic band driven
    by its own input, a band-pass detector band, the host's side-chain input or another instance.

    Stored as a chain element of the factory "EQBand". */
class EQSceneBand : public EQBand,
                    public Dependency,
                    public SpectralTransformer::Source
{
public:
    PALLVENOR_XMLABLE_TYPE ("MultiFXChainElement")

    static constexpr const char* factoryName = "EQBand";

    explicit EQSceneBand (bool withDetectorBand = true);
    ~EQSceneBand() override;

    //==============================================================================
    /** Filters one block of pairs in place (audio thread, under the scene's lock). */
    void process (SSE2Buffer& block) noexcept;

    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override {}
    bool isActive() const override;
    bool isActive() override { return std::as_const (*this).isActive(); }
    bool isViewed() const override;
    int getLatencySamples() const noexcept;
    int getLatencySamples() override { return std::as_const (*this).getLatencySamples(); }

    /** The processing rate: glide and detector constants, the filter's state. */
    void sampleRateChanged (double rate, int blockSize);

    //==============================================================================
    bool isLinearPhase() const noexcept  { return linearPhase.getValue() != 0.0; }
    bool isMinimumPhase() const noexcept { return ! isLinearPhase(); }
    bool isDynamic() const noexcept      { return ratio.getValue() != 0.0 && bypassDynamics.getValue() == 0.0; }
    bool keepsLatency() const noexcept   { return keepLatency.load(); }
    bool usesOwnFilter() const noexcept  { return (isLinearPhase() && isDynamic()) || keepsLatency(); }
    bool hasDetectorBand() const noexcept { return detectorBand != nullptr; }
    EQSceneBand* getDetectorBand() const noexcept { return detectorBand.get(); }
    bool isDetector() const noexcept     { return detector; }
    void setIsDetector (bool d);
    bool hasExternalSideChain() const noexcept { return externalSideChain.load(); }
    void setExternalSideChain (bool on);
    void setViewFlag (bool on);
    bool getViewFlag() const noexcept { return viewFlag; }

    void setSideChainSource (const juce::String& name);
    juce::String getSideChainSourceName() const { return sideChainName; }
    /** The registry's seam; null uses the band's own input for named side chains. */
    void setSideChainLookup (SideChainLookup* source) noexcept { sideChainLookup = source; }

    void updateDetectorBand (bool on);

    /** Back to a freshly built band's state and audio state, for a band used again. Message
        thread, while the band is in no list. */
    void resetForReuse();

    /** The band's editor and list row are not built yet. */
    juce::Component* createItemComponent() override { return nullptr; }

    /** True for the band itself and for the instance its side chain is taken from. */
    bool dependsOn (Dependency* object) override;

    /** The scene tells its bands when they join or leave its list; the audio thread reads it
        instead of the list membership, which changes under no lock it takes. */
    void setListedInScene (bool listed) noexcept { listedInScene.store (listed); }

    EQScene* getScene() const;
    void setScene (EQScene* scene);

    //==============================================================================
    /** Response on the scene's axis at a position 0..1, in dB, "range" added. */
    double getMagnitudeDb (double position, bool withDynamics) const;
    void renderResponse (SSE2Buffer& laneGains, SSE2Buffer& midSideGains) override;

    double getMagnitude (double hz) const override;
    double getMinFrequency() const override;
    double getMaxFrequency() const override;
    double getGainScale() const override;
    double getQ() const override;
    double getDesignQ() const override;
    void recalculate (Parameter* changed) override;
    void recalculate (Change changed) override;
    /** Also hands a slope type's new cut-off to its design, on whichever thread changed a value, so
        automation from the audio thread reaches it at the next block. */
    void updateCoefficients (Change changed) noexcept override;

    /** What the band's kernel reads, as last published. */
    BandSettings getSettings() const noexcept { return published.load(); }

    /** The band's dynamic gain of the last frame of the last dynamic block. */
    double getDynamicGain() const noexcept { return dynamicGain.load (std::memory_order_relaxed); }

    SimpleParameter& getLinearPhaseParameter() noexcept  { return linearPhase; }
    OnOffParameter& getBypassDynamicsParameter() noexcept { return bypassDynamics; }
    BiquadWidthParameter& getBoostRatioParameter() noexcept { return boostRatio; }
    PercentageParameter& getRatioParameter() noexcept     { return ratio; }
    DBParameter& getRangeParameter() noexcept             { return range; }
    StripComp& getDetector() noexcept                     { return strip; }
    SpectralTransformer& getFilter() noexcept             { return filter; }

    /** Sets the filter's order: the element's DFT order plus the oversampling ratio index,
        held to what the FFT front end transforms. */
    void setFilterOrder (int elementOrder, int ratioIndex);

    double getGlidedW0() const noexcept { return kernel.getGlidedW0(); }

    //==============================================================================
    /** The detector and side-chain attributes and "ratio" (the element's extra attributes). */
    void writeExtraXml (juce::XmlElement& element, int mode) const override;
    /** The chain element's content (always with "typename" "EQBand") and "chan". */
    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;
    void aboutToBeTrashed (juce::UndoManager* history) override;
    void muteSoloChanged() override;
    /** Takes over the mute/solo flags for the audio thread (they are plain flags of the set). */
    void refreshAudibility() noexcept { audibleForRoad.store (! isMuted() && isAudible()); }

protected:
    /** Publishes the kernel's settings with every design: every value the kernel reads, the
        dynamics' included, reaches it through this one snapshot. */
    void designCalculated (const Design& d) noexcept override;

private:
    friend class EQScene; // sizes the rings once a deferred regroup has settled the filters
    juce::CriticalSection& structureLock() const;
    void filterBlock (SSE2Buffer& in, SSE2Buffer& out) noexcept;
    void filterLinearPhase (SSE2Buffer& in, SSE2Buffer& out) noexcept;
    SmoothedButterworth* slopeFor (const BandSettings& s) const noexcept;
    /** Answers how many leading frames came from a source other than own. */
    int getSideChainInput (const SSE2Buffer& own, SSE2Buffer& out) noexcept;
    void createDetectorDesign();
    void updateDesignParams();
    void sizeRings();
    void resetGlide() noexcept;
    void prepareModulatedSettings();
    double sceneQ (double bandQ, double gainValue, double gainDb, double boost) const;
    /** Folds the modulation of the continuous settings for this block; true when a modulated
        value changed. The type, the channel, the phase and the switches change the band's
        structure and follow their values only; so does "ratio", which decides whether the band is
        dynamic. */
    bool followModulation() noexcept;

    // Read by the audio thread: published before the parameters can change.
    SeqLocked<BandSettings> published;
    BandSettings blockSettings; // audio thread: the last complete snapshot taken
    BandKernel kernel;
    std::array<Parameter*, 9> modulated {};

    SimpleParameter linearPhase { "linearPhase", 0.0, 1.0, 0.0 };
    BandSettingParameter<OnOffParameter> bypassDynamics { this, "bypassDynamics", false };
    BiquadWidthParameter boostRatio { nullptr, "boostRatio" };
    BandSettingParameter<PercentageParameter> ratio { this, "ratio", 0.0, -1.0, 1.0 };
    BandSettingParameter<DBParameter> range { this, "range", -50.0, 50.0, 0.0 };

    StripComp strip { this };
    SpectralTransformer filter;
    std::unique_ptr<SmoothedButterworth> design;
    std::unique_ptr<EQSceneBand> detectorBand;
    juce::CriticalSection ownLock;

    SSE2Buffer work, sideChain, envelope;
    std::atomic<double> dynamicGain { 1.0 };
    DelaySS2E dryRing, sideChainRing;


    double rate = 0.0;
    double designRate = 0.0; // the rate the design's glide was made for
    std::atomic<bool> externalSideChain { false };
    std::atomic<bool> keepLatency { false };
    std::atomic<bool> listedInScene { false };
    std::atomic<bool> audibleForRoad { true };
    juce::String sideChainName;
    std::atomic<bool> hasSideChainName { false };
    SideChainLookup* sideChainLookup = nullptr;
    bool detector = false;
    bool viewFlag = true;
    Parameter* lastChanged = nullptr;
    juce::WeakReference<EQScene> scene;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EQSceneBand)
    JUCE_DECLARE_NON_COPYABLE (EQSceneBand)
};
} // namespace pallvenor
