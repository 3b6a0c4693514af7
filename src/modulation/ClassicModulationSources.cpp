#include "modulation/ClassicModulationSources.h"

namespace pallvenor
{
ClassicModulationSources::ClassicModulationSources (HostParameterTable& hostTable)
    : connections (std::make_unique<ModulationList>()),
      hostSources (std::make_unique<HostModulationSources> (hostTable)),
      table (&hostTable)
{
    info.setModulationList (connections.get());
    info.addProvider (hostSources.get());
}

ClassicModulationSources::~ClassicModulationSources()
{
    // each connection hands its slot back to the placeholder as it goes, so the slots go last
    connections->deleteAllItems (nullptr);
    connections.reset();
    info.release (info);
    hostSources.reset();
}

void ClassicModulationSources::prepareToPlay (double newSampleRate)
{
    sampleRate = newSampleRate;
    hostSources->prepareToPlay (sampleRate, 0);
    connections->prepareToPlay (sampleRate, 0);
}

void ClassicModulationSources::releaseResources() {}

void ClassicModulationSources::readXml (const juce::XmlElement& parent, int mode, juce::UndoManager* history)
{
    const bool present = findXmlChild (parent) != nullptr;
    XmlAble::readXml (parent, mode, history);

    if (present)
        connections->resolvePending (mode, history);
}

void ClassicModulationSources::writeXmlContent (juce::XmlElement& element, int) const
{
    for (auto* child : keptChildren)
        element.addChildElement (new juce::XmlElement (*child));
}

void ClassicModulationSources::readXmlContent (const juce::XmlElement& element, int, juce::UndoManager*)
{
    keptChildren.clear();

    for (auto* child : element.getChildIterator())
        keptChildren.add (new juce::XmlElement (*child));
}
} // namespace pallvenor
