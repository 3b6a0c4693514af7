#include "chaineditor/ChainModulationList.h"

#include "chain/MultiFXChainElement.h"

namespace pallvenor
{
juce::Component* createChainModulationList (MultiFXChainElement&)
{
    // the connection rows take this place; until then the list is empty and takes no room
    auto* list = new juce::Component ("modulation");
    list->setSize (0, 0);
    return list;
}
} // namespace pallvenor
