#include "modulation/ModulationNode.h"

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
} // namespace pallvenor
