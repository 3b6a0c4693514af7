#pragma once

#include "JuceHeader.h"
#include "object/ListReaders.h"

#include <map>
#include <memory>
#include <vector>

namespace pallvenor
{
/** Shows the items of a list that pass its filters as rows, item 0 at the top (or at the left),
    one row extent apart. It sizes itself to the rows along its orientation and keeps its size
    across the other one as its owner sets it.

    Rows exist only for the part of the component that is visible through its parents (plus a
    row on either side), so a list of any length costs the rows of one view: moving the component
    (a viewport scrolling it) builds and drops rows as they come into view. Each row is made by its
    item and owned here.

    The list and the filters are held weakly; with the list gone the next rebuild shows nothing.
    Message thread only; the items are copied under the list's lock when the list has one. */
class ListComp : public juce::Component,
                 public juce::ChangeListener
{
public:
    enum Orientation
    {
        vertical = 0,
        horizontal = 1
    };

    explicit ListComp (ListReadInterface* list, int orientation = vertical);
    ~ListComp() override;

    /** Adds the filter once, follows its changes and rebuilds. */
    void addFilter (ListItemFilter* filter);
    void removeFilter (ListItemFilter* filter);

    ListReadInterface* getList() const { return list.get(); }

    /** The items shown, in order, with the list's selection: what rows navigate. */
    ListReadInterface* getListView() noexcept { return &shown; }

    bool isHorizontal() const noexcept { return orientation == horizontal; }

    /** The extent of every row along the orientation. Until it is set, the first row made gives
        it (the size it took for itself), else the look's row height. */
    void setRowExtent (int extent);
    int getRowExtent() const noexcept { return rowExtent; }

    /** The least extent along the orientation: a viewport gives its view, so that clicks below
        the rows land on the list. */
    void setMinimumExtent (int extent);

    /** The span the selected items cover along the orientation, in pixels from the start; (0, 1)
        while a filter hides items (the selection is then not followed). */
    juce::Range<int> getSelectionExtent();

    /** Whether a filter hides any item now. */
    bool isFiltered() const noexcept { return filtered; }

    int getNumShownItems() const { return shown.getNumItems(); }
    int getNumLiveRows() const noexcept { return (int) rows.size(); }
    /** The row of the n-th shown item while it exists, else null. */
    juce::Component* getRow (int shownIndex) const;
    juce::Component* getRowForItem (ListItem* item) const;

    /** Rebuilds when what passes the filters changed; nothing happens otherwise. */
    void rebuild();

    /** Builds the rows that came into view and drops those that left it. */
    void updateLiveRows();

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void resized() override;
    void moved() override;
    void parentSizeChanged() override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    /** Keys go to the parent. */
    bool keyPressed (const juce::KeyPress&) override { return false; }

private:
    juce::Rectangle<int> rowBounds (int shownIndex) const;
    juce::Range<int> visibleRange() const;
    void updateSize();
    void deleteAllRows();
    juce::CriticalSection* findListLock() const;

    juce::WeakReference<ListReadInterface> list;
    juce::Array<juce::WeakReference<ListItemFilter>> filters;
    /** As long as the list: the item at its index when it passes every filter, else null. */
    juce::Array<ListItem*> visibleItems;
    /** The list index of each shown item. */
    std::vector<int> listIndexOfShown;
    ListReadInterfaceArrayWrapper shown;
    std::map<int, std::unique_ptr<juce::Component>> rows;
    const int orientation;
    int rowExtent;
    int minimumExtent = 0;
    bool filtered = false;
    bool updatingRows = false;
    bool rowExtentSet = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ListComp)
    JUCE_DECLARE_NON_COPYABLE (ListComp)
};

/** A text filter over names: an item that gives no filter text of its own is found by its name. */
class ItemNameFilter : public TextEditorListItemFilter
{
public:
    bool matches (ListItem* item) override;
};
} // namespace pallvenor
