#pragma once

#include "JuceHeader.h"
#include "dsp/OverSampling.h"
#include "dsp/SSE2Buffer.h"
#include "object/PropertySource.h"
#include "object/XmlAble.h"
#include "parameters/ParameterKinds.h"

#include <array>

namespace pallvenor
{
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

/** An element's oversampling kernels bound to the oversampler whose settings they follow. */
class MultiOverSampler::Renderer : public OverSamplingRenderer,
                                   public MultiOverSampler::Listener
{
public:
    explicit Renderer (MultiOverSampler* overSampler = nullptr);
    ~Renderer() override;

    /** Follows o, or o's sync source when o is synced; moves the listener registration and takes
        over the settings of the one it now follows. */
    void bindTo (MultiOverSampler* o);
    MultiOverSampler* getOverSampler() const noexcept { return followed.get(); }

    /** Rebuilds from the followed oversampler's effective settings when they differ from the
        ones in force; identical settings keep the filters' state. */
    void sampleRateChanged (double oversampledRate) override;

private:
    juce::WeakReference<MultiOverSampler> followed;
};
} // namespace pallvenor
