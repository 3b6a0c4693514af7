#pragma once

#include "JuceHeader.h"
#include "object/ContextEditorManager.h"
#include "frame/LayoutStore.h"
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
class HostParameter : public juce::AudioProcessorParameter,
                      private ParameterListener,
                      private juce::AsyncUpdater
{
public:
    /** Always the same parameter, held weakly. */
    explicit HostParameter (Parameter* target, bool inverted = false);

    /** An entry of the host table: whatever parameter the table puts into it at the time. */
    struct TableEntry {};
    HostParameter (TableEntry, Parameter* initial);
    ~HostParameter() override;

    /** Tells the host a value of the parameter that the model set, unless the host knows it
        already (it set it itself, or was told). Any thread: off the message thread it is told
        from there. */
    void reportModelValue();

    /** The parameter in force now (for the message thread). */
    Parameter* getTarget() const { return isTableEntry ? slot.load() : target.get(); }

    /** The table puts another parameter into this entry (null: none). The audio thread may use
        the entry meanwhile: it sees the old or the new parameter, and once this returns nobody
        uses the old one through the entry any more, so its owner may delete it. */
    void setSlot (Parameter* p);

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
    void parameterChanged (Parameter* changed, juce::UndoManager*) override;
    void parameterGestureChanged (Parameter* changed, bool starting) override;
    void handleAsyncUpdate() override;
    /** The parameter whose changes this entry hears: its target, or what its slot holds. */
    void listenTo (Parameter* p);

    double toPlain (const Parameter& p, float normalised) const;
    /** Within 0..1 whatever the parameter holds, inverted for the bypass. */
    float normalisedForHost (double normalised) const noexcept;
    bool isBooleanParameter (const Parameter* p) const;

    /** The parameter in force, held for the duration of one call. */
    struct InUse
    {
        explicit InUse (const HostParameter& owner);
        ~InUse();
        Parameter* get() const noexcept { return parameter; }

        const HostParameter& entry;
        Parameter* parameter = nullptr;
        unsigned generation = 0;
    };

    juce::WeakReference<Parameter> target;
    std::atomic<Parameter*> slot { nullptr };
    // users counted per generation of the slot: a swap waits only for those of the generation
    // before it, so a busy audio thread cannot keep it waiting
    mutable std::atomic<int> users[2] {};
    std::atomic<unsigned> generation { 0 };
    juce::WeakReference<Parameter> heard;
    // the value (host view) the host holds: the one it set, or the last one it was told
    std::atomic<float> hostKnows { -1.0f };
    int openGestures = 0;
    const bool isTableEntry = false;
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

    /** Whether host parameter index may be automated: true unless it is marked notAutomatable. */
    virtual bool isHostParameterAutomatable (int index);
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

    /** Both may come from any thread the host likes; off the message thread they wait for it, so
        the model is never read or rebuilt while the message thread edits it. */
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // The legacy channel queries: hosts that still ask get "In 1 L", "In 1 R", "In 2 L", ...
    const juce::String getInputChannelName (int channelIndex) const override { return channelName ("In ", channelIndex); }
    const juce::String getOutputChannelName (int channelIndex) const override { return channelName ("Out ", channelIndex); }
    bool isInputChannelStereoPair (int) const override { return true; }
    bool isOutputChannelStereoPair (int) const override { return true; }

    static juce::String channelName (const char* prefix, int channel);

protected:
    /** Every host entry reads as gone from here on; the table no longer changes. Before the model
        that owns the entries goes. */
    void closeHostTable();

    ParameterList pluginParameters { false };

private:
    juce::Array<HostParameter*> hostEntries;
    bool hostTableClosed = false;
};

//==============================================================================
/** What every product of the maker shares: the product, power and help switches, the frame lock,
    the undo history, the editor size, the bus layouts, the key mappings and the state element. */
class VEXOFrame : public AudioProcessorLight,
                  public virtual IdObject,
                  public LayoutStore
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
    /** The one manager of context editors, and its stack, the current one from the start. */
    ContextEditorManager& getContextEditorManager() noexcept { return contextEditors; }
    ContextEditorStack& getContextEditorStack() noexcept { return *contextEditorStack; }
    juce::CriticalSection& getLock() noexcept { return frameLock; }
    juce::ApplicationCommandManager& getCommandManager() noexcept { return commandManager; }

    bool clearHistory();
    bool isClearing() const noexcept { return clearing; }

    /** Whether the toolbar shows the undo-history strip. */
    virtual bool showsHistoryStrip() const { return historyStrip; }

    int getEditorWidth() const noexcept { return editorWidth; }
    int getEditorHeight() const noexcept { return editorHeight; }
    void setEditorSize (int width, int height);

    /** Whether the editor shows full screen: false at start, changed only by toggleFullScreen. */
    bool isFullScreen() const noexcept { return fullScreen; }
    /** Inverts the full-screen flag and tells the listeners (the editor) with a change message. */
    void toggleFullScreen();

    /** The key mappings kept from a restored state, applied now that the commands exist; editors
        call it after registering their commands. */
    void applyKeptKeyMappings();

    /** The menus are the command manager's categories, each with one item per command of it, in
        the manager's order; items run through the manager, so a selection needs nothing here. The
        model watches the manager, so a menu bar hears of commands registered later. */
    class MenuModel : public juce::MenuBarModel
    {
    public:
        explicit MenuModel (juce::ApplicationCommandManager& watched);
        ~MenuModel() override;

        juce::StringArray getMenuBarNames() override;
        juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
        void menuItemSelected (int, int) override {}

    private:
        juce::ApplicationCommandManager& commands;
    };

    MenuModel& getMenuBarModel() noexcept { return menuModel; }

    /** The switches' descriptions from the text table, once the product has loaded it. */
    virtual void updateHelpTexts();

    const juce::String getName() const override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassSlot.get(); }
    /** The editor floor installs the maker of the product's editor window at start; without one
        the framework's generic editor is shown. */
    using EditorMaker = juce::AudioProcessorEditor* (*) (VEXOFrame&);
    static void setEditorMaker (EditorMaker maker) noexcept;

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
    ContextEditorManager contextEditors;
    std::unique_ptr<ContextEditorStack> contextEditorStack;
    juce::ApplicationCommandManager commandManager;
    MenuModel menuModel { commandManager };
    std::unique_ptr<juce::XmlElement> keptKeyMappings;
    int editorWidth = 900, editorHeight = 556;
    bool clearing = false;
    bool fullScreen = false;
    bool historyStrip = true;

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
    void updateHelpTexts() override;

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
    /** Hosts say this from their audio thread, before every block. Switching the root to its
        offline oversampler rebuilds filters and buffers, so off the message thread the switch
        waits for the message thread (or the next prepareToPlay); until then blocks keep the
        settings and the latency in force. */
    void setNonRealtime (bool isNonRealtime) noexcept override;
    bool isNonRealtimeRequested() const noexcept { return nonRealtimeRequested.load(); }

private:
    void road (juce::AudioBuffer<float>& buffer, bool bypassed);
    void roadChunk (juce::AudioBuffer<float>& buffer, bool bypassed);
    void handleAsyncUpdate() override;
    void applyNonRealtime();

    std::unique_ptr<OnOffParameter> compensate;
    MultiFxProduct* multiFxProduct = nullptr;
    LatencyDelayBuffer delay;
    juce::AudioBuffer<float> copy;
    int preparedBlockSize = 0;
    std::atomic<int> reportedLatency { 0 };
    std::atomic<int> pendingDelayLength { 0 };
    bool wasCompensating = true;
    std::atomic<bool> preparing { false };
    std::atomic<bool> nonRealtimeRequested { false };
    juce::CriticalSection nonRealtimeLock;
    juce::CriticalSection latencyLock;
    std::atomic<juce::Thread::ThreadID> preparingThread {};
    std::atomic<int> ringCapacity { 0 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (MultiFxFrame)
};
} // namespace pallvenor
