/*
 * Moves a marker in a fixed order: snap, clamp, compare, store, tell. Copying goes the same way
 * with snapping off, while reading from XML stores first and clamps afterwards. The start and end
 * markers only replace one limit with their partner's position, so the shared clamping keeps a
 * region in order.
 */
#include "modulation/Marker.h"

#include "modulation/Loop.h"

#include <cmath>

namespace pallvenor
{
Marker::Marker (Part* part) : SimpleParameter ({}, 0.0, 1.0, 0.0), snapPart (part)
{
    disableRangeLimit();
}

Marker::~Marker()
{
    if (auto* loop = ownerLoop.get())
        loop->removeMarker (this);

    masterReference.clear();
}

bool Marker::setPosition (double x, bool clamp)
{
    if (! std::isfinite (x))
        return false;

    // Snapped before clamping, since the nearest grid point may lie past a limit or the partner.
    x = snapPosition (x);

    if (clamp)
    {
        const double lo = getMinimum();
        x = lo > x ? lo : juce::jmin (x, getMaximum());
    }

    if (x == getPosition())
        return false;

    setValue (x);
    broadcast (0);
    sendChangeMessage();
    return true;
}

double Marker::snapPosition (double x) const
{
    auto* part = snapPart.get();

    if (! snapping || part == nullptr)
        return x;

    // a part without a length (a loop with no length source) cannot quantise anything
    const double length = part->getLength();

    if (! (length > 0.0) || ! std::isfinite (length))
        return x;

    // With a length of 4 and a grid of whole units, 0.3 becomes 1.2, snaps to 1 and comes back as
    // 0.25.
    const double snapped = part->snap (length * x) / length;
    return std::isfinite (snapped) ? snapped : x;
}

void Marker::copyFrom (const Marker& other)
{
    const SnapSuspender exact (*this);
    setPosition (other.getPosition(), true);
}

void Marker::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    const double before = getPosition();
    SimpleParameter::readXmlContent (element, mode, history);

    const double lo = getMinimum(), hi = getMaximum();
    const double read = getPosition();
    const double clamped = lo > read ? lo : juce::jmin (read, hi);

    if (clamped != read)
        setValue (clamped);

    // Compared after clamping: a stored 1.5 read into a plain marker already at 1 sends no
    // message.
    if (getPosition() != before)
        broadcast (0);
}

Loop* Marker::getOwnerLoop() const
{
    return ownerLoop.get();
}

void Marker::setOwnerLoop (Loop* loop)
{
    ownerLoop = loop;
}

double StartMarker::getMaximum() const
{
    return partner != nullptr ? partner->getPosition() : Marker::getMaximum();
}

double EndMarker::getMinimum() const
{
    return partner != nullptr ? partner->getPosition() : Marker::getMinimum();
}

} // namespace pallvenor
