#pragma once

#include "JuceHeader.h"
#include "modulation/Sequence.h"
#include "object/ClassMessageBroadcaster.h"
#include "object/CopyableObject.h"
#include "object/TypeKeys.h"
#include "parameters/SimpleParameter.h"

namespace pallvenor
{
class Loop;

/** A position on a part, as a fraction 0..1 of its length, held as a parameter value so that it
    is stored, undone and modulated like any parameter. The parameter's own range limit is off:
    all clamping happens in setPosition(). After every change of position the class listeners
    hear message 0. Message thread. */
class Marker : public ClassMessageBroadcaster,
               public CopyableObject<Marker>,
               public SimpleParameter
{
public:
    PALLVENOR_XMLABLE_TYPE (typekey::Marker)

    explicit Marker (Part* snapPart = nullptr);
    ~Marker() override;

    /** Snaps, clamps to getMinimum()..getMaximum() when asked, stores without undo, then tells the
        class listeners and sends a change message. Answers false, telling nobody, when nothing
        changed or the position is not finite. */
    bool setPosition (double position, bool clamp);

    /** Quantised through the snap part's snap() in its length units while snapping is on; the
        position itself without a part, or while the part has no length. */
    double snapPosition (double position) const;

    double getPosition() const noexcept { return getValue(); }

    void setPart (Part* part) { snapPart = part; }
    Part* getPart() const { return snapPart.get(); }

    /** Takes the other's position, clamped, never snapped (undo restores exact positions). */
    void copyFrom (const Marker& other) override;

    void setVisible (bool shouldBeVisible) noexcept { visible = shouldBeVisible; }
    bool isVisible() const noexcept { return visible; }
    void setSnapping (bool shouldSnap) noexcept { snapping = shouldSnap; }
    bool isSnapping() const noexcept { return snapping; }
    void setUndoable (bool shouldRecord) noexcept { undoableMoves = shouldRecord; }
    bool isUndoableMove() const noexcept { return undoableMoves; }

    Loop* getOwnerLoop() const;

    /** Turns the marker's snapping off while it exists. */
    struct SnapSuspender
    {
        explicit SnapSuspender (Marker& m) : marker (m), wasSnapping (m.snapping) { m.snapping = false; }
        ~SnapSuspender() { marker.snapping = wasSnapping; }
        Marker& marker;
        const bool wasSnapping;
        JUCE_DECLARE_NON_COPYABLE (SnapSuspender)
    };

    /** As a parameter reads it, then clamped to the marker's range: a stored position outside it
        (a damaged or hostile file) never lands. */
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

private:
    friend class Loop;
    friend class Region;
    void setOwnerLoop (Loop* loop);

    bool visible = true;
    bool snapping = false;
    bool undoableMoves = true;
    juce::WeakReference<Part> snapPart;
    juce::WeakReference<Loop> ownerLoop;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Marker)
};

/** The start of a region: it can never pass its partner, the region's end. */
class StartMarker : public Marker
{
public:
    StartMarker() = default;
    void setPartner (Marker* end) noexcept { partner = end; }
    double getMaximum() const override;

private:
    Marker* partner = nullptr;
};

/** The end of a region: it can never pass its partner, the region's start. */
class EndMarker : public Marker
{
public:
    EndMarker() = default;
    void setPartner (Marker* start) noexcept { partner = start; }
    double getMinimum() const override;

private:
    Marker* partner = nullptr;
};

/** One undoable edit of a marker or region: a copy before and a copy after. Does nothing, and
    answers false, once the target is gone. */
template <class T>
class CopyableUndoableAction : public juce::UndoableAction
{
public:
    CopyableUndoableAction (T* targetObject, const T& before, const T& after) : target (targetObject)
    {
        beforeCopy.copyFrom (before);
        afterCopy.copyFrom (after);
    }

    bool perform() override
    {
        auto* t = target.get();

        if (t == nullptr)
            return false;

        t->copyFrom (afterCopy);
        t->afterPerform();
        return true;
    }

    bool undo() override
    {
        auto* t = target.get();

        if (t == nullptr)
            return false;

        t->copyFrom (beforeCopy);
        t->afterUndo();
        return true;
    }

    const T& getBefore() const noexcept { return beforeCopy; }
    const T& getAfter() const noexcept { return afterCopy; }

private:
    T beforeCopy, afterCopy;
    juce::WeakReference<T> target;
};

} // namespace pallvenor
