#include "eqeditor/ReferenceSupport.h"

#include "eq/EQScenes.h"
#include "eq/EQScenesChildren.h"
#include "eqeditor/AnalyserSetupGUI.h"
#include "ui/ListComp.h"

namespace pallvenor
{
bool sitsInReferenceList (const juce::Component& c)
{
    return c.findParentComponentOfClass<ListComp>() != nullptr;
}

std::array<Parameter*, 8> getAnalyserSwitches (EQScenesInstanceReference& reference)
{
    std::array<Parameter*, 8> switches {};
    const auto& clients = reference.getGraphClients();

    for (int i = 0; i < juce::jmin (8, clients.size()); ++i)
        switches[(size_t) i] = &clients[i]->getEnabledParameter();

    return switches;
}

juce::Component* createAnalyserSettingsBar (EQScenes& element)
{
    return new AnalyserSetupGUI (element.getAnalyserSettings().getSettings());
}
} // namespace pallvenor
