#pragma once

#include "modulation/Loop.h"
#include "modulation/Marker.h"
#include "modulation/ModulationSource.h"
#include "modulation/ModulationSourceList.h"
#include "modulation/VeloMap.h"
#include "parameters/SimpleParameter.h"

#include <memory>

namespace pallvenor
{
class LFO;

/** Renders an LFO into its voice buffer from the host's beat position, once per block. The
    waveform is read at the start of each control step (about a millisecond) and ramped in
    between; the step state runs on across blocks while the phase restarts from the position. */
class LFOPolyClient : public ModulationSourceRenderer
{
public:
    explicit LFOPolyClient (LFO& owner) : lfo (owner) {}

    void reset() override { sampleCounter = 0; }
    bool isFinished() const noexcept { return false; }
    /** Fills numSamples values in -1..1 into the LFO's voice buffer. Allocates only when a block
        is longer than any before. */
    void render (int numSamples, int startSample, const juce::AudioPlayHead::CurrentPositionInfo& position) override;

    float getValue() const noexcept { return value; }
    float getSlope() const noexcept { return slope; }

private:
    LFO& lfo;
    float slope = 0.0f;
    float value = 0.0f;
    int sampleCounter = 0;
};

/** The tempo-synced oscillator: a 512-point drawn waveform, a cycle of 1 / (tempo * 10^freq)
    beats and a phase marker that shifts the waveform by a fraction of a cycle. */
class LFO : public ModulationSource,
            public ParamaterRecalculator,
            public ParameterTextConverter
{
public:
    PALLVENOR_XMLABLE_TYPE ("LFO")

    static constexpr int shapePoints = 512;
    /** Voice buffer room made by prepareToPlay, whatever block size it is given. */
    static constexpr int reservedBlock = 8192;

    LFO();
    ~LFO() override;

    void prepareToPlay (double sampleRate, int blockSize) override;
    void recalculate (Parameter* parameter) override;
    juce::String getText (Parameter& parameter) override;

    ModulationConnection* createConnection (ModulationTarget* target, int index) override;
    ModulationSourceRenderer* createRenderer() override;
    juce::Array<ModulationConnection*> getConnections() override;
    juce::String getIconName() override { return "lfo"; }

    /** The cycle length in beats. */
    double getCycleBeats() const noexcept;
    double getPeriodScale() const noexcept { return periodScale; }
    int getControlStep() const noexcept { return controlStep; }
    double getSampleRate() const noexcept { return sampleRate; }

    SimpleParameter& getFreq() noexcept { return freq; }
    SimpleParameter& getTempo() noexcept { return tempo; }
    Marker& getPhaseMarker() noexcept { return phaseMarker; }
    Loop& getLoop() noexcept { return loop; }
    VeloMap& getShape() noexcept { return shape; }
    LFOPolyClient& getRenderer() noexcept { return *renderer; }

    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

private:
    SimpleParameter freq;
    SimpleParameter tempo;
    Loop loop;
    Marker phaseMarker;
    VeloMap shape;
    std::unique_ptr<LFOPolyClient> renderer;
    std::atomic<double> periodScale { 1.0 };
    int controlStep = 1;
    double sampleRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE (LFO)
};

/** The product's LFOs, listed as "lfos"; reads only "lfo" elements. */
class LFOList : public OwnedModulationSourceList
{
public:
    PALLVENOR_XMLABLE_TYPE ("LFOList")

    LFOList();

    ModulationSource* createItem (const juce::XmlElement* xml) override;
    ModulationSource* createSourceFromXml (const juce::XmlElement& element, juce::UndoManager* history) override;
    juce::String getIconName() const override { return "lfo"; }
    juce::String getIconName() override { return "lfo"; }
};
} // namespace pallvenor
