#pragma once

#include "modulation/ModulationInfo.h"
#include "modulation/ModulationNode.h"
#include "object/TypeKeys.h"
#include "object/XmlAble.h"

#include <atomic>
#include <limits>
#include <memory>

namespace pallvenor
{
class ModulationSource;
class ModulationSourceList;
class ModulationTarget;

/** Told, from the last registered to the first, whenever a target's base value changes (a
    host-parameter connection publishes the value to its host slot from here). */
class ModulationValueWatcher
{
public:
    virtual ~ModulationValueWatcher() = default;
    virtual void targetValueChanged (ModulationTarget& target) = 0;
};

/** The receiving end of modulation: every parameter is one. Holds the single-precision copy of the
    value that the audio side reads, how connections fold into it, and the connections' XML. */
class ModulationTarget : public ModulationNode,
                         public virtual XmlAble,
                         public ModulationInfo
{
public:
    PALLVENOR_XMLABLE_TYPE (typekey::ModulationTarget)

    ModulationTarget();
    ~ModulationTarget() override;

    /** The value copy the audio side reads; a single aligned store per change. */
    float getFloatValue() const noexcept { return floatValue.load (std::memory_order_relaxed); }

    bool isAdditive() const noexcept { return additive; }
    bool isOffsetAdded() const noexcept { return offsetIsAdded; }
    float getBaseOffset() const noexcept { return baseOffset; }
    float getDepthMinimum() const noexcept { return depthMinimum; }
    float getDepthMaximum() const noexcept { return depthMaximum; }
    float getDepthDefault() const noexcept { return depthDefault; }
    bool isPerBlock() const noexcept { return perBlock; }
    bool hasConnectionOptions() const noexcept { return connectionOptions; }
    bool isRestricted() const noexcept { return restricted; }

    /** Stores the flag, passes it to every connection, rebinds each and sends a change message. */
    void setRestricted (bool shouldBeRestricted);

    //==============================================================================
    /** Last source first: with all, false at the first source that cannot connect, else true;
        without, true at the first that can, else false. */
    virtual bool canConnectAny (const juce::Array<ModulationSource*>& sources, bool all);
    /** Whether the connection list lives and accepts the pair. */
    virtual bool canConnectFrom (ModulationSource* source);

    ModulationList* getModulationListFor (ModulationSource* source, ModulationTarget* target) const;
    /** The connection from source to this target with that target index (-1: any), last first. */
    ModulationConnection* findConnectionFrom (ModulationSource* source, int index) const;
    bool hasConnectionFrom (ModulationSource* source, int index) const { return findConnectionFrom (source, index) != nullptr; }

    struct FoundSource
    {
        ModulationSourceList* provider = nullptr;
        int index = -1;
    };

    /** The offered source with that id: providers and their sources walked last first. */
    FoundSource findSourceById (const juce::String& idText) const;

    /** A new connection from source into the connection list (undoably with a history); null when
        the list is gone, the pair is already connected, or the source makes none. */
    ModulationConnection* connectToSource (ModulationSource* source, int index, juce::UndoManager* history);
    void addConnectionFromSourceList (ModulationSourceList* sourceList, int sourceIndex, int index, juce::UndoManager* history);
    juce::Array<ModulationConnection*> addConnections (const juce::Array<ModulationSource*>& sources, juce::UndoManager* history);

    /** Removes every connection, last first: through the undo history's trash when one is given,
        else out of the list and deleted at once. */
    void removeAllConnections (juce::UndoManager* history);

    /** Appends a child "modulations" holding the XML of the connections, last first, followed by
        the stored connections whose source did not exist yet, as they were read. */
    void writeModulations (juce::XmlElement& parent, int mode) const;

    /** Removes the current connections and makes those of the child "modulations" of element;
        the ones whose source does not exist yet wait for it. */
    void readModulations (const juce::XmlElement& element, int mode, juce::UndoManager* history);

    /** Makes the waiting connections whose sources exist now; registers the target with the list
        again while some still wait. */
    void resolvePendingConnections (int mode, juce::UndoManager* history);

    /** Keeps a connection's XML until its source exists (again). */
    void keepPendingConnection (std::unique_ptr<juce::XmlElement> connectionXml);

    /** The copy of the last "modulations" element read whose connections are not made yet; may be null. */
    const juce::XmlElement* getPendingModulationXml() const noexcept { return pendingModulationXml.get(); }
    int getNumPendingConnections() const;

    void showConnectionsInList();

    /** Appends the modulation section: a sub-menu per offered source list with sources, then the
        creators of new sources. Ids from 100 on; those below are the caller's. */
    void addModulationMenu (juce::PopupMenu& menu, int targetIndex);
    /** Adds or removes the chosen source's connection, or creates a source and connects it, as one
        undo step in the component's history and under its lock. Other ids do nothing. */
    void handleModulationMenuResult (int id, juce::Component* component, int targetIndex);

    //==============================================================================
    /** The offset that leaves the value unchanged: 0 when it is added, 1 when it multiplies. */
    float getNeutralOffset() const noexcept { return offsetIsAdded ? 0.0f : 1.0f; }

    /** Message thread: reserves the buffer (and the smoothing buffers of the connections) for
        blocks up to maxBlockSize, so that the fold does not allocate. */
    void prepareModulation (int maxBlockSize);

    /** Audio thread. Sizes the buffer to numSamples, fills it with start and folds the bound block
        connections in, last first. Answers whether any connection contributed. While the graph is
        being changed at this very moment the previous block's values are kept. */
    bool processModulation (int numSamples, double start) noexcept;
    /** As above, starting from the float value combined with the neutral offset. */
    bool processModulation (int numSamples) noexcept;

    /** Whether a block connection is bound; read without the lock, so that a fold with nothing
        to fold costs no lock. A connection bound meanwhile is folded from the next block on. */
    bool hasBlockConnections() const noexcept { return boundBlockConnections.load (std::memory_order_acquire) > 0; }
    /** Whether any target of the program has a block connection bound: while none has, owners
        whose values stand unmodulated need not fold them one by one. Any thread. */
    static bool anyBlockConnectionBound() noexcept { return everyBoundBlockConnection.load (std::memory_order_acquire) > 0; }

    /** The fold once, for one voice: value combined with every voice-constant connection. */
    double applyVoiceConstantConnections (double value) const;

    void addValueWatcher (ModulationValueWatcher* watcher);
    void removeValueWatcher (ModulationValueWatcher* watcher);

    juce::String getTargetName() const { return getName(); }

    const juce::Array<ModulationSource*>& getExcludedSources() const noexcept { return excludedSources; }
    const juce::Array<ModulationConnection*>& getBlockConnections() const noexcept { return blockConnections; }
    const juce::Array<ModulationConnection*>& getVoiceConstantConnections() const noexcept { return voiceConstantConnections; }

    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

    /** A target leaves the waiting targets of a list it no longer reaches. */
    void copyFrom (const ModulationInfo& other) override;
    void release (const ModulationInfo& other) override;
    /** Connections read before the target reached the graph are made at the list's next resolve. */
    void infoChanged() override;

    using XmlAble::copyFrom;

protected:
    friend class ModulationConnection;

    void setFloatValue (float v) noexcept { floatValue.store (v, std::memory_order_relaxed); }

    /** Under the lock, after every change of blockConnections. */
    void blockConnectionsChanged() noexcept
    {
        const int now = blockConnections.size();
        everyBoundBlockConnection.fetch_add (now - boundBlockConnections.exchange (now, std::memory_order_acq_rel), std::memory_order_acq_rel);
    }

    /** Tells every watcher that the base value changed, last registered first. */
    void notifyValueWatchers();

    /** Deletes every connection at once, each leaving both ends first; for destructors. */
    void deleteConnectionsNow();

    juce::Array<ModulationSource*> excludedSources;
    juce::Array<ModulationConnection*> voiceConstantConnections;
    juce::Array<ModulationConnection*> blockConnections;
    bool perBlock = true;
    bool connectionOptions = true;
    float baseOffset = 0.0f;
    float depthMinimum = -1.0f, depthMaximum = 1.0f, depthDefault = 1.0f;
    std::unique_ptr<juce::XmlElement> pendingModulationXml;
    bool additive = true;
    bool offsetIsAdded = true;
    bool restricted = false;

    /** How many block connections are bound, and the block's fold as the owner reads it (NaN
        while nothing modulates): side by side, so that an idle fold reads one cache line. */
    alignas (16) std::atomic<int> boundBlockConnections { 0 };
    std::atomic<double> modulatedValue { std::numeric_limits<double>::quiet_NaN() };
    static inline std::atomic<int> everyBoundBlockConnection { 0 };

private:
    static void fold (const ModulationBuffer& in, double* out, int numSamples, float depth, bool add, float range) noexcept;

    std::atomic<float> floatValue { 0.0f };
    juce::Array<ModulationValueWatcher*> valueWatchers;
    bool foldedLastBlock = false;
    double filledValue = 0.0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulationTarget)
};
} // namespace pallvenor
