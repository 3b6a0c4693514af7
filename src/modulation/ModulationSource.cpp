#include "modulation/ModulationSource.h"

#include "modulation/ModulationConnection.h"
#include "modulation/ModulationEditors.h"
#include "modulation/ModulationSourceList.h"

namespace pallvenor
{
juce::Array<ModulationSource*> ModulationConnectionSource::getModulationSources()
{
    juce::Array<ModulationSource*> sources;
    const auto all = getConnections();

    for (int i = all.size(); --i >= 0;)
        if (auto* s = all.getUnchecked (i)->getSource(); s != nullptr && ! s->isHiddenFromGathering())
            sources.addIfNotAlreadyThere (s);

    return sources;
}

//==============================================================================
ModulationSource::ModulationSource (const juce::String& initialName)
    : ModulationItem (initialName)
{
}

ModulationSource::~ModulationSource()
{
    // The attached connections cannot outlive their source: each leaves its XML with its target,
    // which makes it again once a source with this id exists, and is deleted. Unbinding comes
    // first, under each target's lock, so the fold never reads a connection or buffer that goes.
    // The connections already see the source as gone (what is left of it here is only this
    // base), and write the id it had.
    masterReference.clear();
    const auto snapshot = connections;
    connections.clearQuick();
    monoConnections.clearQuick();
    polyConnections.clearQuick();
    voiceConstantConnections.clearQuick();

    for (int i = snapshot.size(); --i >= 0;)
    {
        auto* c = snapshot.getUnchecked (i);
        c->unregister();

        if (auto* t = c->getTarget())
            t->keepPendingConnection (std::unique_ptr<juce::XmlElement> (c->createXml (0)));

        delete c;
    }
}

void ModulationSource::prepareToPlay (double, int blockSize)
{
    const auto snapshot = getConnections();

    for (auto* c : snapshot)
        c->unregister();

    voiceBuffer.resize (blockSize);
    voiceBuffer.fill (0.0);
    buffer.resize (blockSize);
    buffer.fill (0.0);

    for (int i = snapshot.size(); --i >= 0;)
        if (connections.contains (snapshot.getUnchecked (i)))
            snapshot.getUnchecked (i)->rebind();
}

void ModulationSource::releaseBuffers()
{
    const auto snapshot = getConnections();

    for (auto* c : snapshot)
        c->unregister();

    voiceBuffer.resize (0);
    buffer.resize (0);

    for (int i = snapshot.size(); --i >= 0;)
        if (connections.contains (snapshot.getUnchecked (i)))
            snapshot.getUnchecked (i)->rebind();
}

void ModulationSource::rebindAllConnections()
{
    const auto snapshot = getConnections();

    for (int i = snapshot.size(); --i >= 0;)
        if (connections.contains (snapshot.getUnchecked (i)))
            snapshot.getUnchecked (i)->rebind();
}

juce::Component* ModulationSource::createEditor()
{
    return ModulationEditors::createSourceEditor (*this);
}

juce::Component* ModulationSource::createInlineEditor()
{
    return ModulationEditors::createSourceRow (*this);
}

juce::Path ModulationSource::getIconPath()
{
    return {};
}

ModulationSourceList* ModulationSource::getOwnerSourceList() const
{
    return ownerSourceList.get();
}

void ModulationSource::ownerListChanged (List* newOwner)
{
    ModulationItem::ownerListChanged (newOwner);
    ownerSourceList = dynamic_cast<ModulationSourceList*> (newOwner);

    // a removed source's editor must not stay in front; undo brings the source back without it
    if (ownerSourceList == nullptr)
        withdrawFromManager();
}

void ModulationSource::writeXmlContent (juce::XmlElement& element, int mode) const
{
    element.setAttribute ("owned", isOwned() ? 1 : 0);
    writeItemContent (element, mode);
}

void ModulationSource::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    setOwned (element.getBoolAttribute ("owned", false));
    readItemContent (element, mode, history);
}
} // namespace pallvenor
