#pragma once

#include "modulation/ModulationSource.h"
#include "modulation/ModulationSourceList.h"
#include "parameters/ParameterKinds.h"

namespace pallvenor
{
/** Follows the level of a signal with separate attack and release times and a gain. A control
    value t is a time constant of t^2 seconds; the smoothing coefficient is 1 - e^(-1/N) for the
    N samples of that time, so t = 0 follows at once. */
class EnvelopeFollowerModulationSource : public ModulationSource,
                                         public ParamaterRecalculator
{
public:
    PALLVENOR_XMLABLE_TYPE ("EnvelopeFollowerModulationSource")

    /** Output room made by prepareToPlay, whatever block size it is given. */
    static constexpr int reservedBlock = 8192;

    EnvelopeFollowerModulationSource();
    ~EnvelopeFollowerModulationSource() override;

    /** Keeps the rate and the coefficients; reserves a block of output without publishing it, so
        a source that is never fed stays silent in the fold. */
    void prepareToPlay (double sampleRate, int blockSize) override;
    void recalculate (Parameter* parameter) override { updateCoefficients(); }
    void updateCoefficients();

    /** 1 - e^(-1/N), N = t^2 * sampleRate samples (kept above 0). */
    static double coefficientFor (double t, double sampleRate) noexcept;

    /** Follows the loudest channel of a block into the source's block buffer: the level rises
        with the attack coefficient and falls with the release coefficient, times the gain.
        repeat: output samples per input sample, for a follower that runs at a multiple of the
        signal's rate (each input sample is held for that many). Allocates only when the output
        is longer than the prepared room. Audio thread. */
    void process (const float* const* channels, int numChannels, int numSamples, int repeat = 1) noexcept;
    double getLevel() const noexcept { return level; }
    void resetLevel() noexcept { level = 0.0; }

    ModulationConnection* createConnection (ModulationTarget* target, int index) override;
    ModulationSourceRenderer* createRenderer() override { return nullptr; }
    juce::String getIconName() override { return "envelopefollower"; }
    juce::Array<ModulationConnection*> getConnections() override { return {}; }

    PercentageParameter& getAttack() noexcept { return attack; }
    PercentageParameter& getRelease() noexcept { return release; }
    DBParameter& getGain() noexcept { return gain; }
    double getAttackCoefficient() const noexcept { return attackCoefficient.load (std::memory_order_relaxed); }
    double getReleaseCoefficient() const noexcept { return releaseCoefficient.load (std::memory_order_relaxed); }

    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

private:
    PercentageParameter attack;
    PercentageParameter release;
    DBParameter gain;
    std::atomic<double> attackCoefficient { 1.0 }, releaseCoefficient { 1.0 };
    double sampleRate = 0.0;
    double level = 0.0;

    JUCE_DECLARE_NON_COPYABLE (EnvelopeFollowerModulationSource)
};

/** The product's followers, listed as "input"; reads only "envelopefollowermodulationsource". */
class EnvelopeFollowerModulationSourceList : public OwnedModulationSourceList
{
public:
    PALLVENOR_XMLABLE_TYPE ("EnvelopeFollowerModulationSourceList")

    EnvelopeFollowerModulationSourceList();

    ModulationSource* createItem (const juce::XmlElement* xml) override;
    ModulationSource* createSourceFromXml (const juce::XmlElement& element, juce::UndoManager* history) override;
    juce::String getIconName() const override { return "envelopefollower"; }
    juce::String getIconName() override { return "envelopefollower"; }
};
} // namespace pallvenor
