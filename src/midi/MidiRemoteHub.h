#pragma once

#include "midi/MidiModulation.h"
#include "modulation/ModulationSourceList.h"

#include <memory>

namespace pallvenor
{
class MidiSender;
class ClassicMidiModulationSources;

/** Something that hears the MIDI a sender delivers. Note on (velocity above 0) goes to noteOn,
    note off and note on with velocity 0 to noteOff, everything else nowhere. */
class MidiListener
{
public:
    explicit MidiListener (MidiSender* sender = nullptr);
    virtual ~MidiListener();

    virtual void noteOn (const juce::MidiMessage&) {}
    virtual void noteOff (const juce::MidiMessage&) {}
    virtual void handleMessage (const juce::MidiMessage& message);
    /** Every event in order, each stamped with its sample position. */
    virtual void handleMidiBuffer (const juce::MidiBuffer& buffer);

    /** Leaves the previous sender, joins the new one (null: none). */
    void setSender (MidiSender* newSender);
    MidiSender* getSender() const noexcept { return sender; }
    /** Joins or leaves the sender's learners: listeners waiting for a learn input. */
    void setLearning (bool shouldLearn);
    bool isLearning() const;

private:
    friend class MidiSender;
    MidiSender* sender = nullptr;

    JUCE_DECLARE_NON_COPYABLE (MidiListener)
};

/** Hands MIDI to its listeners. Listeners join and leave, and hear MIDI, on the message thread
    only: what is delivered on another thread is handed over to it. Never deliver from the audio
    thread (the hand-over allocates). */
class MidiSender
{
public:
    MidiSender();
    /** Detaches every listener still registered. */
    virtual ~MidiSender();

    /** To every listener, last registered first; one that leaves meanwhile hears nothing more. */
    void deliverToListeners (const juce::MidiMessage& message);

    const juce::Array<MidiListener*>& getListeners() const noexcept { return listeners; }
    const juce::Array<MidiListener*>& getLearners() const noexcept { return learners; }
    juce::CriticalSection& getSenderLock() noexcept { return lock; }

private:
    friend class MidiListener;
    juce::Array<MidiListener*> listeners;
    juce::Array<MidiListener*> learners;
    juce::CriticalSection lock;
    // cleared on destruction (message thread); what was handed over checks it there
    std::shared_ptr<MidiSender*> alive;

    JUCE_DECLARE_NON_COPYABLE (MidiSender)
};

/** A continuous controller as a source, named after the controller. */
class ControllerModulationSource : public MidiModulationNode
{
public:
    PALLVENOR_XMLABLE_TYPE ("ControllerModulationSource")

    enum EncoderMode
    {
        absolute = 0,
        encoder = 1
    };

    explicit ControllerModulationSource (int controllerNumber);

    /** The controller's standard name, or "CC:" and the number. */
    static juce::String nameFor (int controllerNumber);

    int getControllerNumber() const noexcept { return controllerNumber; }
    int getEncoderMode() const noexcept { return encoderMode; }
    void setEncoderMode (int mode) noexcept { encoderMode = juce::jlimit (0, 1, mode); }

    /** A received controller value: taken as it is, or in encoder mode as a step up (1..63)
        or down (65..127 for -63..-1) from the current index. */
    void takeControllerValue (int value);

    juce::Component* createEditor() override;
    juce::String getIdString() const override { return "cc" + juce::String (controllerNumber); }
    /** Found by its name and by its stored id ("cc" and the number). */
    bool hasId (const juce::String& idText) const override;

    ClassicMidiModulationSources* getOwnerMidiList() const;

    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

private:
    int controllerNumber = 0;
    int encoderMode = absolute;
    juce::WeakReference<ModulationSourceList> ownerList;

    JUCE_DECLARE_NON_COPYABLE (ControllerModulationSource)
};

/** The hub's sources: "bendUp", "bendDown", "velocity", "key" (always there), then a source per
    learned controller. */
class ClassicMidiModulationSources : public OwnedModulationSourceList
{
public:
    PALLVENOR_XMLABLE_TYPE ("ClassicMidiModulationSources")

    /** Moves a controller source between numbers (-1: none), undoably. Learning is (-1, n). */
    class UndoableControllerLearn : public juce::UndoableAction
    {
    public:
        UndoableControllerLearn (ClassicMidiModulationSources* list, int from, int to);
        ~UndoableControllerLearn() override;

        bool perform() override;
        bool undo() override;

        void moveController (int from, int to);
        ControllerModulationSource* getKeptSource() const noexcept { return kept.get(); }

    private:
        juce::WeakReference<ModulationSourceList> list;
        int to = -1, from = -1;
        bool changedNothing = false;
        std::unique_ptr<ControllerModulationSource> kept;
    };

    ClassicMidiModulationSources();
    ~ClassicMidiModulationSources() override;

    void createDefaultSources();

    ControllerModulationSource* findControllerSource (int number) const;
    /** With a history the new source is added undoably; none is made during an undo or redo. */
    ControllerModulationSource* getOrCreateControllerSource (int number, juce::UndoManager* history = nullptr);

    MidiModulationNode* getVelocitySource() const { return velocitySource.get(); }
    MidiModulationNode* getKeySource() const { return keySource.get(); }
    MidiModulationNode* getBendUpSource() const { return bendUpSource.get(); }
    MidiModulationNode* getBendDownSource() const { return bendDownSource.get(); }

    ModulationSource* createItem (const juce::XmlElement*) override { return nullptr; }
    ModulationSource* createSource (int, ModulationTarget*, juce::Component*) override { return nullptr; }
    ModulationSource* createSourceFromXml (const juce::XmlElement&, juce::UndoManager*) override { return nullptr; }

    /** Controller sources always go to the end, entered under their number. */
    void insertItem (ListItem* item, int index) override;
    void removeItem (ListItem* item) override;

    juce::String getIconName() const override { return "midi"; }
    juce::String getIconName() override { return "midi"; }

    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    /** Controller sources are replaced by the element's; the named nodes read what the element
        holds for them. Controller numbers outside 0..127 are refused. */
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

    /** The most items a stored list brings in. */
    static constexpr int maxItemsRead = 512;

private:
    juce::WeakReference<MidiModulationNode> velocitySource, keySource, bendUpSource, bendDownSource;
    juce::HashMap<int, ControllerModulationSource*> controllers { 101 };

    JUCE_DECLARE_NON_COPYABLE (ClassicMidiModulationSources)
};

/** Counts of received MIDI, for display. */
class MidiStats : public juce::ChangeBroadcaster
{
public:
    MidiStats() { reset(); }
    void reset();

    int lastValue = -1;
    int counter = 0;
    int first = 0, second = 0;
    juce::uint8 seen[128] {};
};

/** The product's MIDI sources and the sender of the MIDI that reaches them. */
class MidiRemoteHub : public MidiSender,
                      public ModulationSourceList
{
public:
    /** The creator offered to menus: "controller" opens the learn dialog for the target. */
    class ControllerFactory : public ModulationSourceFactory
    {
    public:
        explicit ControllerFactory (MidiRemoteHub& owner) : hub (owner) {}
        /** Always null: the source is made when the dialog is confirmed. */
        ModulationSource* createSource (int subItem, ModulationTarget* target, juce::Component* component) override;
        juce::String getName() const override { return "controller"; }
        juce::String getIconName() const override { return "midi"; }

    private:
        MidiRemoteHub& hub;
    };

    MidiRemoteHub();
    ~MidiRemoteHub() override;

    int getNumSources() const override { return sources.getNumItems(); }
    ModulationSource* getSource (int index) const override;
    juce::String getIconName() override { return "midi"; }

    /** A received message moves the sources it addresses: pitch bend above the centre sets
        "bendUp" (0..8191), below it "bendDown" (0..8192); a note on sets "velocity" and "key";
        a controller sets its learned source. Then every listener hears it. Message thread. */
    void handleIncomingMessage (const juce::MidiMessage& message);
    void handleIncomingBuffer (const juce::MidiBuffer& buffer);

    void prepareToPlay (double sampleRate);
    void releaseResources();

    ClassicMidiModulationSources& getSources() noexcept { return sources; }
    ModulationSourceFactory& getFactory() noexcept { return factory; }
    MidiStats& getStats() noexcept { return stats; }

    void writeXml (juce::XmlElement& parent, int mode) const { sources.writeXml (parent, mode); }
    void readXml (const juce::XmlElement& parent, int mode, juce::UndoManager* history) { sources.readXml (parent, mode, history); }

private:
    ClassicMidiModulationSources sources;
    MidiStats stats;
    ControllerFactory factory { *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiRemoteHub)
    JUCE_DECLARE_NON_COPYABLE (MidiRemoteHub)
};
} // namespace pallvenor
