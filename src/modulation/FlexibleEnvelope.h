#pragma once

#include "modulation/AutomationLoop.h"
#include "modulation/ModulationInfo.h"
#include "modulation/ModulationSource.h"
#include "modulation/ModulationSourceList.h"
#include "object/PresetList.h"
#include "object/PresetListListener.h"
#include "object/PresetSource.h"
#include "parameters/ParameterKinds.h"

#include <array>
#include <atomic>
#include <memory>

namespace pallvenor
{
class EnvelopeList;
class FlexibleEnvelope;

/** A control of an envelope segment: a poly target whose connections start voice-constant and
    combine by multiplying the plain value, and which never takes its own envelope as source. */
template <class Base>
class SegmentControl : public Base
{
public:
    template <class... Args>
    explicit SegmentControl (ModulationSource* envelope, Args&&... args) : Base (std::forward<Args> (args)...)
    {
        this->perBlock = false;
        this->additive = false;
        this->offsetIsAdded = false;
        this->setPoly (true);

        if (envelope != nullptr)
            this->excludedSources.add (envelope);
    }
};

/** One node of a flexible envelope and the segment that runs from it to the next node: a
    duration factor "time" (its audio-side copy is the square of the value, 0..4), a level factor
    "vol", and the flags that make the envelope playable. Each flag is held by one segment of the
    envelope at most. Message thread. */
class FlexibleEnvelopeSegment : public AutomationNode
{
public:
    PALLVENOR_XMLABLE_TYPE ("FlexibleEnvelopeSegment")

    static constexpr int lastSegmentSamples = 1000000000;

    FlexibleEnvelopeSegment (FlexibleEnvelope& owner, AutomationLoop& loop);
    ~FlexibleEnvelopeSegment() override;

    ExponentialParameter& getTime() noexcept { return time; }
    SimpleParameter& getVol() noexcept { return vol; }

    bool isRelease() const noexcept { return releaseFlag; }
    bool isSustainStart() const noexcept { return sustainStart; }
    bool isSustainEnd() const noexcept { return sustainEnd; }
    bool isTimeInMacro() const noexcept { return timeInMacro; }
    bool isVolumeInMacro() const noexcept { return volumeInMacro; }

    /** Setting a flag takes it from every other segment of the envelope first. */
    void setRelease (bool shouldBeRelease);
    void setSustainStart (bool shouldBeSustainStart);
    void setSustainEnd (bool shouldBeSustainEnd);
    void setTimeInMacro (bool shouldShow);
    void setVolumeInMacro (bool shouldShow);

    FlexibleEnvelope* getEnvelope() const;

    /** 1 - the node's value. */
    float getLevel() const;
    /** The next node's level times its vol, or this node's own level for the last segment. */
    float getTargetLevel() const;
    /** Next position - own position (0 for the last segment). */
    double getLength() const;

    /** The unmodulated duration from the positions, the loop's length in beats and its tempo.
        Durations that the positions cannot give (out of order, not finite) are 0; long ones
        stop at the largest int. */
    void updateDuration (double sampleRate);
    void setSeconds (float seconds, double sampleRate);
    int getBaseSamples() const noexcept { return baseSamples; }
    float getBaseSeconds() const noexcept { return baseSeconds; }
    void setBaseSamples (int samples) noexcept { baseSamples = juce::jmax (0, samples); }

    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

private:
    /** Any change of time, vol or curve is a change of the envelope. */
    struct ControlWatch : public ParameterListener
    {
        explicit ControlWatch (FlexibleEnvelopeSegment& s) : segment (s) {}
        void parameterChanged (Parameter*, juce::UndoManager*) override;
        FlexibleEnvelopeSegment& segment;
    };

    enum class Flag { release, sustainStart, sustainEnd };
    void setFlag (Flag flag, bool on);
    std::atomic<bool>& flagRef (Flag flag) noexcept;

    SegmentControl<ExponentialParameter> time;
    SegmentControl<SimpleParameter> vol;
    ControlWatch watch { *this };
    int baseSamples = lastSegmentSamples;
    float baseSeconds = 0.0f;
    bool volumeInMacro = false, timeInMacro = false;
    // read by renderers taking their snapshot on the audio thread
    std::atomic<bool> releaseFlag { false }, sustainStart { false }, sustainEnd { false };
    juce::WeakReference<FlexibleEnvelope> envelope;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FlexibleEnvelopeSegment)
};

/** Plays one voice of a flexible envelope from a snapshot of its segments: from node to node,
    round the sustain loop while held, into the release segment when let go. Runs on the thread
    that renders; it never allocates or waits there (a snapshot being rebuilt at that moment
    holds the output for the block). */
class FlexibleEnvelopePolyClient : public ModulationSourceRenderer
{
public:
    /** The envelope's node limit: records for every node exist from the start. */
    static constexpr int maxRecords = 66;

    struct Record
    {
        int length = 0;
        float increment = 0.0f;
        int index = 0;
        int mode = 0;
        float curve = 0.5f;
        float time = 1.0f;
        float vol = 1.0f;
        double value = 0.0; // the node's value when the snapshot was taken
        Record* next = nullptr;

        float level() const noexcept { return (float) ((1.0 - value) * (double) vol); }
        float targetLevel() const noexcept { return next != nullptr ? next->level() : level(); }
    };

    explicit FlexibleEnvelopePolyClient (FlexibleEnvelope& owner);

    /** Starts a voice. */
    void reset() override;
    /** Lets the voice go: on to the release segment when the envelope has one. */
    void release();
    void voiceStarted() override { reset(); }
    void voiceReleased() override { release(); }
    bool isFinished() const noexcept { return finished; }

    /** Writes numSamples values from startSample on into the envelope's voice buffer (only what
        fits the room the envelope was prepared with), nothing while the envelope has no
        connections, 1.0 while it is muted. */
    void render (int numSamples, int startSample, const juce::AudioPlayHead::CurrentPositionInfo& position) override;

    /** Takes the envelope's segments into the records; the caller holds the envelope's lock.
        Without waiting, nothing is taken (and false answered) while the node list is being
        reordered at this moment. */
    bool takeSnapshot (bool mayWait = true);

    int getIndex() const noexcept { return index; }
    int getLastIndex() const noexcept { return lastIndex; }
    float getLevel() const noexcept { return level; }
    const Record* getCurrent() const noexcept { return current; }
    const Record& getRecord (int i) const noexcept { return records[(size_t) juce::jlimit (0, maxRecords - 1, i)]; }

private:
    void start();
    void endSegment();
    void enter();
    void play (double* out, int count) noexcept;

    FlexibleEnvelope& envelope;
    std::array<Record, (size_t) maxRecords> records;
    int lastIndex = -1;
    int index = 0;
    Record* current = nullptr;
    Record* sustainStartRecord = nullptr;
    Record* sustainEndRecord = nullptr;
    Record* releaseRecord = nullptr;
    int controlStep = 64;
    int counter = 0;
    float level = 0.0f, startLevel = 0.0f, targetLevel = 0.0f, slope = 0.0f;
    bool finished = true;
    bool resetPending = false;
};

/** A multi-segment envelope: a loop of up to 66 nodes (a fixed one at the start), spanning one
    second at its own tempo unless its length is changed. Each segment's duration comes from the
    node positions and its "time", each node's level from its value and its "vol". Renderers hold
    the envelope's lock while they render a block and rebuild their snapshot under it. */
class FlexibleEnvelope : public ModulationSource,
                         public AutomationLoopListener,
                         public ModulationInfo,
                         public PresetSource,
                         public PresetListListener
{
public:
    PALLVENOR_XMLABLE_TYPE ("FlexibleEnvelope")

    static constexpr int nodeLimit = FlexibleEnvelopePolyClient::maxRecords;
    /** Voice buffer room made by prepareToPlay, whatever block size it is given. */
    static constexpr int reservedBlock = 8192;

    explicit FlexibleEnvelope (EnvelopeList* owner = nullptr);
    ~FlexibleEnvelope() override;

    void prepareToPlay (double sampleRate, int blockSize) override;

    ModulationConnection* createConnection (ModulationTarget* target, int index) override;
    ModulationSourceRenderer* createRenderer() override;
    juce::Array<ModulationConnection*> getConnections() override;
    juce::String getIconName() override { return "envelope"; }

    void connectionAdded (ModulationConnection*) override;
    void connectionRemoved (ModulationConnection*) override;
    bool hasAnyConnection() const noexcept { return connected.load (std::memory_order_relaxed); }

    /** Segment durations and the own renderer's snapshot, after every change of the loop. */
    void loopChanged() override;
    void nodeMenu (AutomationNode* node, const juce::MouseEvent& event) override;
    void nodeDragged (AutomationNode* node) override;
    void infoChanged() override;

    /** The right-click menu of a segment's node. */
    juce::PopupMenu createNodeMenu (FlexibleEnvelopeSegment& segment) const;
    /** Acts on a node menu's result; "remove selected" needs the history of component. */
    void handleNodeMenuResult (FlexibleEnvelopeSegment* segment, int result, juce::Component* component);

    FlexibleEnvelopeSegment* getSegment (int index) const;
    int getNumSegments() const noexcept;
    AutomationLoop& getLoop() noexcept;
    FlexibleEnvelopePolyClient& getRenderer() noexcept { return *renderer; }
    juce::CriticalSection& getEnvelopeLock() noexcept { return lock; }
    int getControlStep() const noexcept { return controlStep; }
    double getSampleRate() const noexcept { return sampleRate; }
    EnvelopeList* getOwnerEnvelopeList() const;

    /** Presets of single envelopes, in the folder "envelopes". */
    PresetList<Preset>& getPresets() noexcept { return presets; }
    /** The envelope's element with its content, marked with the preset list's name so that the
        list knows the file again. */
    Preset* createPreset (PresetListBase* list, int mode) override;
    juce::String getPresetKind() override { return "envelope"; }
    /** Takes the preset's segments and name; the envelope keeps its identity, ownership and
        mute and solo state. With an undo manager one undoable step. */
    void presetChosen (PresetListBase* list, const juce::XmlElement& element, juce::UndoManager* undoManager,
                       int mode) override;

    bool alignSustainEdges = true;

    void ownerListChanged (List* newOwner) override;

    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

    using ModulationSource::copyFrom;

private:
    class SegmentLoop;

    void addFirstSegment();
    void pinFirstSegment();
    void updateSegments();

    PresetList<Preset> presets { "FlexibleEnvelope", "envelopes" };
    std::unique_ptr<SegmentLoop> loop;
    juce::CriticalSection lock;
    juce::WeakReference<EnvelopeList> ownerList;
    std::unique_ptr<FlexibleEnvelopePolyClient> renderer;
    std::atomic<bool> connected { false };
    int controlStep = 64;
    double sampleRate = 0.0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FlexibleEnvelope)
    JUCE_DECLARE_NON_COPYABLE (FlexibleEnvelope)
};

/** The product's flexible envelopes, listed as "envelopes"; reads only "flexibleenvelope"
    elements. Every envelope it makes or takes in shares the list's modulation context. */
class EnvelopeList : public OwnedModulationSourceList,
                     public ModulationInfo
{
public:
    PALLVENOR_XMLABLE_TYPE ("EnvelopeList")

    EnvelopeList();
    ~EnvelopeList() override;

    ModulationSource* createItem (const juce::XmlElement* xml) override;
    ModulationSource* createSourceFromXml (const juce::XmlElement& element, juce::UndoManager* history) override;
    void insertItem (ListItem* item, int index) override;
    void infoChanged() override;

    juce::String getIconName() const override { return "envelope"; }
    juce::String getIconName() override { return "envelope"; }

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (EnvelopeList)
};
} // namespace pallvenor
