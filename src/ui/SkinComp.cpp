/*
 * Holds one skin element: its areas, frame range, texts, picture and a value from 0 to 1,
 * announcing changes to whatever displays it. SkinComp keeps the value itself, while VEXOSkinComp
 * reads it from a bound parameter and passes new values on to it. Attributes come from
 * readFromXml, which also drops the cached picture so that loadImage fetches it again from the
 * skin under the new name. Skin and parameter may disappear first, so both are checked at each
 * use.
 */
#include "ui/SkinComp.h"

#include "object/XmlHelpers.h"
#include "parameters/Parameter.h"
#include "ui/Skin.h"
#include "ui/SkinComponents.h"
#include "ui/SkinFiles.h"

#include <cmath>

namespace pallvenor
{
SkinComp::SkinComp (Skin* owningSkin) : skin (owningSkin)
{
    graphicArea.addChangeListener (this);
}

SkinComp::~SkinComp()
{
    graphicArea.removeChangeListener (this);
    // the skin's list walks its items as elements: leave it while still whole
    leaveOwnerList();
    masterReference.clear();
}

juce::Component* SkinComp::createEditor()
{
    return new SkinKnob (*this);
}

double SkinComp::getDefaultValue()
{
    return 0.0;
}

void SkinComp::setValue (double newValue)
{
    if (! std::isfinite (newValue))
        return;

    value = juce::jlimit (0.0, 1.0, newValue);
    sendChangeMessage();
}

juce::Rectangle<int> SkinComp::limitArea (juce::Rectangle<int> r)
{
    // A negative width or height becomes 0, while a position may stay negative down to
    // -maxCoordinate.
    return { juce::jlimit (-maxCoordinate, maxCoordinate, r.getX()), juce::jlimit (-maxCoordinate, maxCoordinate, r.getY()),
             juce::jlimit (0, maxCoordinate, r.getWidth()), juce::jlimit (0, maxCoordinate, r.getHeight()) };
}

void SkinComp::readFromXml (const juce::XmlElement& element)
{
    setName (element.getStringAttribute ("id"));
    interpolation = skinfiles::parseFlag (element.getStringAttribute ("interpolation"));
    // Read before the areas, because a change of graphicArea is copied to controlArea depending on
    // this setting.
    useControlArea = skinfiles::parseFlag (element.getStringAttribute ("usecontrollarea"));

    if (element.hasAttribute ("sensitivity"))
    {
        const double s = element.getStringAttribute ("sensitivity").getDoubleValue();

        // pixels for the whole range: at least one, and a number
        if (std::isfinite (s))
            sensitivity = juce::jlimit (1, 1 << 20, (int) juce::jlimit (-1.0e9, 1.0e9, s));
    }

    if (element.hasAttribute ("graphicarea"))
        graphicArea.setFrom (limitArea (parseBoundsText (element.getStringAttribute ("graphicarea"))));

    if (element.hasAttribute ("controllarea"))
        controlArea.setFrom (limitArea (parseBoundsText (element.getStringAttribute ("controllarea"))));

    type = element.getStringAttribute ("type").getIntValue();
    clip = element.getStringAttribute ("clip").getIntValue();
    start = juce::jlimit (0, maxFrame, element.getStringAttribute ("start").getIntValue());
    end = juce::jlimit (0, maxFrame, element.getStringAttribute ("end").getIntValue());

    // The range never runs backwards: start 40 with end 10 becomes 10 to 10.
    if (end < start)
        start = end;

    title = element.getStringAttribute ("title");
    help = element.getStringAttribute ("help");

    const double g = element.getStringAttribute ("gradient").getDoubleValue();
    gradient = std::isfinite (g) ? juce::jlimit (0.0, 1.0, g) : 0.0;

    // Without the attribute the position in the skin's list is used; an element not in the list
    // gets index -1, which is raised to 0.
    parameterIndex = element.hasAttribute ("parameterIndex") ? element.getStringAttribute ("parameterIndex").getIntValue()
                                                             : (skin != nullptr ? juce::jmax (0, skin->getComps().indexOf (this)) : 0);

    picture = {};
    pictureLoaded = false;
    sendChangeMessage();
}

juce::Image SkinComp::loadImage()
{
    if (! pictureLoaded)
    {
        if (auto* s = skin.get())
            picture = s->getPicture (getName());

        // Set even when the picture is empty, so a missing one is not requested again until the
        // next readFromXml.
        pictureLoaded = true;
    }

    return picture;
}

void SkinComp::checkBounds (juce::Rectangle<int>& b, const juce::Rectangle<int>&, const juce::Rectangle<int>&, bool, bool,
                            bool, bool)
{
    // Only the left and top edges are held, and the size is at least 4 x 4; the right and bottom
    // edges have no limit here.
    if (b.getX() < 1)
        b.setX (0);

    if (b.getY() < 1)
        b.setY (0);

    if (b.getWidth() < 4)
        b.setWidth (4);

    if (b.getHeight() < 4)
        b.setHeight (4);
}

void SkinComp::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &graphicArea && ! usesControlArea())
        controlArea.setFrom (graphicArea);
}

Skin* SkinComp::getSkin() const
{
    return skin.get();
}

//==============================================================================
VEXOSkinComp::VEXOSkinComp (Skin* owningSkin) : SkinComp (owningSkin) {}

VEXOSkinComp::~VEXOSkinComp()
{
    // The parameter can outlive the element and would otherwise keep a listener that no longer
    // exists.
    if (auto* p = parameter.get())
        p->removeParameterListener (this);
}

juce::Component* VEXOSkinComp::createEditor()
{
    if (auto* p = parameter.get())
        return createParameterControl (*this, *p);

    // Unlike the base class, an unbound element has no editor, so callers must expect null.
    return nullptr;
}

double VEXOSkinComp::getDefaultValue()
{
    if (auto* p = parameter.get())
        return p->getDefaultNormalisedValue();

    // Without a parameter there is no default to ask for, so the current value is returned.
    return getValue();
}

void VEXOSkinComp::setValue (double newValue)
{
    if (! std::isfinite (newValue))
        return;

    if (auto* p = parameter.get())
        p->setNormalisedValue (juce::jlimit (0.0, 1.0, newValue));

    // The base copy is stored even while bound; getValue reads it once the parameter is gone.
    SkinComp::setValue (newValue);
}

double VEXOSkinComp::getValue() const
{
    if (auto* p = parameter.get())
    {
        const double minimum = p->getMinimum(), maximum = p->getMaximum();
        // Equal limits would divide by zero and are handled apart. Otherwise a value of 6 between
        // -12 and 12 gives 18 / 24 = 0.75.
        const double v = maximum == minimum ? maximum : (p->getValue() - minimum) / (maximum - minimum);
        // a frame beyond the strip is never chosen
        return std::isfinite (v) ? juce::jlimit (0.0, 1.0, v) : 0.0;
    }

    return SkinComp::getValue();
}

void VEXOSkinComp::setParameter (Parameter* newParameter)
{
    // The old parameter must stop reporting here, or its changes would still be announced by this
    // element.
    if (auto* old = parameter.get(); old != nullptr && old != newParameter)
        old->removeParameterListener (this);

    parameter = newParameter;

    if (newParameter == nullptr)
        return;

    newParameter->addParameterListener (this);

    // A title from the skin file takes precedence over the parameter's name, and a title set by an
    // earlier binding also stays.
    if (title.isEmpty())
        title = newParameter->getLongName();

    sendChangeMessage();
}

Parameter* VEXOSkinComp::getParameter() const
{
    return parameter.get();
}

void VEXOSkinComp::parameterChanged (Parameter*, juce::UndoManager*)
{
    sendChangeMessage();
}
} // namespace pallvenor
