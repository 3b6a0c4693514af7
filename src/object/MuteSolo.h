#pragma once

#include "JuceHeader.h"
#include "object/Object.h"
#include "object/XmlAble.h"

namespace pallvenor
{
class MuteSoloSet;

/** The mute and solo flags of one item, and whether its set currently lets it be heard. */
class MuteSoloItem : public virtual XmlAble, public virtual IdObject
{
    PALLVENOR_XMLABLE_TYPE ("MuteSoloItem")

public:
    MuteSoloItem();
    ~MuteSoloItem() override;

    /** Whether the item takes part in muting and soloing at all (the effect chain answers its
        enabled flag). */
    virtual bool isMuteSoloEnabled() const { return true; }

    /** Called by the set after every recomputation. */
    virtual void audibilityChanged() {}

    bool isMuted() const noexcept { return muted; }
    bool isSoloed() const noexcept { return soloed; }
    bool isAudible() const noexcept { return audible; }

    void setMuted (bool shouldBeMuted);

    /** Soloing in an exclusive set first un-solos every item of the set. */
    void setSoloed (bool shouldBeSoloed);

    /** Recomputes the set at once, in the calling thread, then sends a change message. Runs after
        every change of the flags. */
    virtual void notifyMuteSolo();

    /** Leaves the current set (which recomputes) and joins the new one (which recomputes). */
    void setMuteSoloSet (MuteSoloSet* newSet);
    MuteSoloSet* getMuteSoloSet() const;

    void writeXmlContent (juce::XmlElement& element, int mode) const override;

    /** Missing attributes clear the flags. */
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

private:
    friend class MuteSoloSet;

    void leaveSet (bool notify);

    bool muted = false;
    bool soloed = false;
    bool audible = true;
    juce::WeakReference<MuteSoloSet> set;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MuteSoloItem)
};

/** The items of one list as far as muting and soloing go: computes which of them are audible
    and tells its listeners. Owns neither items nor listeners. */
class MuteSoloSet : public juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The audible items, ordered from the set's last item to its first. */
        virtual void muteSoloChanged (const juce::Array<MuteSoloItem*>& audible) = 0;
    };

    MuteSoloSet() = default;
    ~MuteSoloSet() override;

    /** The recomputation: soloed items are audible (muted or not) when there are any, else the
        unmuted ones. */
    void handleAsyncUpdate() override;

    /** While held, recomputations wait; when the last hold ends, one runs if any was asked for. A
        list read item by item recomputes once, not once per item. */
    void holdUpdates() noexcept { ++holds; }
    void releaseUpdates();
    bool isHoldingUpdates() const noexcept { return holds > 0; }

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    const juce::Array<MuteSoloItem*>& getSoloedItems() const noexcept { return soloedItems; }
    const juce::Array<MuteSoloItem*>& getItems() const noexcept { return items; }

    void setExclusive (bool shouldBeExclusive) noexcept { exclusive = shouldBeExclusive; }
    bool isExclusive() const noexcept { return exclusive; }

private:
    friend class MuteSoloItem;

    juce::Array<MuteSoloItem*> soloedItems;
    juce::Array<Listener*> listeners;
    bool exclusive = false;
    juce::Array<MuteSoloItem*> items;
    // counts joins and leaves, so that a walk can tell whether its copy of the items still holds
    juce::uint32 membershipChanges = 0;
    int holds = 0;
    bool updateWanted = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MuteSoloSet)
};

/** The undoable change of an item's mute flag, either to a given value or as a toggle. */
class UndoAbleMutoSoloChange : public juce::UndoableAction
{
public:
    UndoAbleMutoSoloChange (MuteSoloItem* item, bool newMuted);

    /** Toggles: the new flag is the opposite of the item's current one. */
    explicit UndoAbleMutoSoloChange (MuteSoloItem* item);

    bool perform() override;
    bool undo() override;

private:
    bool oldMuted;
    bool newMuted;
    juce::WeakReference<MuteSoloItem> item;
};

} // namespace pallvenor
