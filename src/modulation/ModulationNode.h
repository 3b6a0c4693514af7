#pragma once

#include "modulation/ModulationBuffer.h"
#include "object/IconSource.h"
#include "object/Object.h"

namespace pallvenor
{
class ModulationConnection;

/** One end of a modulation connection: a source produces a block of values, a target receives them.
    The node keeps the block and the connections attached to it (owned by the connection list). */
class ModulationNode : public virtual SimpleNamableObject,
                       public virtual IdObject,
                       public virtual IconSource
{
public:
    ModulationNode();
    ~ModulationNode() override;

    /** The display-name source's name while that object lives, else the node's own name. */
    virtual juce::String getDisplayName() const;
    virtual void prepareToPlay (double sampleRate, int blockSize);
    /** A new editor (owned by the caller) or null. */
    virtual juce::Component* createEditor();
    virtual bool showsConnectionControls() const { return connectionControls; }
    virtual bool isPoly() const { return poly; }
    virtual void connectionAdded (ModulationConnection*) {}
    virtual void connectionRemoved (ModulationConnection*) {}

    /** Appends unless present, then connectionAdded. */
    void addConnection (ModulationConnection* connection);
    /** Removes it, then connectionRemoved. */
    void removeConnection (ModulationConnection* connection);
    juce::Array<ModulationConnection*> getConnections() const { return connections; }
    bool hasConnections() const noexcept { return ! connections.isEmpty(); }
    int getNumConnections() const noexcept { return connections.size(); }

    void setDisplayNameSource (NamableObject* source) { displayNameSource = source; }

    /** Stores the flag, then gives every connection (last first) the same poly flag. */
    void setPoly (bool shouldBePoly);
    void setConnectionsHighlighted (bool shouldBeHighlighted);
    bool isAnyConnectionHighlighted() const;
    /** Every connection, last first, moves itself to the trash through history. */
    void removeConnectionsUndoable (juce::UndoManager* history);

    ModulationBuffer& getBuffer() noexcept { return buffer; }
    juce::CriticalSection& getNodeLock() noexcept { return lock; }

protected:
    ModulationBuffer buffer;
    juce::WeakReference<NamableObject> displayNameSource;
    juce::CriticalSection lock;
    juce::Array<ModulationConnection*> connections;
    bool poly = false;
    bool connectionControls = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulationNode)
};
} // namespace pallvenor
