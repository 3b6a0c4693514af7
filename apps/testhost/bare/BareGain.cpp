// The smallest JUCE effect: a fixed gain, nothing else. The console host loads it beside the
// product to measure what JUCE's own VST3 wrapper does on the audio thread, which grows with the
// number of buses: so it has the product's, a main input, a side-chain input (off until a host
// turns it on) and a main output.
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
class BareGain : public juce::AudioProcessor
{
public:
    BareGain()
        : AudioProcessor (BusesProperties().withInput ("input1", juce::AudioChannelSet::stereo())
                                           .withInput ("input2", juce::AudioChannelSet::stereo(), false)
                                           .withOutput ("output1", juce::AudioChannelSet::stereo()))
    {
    }

    const juce::String getName() const override { return "BareGain"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.applyGain (0.5f); }
    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        const auto input2 = layout.getChannelSet (true, 1);
        return layout.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
            && layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
            && (input2.isDisabled() || input2 == juce::AudioChannelSet::stereo());
    }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BareGain();
}
