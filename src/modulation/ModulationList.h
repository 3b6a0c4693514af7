#pragma once

#include "modulation/ModulationConnection.h"
#include "modulation/ModulationSource.h"

namespace pallvenor
{
class ModulationList;
class ModulationSourceList;

/** Told about every change of the connections of a list. */
class ModulationListListener
{
public:
    virtual ~ModulationListListener() = default;
    virtual void connectionsChanged (ModulationList* list) = 0;
};

/** Owns every connection of the product, decides which pairs may be connected, keeps the targets
    whose connections wait for their sources, and tells its listeners about changes. */
class ModulationList : public XmlAbleList<ModulationConnection>,
                       public ModulationConnectionSource
{
public:
    PALLVENOR_XMLABLE_TYPE (typekey::ModulationList)

    ModulationList();
    ~ModulationList() override;

    /** Connections are made only by sources. */
    ModulationConnection* createItem (const juce::XmlElement*) override { return nullptr; }

    bool canConnect (ModulationSource* source, ModulationNode* node) const;

    void setContextTarget (ModulationTarget* target);
    /** The connections of the target shown last. */
    juce::Array<ModulationConnection*> getConnections() override { return contextConnections; }

    void notifyConnectionsChanged();
    void addPendingTarget (ModulationTarget* target);
    void removePendingTarget (ModulationTarget* target);
    bool isPending (ModulationTarget* target) const { return pendingTargets.contains (target); }
    int getNumPendingTargets() const noexcept { return pendingTargets.size(); }
    /** Every pending target, last first, tries again; those still waiting register again. */
    void resolvePending (int mode, juce::UndoManager* history);

    /** Source lists whose sources stored connections may name although no menu offers them;
        a target looks here when its providers have no source of that id. */
    void addStoredSourceList (ModulationSourceList* sourceList) { storedSourceLists.addIfNotAlreadyThere (sourceList); }
    void removeStoredSourceList (ModulationSourceList* sourceList) { storedSourceLists.removeAllInstancesOf (sourceList); }
    ModulationSource* findStoredSource (const juce::String& idText) const;

    void addModulationListListener (ModulationListListener* listener);
    void removeModulationListListener (ModulationListListener* listener);

    /** Every connection takes the rate (and reserves its smoothing buffer for blockSize). */
    void prepareToPlay (double sampleRate, int blockSize);
    void releaseResources();

    void insertItem (ListItem* item, int index) override;
    void removeItem (ListItem* item) override;
    void deleteAllItems (juce::UndoManager* history) override;

    juce::Component* refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing) override;

    MuteSoloSet& getMuteSoloSet() noexcept { return muteSoloSet; }
    const juce::Array<ModulationConnection*>& getAllConnections() const noexcept { return connections; }

private:
    juce::Array<ModulationSourceList*> storedSourceLists;
    MuteSoloSet muteSoloSet;
    juce::Array<ModulationConnection*> connections;
    juce::Array<ModulationConnection*> contextConnections;
    juce::Array<ModulationTarget*> pendingTargets;
    juce::Array<ModulationListListener*> listeners;
    double sampleRate = 0.0;
    int blockSize = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulationList)
};
} // namespace pallvenor
