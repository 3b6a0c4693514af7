#include "object/ListItem.h"

#include "object/List.h"
#include "object/MoveListItem.h"
#include "object/OwnedList.h"
#include "object/VEXOHistory.h"

namespace pallvenor
{
ListItem::ListItem() = default;

ListItem::~ListItem()
{
    masterReference.clear();

    // An item deleted while listed must not stay behind in its list.
    leaveOwnerList();
}

void ListItem::leaveOwnerList()
{
    if (auto* list = owner.get())
    {
        list->removeItem (this);
        owner = nullptr;
    }
}

void ListItem::ownerListChanged (List*) {}

bool ListItem::moveToTrash (juce::UndoManager* history)
{
    if (auto* vexoHistory = dynamic_cast<VEXOHistory*> (history))
        return moveToList (&vexoHistory->getTrashList(), -1, history);

    return false;
}

void ListItem::setActiveState (bool) {}
void ListItem::aboutToBeTrashed (juce::UndoManager*) {}
bool ListItem::canBeDeleted() { return true; }
void ListItem::itemClicked (const juce::MouseEvent&) {}
juce::Component* ListItem::createItemComponent() { return nullptr; }
void ListItem::aboutToChangeList (List*, juce::UndoManager*) {}
List* ListItem::getOwnerList() const { return owner.get(); }

bool ListItem::moveToList (List* target, int index, juce::UndoManager* history)
{
    if (history != nullptr)
    {
        // Refused before the hooks run: what they record in the history would otherwise stay
        // behind in the transaction (or join the user's previous one) without the move.
        if (target == nullptr || ! target->acceptsItem (this) || history->isPerformingUndoRedo())
            return false;

        if (dynamic_cast<TrashList*> (target) != nullptr)
            aboutToBeTrashed (history);

        if (target != owner.get())
            aboutToChangeList (target, history);

        return history->perform (new MoveListItem (this, target, history, index));
    }

    auto* current = owner.get();

    if (target != current || (current != nullptr && index != current->indexOf (this)))
    {
        // Refuse before leaving the old list, so a refused item is never left in no list.
        if (target != nullptr && ! target->acceptsItem (this))
            return false;

        const bool keepSelected = target == current && isSelected();

        if (target == current)
        {
            // A reorder is one step for readers on other threads (the audio side): the list
            // moves the item under its lock and tells everyone else after it.
            current->moveItem (this, index);

            if (keepSelected)
                current->getSelection().addToSelection (this);
        }
        else
        {
            if (current != nullptr)
                current->removeItem (this);

            owner = target;

            if (target != nullptr)
            {
                target->insertItem (this, index);

                if (keepSelected)
                    target->getSelection().addToSelection (this);
            }
        }

        ownerListChanged (target);
    }

    if (dynamic_cast<TrashList*> (target) != nullptr)
        setActiveState (false);

    return true;
}

bool ListItem::moveTo (int index, juce::UndoManager* history)
{
    if (auto* list = owner.get(); list != nullptr && history != nullptr)
        return moveToList (list, index, history);

    return false;
}

bool ListItem::moveUp (juce::UndoManager* history) { return moveTo (getIndex() - 1, history); }
bool ListItem::moveDown (juce::UndoManager* history) { return moveTo (getIndex() + 1, history); }

int ListItem::getIndex() const
{
    if (auto* list = owner.get())
        return list->indexOf (const_cast<ListItem*> (this));

    return -1;
}

ListItem* ListItem::getNext() const
{
    auto* list = owner.get();
    const int index = getIndex();
    return list != nullptr && index >= 0 ? list->getItem (index + 1) : nullptr;
}

ListItem* ListItem::getNextWrapped() const
{
    auto* list = owner.get();
    const int index = getIndex();

    if (list == nullptr || index < 0)
        return nullptr;

    const int count = list->getNumItems();
    return list->getItem ((index + 1) % count);
}

ListItem* ListItem::getPreviousWrapped() const
{
    auto* list = owner.get();
    const int index = getIndex();

    if (list == nullptr || index < 0)
        return nullptr;

    const int count = list->getNumItems();
    return list->getItem ((index + count - 1) % count);
}

bool ListItem::isSelected() const
{
    if (auto* list = owner.get())
        return list->getSelection().isSelected (const_cast<ListItem*> (this));

    return false;
}

int ListItem::comparePosition (const ListItem& other) const
{
    if (other.getOwnerList() != nullptr)
        return getIndex() - other.getIndex();

    return getIndex() + 1;
}

} // namespace pallvenor
