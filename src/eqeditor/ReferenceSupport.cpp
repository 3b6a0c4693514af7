#include "eqeditor/ReferenceSupport.h"

#include "eq/EQScenes.h"
#include "eq/EQScenesChildren.h"

namespace pallvenor
{
bool sitsInReferenceList (const juce::Component& c)
{
    for (auto* p = c.getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (dynamic_cast<const juce::Viewport*> (p) != nullptr)
            return true;

    return false;
}

std::array<Parameter*, 8> getAnalyserSwitches (EQScenesInstanceReference&)
{
    return {};
}

juce::Component* createAnalyserSettingsBar (EQScenes&)
{
    return nullptr;
}
} // namespace pallvenor
