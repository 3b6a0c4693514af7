#pragma once

#include "object/ListenerArray.h"

namespace pallvenor
{
class ColoredObject
{
public:
    ColoredObject() = default;
    virtual ~ColoredObject();
    virtual juce::Colour getColour() const = 0;

protected:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ColoredObject)
};

class ColorListener
{
public:
    ColorListener() = default;
    virtual ~ColorListener();
    virtual void colourChanged (juce::Colour newColour) = 0;

protected:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ColorListener)
};

/** A colour that can be set; listening to another colour source makes it follow that source. */
class ColorableObject : public ColoredObject,
                        public ColorListener
{
public:
    ColorableObject() = default;
    ~ColorableObject() override = default;

    void colourChanged (juce::Colour newColour) override { setColour (newColour); }
    virtual void setColour (juce::Colour newColour) = 0;

    /** A random hue and saturation at brightness 0.8, fully opaque. */
    void setRandomColour();

    /** The colour setRandomColour() would pick for the given red, green and blue in [0, 1). */
    static juce::Colour makeRandomColour (float red, float green, float blue);
};

class SimpleColorableObject : public ColorableObject,
                              public virtual juce::ChangeBroadcaster
{
public:
    SimpleColorableObject() = default;
    explicit SimpleColorableObject (juce::Colour initialColour) : storedColour (initialColour) {}
    ~SimpleColorableObject() override = default;

    /** An equal colour changes nothing; otherwise stores it, sends a change message and tells the
        colour listeners, last registered first. */
    void setColour (juce::Colour newColour) override;
    juce::Colour getColour() const override { return storedColour; }

    void addColourListener (ColorListener* listener);
    void removeColourListener (ColorListener* listener);

private:
    juce::Colour storedColour;
    ListenerArray<ColorListener> colourListeners;
};

} // namespace pallvenor
