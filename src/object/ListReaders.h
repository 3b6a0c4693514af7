#pragma once

#include "JuceHeader.h"
#include "object/List.h"
#include "object/LockSource.h"

namespace pallvenor
{
/** Presents an array of items it is given. While the source it was made with exists, the
    selection is the source's. */
class ListReadInterfaceArrayWrapper : public ListReadInterface, public LockSource
{
public:
    explicit ListReadInterfaceArrayWrapper (ListReadInterface* selectionSource = nullptr);
    ~ListReadInterfaceArrayWrapper() override;

    void setItems (const juce::Array<ListItem*>& newItems);

    ListItem* getItem (int index) const override;
    int getNumItems() const override;
    juce::SelectedItemSet<ListItem*>& getSelection() override;
    juce::CriticalSection& getLock() override { return lock; }

private:
    juce::WeakReference<ListReadInterface> source;
    juce::Array<ListItem*> items;
    juce::CriticalSection lock;
};

/** Reads several lists as one: the members' items concatenated, taking the members from the
    last added to the first, each member's items in its own order. Members are not owned; one
    that is destroyed simply drops out. */
class AggregatedListReader : public ListReadInterface
{
public:
    AggregatedListReader() = default;
    ~AggregatedListReader() override;

    virtual void addList (ListReadInterface* reader);
    virtual void removeList (ListReadInterface* reader);
    virtual int getNumLists() const;

    ListItem* getItem (int index) const override;
    int getNumItems() const override;

protected:
    juce::Array<juce::WeakReference<ListReadInterface>> members;
};

/** An aggregated reader over owned lists that follows their insertions and removals: a new item
    becomes the only selected one, a removed item is deselected. */
class AggregatedOwnedListReader : public AggregatedListReader, public ListListener, public LockSource
{
public:
    AggregatedOwnedListReader() = default;
    ~AggregatedOwnedListReader() override;

    virtual void addOwnedList (List* list);
    virtual void removeOwnedList (List* list);
    void removeAllLists();

    void itemAdded (List* list, ListItem* item) override;
    void itemRemoved (List* list, ListItem* item) override;

    juce::CriticalSection& getLock() override { return lock; }

private:
    juce::Array<juce::WeakReference<List>> ownedLists;
    juce::CriticalSection lock;
};

/** Decides which items a list editor shows. */
class ListItemFilter : public juce::ChangeBroadcaster
{
public:
    ~ListItemFilter() override = default;
    virtual bool matches (ListItem* item) = 0;

private:
    // list editors hold filters they do not own; one that goes simply stops filtering
    JUCE_DECLARE_WEAK_REFERENCEABLE (ListItemFilter)
};

/** What a text filter compares against: items that can be filtered by text give it. */
class TextFilterableItem
{
public:
    virtual ~TextFilterableItem() = default;
    virtual juce::String getFilterText() const = 0;
};

/** Filters by the text typed into an editor: everything matches while the text is empty; else
    items whose filter text contains it, ignoring case. Items that give no filter text never match. */
class TextEditorListItemFilter : public ListItemFilter, public juce::TextEditor::Listener
{
public:
    TextEditorListItemFilter() = default;

    void textEditorTextChanged (juce::TextEditor& editor) override;
    bool matches (ListItem* item) override;

    const juce::String& getFilterText() const noexcept { return filterText; }

private:
    juce::String filterText;
};

} // namespace pallvenor
