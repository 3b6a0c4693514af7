#pragma once

#include "JuceHeader.h"
#include "object/Object.h"
#include "object/VirtualDragAndDropTarget.h"

namespace pallvenor
{
class List;

/** An object that lives in at most one list at a time and knows that list.

    Moves between lists go through moveToList(); with an undo history they become MoveListItem
    actions, so removing an item (moving it into the history's trash list) can be undone.
*/
class ListItem : public virtual VirtualDragAndDropTarget,
                 public virtual juce::ChangeBroadcaster,
                 public virtual NamableObject,
                 public virtual Object
{
public:
    ListItem();
    ~ListItem() override;

    virtual bool isFlagged() const { return flagged; }

    /** Called after every completed move, with the list the item is in now (or null). */
    virtual void ownerListChanged (List* newOwner);

    /** Moves the item into the history's trash list, undoably. Without a history (or with an undo
        manager that keeps no trash) nothing happens and false is answered. */
    virtual bool moveToTrash (juce::UndoManager* history);

    /** Called with false after a move without history has put the item into a trash list. */
    virtual void setActiveState (bool active);

    /** Called before an undoable move into a trash list. */
    virtual void aboutToBeTrashed (juce::UndoManager* history);

    /** List::deleteAllItems() leaves items that answer false in place. */
    virtual bool canBeDeleted();

    /** Rows forward clicks that did not drag. */
    virtual void itemClicked (const juce::MouseEvent& event);

    /** The row component for list editors, owned by the caller; null when the item has none. */
    virtual juce::Component* createItemComponent();

    /** Called before an undoable move to another list. */
    virtual void aboutToChangeList (List* newOwner, juce::UndoManager* history);

    virtual List* getOwnerList() const;

    void setFlagged (bool shouldBeFlagged) noexcept { flagged = shouldBeFlagged; }

    /** Moves the item into target at index (-1 or beyond the end appends; null target leaves the
        item without a list). With a history the move is performed as an undoable action, and a
        move to no list is refused. Answers false when the move was refused (the target does not
        take items of this kind, or the history could not perform it); a refused move calls no
        hook and records nothing. */
    bool moveToList (List* target, int index, juce::UndoManager* history);

    /** Undoable move inside the item's own list; does nothing without owner or history. */
    bool moveTo (int index, juce::UndoManager* history);
    bool moveUp (juce::UndoManager* history);
    bool moveDown (juce::UndoManager* history);

    int getIndex() const;
    ListItem* getNext() const;
    ListItem* getNextWrapped() const;
    ListItem* getPreviousWrapped() const;
    bool isSelected() const;

    /** Orders items by list position; an item compared with an unlisted one sorts by its own index + 1. */
    int comparePosition (const ListItem& other) const;

protected:
    /** Leaves the owner list at once. An item whose list must still see it whole (a typed list
        walks its items as their own class) calls this first in its destructor. */
    void leaveOwnerList();

private:
    friend class List;

    bool flagged = false;
    juce::WeakReference<List> owner;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ListItem)
};

} // namespace pallvenor
