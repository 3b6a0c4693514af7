/*
 * Draws a named icon as a shape button and keeps its colours in step with the toggle state. The
 * button listens to itself, and both state callbacks end in refreshColours and a repaint. Painting
 * happens in two passes: box and icon in paint, then bevel and disabled veil in paintOverChildren,
 * so the veil covers the icon as well.
 */
#include "ui/IconButton.h"

#include "ui/SVGIcon.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
namespace
{
juce::Path iconPath (const juce::String& name)
{
    // Without an icon store the path is empty and the button shows its box without an icon.
    if (auto* icons = SVGIcon::getInstance())
        return icons->getIconPath (name);

    return {};
}

bool isEnabledWithParents (const juce::Component& c)
{
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        if (! p->isEnabled())
            return false;

    return true;
}
} // namespace

IconButton::IconButton (const juce::String& name, int)
    : juce::ShapeButton (name, TarvilLook::getInstance()->textColour, TarvilLook::getInstance()->highlightGreyColour,
                         TarvilLook::getInstance()->blackColour),
      iconName (name)
{
    auto& look = *TarvilLook::getInstance();
    normalColour = look.textColour;
    overColour = look.highlightGreyColour;
    downColour = look.blackColour;

    // The flags keep the button's size, keep the icon's proportions and leave out the shadow.
    setShape (iconPath (name), false, true, false);
    addListener (this);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The button is drawn from a cached image, so a change in its look shows only after a repaint.
    setBufferedToImage (true);
}

IconButton::~IconButton()
{
    removeListener (this);
}

void IconButton::setIcon (const juce::String& name)
{
    if (name == iconName)
        return;

    iconName = name;
    setShape (iconPath (name), false, true, false);
}

void IconButton::setActive (bool shouldBeActive)
{
    setInterceptsMouseClicks (shouldBeActive, shouldBeActive);
    setEnabled (shouldBeActive);
    setMouseCursor (shouldBeActive ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    setAlpha (shouldBeActive ? 1.0f : 0.3f);
    // The argument selects the listener overload, which refreshes the colours and repaints without
    // running ShapeButton's own handler.
    buttonStateChanged (this);
}

void IconButton::refreshColours()
{
    auto& look = *TarvilLook::getInstance();
    const bool on = getToggleState();
    normalColour = on ? look.accentColour : look.textColour;
    overColour = look.highlightGreyColour;
    downColour = look.accentColour;
    // ShapeButton keeps its own copies of the colours, so the three fields must be passed on after
    // each change.
    setColours (normalColour, overColour, downColour);
}

void IconButton::buttonStateChanged (juce::Button*)
{
    refreshColours();
    repaint();
}

void IconButton::buttonStateChanged()
{
    juce::ShapeButton::buttonStateChanged();
    refreshColours();
    repaint();
}

void IconButton::paint (juce::Graphics& g)
{
    // every fill sets its own colour, so dimming the whole painting takes a layer
    const bool dimmed = getConnectedEdgeFlags() == -1 && isEnabledWithParents (*this);

    if (dimmed)
        g.beginTransparencyLayer (0.3f);

    auto& look = *TarvilLook::getInstance();
    TarvilLook::fillRoundedBox (g, 0.0f, 0.0f, (float) getWidth(), (float) getHeight(), look.baseColour, -1.0f);
    juce::ShapeButton::paint (g);

    if (dimmed)
        g.endTransparencyLayer();
}

void IconButton::paintOverChildren (juce::Graphics& g)
{
    // Flat buttons leave here, so they get neither the bevel nor the veil.
    if (getConnectedEdgeFlags() < 0)
        return;

    auto& look = *TarvilLook::getInstance();
    // The sign flips while the button is held, which turns the bevel round.
    const float depth = isDown() ? -10.0f : 10.0f;
    look.drawBevel (g, 0.0f, 0.0f, (float) getWidth(), (float) getHeight(), depth, -1.0f);

    if (! isEnabledWithParents (*this))
        g.fillAll (look.disabledVeilColour);
}
} // namespace pallvenor
