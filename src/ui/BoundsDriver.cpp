/*
 * Carries a rectangle from a driver to the components that follow it. setFrom stores the new
 * bounds and posts a change message, and each listening component then recomputes its own bounds
 * in followDriver. Undoable moves go through the same setFrom, so followers hear an undo like any
 * other move.
 */
#include "ui/BoundsDriver.h"

#include <cmath>

namespace pallvenor
{
void BoundsDriver::setFrom (juce::Rectangle<int> r)
{
    setBounds (r.getX(), r.getY(), r.getWidth(), r.getHeight());
    sendChangeMessage();
}

BoundsDriver::UndoableBoundChange::UndoableBoundChange (BoundsDriver& d, juce::Rectangle<int> newR)
    : driver (&d), newBounds (newR), oldBounds (d.getRectangle())
{
}

bool BoundsDriver::UndoableBoundChange::perform()
{
    if (auto* d = driver.get())
    {
        d->setFrom (newBounds);
        return true;
    }

    return false;
}

bool BoundsDriver::UndoableBoundChange::undo()
{
    if (auto* d = driver.get())
    {
        d->setFrom (oldBounds);
        return true;
    }

    return false;
}

//==============================================================================
BoundDrivenComponent::BoundDrivenComponent (BoundsDriver* d) : driver (d)
{
    if (d != nullptr)
        d->addChangeListener (this);

    // Virtual calls made here reach this class's own versions, so the first placement uses scale 1
    // and no offset; overrides count from the next call.
    followDriver();
}

BoundDrivenComponent::~BoundDrivenComponent()
{
    if (auto* d = driver.get())
        d->removeChangeListener (this);
}

void BoundDrivenComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    followDriver();
}

void BoundDrivenComponent::followDriver()
{
    auto* d = getDriver();

    if (d == nullptr)
        return;

    const double scale = getScale();

    if (! std::isfinite (scale) || scale <= 0.0)
        return;

    const auto r = (d->getRectangle() + getOffset()).toDouble() * scale;
    // skins are bounded far below this; a limit keeps the int conversion defined whatever comes
    constexpr double limit = 1 << 24;
    const auto clamp = [] (double v) { return juce::jlimit (-limit, limit, v); };
    // Rounding outwards loses no part: x 3 and width 5 at scale 1.5 span 4.5 to 12, giving x 4 and
    // width 8.
    const auto x0 = (int) std::floor (clamp (r.getX())), y0 = (int) std::floor (clamp (r.getY()));
    const auto x1 = (int) std::ceil (clamp (r.getRight())), y1 = (int) std::ceil (clamp (r.getBottom()));
    setBounds (x0, y0, juce::jmax (0, x1 - x0), juce::jmax (0, y1 - y0));
}
} // namespace pallvenor
