/*
 * Supplies the parts of a list that do not depend on how its items are stored; derived lists
 * provide getItem(), getNumItems(), removeItem() and insertItem(). New items and transfers pass
 * through ListItem::moveToList(), which turns them into undoable actions when a history is given.
 * Derived lists report changes through callItemAdded() and callItemRemoved(). Factory and
 * listeners are not owned.
 */
#include "object/List.h"

#include "object/VEXOHistory.h"

namespace pallvenor
{
//==============================================================================
ListReadInterface::~ListReadInterface()
{
    // Weak references must read null before the selection and the rest of the object are torn
    // down.
    masterReference.clear();
}

juce::SelectedItemSet<ListItem*>& ListReadInterface::getSelection() { return selection; }

juce::Component* ListReadInterface::createItemComponent (int index)
{
    if (auto* item = getItem (index))
        return item->createItemComponent();

    return nullptr;
}

// An empty list asks for index -1, so getItem() has to answer null outside the range.
ListItem* ListReadInterface::getLastItem() const { return getItem (getNumItems() - 1); }

int ListReadInterface::indexOf (ListItem* item) const
{
    // Null is sorted out first, so a null slot is never reported as a match.
    if (item != nullptr)
        for (int i = getNumItems(); --i >= 0;)
            if (getItem (i) == item)
                return i;

    return -1;
}

juce::Array<ListItem*> ListReadInterface::getAllItems() const
{
    // The result is a separate array of pointers, so callers may move items out of the list while
    // walking it.
    juce::Array<ListItem*> all;
    const int count = getNumItems();
    all.ensureStorageAllocated (count);

    for (int i = 0; i < count; ++i)
        all.add (getItem (i));

    return all;
}

//==============================================================================
void ListListener::itemAdded (List*, ListItem*) {}
void ListListener::itemRemoved (List*, ListItem*) {}

ListItemFactory::~ListItemFactory()
{
    masterReference.clear();
}

//==============================================================================
void List::AddButtonListener::buttonClicked (juce::Button* button)
{
    auto* history = VEXOHistory::beginNewTransactionFor ("add item", button);
    list.createNewItem (history);
}

void List::ClearButtonListener::buttonClicked (juce::Button* button)
{
    auto* history = VEXOHistory::beginNewTransactionFor ("clear list", button);
    list.deleteAllItems (history);
}

//==============================================================================
List::List()
    : addButtonListener (std::make_unique<AddButtonListener> (*this)),
      clearButtonListener (std::make_unique<ClearButtonListener> (*this))
{
}

List::~List()
{
    clearWeakReferences();
}

void List::clearWeakReferences()
{
    // List and its base each declare a master reference of their own; clearing just one would
    // leave the other kind of weak pointer set during teardown.
    masterReference.clear();
    ListReadInterface::masterReference.clear();
}

ListItem* List::createNewItem (juce::UndoManager* history)
{
    auto* factory = itemFactory.get();

    if (factory == nullptr)
        return nullptr;

    auto* item = factory->createNewItem();

    if (item == nullptr)
        return nullptr;

    // Index -1 appends. With a VEXOHistory, MoveListItem records the trash list as the source of
    // an item that has no owner, so undoing the creation moves the item there.
    item->moveToList (this, -1, history);

    // An item nobody took would be owned by no one.
    if (item->getOwnerList() == nullptr)
    {
        delete item;
        return nullptr;
    }

    return item;
}

void List::moveAllItemsTo (List* target, juce::UndoManager* history)
{
    // Walks a copy because each successful move shortens this list. Refused items stay here.
    for (auto* item : getAllItems())
        if (item != nullptr)
            item->moveToList (target, -1, history);
}

void List::deleteAllItems (juce::UndoManager* history)
{
    // Done first so that the selection keeps no pointer to an item deleted below; items that stay
    // are deselected too.
    selection.deselectAll();

    // Items that cannot go to a trash are deleted outright, as without a history.
    const bool trashAvailable = dynamic_cast<VEXOHistory*> (history) != nullptr;

    // Backwards, so a removal shifts no item still to be visited. It also suits undo, which runs
    // in reverse: A, B, C leave from 2, 1, 0 and return to 0, 1, 2.
    for (int i = getNumItems(); --i >= 0;)
    {
        auto* item = getItem (i);

        if (item == nullptr || ! item->canBeDeleted())
            continue;

        if (trashAvailable)
        {
            item->moveToTrash (history);
        }
        else
        {
            removeItem (item);
            // With no owner set, the item's destructor does not ask this list to remove it again.
            setOwnerOf (*item, nullptr);
            delete item;
        }
    }
}

bool List::acceptsItem (ListItem*) const { return true; }

// Held weakly: once the factory is destroyed, createNewItem() answers null.
void List::setItemFactory (ListItemFactory* factory) { itemFactory = factory; }
ListItemFactory* List::getItemFactory() const { return itemFactory.get(); }

void List::addListListener (ListListener* listener)
{
    // Stored as a raw pointer, so a listener must be removed before it is destroyed.
    if (listener != nullptr)
        listListeners.addIfNotAlreadyThere (listener);
}

void List::removeListListener (ListListener* listener)
{
    listListeners.removeFirstMatchingValue (listener);
}

void List::callItemAdded (ListItem* item)
{
    // A snapshot, so listeners may remove themselves or others; removed ones are not called.
    const auto snapshot = listListeners;

    // Listeners added meanwhile are not in the snapshot and first hear of the next change.
    for (int i = snapshot.size(); --i >= 0;)
        if (listListeners.contains (snapshot.getUnchecked (i)))
            snapshot.getUnchecked (i)->itemAdded (this, item);
}

void List::callItemRemoved (ListItem* item)
{
    const auto snapshot = listListeners;

    for (int i = snapshot.size(); --i >= 0;)
        if (listListeners.contains (snapshot.getUnchecked (i)))
            snapshot.getUnchecked (i)->itemRemoved (this, item);
}

void List::setOwnerOf (ListItem& item, List* newOwner)
{
    // ListItem befriends List alone and friendship is not inherited, so derived lists need this
    // way in.
    item.owner = newOwner;
}

void List::moveItem (ListItem* item, int index)
{
    // readers holding the lock see the item at its old place or at its new one, never missing
    const juce::ScopedLock sl (getLock());
    // The index counts after the removal: moving A in A, B, C to 1 leaves B, C and then gives B,
    // A, C.
    removeItem (item);
    insertItem (item, index);
}
} // namespace pallvenor
