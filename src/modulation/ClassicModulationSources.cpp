#include "modulation/ClassicModulationSources.h"

#include "object/StoredNumbers.h"
#include "object/XmlHelpers.h"
#include "parameters/ParameterText.h"

#include <cmath>
#include <vector>

namespace pallvenor
{
ClassicModulationSources::ClassicModulationSources (HostParameterTable& hostTable)
    : connections (std::make_unique<ModulationList>()),
      hostSources (std::make_unique<HostModulationSources> (hostTable)),
      lfos (std::make_unique<LFOList>()),
      envelopes (std::make_unique<EnvelopeList>()),
      followers (std::make_unique<EnvelopeFollowerModulationSourceList>()),
      table (&hostTable)
{
    info.setModulationList (connections.get());
    info.addProvider (hostSources.get());

    // the envelopes' own controls are modulated within the product's graph
    envelopes->ModulationInfo::assign (info);

    // no menu offers them, but connections a state stores from them are made again
    connections->addStoredSourceList (lfos.get());
    connections->addStoredSourceList (envelopes.get());
    connections->addStoredSourceList (followers.get());
}

ModulationSource* ClassicModulationSources::getSource (int index) const
{
    const int numLFOs = lfos->getNumSources();

    if (index < 0)
        return nullptr;

    if (index < numLFOs)
        return lfos->getSource (index);

    return envelopes->getSource (index - numLFOs);
}

ClassicModulationSources::~ClassicModulationSources()
{
    connections->removeStoredSourceList (lfos.get());
    connections->removeStoredSourceList (envelopes.get());
    connections->removeStoredSourceList (followers.get());

    // each connection hands its slot back to the placeholder as it goes, so the slots go last
    connections->deleteAllItems (nullptr);
    connections.reset();
    info.release (info);
    hostSources.reset();
    followers.reset();
    lfos.reset();
    envelopes.reset();
}

void ClassicModulationSources::prepareToPlay (double newSampleRate)
{
    sampleRate = newSampleRate;
    hostSources->prepareToPlay (sampleRate, 0);
    connections->prepareToPlay (sampleRate, 0);
    envelopes->prepareToPlay (sampleRate, 0);
    lfos->prepareToPlay (sampleRate, 0);
    followers->prepareToPlay (sampleRate, 0);
}

void ClassicModulationSources::releaseResources() {}

void ClassicModulationSources::readXml (const juce::XmlElement& parent, int mode, juce::UndoManager* history)
{
    const bool present = findXmlChild (parent) != nullptr;
    XmlAble::readXml (parent, mode, history);

    if (present)
        connections->resolvePending (mode, history);
}

namespace
{
constexpr const char* slotValuesTag = "hostslots";
} // namespace

void ClassicModulationSources::writeXmlContent (juce::XmlElement& element, int mode) const
{
    followers->writeXml (element, mode);
    envelopes->writeXml (element, mode);
    lfos->writeXml (element, mode);

    for (auto* child : keptChildren)
        element.addChildElement (new juce::XmlElement (*child));

    writeSlotValues (element);
}

void ClassicModulationSources::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    keptChildren.clear();

    const juce::String lfoTag = LFOList::getStaticXmlTypeName();
    const juce::String followerTag = EnvelopeFollowerModulationSourceList::getStaticXmlTypeName();
    const juce::String envelopeTag = EnvelopeList::getStaticXmlTypeName();

    for (auto* child : element.getChildIterator())
        if (! child->hasTagName (slotValuesTag) && ! child->hasTagName (lfoTag) && ! child->hasTagName (followerTag)
            && ! child->hasTagName (envelopeTag))
            keptChildren.add (new juce::XmlElement (*child));

    // each list finds its own element; a list the element does not hold keeps its sources
    envelopes->readXml (element, mode, history);
    lfos->readXml (element, mode, history);
    followers->readXml (element, mode, history);

    // Presets leave the host's automation alone; a host state sets every slot.
    if (mode == readmode::hostState)
        readSlotValues (findChildExact (element, slotValuesTag));
}

void ClassicModulationSources::writeSlotValues (juce::XmlElement& element) const
{
    // Only free slots away from 0 are written, and no element when there are none, so a state
    // or preset in which the host moved no free slot reads as it did before slots were stored.
    // A connected slot's value is its parameter's, which comes back with the connection.
    juce::XmlElement* slots = nullptr;

    for (int k = 0; k < hostSources->getNumSources(); ++k)
        if (auto* source = hostSources->getHostSource (k); source != nullptr && ! source->hasConnections())
            if (const double v = source->getPlaceholder().getValue(); v != 0.0)
            {
                if (slots == nullptr)
                    slots = element.createNewChildElement (slotValuesTag);

                auto* slot = slots->createNewChildElement ("slot");
                slot->setAttribute ("index", k);
                setStoredNumber (*slot, "value", v);
            }
}

void ClassicModulationSources::readSlotValues (const juce::XmlElement* slots)
{
    // A slot the element does not name, or every slot when there is no element, was at 0.
    std::vector<double> values ((size_t) hostSources->getNumSources(), 0.0);

    for (auto* slot = slots != nullptr ? slots->getFirstChildElement() : nullptr; slot != nullptr; slot = slot->getNextElement())
    {
        if (slot->getTagName() != "slot")
            continue;

        const auto index = parametertext::readNumber (slot->getStringAttribute ("index"));
        const auto value = parametertext::readNumber (slot->getStringAttribute ("value"));

        if (index && value && *index >= 0.0 && *index < (double) values.size() && *index == std::floor (*index))
            values[(size_t) *index] = juce::jlimit (0.0, 1.0, *value);
    }

    for (int k = 0; k < hostSources->getNumSources(); ++k)
        if (auto* source = hostSources->getHostSource (k))
            if (source->getPlaceholder().getValue() != values[(size_t) k])
                source->getPlaceholder().setValue (values[(size_t) k]);
}
} // namespace pallvenor
