#include "modulation/ModulationNode.h"

#include "modulation/ModulationConnection.h"
#include "modulation/ModulationSource.h"

namespace pallvenor
{
ModulationNode::ModulationNode() = default;

ModulationNode::~ModulationNode()
{
    masterReference.clear();
}

juce::String ModulationNode::getDisplayName() const
{
    if (auto* source = displayNameSource.get())
        return source->getName();

    return getName();
}

void ModulationNode::prepareToPlay (double, int) {}

juce::Component* ModulationNode::createEditor() { return nullptr; }

void ModulationNode::addConnection (ModulationConnection* connection)
{
    if (connection == nullptr || connections.contains (connection))
        return;

    connections.add (connection);
    connectionAdded (connection);
}

void ModulationNode::removeConnection (ModulationConnection* connection)
{
    connections.removeAllInstancesOf (connection);
    connectionRemoved (connection);
}
void ModulationNode::setPoly (bool shouldBePoly)
{
    poly = shouldBePoly;

    const auto snapshot = connections;

    for (int i = snapshot.size(); --i >= 0;)
        if (connections.contains (snapshot.getUnchecked (i)))
            snapshot.getUnchecked (i)->setPoly (shouldBePoly);
}

void ModulationNode::setConnectionsHighlighted (bool shouldBeHighlighted)
{
    const auto snapshot = connections;

    for (int i = snapshot.size(); --i >= 0;)
        if (connections.contains (snapshot.getUnchecked (i)))
            snapshot.getUnchecked (i)->setHighlighted (shouldBeHighlighted);
}

bool ModulationNode::isAnyConnectionHighlighted() const
{
    for (auto* c : connections)
        if (c->isHighlighted())
            return true;

    return false;
}

void ModulationNode::removeConnectionsUndoable (juce::UndoManager* history)
{
    // A snapshot: each move detaches the connection from this node.
    const auto snapshot = connections;

    for (int i = snapshot.size(); --i >= 0;)
        if (connections.contains (snapshot.getUnchecked (i)))
            snapshot.getUnchecked (i)->moveToTrash (history);
}
} // namespace pallvenor
