#include "object/MoveListItem.h"

#include "object/VEXOHistory.h"

namespace pallvenor
{
MoveListItem::MoveListItem (ListItem* itemToMove, List* targetList, juce::UndoManager* undoManager, int index)
    : newIndex (index),
      item (itemToMove),
      target (targetList),
      history (dynamic_cast<VEXOHistory*> (undoManager))
{
    if (itemToMove != nullptr)
    {
        if (auto* owner = itemToMove->getOwnerList())
        {
            source = owner;
            oldIndex = owner->indexOf (itemToMove);
        }
        else if (auto* vexoHistory = history.get())
        {
            // Undoing the creation of an item puts it into the trash, where it stays alive.
            source = &vexoHistory->getTrashList();
        }
    }
}

bool MoveListItem::moveTo (List* destination, int index)
{
    auto* movedItem = item.get();

    // A vanished destination would leave the item in no list at all.
    if (movedItem == nullptr || destination == nullptr)
        return false;

    if (! movedItem->moveToList (destination, index, nullptr))
        return false;

    current = destination;
    return true;
}

bool MoveListItem::perform() { return moveTo (target.get(), newIndex); }

bool MoveListItem::undo() { return moveTo (source.get(), oldIndex); }

} // namespace pallvenor
