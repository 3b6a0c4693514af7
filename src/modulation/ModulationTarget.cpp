#include "modulation/ModulationTarget.h"

#include "object/XmlHelpers.h"

namespace pallvenor
{
ModulationTarget::ModulationTarget()
{
    connectionControls = true;
}

ModulationTarget::~ModulationTarget() = default;

void ModulationTarget::setRestricted (bool shouldBeRestricted)
{
    restricted = shouldBeRestricted;
    sendChangeMessage();
}

void ModulationTarget::removeAllConnections (juce::UndoManager*)
{
    // Connections are made and owned by the connection list; a target without one has none to
    // remove. What stays is the stored XML, which readModulations replaces.
}

void ModulationTarget::writeModulations (juce::XmlElement& parent, int) const
{
    if (pendingModulationXml != nullptr)
        parent.addChildElement (new juce::XmlElement (*pendingModulationXml));
    else
        parent.createNewChildElement ("modulations");
}

void ModulationTarget::readModulations (const juce::XmlElement& element, int, juce::UndoManager* history)
{
    removeAllConnections (history);

    // A state without the child has no connections: what an earlier read kept must not come back.
    auto* modulations = findChildExact (element, "modulations");

    if (modulations == nullptr)
    {
        pendingModulationXml.reset();
        return;
    }

    pendingModulationXml = std::make_unique<juce::XmlElement> (*modulations);
}

void ModulationTarget::addValueWatcher (ModulationValueWatcher* watcher)
{
    if (watcher != nullptr)
        valueWatchers.addIfNotAlreadyThere (watcher);
}

void ModulationTarget::removeValueWatcher (ModulationValueWatcher* watcher)
{
    valueWatchers.removeAllInstancesOf (watcher);
}

void ModulationTarget::notifyValueWatchers()
{
    // No allocation here: this runs on whatever thread changed the value.
    for (int i = valueWatchers.size(); --i >= 0;)
    {
        if (i >= valueWatchers.size())
            continue;

        valueWatchers.getUnchecked (i)->targetValueChanged (*this);
    }
}

void ModulationTarget::writeXmlContent (juce::XmlElement& element, int mode) const
{
    writeModulations (element, mode);
}

void ModulationTarget::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    readModulations (element, mode, history);
}
} // namespace pallvenor
