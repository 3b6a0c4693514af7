/*
 * Builds the modulation list behind a plain juce::Component pointer, hiding its class from
 * callers.
 */
#include "chaineditor/ChainModulationList.h"

#include "chain/MultiFXChainElement.h"
#include "modeditor/ModulationConnectionGUI.h"

namespace pallvenor
{
juce::Component* createChainModulationList (MultiFXChainElement& element)
{
    return new ContextModulationConnectionsListGUI (element);
}
} // namespace pallvenor
