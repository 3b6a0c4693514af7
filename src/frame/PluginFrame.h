#pragma once

#include "JuceHeader.h"
#include "modulation/HostModulation.h"
#include "object/Object.h"
#include "object/VEXOHistory.h"
#include "parameters/ParameterKinds.h"
#include "parameters/ParameterList.h"

#include <atomic>
#include <memory>

namespace pallvenor
{
class Product;
class MultiFxProduct;

//==============================================================================
/** A fixed delay of two channels, sample by sample, through a ring. The ring's storage is reserved
    away from the audio thread; changing the length within it allocates nothing. */
class LatencyDelayBuffer
{
public:
    /** Makes room for lengths up to capacity (allocates; never on the audio thread). */
    void reserve (int capacity);
    int getCapacity() const noexcept { return ring.getNumSamples(); }
    int getLength() const noexcept { return length; }
    /** A new length (clamped to the capacity) starts from silence. */
    void setLength (int newLength) noexcept;
    /** Silence in the ring, indices back to 0. */
    void clear() noexcept;
    /** Channels 0 and 1 come out length samples late; further channels are left alone. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

private:
    juce::AudioBuffer<float> ring { 2, 0 };
    int length = 0;
    int index = 0;
};

//==============================================================================
/** One host parameter: a model parameter seen through the framework's normalised 0..1 view. The
    model keeps ownership; a parameter that is gone reads as 0 and ignores sets. */
class HostParameter : public juce::AudioProcessorParameter
{
public:
    explicit HostParameter (Parameter* target, bool inverted = false);
    /** The entry at index of a host table, whichever parameter it holds at the time. */
    HostParameter (ParameterList& list, int index);

    Parameter* getTarget() const { return current(); }

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override { return {}; }
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;

private:
    double toPlain (float normalised) const;
    Parameter* current() const;

    juce::WeakReference<Parameter> target;
    juce::WeakReference<ParameterList> entries;
    const int entry = -1;
    const bool inverted;
};

//==============================================================================
/** The framework's processor adapted to the object model: host parameters come from the
    "pluginParameters" list, programs and channel names have fixed answers. */
class AudioProcessorLight : public juce::AudioProcessor,
                            public HostParameterTable
{
public:
    explicit AudioProcessorLight (const BusesProperties& buses);
    ~AudioProcessorLight() override;

    ParameterList& getPluginParameters() noexcept { return pluginParameters; }

    /** Appends a model parameter to the host table. Only before a wrapper takes the table. */
    void addHostParameter (Parameter* parameter);

    int getNumHostParameters() override { return pluginParameters.getNumParameters(); }
    Parameter* getHostParameter (int index) override { return pluginParameters.getParameter (index); }
    void appendHostParameter (Parameter* parameter) override;
    /** Message thread; the host is told that the entry's name and texts changed. */
    void replaceHostParameter (int index, Parameter* parameter) override;
    void reportHostValue (int index, float normalised) override;

    virtual void restoreStateXml (const juce::XmlElement&) {}
    /** A new element owned by the caller, or null. */
    virtual juce::XmlElement* createStateXml() { return nullptr; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return getName(); }
    void changeProgramName (int, const juce::String&) override {}

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    static juce::String channelName (const char* prefix, int channel);

protected:
    ParameterList pluginParameters { false };
};

//==============================================================================
/** What every product of the maker shares: the product, power and help switches, the frame lock,
    the undo history, the editor size, the bus layouts, the key mappings and the state element. */
class VEXOFrame : public AudioProcessorLight,
                  public virtual IdObject
{
public:
    VEXOFrame();
    ~VEXOFrame() override;

    /** The one layout string of the accepted main bus channel counts, "in_out" pairs. */
    static const char* const layoutString;

    void setProduct (Product* newProduct);
    Product* getProduct() const noexcept { return product.get(); }

    void setBypassed (bool bypassed);
    bool isBypassed() const noexcept { return power->getValue() == 0.0; }
    OnOffParameter* getPower() const noexcept { return power.get(); }
    OnOffParameter* getShowHelp() const noexcept { return showHelp.get(); }
    VEXOHistory& getHistory() noexcept { return *history; }
    juce::CriticalSection& getLock() noexcept { return frameLock; }
    juce::ApplicationCommandManager& getCommandManager() noexcept { return commandManager; }

    bool clearHistory();
    bool isClearing() const noexcept { return clearing; }

    int getEditorWidth() const noexcept { return editorWidth; }
    int getEditorHeight() const noexcept { return editorHeight; }
    void setEditorSize (int width, int height);

    /** The key mappings kept from a restored state, applied now that the commands exist; editors
        call it after registering their commands. */
    void applyKeptKeyMappings();

    const juce::String getName() const override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassSlot.get(); }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    juce::XmlElement* createStateXml() override;
    void restoreStateXml (const juce::XmlElement& state) override;

    /** True when another live frame of the process has this id. */
    static bool isIdInUseByOtherFrame (const juce::Uuid& id, const VEXOFrame* asker);

protected:
    static BusesProperties defaultBuses();

    /** Product deleted and the host table emptied while the derived parts still exist. */
    void releaseProduct();

    std::unique_ptr<Product> product;
    std::unique_ptr<OnOffParameter> power, showHelp;
    std::unique_ptr<HostParameter> bypassSlot;
    juce::CriticalSection frameLock;
    std::unique_ptr<VEXOHistory> history;
    juce::ApplicationCommandManager commandManager;
    std::unique_ptr<juce::XmlElement> keptKeyMappings;
    int editorWidth = 900, editorHeight = 556;
    bool clearing = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VEXOFrame)
};

//==============================================================================
/** The concrete processor: the audio road into the product's root chain element, and the dry
    signal delayed by the reported latency while bypassed. */
class MultiFxFrame : public VEXOFrame,
                     private juce::AsyncUpdater
{
public:
    MultiFxFrame();
    ~MultiFxFrame() override;

    void setMultiFxProduct (MultiFxProduct* p) noexcept { multiFxProduct = p; }
    OnOffParameter* getCompensate() const noexcept { return compensate.get(); }

    /** Tells the host a new latency and gives it to the bypass delay at the next block start. Any
        thread; allocates nothing unless called from prepareToPlay. */
    void setLatency (int latency);
    int getReportedLatency() const noexcept { return reportedLatency.load(); }

    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using AudioProcessor::processBlock;
    using AudioProcessor::processBlockBypassed;
    void setNonRealtime (bool isNonRealtime) noexcept override;

private:
    void road (juce::AudioBuffer<float>& buffer, bool bypassed);
    void handleAsyncUpdate() override;

    std::unique_ptr<OnOffParameter> compensate;
    MultiFxProduct* multiFxProduct = nullptr;
    LatencyDelayBuffer delay;
    juce::AudioBuffer<float> copy;
    std::atomic<int> reportedLatency { 0 };
    std::atomic<int> pendingDelayLength { 0 };
    bool wasCompensating = true;
    std::atomic<bool> preparing { false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (MultiFxFrame)
};
} // namespace pallvenor
