#pragma once

#include "JuceHeader.h"
#include "analysis/Analyser.h"
#include "dsp/SSE2Buffer.h"
#include "eq/ChannelSwitches.h"
#include "object/PropertySource.h"

#include <atomic>
#include <memory>

namespace pallvenor
{
class StereoAnalyzer;

/** Told after every block pushed into a stereo analyser, on the audio thread, with the
    analyser's lock held: do no more than a store. */
class StereoAnalyzerListener
{
public:
    virtual ~StereoAnalyzerListener() = default;
    virtual void analyserChanged() = 0;
};

//==============================================================================
/** One of the four channels of a stereo analyser; shown while its switch is on. */
class StereoAnalyzerChannel : public AnalyserChannel
{
public:
    explicit StereoAnalyzerChannel (StereoAnalyzer& ownerAnalyser);
    ~StereoAnalyzerChannel() override;

    bool isChannelEnabled() const override;

private:
    juce::WeakReference<Analyser> stereoAnalyzer;
};

//==============================================================================
/** Keeps the latest stereo audio of one tap. The audio thread appends every block; displays
    read it through renderers on the message thread. Frames are pairs: lane 0 the second input
    channel (right), lane 1 the first (left). */
class StereoAnalyzer : public Analyser,
                       public DelaySS2E,
                       public ParameterListener,
                       public PropertySource
{
public:
    /** 2^16 frames: enough for the largest order. */
    static constexpr int historyCapacity = 1 << AnalyserSettings::maxOrder;
    static constexpr int numStereoChannels = 4;

    explicit StereoAnalyzer (AnalyserSettings& settings);
    ~StereoAnalyzer() override;

    /** Audio thread: appends the frames and tells the listeners. Never allocates. Does nothing
        while the history is not kept. */
    void pushBlock (const pair* frames, int count) noexcept;

    /** Frames pushed without anyone reading the history, after which the audio thread stops
        keeping it: an analyser nobody looks at costs the audio thread a load per block. */
    static constexpr int idleAfterFrames = 4 * historyCapacity;

    /** False once idleAfterFrames frames went by unread; the audio side asks before it prepares
        frames for pushBlock. Any thread. */
    bool isKeepingHistory() const noexcept { return unreadFrames.load (std::memory_order_relaxed) <= idleAfterFrames; }

    /** A display wants the history (message thread). One that was not kept is cleared, so what
        is shown next starts from silence and not from audio long gone; the next block is kept. */
    void noteReader();

    /** Copies the latest n frames, oldest first, into dest (which holds at least n frames);
        n is limited to the history. */
    void readLatest (SSE2Buffer& dest, int n);

    /** Added once; both take the lock the audio thread notifies under. */
    void addListener (StereoAnalyzerListener* listener);
    void removeListener (StereoAnalyzerListener* listener);
    int getNumListeners() const;

    void clearHistory();

    /** A change of the settings' "order" clears the history. */
    void parameterChanged (Parameter* parameter, juce::UndoManager* history) override;

    ChannelSwitches& getSwitches() noexcept { return *switches; }
    /** The switch of a channel name; "all" answers the "mid" switch. */
    Parameter* getSwitch (const juce::String& channelName) const;

    juce::String getPropertySectionName() override { return "Analyzer"; }
    /** The parameters that get a property row: the settings' "order". */
    juce::Array<Parameter*> getPropertyParameters() const;
    juce::Array<juce::PropertyComponent*> getPropertyComponents() override;

    AnalyserChannel* createChannel() override;
    AnalyserReference* createReference() override;
    AnalyzerClient* createClient (int, AnalyserReference*) override { return nullptr; }
    juce::Colour getChannelColour (int channelIndex) const override;
    int getNumChannels() const override { return numStereoChannels; }

    /** "left", "right", "mid", "side", "all" by index. */
    static juce::String getChannelName (int channelIndex);

private:
    std::unique_ptr<ChannelSwitches> switches;
    juce::Array<StereoAnalyzerListener*> listeners;
    std::atomic<int> unreadFrames { 0 };
    juce::WeakReference<Parameter> orderParameter;

    JUCE_DECLARE_WEAK_REFERENCEABLE (StereoAnalyzer)
    JUCE_DECLARE_NON_COPYABLE (StereoAnalyzer)
};

//==============================================================================
/** Turns the latest audio of an analyser into four spectra on request, on the message thread,
    and only when audio arrived since the last computation.

    Spectra: channels 0 left, 1 right, 2 left + right, 3 right - left, N = 2^order values each in
    the FFT layout (0 Hz, bins' real parts, half the rate, negated imaginary parts), scaled 1/N. */
class StereoAnalyzerRenderer : public StereoAnalyzerListener
{
public:
    /** The FFT size comes from these settings, whatever the analysed instance uses. */
    explicit StereoAnalyzerRenderer (AnalyserSettings& settings);
    ~StereoAnalyzerRenderer() override;

    /** Detaches from the current analyser and attaches to this one (null detaches). */
    void setAnalyser (StereoAnalyzer* analyser);
    StereoAnalyzer* getAnalyser() const { return analyser.get(); }
    /** The settings whose order the spectra use; null once they are gone. */
    AnalyserSettings* getSettings() const { return settings.get(); }

    void analyserChanged() override { newData.store (true, std::memory_order_release); }
    bool hasNewData() const noexcept { return newData.load (std::memory_order_acquire); }

    /** The spectra, recomputed first when new audio arrived; zeros without a live analyser or
        settings; 0 channels before the first computation. */
    const juce::AudioBuffer<float>& getSpectra();

    /** How many times the spectra were computed. */
    int getNumComputations() const noexcept { return computations; }

private:
    std::atomic<bool> newData { false };
    juce::AudioBuffer<float> spectra;
    juce::WeakReference<StereoAnalyzer> analyser;
    juce::WeakReference<AnalyserSettings> settings;
    SSE2Buffer input, output;
    int computations = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (StereoAnalyzerRenderer)
    JUCE_DECLARE_NON_COPYABLE (StereoAnalyzerRenderer)
};
} // namespace pallvenor
