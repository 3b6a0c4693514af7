/*
 * Holds a stretch of a part between two embedded markers and turns their messages into the
 * region's own. The position setters only move the markers; a marker's message 0 comes back
 * through handleClassMessage, which notifies listeners and calls rangeChanged. Edits that move
 * both markers run inside asOneChange, so that class listeners hear a single message 0.
 */
#include "modulation/Region.h"

#include "modulation/Loop.h"

#include <cmath>

namespace pallvenor
{
Region::Region()
{
    init();
}

Region::Region (Part* p)
{
    init();
    setPart (p);
}

void Region::init()
{
    embeddedStart.setPartner (&embeddedEnd);
    embeddedEnd.setPartner (&embeddedStart);
    embeddedStart.setPosition (0.0, true);
    embeddedEnd.setPosition (1.0, true);
    // Listening starts after the initial positions are set, so those do not reach
    // handleClassMessage.
    embeddedStart.addClassMessageListener (this);
    embeddedEnd.addClassMessageListener (this);
    embeddedStart.setName ("Start");
    embeddedEnd.setName ("End");
}

Region::~Region()
{
    // Weak references to the region read null from here on, even while the loop is still removing
    // it.
    masterReference.clear();

    if (auto* loop = ownerLoop.get())
        loop->removeRegion (this);

    embeddedStart.removeClassMessageListener (this);
    embeddedEnd.removeClassMessageListener (this);
}

void Region::handleClassMessage (ClassMessageBroadcaster* sender, int message)
{
    // Any other message leaves as 1 at once, even while asOneChange is holding.
    if (message != 0)
    {
        broadcast (1);
        return;
    }

    if (sender == startMarker || sender == endMarker)
    {
        // Only message 0 is held back: the change message and rangeChanged still run per marker
        // move, so rangeChanged can see one marker moved and the other not yet.
        sendChangeMessage();

        if (holdingMessages)
            changedWhileHolding = true;
        else
            broadcast (0);

        rangeChanged();
        return;
    }

    if (auto* p = part.get())
    {
        if (sender == dynamic_cast<ClassMessageBroadcaster*> (p))
        {
            embeddedStart.setMinimum (0.0);
            embeddedEnd.setMaximum (1.0);
        }
    }
}

template <class Change>
void Region::asOneChange (Change&& change)
{
    // A nested call joins the outer one, which announces for both.
    if (holdingMessages)
    {
        change();
        return;
    }

    holdingMessages = true;
    changedWhileHolding = false;
    change();
    holdingMessages = false;

    if (changedWhileHolding)
        broadcast (0);
}

int Region::getLengthInUnits() const
{
    auto* p = part.get();

    if (p == nullptr)
        return 0;

    // With a part of 960 units and markers at 0.25 and 0.75 this gives 480; the cast below drops
    // any fraction.
    const double units = p->getLength() * (endMarker->getPosition() - startMarker->getPosition());

    if (! std::isfinite (units))
        return 0;

    return (int) juce::jlimit (-2147483647.0, 2147483647.0, units);
}

void Region::setStart (float start, bool clamp)
{
    startMarker->setPosition (start, clamp);
}

void Region::setLength (float length, bool clamp)
{
    if (auto* p = part.get())
    {
        const double partLength = p->getLength();

        // The minimum is in units, the length a fraction of the part: a minimum of 10 in a part of
        // 200 raises 0.02 to 0.05.
        if (partLength != 0.0 && std::isfinite (partLength))
            length = juce::jmax (length, (float) (minimumLength / partLength));
    }

    endMarker->setPosition (startMarker->getPosition() + length, clamp);
}

void Region::setRange (float start, double length, bool clamp)
{
    asOneChange ([&]
    {
        startMarker->setPosition (start, clamp);
        // Runs second because setLength measures from the start marker's new position.
        setLength ((float) length, clamp);
    });
}

void Region::dragTo (float x)
{
    const float length = getLength();
    const double highest = endMarker->getMaximum() - length;
    const double lowest = startMarker->getMinimum();
    // With limits 0 and 1 and length 0.3, x = 0.9 gives 0.7. The lower limit wins when both cannot
    // be met.
    const double start = lowest > x ? lowest : juce::jmin ((double) x, highest);

    asOneChange ([&]
    {
        // the marker in front moves first, so that neither is stopped by the other
        if (start > startMarker->getPosition())
        {
            endMarker->setPosition (start + length, true);
            startMarker->setPosition (start, true);
        }
        else
        {
            startMarker->setPosition (start, true);
            setLength (length, true);
        }
    });
}

void Region::setPart (Part* p)
{
    if (p != nullptr)
        suspendNextBroadcast();

    part = p;
    embeddedStart.setPart (p);
    embeddedEnd.setPart (p);

    if (p == nullptr)
        broadcast (0);
}

void Region::copyFrom (const Region& other)
{
    // The name changes without a message; enabled state, highlight, minimum length, part and loop
    // are not copied.
    name = other.name;

    asOneChange ([&]
    {
        // a copy restores stored positions exactly: a snap left on by the last drag must not move them
        const Marker::SnapSuspender keepStart (*startMarker), keepEnd (*endMarker);
        startMarker->setPosition (other.startMarker->getPosition(), false);
        setLength ((float) (other.endMarker->getPosition() - other.startMarker->getPosition()), false);
    });
}

void Region::setEnabled (bool shouldBeEnabled)
{
    if (enabled != shouldBeEnabled)
    {
        enabled = shouldBeEnabled;
        sendChangeMessage();
    }
}

void Region::setHighlight (float level)
{
    // NaN and infinities leave the old level in place instead of being clamped.
    if (! std::isfinite (level))
        return;

    highlight = juce::jlimit (0.0f, 1.0f, level);
    sendChangeMessage();
}

Loop* Region::getOwnerLoop() const
{
    return ownerLoop.get();
}

void Region::setOwnerLoop (Loop* loop)
{
    // Held weakly, so getOwnerLoop answers null once the loop is deleted.
    ownerLoop = loop;
    embeddedStart.setOwnerLoop (loop);
    embeddedEnd.setOwnerLoop (loop);
}

} // namespace pallvenor
