#pragma once

#include "JuceHeader.h"
#include "eq/FreqPane.h"
#include "object/TypeKeys.h"
#include "object/XmlAble.h"
#include "parameters/ParameterKinds.h"

#include <memory>

namespace pallvenor
{
/** The spectrum display choices of one instance: fall-back, across-bin smoothing, level scale,
    tilt, FFT size and refresh rate; also the frequency axis the analyser displays draw on. */
class AnalyserSettings : public virtual XmlAble,
                         public FreqPane,
                         public ParameterListener
{
public:
    PALLVENOR_XMLABLE_TYPE (typekey::AnalyserSettings)

    static constexpr int minOrder = 1;
    static constexpr int maxOrder = 16;
    /** The rate the axis assumes while the owner has not told one. */
    static constexpr double fallbackSampleRate = 44100.0;

    AnalyserSettings();
    ~AnalyserSettings() override;

    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    /** Parameters missing from the element keep their value; stored values outside a
        parameter's range are brought back into it. */
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

    virtual double getCenter() const;
    virtual double getRange() const;
    virtual double getSmoothingFactor() const;
    virtual double getSlope() const;

    /** 2^order; the order is always within 1 .. 16. */
    int getFftSize() const noexcept { return 1 << getOrder(); }
    int getOrder() const noexcept;
    double getReleaseFactor() const;
    double getRefreshRate() const noexcept;

    /** -1 until the owner sets a rate. */
    double getSampleRate() const noexcept { return sampleRate; }
    void setSampleRate (double newRate) noexcept { sampleRate = newRate; }

    double getTopFrequency() const override;
    double getLevelRange() const override { return range->getValue(); }
    double getFrequencyRatio() const override { return 2205.0; }

    /** Asks every spectrum display that follows these settings to drop its held peaks: counts
        one more request and sends a change message. Message thread. */
    void resetPeakHold();
    /** Requests so far; a display clears its peaks when this differs from what it last saw, so
        each display answers each request once, whenever its change message arrives. */
    juce::uint32 getPeakHoldResets() const noexcept { return peakHoldResets; }

    /** Sends an asynchronous change message for whatever parameter it listens to. */
    void parameterChanged (Parameter* parameter, juce::UndoManager* history) override;

    /** The across-bin passes of the display: each only ever lowers values. */
    void smoothBinsUp (float* values, int count) const;
    void smoothBinsDown (float* values, int count) const;
    void smoothBins (float* values, int count) const;

    SimpleParameter& getReleaseParameter() noexcept     { return *release; }
    DBParameter& getCenterParameter() noexcept          { return *center; }
    DBParameter& getRangeParameter() noexcept           { return *range; }
    DBParameter& getSlopeParameter() noexcept           { return *slope; }
    SimpleParameter& getSmoothParameter() noexcept      { return *smooth; }
    SimpleParameter& getOrderParameter() noexcept       { return *order; }
    SimpleParameter& getRefreshRateParameter() noexcept { return *refreshRate; }

    /** In member order: release, center, range, slope, smooth, order, refreshRate. */
    juce::Array<Parameter*> getParameters() const;

private:
    std::unique_ptr<SimpleParameter> release;
    std::unique_ptr<DBParameter> center, range, slope;
    std::unique_ptr<SimpleParameter> smooth, order, refreshRate;
    double sampleRate = -1.0;
    juce::uint32 peakHoldResets = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AnalyserSettings)
    JUCE_DECLARE_NON_COPYABLE (AnalyserSettings)
};

//==============================================================================
/** The analyser settings of one instance together with the instance's display name, which the
    analyser references of every instance show. */
class polyviewSettings : public virtual XmlAble
{
public:
    PALLVENOR_XMLABLE_TYPE (typekey::polyviewSettings)

    polyviewSettings();
    ~polyviewSettings() override;

    AnalyserSettings& getSettings() noexcept { return *settings; }
    SimpleNamableObject& getInstanceNameObject() noexcept { return *instanceName; }
    void setSampleRate (double rate) noexcept { settings->setSampleRate (rate); }
    double getFrequencyRatio() const { return settings->getFrequencyRatio(); }

    /** "name" and the settings' parameters, all in the given element. */
    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

private:
    std::unique_ptr<AnalyserSettings> settings;
    std::unique_ptr<SimpleNamableObject> instanceName;

    JUCE_DECLARE_WEAK_REFERENCEABLE (polyviewSettings)
    JUCE_DECLARE_NON_COPYABLE (polyviewSettings)
};
} // namespace pallvenor
