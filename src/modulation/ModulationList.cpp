#include "modulation/ModulationList.h"

#include "modulation/ModulationSourceList.h"
#include "modulation/ModulationTarget.h"

namespace pallvenor
{
ModulationList::ModulationList() = default;

ModulationList::~ModulationList()
{
    masterReference.clear();
    contextConnections.clear();
    pendingTargets.clear();

    // Each connection leaves both ends before it goes.
    while (! connections.isEmpty())
    {
        auto* c = connections.getLast();
        delete c;
        connections.removeAllInstancesOf (c);
    }

    deleteAllItemsNow();
}

bool ModulationList::canConnect (ModulationSource* source, ModulationNode* node) const
{
    if (node == nullptr || source == nullptr || static_cast<ModulationNode*> (source) == node)
        return false;

    if (auto* target = dynamic_cast<ModulationTarget*> (node))
        if (target->getExcludedSources().contains (source))
            return false;

    return ! source->refusesNewConnections();
}

void ModulationList::setContextTarget (ModulationTarget* target)
{
    contextConnections.clearQuick();

    for (int i = connections.size(); --i >= 0;)
        if (connections.getUnchecked (i)->getTarget() == target)
            contextConnections.add (connections.getUnchecked (i));

    sendChangeMessage();
}

void ModulationList::notifyConnectionsChanged()
{
    const auto snapshot = listeners;

    for (int i = snapshot.size(); --i >= 0;)
        if (listeners.contains (snapshot.getUnchecked (i)))
            snapshot.getUnchecked (i)->connectionsChanged (this);

    sendChangeMessage();
}

void ModulationList::addPendingTarget (ModulationTarget* target)
{
    if (target != nullptr)
        pendingTargets.addIfNotAlreadyThere (target);
}

void ModulationList::removePendingTarget (ModulationTarget* target)
{
    pendingTargets.removeAllInstancesOf (target);
}

ModulationSource* ModulationList::findStoredSource (const juce::String& idText) const
{
    for (auto* sourceList : storedSourceLists)
        for (int i = sourceList->getNumSources(); --i >= 0;)
            if (auto* s = sourceList->getSource (i); s != nullptr && s->getIdString() == idText)
                return s;

    return nullptr;
}

void ModulationList::resolvePending (int mode, juce::UndoManager* history)
{
    // A copy: resolving a target may register it again.
    const auto copy = pendingTargets;
    pendingTargets.clearQuick();

    for (int i = copy.size(); --i >= 0;)
        copy.getUnchecked (i)->resolvePendingConnections (mode, history);
}

void ModulationList::addModulationListListener (ModulationListListener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void ModulationList::removeModulationListListener (ModulationListListener* listener)
{
    listeners.removeAllInstancesOf (listener);
}

void ModulationList::prepareToPlay (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;

    const auto snapshot = connections;

    for (int i = snapshot.size(); --i >= 0;)
        if (connections.contains (snapshot.getUnchecked (i)))
            snapshot.getUnchecked (i)->prepareToPlay (sampleRate, blockSize);
}

void ModulationList::releaseResources()
{
    for (int i = connections.size(); --i >= 0;)
        connections.getUnchecked (i)->releaseResources();
}

void ModulationList::insertItem (ListItem* item, int index)
{
    auto* connection = dynamic_cast<ModulationConnection*> (item);

    if (connection == nullptr)
        return;

    {
        const juce::ScopedLock sl (getLock());

        if (! connections.contains (connection))
            connections.insert (index, connection);

        XmlAbleList<ModulationConnection>::insertItem (item, index);
    }

    connection->joinMuteSoloSet (&muteSoloSet);

    if (sampleRate > 0.0)
        connection->prepareToPlay (sampleRate, blockSize);

    notifyConnectionsChanged();
}

void ModulationList::removeItem (ListItem* item)
{
    // Compared as list items: a connection leaving from its own destructor is no longer one.
    for (int i = contextConnections.size(); --i >= 0;)
        if (static_cast<ListItem*> (contextConnections.getUnchecked (i)) == item)
            contextConnections.remove (i);

    bool wasHeld = false;

    {
        const juce::ScopedLock sl (getLock());

        for (int i = connections.size(); --i >= 0;)
        {
            if (static_cast<ListItem*> (connections.getUnchecked (i)) == item)
            {
                connections.remove (i);
                wasHeld = true;
            }
        }

        XmlAbleList<ModulationConnection>::removeItem (item);
    }

    if (wasHeld)
        if (auto* connection = dynamic_cast<ModulationConnection*> (item))
            connection->joinMuteSoloSet (nullptr);

    notifyConnectionsChanged();
}

void ModulationList::deleteAllItems (juce::UndoManager* history)
{
    contextConnections.clear();
    XmlAbleList<ModulationConnection>::deleteAllItems (history);
}

juce::Component* ModulationList::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    delete existing;

    if (auto* c = connections[row])
        return c->createEditor();

    return nullptr;
}
} // namespace pallvenor
