#include "JuceHeader.h"
namespace pallvenor { juce::String placeholder() { return "Pallvenor"; } }
