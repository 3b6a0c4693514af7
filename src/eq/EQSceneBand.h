#pragma once

#include "JuceHeader.h"
#include "dsp/BandKernel.h"
#include "dsp/SSE2Buffer.h"
#include "dsp/SeqLocked.h"
#include "dsp/SideChainRoute.h"
#include "eq/EQBand.h"
#include "dsp/SmoothedButterworth.h"
#include "eq/SpectralTransformer.h"
#include "eq/StripComp.h"
#include "items/AudioItem.h"
#include "object/Dependency.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

namespace pallvenor
{
class EQScene;
class EQSceneBand;
class EQScenes;

/** A band's glide state: the biquad memory, the glided w0, A and Q and the glide's step, which
    the band's kernel runs. Reset, it stands silent at the band's published targets. */
class BandBiquadState : public BandKernel
{
public:
    explicit BandBiquadState (EQSceneBand& owner) noexcept : band (owner) {}

    /** Audio thread, or with the band's lock held. */
    void reset() noexcept;

private:
    EQSceneBand& band;
};

/** Where a band's block is worked on: the filtered frames, the side chain and its envelope.
    Bands of a scene run one after another under the scene's lock, so they all borrow the scene's
    set (the detector bands, which run inside a band, a second one); a band on its own has its own. */
struct BandBuffers
{
    SSE2Buffer work, sideChain, envelope;

    int getCapacity() const noexcept;
    /** Grows every buffer to at least frames frames (size 0): the storage is made before taking
        the lock under which blocks use the buffers and swapped in under it. Not on the audio thread. */
    void reserve (int frames, juce::CriticalSection& lock);
    /** Gives the storage back, under the lock. */
    void release (juce::CriticalSection& lock);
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
    /** The same on the road of a scene that holds its lock already: while the band belongs to
        that scene the lock is not taken again. */
    void processInScene (const EQScene& holding, SSE2Buffer& block) noexcept;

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
    /** Whether a dynamic band listens through a band-pass detector band (a stored setting). */
    bool hasDetectorBand() const noexcept { return detectorWanted; }
    /** The detector band, made once the band is dynamic; null before. */
    EQSceneBand* getDetectorBand() const noexcept { return detectorBand.get(); }
    bool isDetector() const noexcept     { return detector; }
    void setIsDetector (bool d);
    bool hasExternalSideChain() const noexcept { return externalSideChain.load(); }
    void setExternalSideChain (bool on);
    void setViewFlag (bool on);
    bool getViewFlag() const noexcept { return viewFlag; }

    void setSideChainSource (const juce::String& name);
    juce::String getSideChainSourceName() const { return sideChainName; }
    /** The instance whose published input drives the band: null without a source name, else
        the newest registered instance carrying the name, kept until an instance joins, leaves or
        is renamed. Takes the registry's lock, under which instances leave it before they are
        destroyed; the audio thread calls it only while it holds that lock already. */
    EQScenes* getSideChainScenes();

    /** Copies up to n frames of the block that the named instance published last into dest and
        answers how many: none when there is no such other instance, it runs at another rate, has
        published nothing, or the registry is busy on the message thread. The band's audio
        thread; never waits and never allocates. */
    int readPublishedSideChain (pair* dest, int n) noexcept;

    void updateDetectorBand (bool on);

    /** Back to a freshly built band's state and audio state, for a band used again. Message
        thread, while the band is in no list. */
    void resetForReuse();

    /** The band's row in the band list, owned by the caller; null before the editors are installed. */
    juce::Component* createItemComponent() override;
    /** The band's one-row editor, owned by the caller; null before the editors are installed. */
    juce::Component* createBandEditor();
    /** The band's editor where a list shows its selected item's editor. */
    juce::Component* getItemEditor (juce::Component*) override { return createBandEditor(); }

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

    double getGlidedW0() const noexcept { return biquadState.getGlidedW0(); }

    //==============================================================================
    /** The detector and side-chain attributes and "ratio" (the element's extra attributes). */
    void writeExtraXml (juce::XmlElement& element, int mode) const override;
    /** The chain element's content (always with "typename" "EQBand") and "chan". */
    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;
    /** Moves the band into the history's trash. A linear-phase band stays in the scene's road,
        delaying as before, until the next sample-rate change. */
    bool moveToTrash (juce::UndoManager* history) override;
    void muteSoloChanged() override;
    /** Takes over the mute/solo flags for the audio thread (they are plain flags of the set). */
    void refreshAudibility() noexcept { audibleForRoad.store (! isMuted() && isAudible()); }

protected:
    /** Publishes the kernel's settings with every design: every value the kernel reads, the
        dynamics' included, reaches it through this one snapshot. */
    void designCalculated (const Design& d) noexcept override;

private:
    friend class EQScene; // sizes the rings once a deferred regroup has settled the filters
    friend class BandBiquadState;
    juce::CriticalSection& structureLock() const;
    void processHeld (SSE2Buffer& block) noexcept;
    /** What a block asks of the band once its settings are taken. */
    enum class BlockWork
    {
        none,          // not heard, or a block longer than the band was prepared for
        settledBiquad, // one plain biquad in place: the scene may run it with its neighbours'
        full           // the rest of the block through finishBlock
    };
    /** The part of a block that touches no audio: modulation, the settings snapshot, whether
        the band is heard. Audio thread, with the band's lock held. */
    BlockWork startBlock (const SSE2Buffer& block) noexcept;
    /** The block's audio after startBlock answered anything but none. */
    void finishBlock (SSE2Buffer& block) noexcept;
    /** The biquad of a block that startBlock answered settledBiquad for, handed to a pass that
        runs it in place of finishBlock. */
    CascadeStage settledStage (int n) noexcept { return biquadState.settledStage (blockSettings, n); }
    void filterBlock (SSE2Buffer& in, SSE2Buffer& out) noexcept;
    bool processDynamicInOnePass (SSE2Buffer& block) noexcept;
    bool takeSettledBandPassSettings (const SSE2Buffer& block) noexcept;
    void filterLinearPhase (SSE2Buffer& in, SSE2Buffer& out) noexcept;
    SmoothedButterworth* slopeFor (const BandSettings& s) const noexcept;
    /** Answers how many leading frames came from a source other than own. */
    int getSideChainInput (const SSE2Buffer& own, SSE2Buffer& out) noexcept;
    /** Runs use with the named instance's published block pinned, or with null when there is
        none to read (see readPublishedSideChain); answers what use answers. */
    template <typename Use>
    int withPublishedSideChain (Use&& use) noexcept;
    void createDetectorDesign();
    void refreshDetectorBand();
    void updateDesignParams();
    void sizeRings();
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
    std::uint32_t blockSettingsSequence = SeqLocked<BandSettings>::noneSeen;
    bool blockLinear = false, blockOn = false, blockDelays = false; // audio thread: startBlock's reading
    bool modulationIdle = false; // audio thread: no value modulated after the last fold
    BandBiquadState biquadState { *this };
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

    BandBuffers& buffersForBlock() noexcept;

    BandBuffers ownBuffers; // used only while the band is in no scene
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
    // Guarded by the registry's lock; dropped by a new source name.
    EQScenes* sideChainScenes = nullptr;
    std::uint64_t sideChainGeneration = 0;
    bool sideChainFound = false;
    bool detector = false;
    bool detectorWanted = false;
    bool viewFlag = true;
    Parameter* lastChanged = nullptr;
    juce::WeakReference<EQScene> scene;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EQSceneBand)
    JUCE_DECLARE_NON_COPYABLE (EQSceneBand)
};
} // namespace pallvenor
