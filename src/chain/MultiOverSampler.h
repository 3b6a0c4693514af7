#pragma once

#include "JuceHeader.h"
#include "dsp/SSE2Buffer.h"
#include "object/PropertySource.h"
#include "object/XmlAble.h"
#include "parameters/ParameterKinds.h"

#include <array>

namespace pallvenor
{
/** What one set of oversampling settings comes to: a factor of 2^stages, realised by
    `stages` cascaded 2x steps (polyphase) or by one FIR (linear phase). */
struct OverSamplingSettings
{
    int stages = 0;
    int factor = 1;
    int filterType = 1;

    bool operator== (const OverSamplingSettings& o) const noexcept
    {
        return stages == o.stages && factor == o.factor && filterType == o.filterType;
    }
    bool operator!= (const OverSamplingSettings& o) const noexcept { return ! operator== (o); }
};

namespace oversampling
{
constexpr int polyphase = 0;
constexpr int linearPhase = 1;
constexpr int maxStages = 6;
constexpr int maxFactor = 1 << maxStages;
/** FIR taps per unit of factor; also the linear-phase road's delay in base-rate frames. */
constexpr int tapsPerFactor = 48;
constexpr double minRateLowest = 20000.0;
constexpr double minRateHighest = 1000000.0;

/** The factor/stages rule. The ratio exponent gives 2^ratio; a base rate below minRate raises
    the factor to the smallest power of two that reaches minRate (at most 64x). Out-of-range and
    non-finite inputs are clamped or ignored, never trusted. */
OverSamplingSettings computeSettings (int ratioExponent, int filterType, double minRate, double sampleRate) noexcept;

/** Delay in base-rate frames of an up- and down-sampling round trip with these settings:
    the position of the peak of its impulse response. */
int latencySamples (const OverSamplingSettings& settings) noexcept;

/** Modified Bessel function of order 0 by its power series, summed until the latest term
    is at most 1e-6 of the running sum. */
double besselI0 (double x) noexcept;

/** Number of taps of the linear-phase kernel at a factor: 48 * factor + 1. */
constexpr int kernelTaps (int factor) noexcept { return tapsPerFactor * factor + 1; }

/** Fills h with the kernelTaps(factor) taps of the linear-phase kernel: a Kaiser-windowed
    (beta 10) sinc whose cut-off sits at 0.4875 of the base rate, DC gain close to 1. */
void designKernel (int factor, double* h) noexcept;
} // namespace oversampling

/** The oversampling settings of a chain element (ratio, filter type, minimum rate, sync), turned
    into a factor and a number of 2x stages and announced to listeners as the oversampled rate.

    The parameters are what the user and the stored state see; the values in force are copied from
    them under the lock, so a renderer reading them under the same lock never sees half a change. */
class MultiOverSampler : public XmlAble,
                         public PropertySource,
                         public ParameterListener,
                         public SimpleNamableObject
{
public:
    PALLVENOR_XMLABLE_TYPE ("MultiOverSampler")

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void sampleRateChanged (double oversampledRate) = 0;
        virtual void latencyChanged() {}
    };

    class Renderer;

    /** The offline oversampler of an element stores itself under the prefix "offline". */
    explicit MultiOverSampler (const juce::String& xmlTypePrefix = {});
    ~MultiOverSampler() override;

    MultiOverSampler (const MultiOverSampler&) = delete;
    MultiOverSampler& operator= (const MultiOverSampler&) = delete;

    //==================================================================================
    // Settings, without undo. Each stores the value (clamped to its range) and re-runs the rule.
    void setRatioExponent (int exponent);
    void setFilterType (int type);
    void setMinRate (double rate);
    /** Following the sync source changes which settings are in force, so listeners hear of it. */
    void setSync (bool shouldFollowSource);

    int getRatioExponent() const noexcept { return ratio; }
    virtual int getFilterType() const     { return type; }
    double getMinRate() const noexcept    { return minRate; }
    bool getSync() const noexcept         { return sync; }

    SimpleParameter& getRatioParameter() noexcept    { return ratioParameter; }
    SimpleParameter& getTypeParameter() noexcept     { return typeParameter; }
    SimpleParameter& getMinRateParameter() noexcept  { return minRateParameter; }
    OnOffParameter& getSyncParameter() noexcept      { return syncParameter; }

    /** The factor/stages rule on the current settings and base rate, then announce; listeners
        also hear latencyChanged() when the reported latency changed. */
    void recalculate();

    /** Stores the base rate, re-runs the rule (the minimum-rate factor depends on it) and announces. */
    void setSampleRate (double newSampleRate);

    /** Tells every listener the effective oversampled rate, in the order they were added. */
    void announce();

    int getFactor() const noexcept           { return settings.factor; }
    int getStages() const noexcept           { return settings.stages; }
    double getSampleRate() const noexcept    { return sampleRate; }
    OverSamplingSettings getSettings() const noexcept { return settings; }
    /** The latency field: FIR taps per unit of factor. */
    int getLatency() const noexcept          { return oversampling::tapsPerFactor; }
    /** The true delay in base-rate frames of an up/down round trip with these settings. */
    int getLatencySamples() const noexcept   { return oversampling::latencySamples (settings); }

    /** The sync source while it is alive and sync is on, else this one. */
    MultiOverSampler& getEffective() noexcept;
    const MultiOverSampler& getEffective() const noexcept;
    double getOversampledRate() const noexcept;

    /** Also names the sync parameter after the source ("same as: " + its name). */
    void setSyncSource (MultiOverSampler* source);
    MultiOverSampler* getSyncSource() const noexcept { return syncSource.get(); }
    bool isSynced() const noexcept;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    juce::CriticalSection& getLock() noexcept { return lock; }

    //==================================================================================
    void parameterChanged (Parameter* changed, juce::UndoManager* history) override;

    juce::String getPropertySectionName() override { return getName(); }
    /** sync (only with a sync source), ratio, type and minRate, in this order. */
    juce::Array<Parameter*> getPropertyParameters();
    juce::Array<juce::PropertyComponent*> getPropertyComponents() override;

    /** The sync parameter's element and the attributes "minRate", "ratio" and "mode". */
    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    /** Missing "ratio" and "mode" read as 1 (2x, linear phase), a missing or unreadable "minRate"
        as the lowest minimum rate; values out of range are clamped. */
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

private:
    void notifyLatencyChanged();
    void takeParameterValues();

    SimpleParameter ratioParameter { "ratio", 0.0, (double) oversampling::maxStages, 0.0, true };
    SimpleParameter typeParameter { "type", 0.0, 1.0, 0.0, true };
    SimpleParameter minRateParameter { "minRate", oversampling::minRateLowest, oversampling::minRateHighest,
                                       oversampling::minRateLowest, true };
    OnOffParameter syncParameter { "sync", true };

    int ratio = 0;
    int type = oversampling::linearPhase;
    double minRate = oversampling::minRateLowest;
    bool sync = true;

    juce::CriticalSection lock;
    juce::Array<Listener*> listeners;
    OverSamplingSettings settings;
    double sampleRate = 0.0;
    juce::WeakReference<MultiOverSampler> syncSource;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MultiOverSampler)
};

/** Up-samples a buffer of pairs before an element's DSP and down-samples it afterwards, with the
    settings it was last configured with: cascaded polyphase allpass half-band stages, or one
    linear-phase FIR.

    Storage is allocated by prepare() (or by the first configuration that oversamples), never while
    processing: blocks of any length are worked through in chunks. The caller sizes the buffers it
    passes (up to maxBlock * factor frames for the oversampled side) before processing. */
class MultiOverSampler::Renderer : public MultiOverSampler::Listener
{
public:
    explicit Renderer (MultiOverSampler* overSampler = nullptr);
    ~Renderer() override;

    Renderer (const Renderer&) = delete;
    Renderer& operator= (const Renderer&) = delete;

    /** Follows o, or o's sync source when o is synced; moves the listener registration and takes
        over the settings of the one it now follows. */
    void bindTo (MultiOverSampler* o);
    MultiOverSampler* getOverSampler() const noexcept { return followed.get(); }

    /** Rebuilds from the followed oversampler's effective settings when they differ from the
        ones in force; identical settings keep the filters' state. */
    void sampleRateChanged (double oversampledRate) override;

    /** Allocates all storage for any factor; call it off the audio thread before processing. */
    void prepare();

    /** Rebuild from plain settings: with stages > 0 all filter state is cleared and the FIR
        kernel is designed for the factor; with stages 0 the filters are left as they are. */
    void configure (const OverSamplingSettings& newSettings);
    const OverSamplingSettings& getSettings() const noexcept { return current; }
    int getLatencySamples() const noexcept { return oversampling::latencySamples (current); }

    /** out gets in.size * factor frames. At factor 1 the two buffers swap storage. in and out
        must be different buffers. */
    void upsample (SSE2Buffer& in, SSE2Buffer& out);
    /** out gets in.size / factor frames; in's frames may be overwritten. At factor 1 the two
        buffers swap storage. */
    void downsample (SSE2Buffer& in, SSE2Buffer& out);

private:
    static constexpr int sections = 5;

    struct AllpassChain
    {
        pair x1[sections];
        pair y1[sections];
    };

    /** One 2x stage: chain A on the even phase, chain B on the odd one. */
    struct Stage
    {
        AllpassChain a, b;
    };

    static void clearStage (Stage& s) noexcept;
    static void interpolate (Stage& s, const pair* in, int n, pair* out) noexcept;
    static void decimate (Stage& s, const pair* in, int nOut, pair* out) noexcept;

    void upsamplePolyphase (const pair* in, int n, pair* out) noexcept;
    void downsamplePolyphase (pair* in, int nOut, pair* out) noexcept;
    void upsampleLinear (const pair* in, int n, pair* out) noexcept;
    void downsampleLinear (const pair* in, int nOut, pair* out) noexcept;

    juce::WeakReference<MultiOverSampler> followed;
    OverSamplingSettings current { 0, 1, oversampling::linearPhase };

    std::array<Stage, oversampling::maxStages> upStages {};
    std::array<Stage, oversampling::maxStages> downStages {};

    bool prepared = false;
    int kernelSize = 1;
    SSE2Buffer upKernel;     // per phase, 49 taps each, factor folded in
    SSE2Buffer downKernel;   // kernelSize taps
    SSE2Buffer upWork;       // interpolation history followed by a chunk of input
    SSE2Buffer downWork;     // decimation delay line followed by a chunk of input
    SSE2Buffer scratch;      // intermediate polyphase stages
};
} // namespace pallvenor
