/*
 * Turns a MIDI value into modulation by table lookup. A node holds the current index and pushes it
 * to its connections; each connection looks the index up in a float table filled from its own map
 * and publishes the entry as its voice-constant value. Two events refresh that value, a new index
 * through setCurrentIndex and an edited map through mapChanged, and both end in takeIndex. Node
 * and connection each store their own map as a child element of their XML.
 */
#include "midi/MidiModulation.h"

#include "midi/MidiEditors.h"
#include "modulation/ModulationTarget.h"
#include "object/VEXOHistory.h"
#include "object/XmlHelpers.h"
#include "services/MenuSeam.h"

namespace pallvenor
{
MidiModulationNode::MidiModulationNode()
    : ModulationSource (juce::String()),
      map (std::make_unique<VeloMap> (juce::String(), 128))
{
    connectionControls = true;
    hiddenFromGathering = true;
    rendersIntoConnectionBuffers = true;
    setCanBeRenamed (false);
    setMap (map.get());
    sendChangeMessage();
}

MidiModulationNode::~MidiModulationNode()
{
    masterReference.clear();
    // The map member is destroyed before the VeloMapClient base, so the client lets go of it here
    // while both still exist.
    setMap (nullptr);
}

void MidiModulationNode::setValueCount (int n) noexcept
{
    valueCount = juce::jlimit (1, VeloMap::maxPoints, n);
}

void MidiModulationNode::setCurrentIndex (int index)
{
    // With 128 values an index of 200 is stored as 127. The stored index, not the argument, is
    // what the connections receive.
    currentIndex = juce::jlimit (0, juce::jmax (0, valueCount - 1), index);

    for (auto* c : ModulationNode::getConnections())
        if (auto* midi = dynamic_cast<MidiModulationConnection*> (c))
            midi->takeIndex (currentIndex);

    sendChangeMessage();
}

juce::String MidiModulationNode::getName() const
{
    // The fallback also serves as the id, because getIdString and hasId go through getName.
    const auto name = SimpleNamableObject::getName();
    return name.isEmpty() ? juce::String ("unnamed") : name;
}

juce::Component* MidiModulationNode::createEditor()
{
    auto* m = getMap();
    return m != nullptr ? m->createContextEditor() : nullptr;
}

ModulationConnection* MidiModulationNode::createConnection (ModulationTarget* target, int index)
{
    auto* c = new MidiModulationConnection (this, target, valueCount);
    c->setTargetIndex (index);
    // A poly target, or one that is not per block, makes the connection voice-constant; a null
    // target does not.
    c->setVoiceConstant (target != nullptr && (target->isPoly() || ! target->isPerBlock()));
    return c;
}

void MidiModulationNode::writeXmlContent (juce::XmlElement& element, int mode) const
{
    ModulationSource::writeXmlContent (element, mode);
    element.addChildElement (map->createXml (mode).release());
    element.setAttribute ("id", getIdString());
}

void MidiModulationNode::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    ModulationSource::readXmlContent (element, mode, history);
    map->readXml (findChildExact (element, "velomap"));
    map->refresh();
}

//==============================================================================
MidiModulationConnection::MidiModulationConnection (MidiModulationNode* sourceNode, ModulationTarget* targetToUse, int numPoints)
    : ModulationConnection (sourceNode, targetToUse),
      map (std::make_unique<VeloMap> ("map", juce::jlimit (1, VeloMap::maxPoints, numPoints))),
      node (sourceNode)
{
    // Read once from the new map and kept for the connection's lifetime, so takeIndex can clamp
    // against it without asking the map.
    tableSize = map->getTableSize();
    table = std::make_unique<float[]> ((size_t) tableSize);
    std::fill (table.get(), table.get() + tableSize, 0.0f);

    map->setMode (VeloMap::Mode::disabled);
    setMap (map.get());
    map->getLoop().addLoopListener (this);
}

MidiModulationConnection::~MidiModulationConnection()
{
    masterReference.clear();
    map->getLoop().removeLoopListener (this);
    setMap (nullptr);
}

void MidiModulationConnection::mapChanged (VeloMap* changed)
{
    VeloMapClient::mapChanged (changed);

    if (changed == nullptr || changed != map.get())
        return;

    const double* values = map->getTable();
    // The map's table may differ in size from the one allocated here. If it is shorter, the
    // entries beyond it keep their earlier values.
    const int n = juce::jmin (tableSize, map->getTableSize());

    for (int i = 0; i < n; ++i)
        table[(size_t) i] = (float) transformValue (values[i]);

    // An edited map changes the output without a new MIDI value arriving, so the entry at the
    // node's index is published again. Once the node is gone, the last published value stays.
    if (auto* n0 = node.get())
        takeIndex (n0->getCurrentIndex());
}

void MidiModulationConnection::takeIndex (int index) noexcept
{
    setVoiceConstantValue (table[(size_t) juce::jlimit (0, tableSize - 1, index)]);
}

void MidiModulationConnection::nodeMenu (AutomationNode* clicked, const juce::MouseEvent& event)
{
    if (clicked == nullptr || ! event.mods.isRightButtonDown())
        return;

    juce::PopupMenu menu;
    menu.addItem (1, "delete", ! clicked->isFixed());

    // The menu answers later, when the connection, the clicked node or the component may already
    // be deleted; weak references then read null.
    juce::WeakReference<MidiModulationConnection> self (this);
    juce::WeakReference<AutomationNode> nodeRef (clicked);
    juce::Component::SafePointer<juce::Component> component (event.eventComponent);

    MenuSeam::show (menu, juce::PopupMenu::Options(), [self, nodeRef, component] (int result) {
        if (auto* c = self.get())
            c->handleNodeMenuResult (nodeRef.get(), result, component.getComponent());
    });
}

void MidiModulationConnection::handleNodeMenuResult (AutomationNode* clicked, int result, juce::Component* component)
{
    // The conditions checked when the menu opened are checked again, since they may have changed
    // while it was showing.
    if (result != 1 || clicked == nullptr || clicked->isFixed() || component == nullptr)
        return;

    auto& loop = map->getLoop();

    if (loop.indexOf (clicked) < 0)
        return;

    // Gathered into an array of their own, so the removal below does not walk a list that it may
    // be changing.
    juce::Array<AutomationNode*> chosen;

    for (int i = 0; i < loop.getNumItems(); ++i)
        if (auto* n = dynamic_cast<AutomationNode*> (loop.getItem (i)); n != nullptr && loop.getNodeSelection().isSelected (n))
            chosen.add (n);

    auto* history = VEXOHistory::beginNewTransactionFor ("remove nodes", component);

    if (history == nullptr)
        return;

    // The selection can include fixed nodes; they stay.
    for (int i = chosen.size(); --i >= 0;)
        if (! chosen.getUnchecked (i)->isFixed())
            chosen.getUnchecked (i)->moveToTrash (history);
}

juce::Component* MidiModulationConnection::createEditor()
{
    return MidiEditors::createConnectionEditor (*this);
}

juce::XmlElement* MidiModulationConnection::createXml (int mode) const
{
    auto* e = ModulationConnection::createXml (mode);

    if (e != nullptr)
    {
        e->setAttribute ("type", "midi");
        e->addChildElement (map->createXml (mode).release());
    }

    return e;
}

void MidiModulationConnection::restoreFromXml (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    ModulationConnection::restoreFromXml (element, mode, history);

    // Without a stored map the connection keeps the one it has.
    if (auto* stored = findChildExact (element, "velomap"))
    {
        map->readXml (stored);
        map->refresh();
    }
}
} // namespace pallvenor
