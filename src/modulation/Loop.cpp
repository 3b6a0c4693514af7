/*
 * Lists all markers and regions in plain pointer arrays, and keeps those the loop made itself in
 * owned arrays as well, which delete them with the loop. The create methods fill both kinds, the
 * add methods only the plain ones, and removal touches only the plain ones. A listed marker holds
 * the loop as its owner, so either of the two can go first. Length and snapping are passed on to
 * the borrowed part, and picks go out to the loop listeners.
 */
#include "modulation/Loop.h"

#include <cmath>

namespace pallvenor
{
Loop::Loop() = default;

Loop::~Loop()
{
    // Markers look up their loop through a weak reference. With it cleared first, those deleted
    // below find null and cannot call removeMarker() on a loop that is going away.
    masterReference.clear();
    cancelPendingUpdate();

    for (int i = regions.size(); --i >= 0;)
    {
        auto* r = regions.getUnchecked (i);
        r->setPart (nullptr);
        r->setOwnerLoop (nullptr);
        r->removeClassMessageListener (this);
    }

    for (auto* m : markers)
    {
        m->setOwnerLoop (nullptr);
        m->removeClassMessageListener (this);
    }

    // The plain arrays are emptied before the owned ones delete their items, so no listed pointer
    // outlives its object.
    regions.clear();
    markers.clear();
    ownRegions.clear();
    ownMarkers.clear();
}

double Loop::getLength() const
{
    auto* source = lengthSource.get();
    return source != nullptr ? source->getLength() : 0.0;
}

double Loop::snap (double valueInLengthUnits) const
{
    auto* source = lengthSource.get();
    return source != nullptr ? source->snap (valueInLengthUnits) : valueInLengthUnits;
}

void Loop::setLengthSource (Part* source)
{
    // A loop borrowing from itself would make getLength() and snap() call themselves without end.
    lengthSource = source != this ? source : nullptr;
}

void Loop::readXml (const juce::XmlElement& element)
{
    int made = 0;

    for (auto* child : element.getChildIterator())
    {
        // Counts items made, not children seen: a skipped child uses up none of the limit.
        if (made >= maxItemsRead)
            break;

        const auto& tag = child->getTagName();

        if (tag == "marker")
        {
            const float position = (float) child->getDoubleAttribute ("position");

            if (std::isfinite (position))
            {
                createMarkerAt (position);
                ++made;
            }
        }
        else if (tag == "region")
        {
            const float start = (float) child->getDoubleAttribute ("start");
            const float length = (float) child->getDoubleAttribute ("length");

            if (std::isfinite (start) && std::isfinite (length))
            {
                createRegion (start, length);
                ++made;
            }
        }
    }
}

void Loop::addMarker (Marker* m)
{
    if (m == nullptr || markers.contains (m))
        return;

    m->setOwnerLoop (this);
    markers.add (m);
    sendChangeMessage();
}

Marker* Loop::createMarkerAt (double position)
{
    auto* m = ownMarkers.add (new Marker (this));
    m->setPosition (position, true);
    // listed with its loop as owner, so that a marker removed or destroyed later finds it
    m->setOwnerLoop (this);
    markers.add (m);
    return m;
}

void Loop::removeMarker (Marker* m)
{
    const int index = markers.indexOf (m);

    if (index < 0)
        return;

    // Only unlists the marker: one made by createMarkerAt() stays in ownMarkers until the loop
    // goes. Marker's destructor also comes through here.
    markers.remove (index);
    m->setOwnerLoop (nullptr);
    m->removeClassMessageListener (this);
    sendChangeMessage();
}

Region* Loop::createRegion (double start, double length)
{
    auto* r = ownRegions.add (new Region (this));
    r->setStart ((float) start, true);
    r->setLength ((float) length, true);
    addRegion (r);
    return r;
}

void Loop::addRegion (Region* r)
{
    if (r == nullptr || regions.contains (r))
        return;

    r->setOwnerLoop (this);
    r->addClassMessageListener (this);
    regions.add (r);
    sendChangeMessage();
}

void Loop::removeRegion (Region* r)
{
    if (r == nullptr)
        return;

    regions.removeAllInstancesOf (r);
    r->setOwnerLoop (nullptr);
    r->removeClassMessageListener (this);
    sendChangeMessage();
}

void Loop::broadcastRange (double start, double end, juce::Component* sender)
{
    // Counting down lets a listener remove itself during its call without another being skipped;
    // an index past the shrunken end reads as null.
    for (int i = loopListeners.size(); --i >= 0;)
        if (auto* l = loopListeners[i])
            l->rangePicked (start, end, sender);
}

void Loop::broadcastPosition (double position, juce::Component* sender)
{
    for (int i = loopListeners.size(); --i >= 0;)
        if (auto* l = loopListeners[i])
            l->positionPicked (position, sender);
}

void Loop::broadcastMarkerReleased (Marker* marker, const juce::MouseEvent& e)
{
    for (int i = loopListeners.size(); --i >= 0;)
        if (auto* l = loopListeners[i])
            l->markerReleased (marker, e);
}

} // namespace pallvenor
