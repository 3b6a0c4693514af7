/*
 * Keeps rows only for the part of a filtered list that is in view. A change of the list or of a
 * filter enters at rebuild, which works out the items that pass, hands them to the shown view,
 * drops the old rows and ends in updateLiveRows, where rows are made. Moves and resizes leave the
 * items alone and go to updateLiveRows. Two indices are in use: a shown index counts the items
 * that pass, a list index counts them all, and listIndexOfShown leads from the first to the
 * second.
 */
#include "ui/ListComp.h"

#include "object/LockSource.h"
#include "object/VEXOHistory.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
namespace
{
int lookRowHeight()
{
    auto* look = TarvilLook::getInstance();
    return look != nullptr ? look->rowHeight : 24;
}
} // namespace

ListComp::ListComp (ListReadInterface* listToShow, int orientationToUse)
    : list (listToShow),
      shown (listToShow),
      orientation (orientationToUse == horizontal ? horizontal : vertical),
      rowExtent (lookRowHeight())
{
    if (listToShow != nullptr)
        listToShow->addChangeListener (this);

    rebuild();
}

ListComp::~ListComp()
{
    // A deleted component takes itself off its parent, so the rows go while this one is still
    // whole.
    deleteAllRows();

    if (auto* l = list.get())
        l->removeChangeListener (this);

    for (auto& f : filters)
        if (auto* filter = f.get())
            filter->removeChangeListener (this);
}

void ListComp::addFilter (ListItemFilter* filter)
{
    if (filter == nullptr)
        return;

    for (auto& f : filters)
        if (f.get() == filter)
            return;

    filters.add (filter);
    filter->addChangeListener (this);
    rebuild();
}

void ListComp::removeFilter (ListItemFilter* filter)
{
    // Runs backwards so that a removal does not shift the entries still to be visited.
    for (int i = filters.size(); --i >= 0;)
        if (filters.getReference (i).get() == filter)
        {
            filters.remove (i);
            filter->removeChangeListener (this);
            rebuild();
        }
}

void ListComp::setRowExtent (int extent)
{
    extent = juce::jmax (1, extent);
    // Set before the early return: giving the extent already in use still stops the first row from
    // choosing another.
    rowExtentSet = true;

    if (extent == rowExtent)
        return;

    rowExtent = extent;
    updateSize();

    // updateSize reaches resized only when the size changes. Three rows going from 20 to 24 under
    // a minimum of 200 keep the size at 200, so the rows are placed here.
    for (auto& [index, row] : rows)
        row->setBounds (rowBounds (index));

    updateLiveRows();
}

void ListComp::setMinimumExtent (int extent)
{
    minimumExtent = juce::jmax (0, extent);
    updateSize();
}

juce::CriticalSection* ListComp::findListLock() const
{
    // The cast gives null for a list that is gone as well as for one without a lock.
    if (auto* lockable = dynamic_cast<LockSource*> (list.get()))
        return &lockable->getLock();

    return nullptr;
}

void ListComp::rebuild()
{
    juce::Array<ListItem*> items;

    if (auto* l = list.get())
    {
        // other threads may change the list: copy it whole under its lock
        auto* lock = findListLock();

        if (lock != nullptr)
            lock->enter();

        const int n = l->getNumItems();
        items.ensureStorageAllocated (n);

        for (int i = 0; i < n; ++i)
            items.add (l->getItem (i));

        if (lock != nullptr)
            lock->exit();
    }

    juce::Array<ListItemFilter*> liveFilters;

    for (auto& f : filters)
        if (auto* filter = f.get())
            liveFilters.add (filter);

    for (int i = items.size(); --i >= 0;)
    {
        auto* item = items.getUnchecked (i);

        if (item == nullptr)
            continue;

        // An item has to pass every filter; the first that rejects it settles the matter.
        for (int f = liveFilters.size(); --f >= 0;)
            if (! liveFilters.getUnchecked (f)->matches (item))
            {
                // Nulled rather than removed, so that positions stay list indices. With B
                // rejected, A, B, C become A, null, C; the shown items are then A, C and
                // listIndexOfShown is 0, 2.
                items.set (i, nullptr);
                break;
            }
    }

    // renames and parameter changes leave the rows alone
    if (items == visibleItems)
        return;

    visibleItems.swapWith (items);

    juce::Array<ListItem*> shownItems;
    listIndexOfShown.clear();
    shownItems.ensureStorageAllocated (visibleItems.size());
    listIndexOfShown.reserve ((size_t) visibleItems.size());

    for (int i = 0; i < visibleItems.size(); ++i)
        if (auto* item = visibleItems.getUnchecked (i))
        {
            shownItems.add (item);
            listIndexOfShown.push_back (i);
        }

    // A null item in the list itself counts as hidden here too.
    filtered = shownItems.size() != visibleItems.size();
    shown.setItems (shownItems);

    // Rows are kept by shown index and updateLiveRows skips an index that has one, so a row left
    // here could stand for the wrong item.
    deleteAllRows();
    updateSize();
    // A changed size has already led here through resized; this call serves the case where the
    // minimum extent hides the change.
    updateLiveRows();
}

void ListComp::deleteAllRows() { rows.clear(); }

juce::Rectangle<int> ListComp::rowBounds (int shownIndex) const
{
    if (isHorizontal())
        return { shownIndex * rowExtent, 0, rowExtent, getHeight() };

    return { 0, shownIndex * rowExtent, getWidth(), rowExtent };
}

void ListComp::updateSize()
{
    // With rows of 24 and a minimum of 200, five rows give 200 and ten give 240. The call from
    // resized ends by itself, as the second pass asks for the size already set.
    const int extent = juce::jmax (minimumExtent, shown.getNumItems() * rowExtent);

    if (isHorizontal())
        setSize (extent, getHeight());
    else
        setSize (getWidth(), extent);
}

juce::Range<int> ListComp::visibleRange() const
{
    auto area = getLocalBounds();

    // what the parents let through: a viewport shows its content through a clipping holder
    for (auto* p = getParentComponent(); p != nullptr && ! area.isEmpty(); p = p->getParentComponent())
        area = area.getIntersection (getLocalArea (p, p->getLocalBounds()));

    // Nothing in view gives an empty range, on which updateLiveRows drops every row.
    if (area.isEmpty())
        return {};

    return isHorizontal() ? juce::Range<int> (area.getX(), area.getRight())
                          : juce::Range<int> (area.getY(), area.getBottom());
}

void ListComp::updateLiveRows()
{
    // A nested call would change the rows while the loops below work on them.
    if (updatingRows)
        return;

    const juce::ScopedValueSetter<bool> busy (updatingRows, true);
    const int n = shown.getNumItems();
    const auto range = visibleRange();
    int first = 0, last = 0;

    // one row beyond either edge, so the next scroll step finds its row made
    if (! range.isEmpty() && n > 0)
    {
        // last is exclusive. With rows of 24 and 100 to 220 in view, first is 4 - 1 = 3 and last
        // is 243 / 24 + 1 = 11: rows 4 to 9 are in view, 3 and 10 are the spare ones.
        first = juce::jlimit (0, n, range.getStart() / rowExtent - 1);
        last = juce::jlimit (first, n, (range.getEnd() + rowExtent - 1) / rowExtent + 1);
    }

    // Asked before any row is dropped, since a deleted row loses the focus it had.
    const bool hadFocus = hasKeyboardFocus (true);

    for (auto it = rows.begin(); it != rows.end();)
        if (it->first < first || it->first >= last)
            it = rows.erase (it);
        else
            ++it;

    auto* l = list.get();

    for (int i = first; i < last; ++i)
    {
        if (rows.count (i) != 0)
            continue;

        auto* item = shown.getItem (i);

        // the list changed since the last rebuild (its message is on its way): catch up first,
        // as the item may have gone
        if (l == nullptr || l->getItem (listIndexOfShown[(size_t) i]) != item)
        {
            // Released by hand because rebuild ends in updateLiveRows, which would return at once
            // while the flag is set.
            updatingRows = false;
            visibleItems.clear();
            rebuild();
            return;
        }

        // An item may give no component; its index stays without a row and is asked again at the
        // next update.
        if (auto* row = l->createItemComponent (listIndexOfShown[(size_t) i]))
        {
            const int asked = isHorizontal() ? row->getWidth() : row->getHeight();

            // rows of one list share one extent: the first row says what it needs
            if (! rowExtentSet && asked > 0)
            {
                rowExtentSet = true;

                if (asked != rowExtent)
                {
                    // Not owned by rows yet, so it is deleted by hand. The pass starts over
                    // because first and last were reckoned with the old extent; rowExtentSet keeps
                    // the new pass from measuring again.
                    delete row;
                    updatingRows = false;
                    rowExtent = asked;
                    rows.clear();
                    updateSize();
                    updateLiveRows();
                    return;
                }
            }

            rows[i].reset (row);
            addAndMakeVisible (row);
            row->setBounds (rowBounds (i));
        }
    }

    // the focused row scrolled away: the current item's row takes the keys
    if (hadFocus && ! hasKeyboardFocus (true))
        if (auto* row = getRowForItem (shown.getSelection().getItemArray().getLast()))
            if (row->getWantsKeyboardFocus())
                row->grabKeyboardFocus();
}

juce::Component* ListComp::getRow (int shownIndex) const
{
    auto it = rows.find (shownIndex);
    return it != rows.end() ? it->second.get() : nullptr;
}

// Searches the live rows only, so an item out of view gives null, as does a null item.
juce::Component* ListComp::getRowForItem (ListItem* item) const
{
    if (item == nullptr)
        return nullptr;

    for (auto& [index, row] : rows)
        if (shown.getItem (index) == item)
            return row.get();

    return nullptr;
}

juce::Range<int> ListComp::getSelectionExtent()
{
    if (filtered)
        return { 0, 1 };

    const int own = isHorizontal() ? getWidth() : getHeight();
    // Starts inside out so that the first selected row sets both ends. Rows 2 and 5 of 24 pixels
    // give 48 to 144, with the rows between them included; no selection gives an empty range at
    // the far end.
    int start = own, end = 0;

    auto* l = list.get();

    if (l == nullptr)
        return { start, start };

    auto* lock = findListLock();
    // A scoped lock needs some lock to hold, so a list without one gets the default.
    const juce::ScopedLock sl (lock != nullptr ? *lock : LockSource::getDefaultLock());
    auto& selection = shown.getSelection();

    if (selection.getNumSelected() > 0)
    {
        const int n = shown.getNumItems();

        for (int i = 0; i < n; ++i)
            if (selection.isSelected (shown.getItem (i)))
            {
                start = juce::jmin (start, i * rowExtent);
                end = juce::jmax (end, (i + 1) * rowExtent);
            }
    }

    return { start, juce::jmax (end, start) };
}

void ListComp::changeListenerCallback (juce::ChangeBroadcaster*) { rebuild(); }

void ListComp::resized()
{
    // The extent across may have changed, and updateLiveRows places only the rows it makes.
    for (auto& [index, row] : rows)
        row->setBounds (rowBounds (index));

    updateSize();
    updateLiveRows();
}

void ListComp::moved() { updateLiveRows(); }
void ListComp::parentSizeChanged() { updateLiveRows(); }

void ListComp::mouseUp (const juce::MouseEvent&)
{
    auto& selection = shown.getSelection();

    // deselectAll notifies only when it removes something, hence the message sent by hand in the
    // other case.
    if (selection.getNumSelected() > 0)
        selection.deselectAll();
    else
        selection.sendChangeMessage(); // editors that follow the selection refresh
}

void ListComp::mouseDoubleClick (const juce::MouseEvent&)
{
    auto* l = dynamic_cast<List*> (list.get());

    if (l == nullptr)
        return;

    const juce::ScopedLock sl (getComponentLock (this));
    auto* history = VEXOHistory::findFor (this);

    // A transaction of its own lets undo take back the new item alone.
    if (history != nullptr)
        history->beginNewTransaction ("add item");

    l->createNewItem (history);
}

//==============================================================================
bool ItemNameFilter::matches (ListItem* item)
{
    if (getFilterText().isEmpty())
        return true;

    if (item == nullptr)
        return false;

    // Items with filter text of their own are left to the base class; for the others "dru" finds
    // "Kick Drum".
    if (dynamic_cast<TextFilterableItem*> (item) != nullptr)
        return TextEditorListItemFilter::matches (item);

    return item->getName().containsIgnoreCase (getFilterText());
}
} // namespace pallvenor
