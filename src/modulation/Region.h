#pragma once

#include "JuceHeader.h"
#include "modulation/Marker.h"

namespace pallvenor
{
/** A stretch of a part between a start and an end marker that keep each other in order.
    Changes of either marker reach the region's class listeners as one message 0 per change
    (message 1 for anything else the markers announce) and as a change message. Message thread. */
class Region : public ClassMessageListener,
               public juce::ChangeListener,
               public virtual juce::ChangeBroadcaster,
               public ClassMessageBroadcaster,
               public CopyableObject<Region>
{
public:
    Region();
    explicit Region (Part* part);
    ~Region() override;

    void handleClassMessage (ClassMessageBroadcaster* sender, int message) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    virtual int getLengthInUnits() const;
    /** Called after every change of either marker. */
    virtual void rangeChanged() {}
    virtual juce::String getTypeName() const { return "region"; }

    Marker* getStartMarker() noexcept { return startMarker; }
    Marker* getEndMarker() noexcept { return endMarker; }
    const Marker* getStartMarker() const noexcept { return startMarker; }
    const Marker* getEndMarker() const noexcept { return endMarker; }

    float getStart() const noexcept { return (float) startMarker->getPosition(); }
    float getLength() const noexcept { return (float) (endMarker->getPosition() - startMarker->getPosition()); }

    void setStart (float start, bool clamp);
    /** While a part with a length is attached, the length is at least the minimum length. */
    void setLength (float length, bool clamp);
    /** Start and length as one change: listeners hear one class message. */
    void setRange (float start, double length, bool clamp);
    /** Moves the region, keeping its length, as far as its outer limits allow. */
    void dragTo (float start);

    void setMinimumLength (double lengthInUnits) noexcept { minimumLength = lengthInUnits; }
    double getMinimumLength() const noexcept { return minimumLength; }

    void setPart (Part* part);
    Part* getPart() const { return part.get(); }

    /** A disabled region is shown but cannot be dragged; sends a change message. */
    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const noexcept { return enabled; }

    /** How strongly editors light the region up after its last change, 0..1 (0 after a reset). */
    void setHighlight (float level);
    float getHighlight() const noexcept { return highlight; }

    void setName (const juce::String& newName) { name = newName; }
    juce::String getName() const { return name; }

    void copyFrom (const Region& other) override;

    Loop* getOwnerLoop() const;

private:
    friend class Loop;
    void setOwnerLoop (Loop* loop);
    void init();
    /** Runs change with the markers' own class messages held back, then announces one. */
    template <class Change>
    void asOneChange (Change&& change);

    juce::String name;
    double minimumLength = 0.0;
    bool enabled = true;
    float highlight = 0.0f;
    juce::WeakReference<Loop> ownerLoop;
    juce::WeakReference<Part> part;
    StartMarker embeddedStart;
    EndMarker embeddedEnd;
    Marker* startMarker = &embeddedStart;
    Marker* endMarker = &embeddedEnd;
    bool holdingMessages = false;
    bool changedWhileHolding = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Region)
    JUCE_DECLARE_NON_COPYABLE (Region)
};

/** A user's drag of a marker or a region as one undo step: begin() keeps a copy, end() records
    the change from that copy to the current state in a transaction of its own, when anything
    changed and the object records its moves. Message thread. */
template <class T>
class CopyableGesture
{
public:
    explicit CopyableGesture (T& objectToEdit) : object (&objectToEdit) {}

    void begin()
    {
        if (auto* o = object.get())
        {
            startCopy.copyFrom (*o);
            open = true;
        }
    }

    /** Answers whether a step was recorded. */
    bool end (juce::UndoManager* history, const juce::String& transactionName)
    {
        auto* o = object.get();

        if (! open || o == nullptr)
            return false;

        open = false;

        if (history == nullptr || ! isRecorded (*o) || isSame (startCopy, *o))
            return false;

        T endCopy;
        endCopy.copyFrom (*o);
        history->beginNewTransaction (transactionName);
        return history->perform (new CopyableUndoableAction<T> (o, startCopy, endCopy));
    }

private:
    static bool isRecorded (const T& o);
    static bool isSame (const T& a, const T& b);

    juce::WeakReference<T> object;
    T startCopy;
    bool open = false;
};

template <>
inline bool CopyableGesture<Marker>::isRecorded (const Marker& m)
{
    return m.isUndoableMove();
}

template <>
inline bool CopyableGesture<Marker>::isSame (const Marker& a, const Marker& b)
{
    return a.getPosition() == b.getPosition();
}

template <>
inline bool CopyableGesture<Region>::isRecorded (const Region&)
{
    return true;
}

template <>
inline bool CopyableGesture<Region>::isSame (const Region& a, const Region& b)
{
    return a.getStartMarker()->getPosition() == b.getStartMarker()->getPosition()
           && a.getEndMarker()->getPosition() == b.getEndMarker()->getPosition() && a.getName() == b.getName();
}

} // namespace pallvenor
