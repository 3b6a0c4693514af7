/*
 * Holds colours that can be set and observed. A change is stored first, then announced twice: as a
 * change message, which JUCE delivers later, and as a direct call to the colour listeners. A
 * colorable object is itself such a listener, so one change can run through a chain of followers.
 */
#include "object/ColorableObject.h"

namespace pallvenor
{
ColoredObject::~ColoredObject()
{
    masterReference.clear();
}

ColorListener::~ColorListener()
{
    masterReference.clear();
}

juce::Colour ColorableObject::makeRandomColour (float red, float green, float blue)
{
    return juce::Colour::fromFloatRGBA (red, green, blue, 1.0f).withBrightness (0.8f);
}

void ColorableObject::setRandomColour()
{
    auto& random = juce::Random::getSystemRandom();
    // Three separate statements fix the order of the draws; as function arguments their order
    // would be up to the compiler.
    const auto r = random.nextFloat();
    const auto g = random.nextFloat();
    const auto b = random.nextFloat();
    setColour (makeRandomColour (r, g, b));
}

void SimpleColorableObject::setColour (juce::Colour newColour)
{
    // Also ends the calls when two objects follow each other: A sets B, B calls A with the colour
    // A has already stored, and A returns here.
    if (newColour == storedColour)
        return;

    storedColour = newColour;
    sendChangeMessage();
    colourListeners.call ([newColour] (ColorListener& l) { l.colourChanged (newColour); });
}

void SimpleColorableObject::addColourListener (ColorListener* listener)
{
    if (listener != nullptr)
        colourListeners.add (listener);
}

void SimpleColorableObject::removeColourListener (ColorListener* listener)
{
    if (listener != nullptr)
        colourListeners.remove (listener);
}

} // namespace pallvenor
