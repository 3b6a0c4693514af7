#pragma once

#include "JuceHeader.h"
#include "object/CopyableObject.h"

namespace pallvenor
{
/** A tempo in beats per minute and its ratios at a sample rate.

    Tempos form stars: every tempo follows a root (a tempo that is its own master), only a root
    lists followers, and a root lists itself among them. Conversions use the root's tempo.
    Message thread only. */
class Tempo : public CopyableObject<Tempo>
{
public:
    static constexpr double defaultBpm = 120.0;

    Tempo();
    ~Tempo() override;

    /** Takes the other's tempo and recomputes the ratios at the stored sample rate. */
    void copyFrom (const Tempo& other) override;

    /** Stores the rate and recomputes; answers beats per sample (0 until a valid rate is set).
        A rate that is not finite and positive is ignored. */
    double setSampleRate (double newSampleRate);

    /** Recomputes both ratios from the tempo and the sample rate; answers beats per sample. */
    double recalculate();

    /** Ignores tempos that are not finite and positive. */
    void setOwnBpm (double newBpm);

    /** The root's tempo. */
    double getBpm() const noexcept { return master->bpm; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getBeatsPerSample() const noexcept { return beatsPerSample; }
    double getSamplesPerBeat() const noexcept { return samplesPerBeat; }

    double secondsToBeats (double seconds) const noexcept { return seconds * getBpm() / 60.0; }
    double beatsToSeconds (double beats) const noexcept { return beats * 60.0 / getBpm(); }

    /** Follows the root of other (null: becomes its own root); followers of this tempo move
        along to that root. */
    void setMaster (Tempo* other);

    Tempo* getMaster() const noexcept { return master; }
    bool isRoot() const noexcept { return master == this; }
    const juce::Array<Tempo*>& getFollowers() const noexcept { return followers; }

private:
    double bpm = defaultBpm;
    double beatsPerSample = 0.0;
    double samplesPerBeat = 0.0;
    double sampleRate = 0.0;
    Tempo* master = this;
    juce::Array<Tempo*> followers;

    JUCE_DECLARE_NON_COPYABLE (Tempo)
};

} // namespace pallvenor
