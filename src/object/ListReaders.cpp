/*
 * Presents items that live elsewhere as one readable list, either from a given array or by joining
 * several readers, and filters items by text. Nothing here owns an item or a list. The reader over
 * owned lists registers as their listener, turns insertions and removals into changes of its own
 * selection, and passes them on as change messages.
 */
#include "object/ListReaders.h"

namespace pallvenor
{
//==============================================================================
ListReadInterfaceArrayWrapper::ListReadInterfaceArrayWrapper (ListReadInterface* selectionSource)
    : source (selectionSource)
{
}

ListReadInterfaceArrayWrapper::~ListReadInterfaceArrayWrapper()
{
    masterReference.clear();
}

// Copies pointers only, so the caller must set a new array before a listed item is deleted. The
// message goes out even when the contents are the same.
void ListReadInterfaceArrayWrapper::setItems (const juce::Array<ListItem*>& newItems)
{
    if (&newItems != &items)
        items = newItems;

    sendChangeMessage();
}

ListItem* ListReadInterfaceArrayWrapper::getItem (int index) const
{
    return juce::isPositiveAndBelow (index, items.size()) ? items.getUnchecked (index) : nullptr;
}

int ListReadInterfaceArrayWrapper::getNumItems() const { return items.size(); }

juce::SelectedItemSet<ListItem*>& ListReadInterfaceArrayWrapper::getSelection()
{
    // Without a living source the wrapper's own selection is used; it takes over nothing that was
    // selected in the source.
    if (auto* s = source.get())
        return s->getSelection();

    return selection;
}

//==============================================================================
AggregatedListReader::~AggregatedListReader()
{
    masterReference.clear();
}

void AggregatedListReader::addList (ListReadInterface* reader)
{
    // Duplicates are kept: a reader added twice shows its items twice, and removeList() takes out
    // the latest entry only.
    members.add (reader);
    sendChangeMessage();
}

void AggregatedListReader::removeList (ListReadInterface* reader)
{
    for (int i = members.size(); --i >= 0;)
        if (members.getReference (i).get() == reader)
        {
            members.remove (i);
            break;
        }

    sendChangeMessage();
}

// Destroyed members still count here until they are removed, although they contribute no items.
int AggregatedListReader::getNumLists() const { return members.size(); }

int AggregatedListReader::getNumItems() const
{
    int total = 0;

    for (auto& member : members)
        if (auto* m = member.get())
            total += m->getNumItems();

    return total;
}

ListItem* AggregatedListReader::getItem (int index) const
{
    if (index < 0)
        return nullptr;

    // The index is reduced by each member passed. With a list of 2 items added before one of 3,
    // index 4 skips the three, becomes 1 and finds the second item of the older list; index 5
    // finds nothing.
    for (int i = members.size(); --i >= 0;)
    {
        if (auto* m = members.getReference (i).get())
        {
            const int count = m->getNumItems();

            if (index < count)
                return m->getItem (index);

            index -= count;
        }
    }

    return nullptr;
}

//==============================================================================
AggregatedOwnedListReader::~AggregatedOwnedListReader()
{
    masterReference.clear();

    // Lists keep raw listener pointers, so those still alive must forget this reader before it is
    // gone.
    for (auto& list : ownedLists)
        if (auto* l = list.get())
            l->removeListListener (this);
}

void AggregatedOwnedListReader::addOwnedList (List* list)
{
    // Kept twice: as a member for reading, and as a List for unregistering later. A list given to
    // addList() alone is read but not followed.
    addList (list);
    ownedLists.add (list);

    if (list != nullptr)
        list->addListListener (this);
}

void AggregatedOwnedListReader::removeOwnedList (List* list)
{
    removeList (list);

    for (int i = ownedLists.size(); --i >= 0;)
        if (ownedLists.getReference (i).get() == list)
        {
            ownedLists.remove (i);
            break;
        }

    if (list != nullptr)
        list->removeListListener (this);
}

void AggregatedOwnedListReader::removeAllLists()
{
    // Every branch drops one entry, which ends the loop. A destroyed member has no pointer to
    // search for, so it is taken off the end directly.
    while (! members.isEmpty())
    {
        auto* member = members.getLast().get();

        if (auto* list = dynamic_cast<List*> (member))
            removeOwnedList (list);
        else if (member != nullptr)
            removeList (member);
        else
            members.removeLast();
    }

    // An owned list taken out through plain removeList() is still registered and is caught here.
    for (auto& list : ownedLists)
        if (auto* l = list.get())
            l->removeListListener (this);

    ownedLists.clear();
}

void AggregatedOwnedListReader::itemAdded (List* list, ListItem* item)
{
    // Lists also tell about insertions they refused; the refused item is not selectable here.
    if (list == nullptr || list->indexOf (item) < 0)
        return;

    // Changes this reader's selection and leaves the list's own alone.
    selection.selectOnly (item);
    sendChangeMessage();
}

void AggregatedOwnedListReader::itemRemoved (List*, ListItem* item)
{
    // Has no effect on the selection when the item was not selected.
    selection.deselect (item);
    sendChangeMessage();
}

//==============================================================================
void TextEditorListItemFilter::textEditorTextChanged (juce::TextEditor& editor)
{
    // A copy, so matching does not need the editor afterwards.
    filterText = editor.getText();
    sendChangeMessage();
}

bool TextEditorListItemFilter::matches (ListItem* item)
{
    if (filterText.isEmpty())
        return true;

    // A null item or one without filter text fails the cast and is hidden once text is set. Typing
    // "vol" matches "Main Volume".
    if (auto* filterable = dynamic_cast<TextFilterableItem*> (item))
        return filterable->getFilterText().containsIgnoreCase (filterText);

    return false;
}

} // namespace pallvenor
