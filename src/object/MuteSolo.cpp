/*
 * Works out which items of a set can be heard from their mute and solo flags. A changed flag goes
 * through notifyMuteSolo to the set's handleAsyncUpdate, which marks the audible items, calls
 * audibilityChanged on them and then tells the listeners; the item's own change message follows.
 * Items hold their set weakly while the set holds plain pointers, so an item has to take itself
 * out before it dies. The undoable change goes through setMuted and so takes the same path.
 */
#include "object/MuteSolo.h"

namespace pallvenor
{
//==============================================================================
MuteSoloItem::MuteSoloItem() = default;

MuteSoloItem::~MuteSoloItem()
{
    masterReference.clear();
    // False because notifyMuteSolo is virtual and sends a change message, which a half-destroyed
    // item must not do. The set it leaves still recomputes for the remaining items.
    leaveSet (false);
}

void MuteSoloItem::setMuted (bool shouldBeMuted)
{
    if (muted != shouldBeMuted)
    {
        muted = shouldBeMuted;
        notifyMuteSolo();
    }
}

// The un-soloing pass covers this item too and calls back with false, which does not enter the
// loop again. In an exclusive set the early return is skipped, so soloing one of three items
// notifies four times: three clears and the final solo.
void MuteSoloItem::setSoloed (bool shouldBeSoloed)
{
    auto* owner = set.get();
    const bool exclusive = owner != nullptr && owner->exclusive;

    if (shouldBeSoloed && exclusive)
    {
        // A copy: listeners told during the un-soloing may change the set.
        const auto members = owner->items;

        for (int i = members.size(); --i >= 0;)
            if (owner->items.contains (members.getUnchecked (i)))
                members.getUnchecked (i)->setSoloed (false);
    }

    if (shouldBeSoloed == soloed && ! exclusive)
        return;

    soloed = shouldBeSoloed;
    notifyMuteSolo();
}

void MuteSoloItem::notifyMuteSolo()
{
    // Called directly rather than triggered, so unless updates are held the audible flags are
    // current before the change message goes out.
    if (auto* owner = set.get())
        owner->handleAsyncUpdate();

    sendChangeMessage();
}

void MuteSoloItem::leaveSet (bool notify)
{
    if (auto* old = set.get())
    {
        // lists take their items away from the last one: searched from the end
        for (int i = old->items.size(); --i >= 0;)
        {
            if (old->items.getUnchecked (i) == this)
            {
                old->items.remove (i);
                break;
            }
        }

        ++old->membershipChanges;

        if (notify)
            notifyMuteSolo();
        else
            old->handleAsyncUpdate();
    }

    // Cleared last, because notifyMuteSolo finds the set to recompute through this reference.
    set = nullptr;
}

void MuteSoloItem::setMuteSoloSet (MuteSoloSet* newSet)
{
    leaveSet (true);

    set = newSet;

    if (newSet != nullptr)
    {
        // an item is in the set whose weak reference it holds, and only there: it has just left
        newSet->items.add (this);
        ++newSet->membershipChanges;
        notifyMuteSolo();
    }
}

MuteSoloSet* MuteSoloItem::getMuteSoloSet() const { return set.get(); }

void MuteSoloItem::writeXmlContent (juce::XmlElement& element, int) const
{
    element.setAttribute ("muted", muted ? "1" : "0");
    element.setAttribute ("soloed", soloed ? "1" : "0");
}

void MuteSoloItem::readXmlContent (const juce::XmlElement& element, int, juce::UndoManager*)
{
    setSoloed (element.getBoolAttribute ("soloed", false));

    const bool newMuted = element.getBoolAttribute ("muted", false);

    if (newMuted != muted)
    {
        muted = newMuted;
        notifyMuteSolo();
    }
}

//==============================================================================
MuteSoloSet::~MuteSoloSet()
{
    masterReference.clear();
    cancelPendingUpdate();
}

void MuteSoloSet::releaseUpdates()
{
    // An unmatched release does nothing. With two holds the first release only counts down to 1;
    // the second reaches 0 and runs the postponed update.
    if (holds > 0 && --holds == 0 && updateWanted)
        handleAsyncUpdate();
}

void MuteSoloSet::handleAsyncUpdate()
{
    if (holds > 0)
    {
        updateWanted = true;
        return;
    }

    updateWanted = false;
    soloedItems.clearQuick();

    juce::Array<MuteSoloItem*> unmuted;

    for (int i = items.size(); --i >= 0;)
    {
        auto* item = items.getUnchecked (i);
        item->audible = false;

        if (item->soloed)
            soloedItems.add (item);

        if (! item->muted)
            unmuted.add (item);
    }

    // With A muted and soloed and B neither, only A is audible; without the solo, only B is. Taken
    // by value, because a callback below can start another recomputation that refills soloedItems.
    const auto audibleItems = soloedItems.isEmpty() ? unmuted : soloedItems;

    for (auto* item : audibleItems)
        item->audible = true;

    // Copies: an item or listener told here may leave the set.
    const auto members = items;
    const auto changesBefore = membershipChanges;

    // the search only once an item has left or joined meanwhile: a walk of n items stays O(n)
    for (int i = members.size(); --i >= 0;)
        if (membershipChanges == changesBefore || items.contains (members.getUnchecked (i)))
            members.getUnchecked (i)->audibilityChanged();

    const auto listenersNow = listeners;

    for (int i = listenersNow.size(); --i >= 0;)
        if (listeners.contains (listenersNow.getUnchecked (i)))
            listenersNow.getUnchecked (i)->muteSoloChanged (audibleItems);
}

void MuteSoloSet::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void MuteSoloSet::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

//==============================================================================
UndoAbleMutoSoloChange::UndoAbleMutoSoloChange (MuteSoloItem* target, bool muted)
    : oldMuted (target != nullptr && target->isMuted()),
      newMuted (muted),
      item (target)
{
}

// The opposite flag is fixed here, at construction, so a redo sets the same value again instead of
// toggling once more.
UndoAbleMutoSoloChange::UndoAbleMutoSoloChange (MuteSoloItem* target)
    : UndoAbleMutoSoloChange (target, target == nullptr || ! target->isMuted())
{
}

bool UndoAbleMutoSoloChange::perform()
{
    if (auto* target = item.get())
    {
        target->setMuted (newMuted);
        return true;
    }

    return false;
}

bool UndoAbleMutoSoloChange::undo()
{
    if (auto* target = item.get())
    {
        target->setMuted (oldMuted);
        return true;
    }

    return false;
}

} // namespace pallvenor
