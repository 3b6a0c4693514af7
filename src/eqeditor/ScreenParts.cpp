#include "eqeditor/ScreenParts.h"

#include "eq/EQScenesChildren.h"

namespace pallvenor::screenparts
{
juce::Component* createBandRows (ListReadInterface&) { return nullptr; }
juce::Component* createSelectedItemEditor (ListReadInterface&) { return nullptr; }
juce::Component* createReferenceRows (EQScenesChildren&) { return nullptr; }
juce::Component* createPresetBar (PresetListBase&) { return nullptr; }
juce::Component* createSearchBox (EQScenesChildren&) { return nullptr; }
} // namespace pallvenor::screenparts
