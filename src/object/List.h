#pragma once

#include "JuceHeader.h"
#include "object/ListItem.h"
#include "object/LockSource.h"

#include <memory>

namespace pallvenor
{
/** Read access to an ordered collection of list items, with a selection. */
class ListReadInterface : public virtual juce::ChangeBroadcaster
{
public:
    ListReadInterface() = default;
    ~ListReadInterface() override;

    virtual ListItem* getItem (int index) const = 0;
    virtual int getNumItems() const = 0;
    virtual juce::SelectedItemSet<ListItem*>& getSelection();

    /** The row component the item at index makes for itself; null when there is no such item. */
    virtual juce::Component* createItemComponent (int index);

    virtual ListItem* getLastItem() const;

    /** Searches from the last item to the first; -1 when absent. */
    virtual int indexOf (ListItem* item) const;

    juce::Array<ListItem*> getAllItems() const;

protected:
    juce::SelectedItemSet<ListItem*> selection;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ListReadInterface)
};

class List;

/** Told synchronously about insertions and removals, from the last registered listener to the first. */
class ListListener
{
public:
    virtual ~ListListener() = default;
    virtual void itemAdded (List* list, ListItem* item);
    virtual void itemRemoved (List* list, ListItem* item);
};

class ListItemFactory
{
public:
    virtual ListItem* createNewItem() = 0;
    virtual ~ListItemFactory();

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ListItemFactory)
};

/** A list with a lock for readers on other threads and undoable item moves.

    The list operations do not take the lock themselves; code that races with a reader on
    another thread takes getLock() around its change.
*/
class List : public ListReadInterface,
             public virtual VirtualDragAndDropTarget,
             public LockSource
{
public:
    /** Creates a new item through the history of the clicked button, in a transaction "add item". */
    class AddButtonListener : public juce::Button::Listener
    {
    public:
        explicit AddButtonListener (List& listToUse) : list (listToUse) {}
        void buttonClicked (juce::Button* button) override;

    private:
        List& list;
    };

    /** Empties the list through the history of the clicked button, in a transaction "clear list". */
    class ClearButtonListener : public juce::Button::Listener
    {
    public:
        explicit ClearButtonListener (List& listToUse) : list (listToUse) {}
        void buttonClicked (juce::Button* button) override;

    private:
        List& list;
    };

    List();
    ~List() override;

    juce::CriticalSection& getLock() override { return lock; }

    /** Makes an item with the item factory and appends it (undoably with a history). Null without
        factory, when the factory makes nothing, or when the list refuses the item. */
    virtual ListItem* createNewItem (juce::UndoManager* history);

    /** Moves every item, in list order, to the end of target. */
    virtual void moveAllItemsTo (List* target, juce::UndoManager* history);

    /** Clears the selection, then from the last item to the first: with a history moves each
        deletable item into the trash, without one removes and deletes it. */
    virtual void deleteAllItems (juce::UndoManager* history);

    virtual void removeItem (ListItem* item) = 0;
    virtual void insertItem (ListItem* item, int index) = 0;
    /** Puts an item of this list at index (the end when out of range), as removing and inserting
        it would; lists with readers on other threads make it one step for them. */
    virtual void moveItem (ListItem* item, int index);

    /** Whether insertItem() would take this item; moves ask before the item leaves its list. */
    virtual bool acceptsItem (ListItem* item) const;

    void setItemFactory (ListItemFactory* factory);
    ListItemFactory* getItemFactory() const;

    juce::Button::Listener& getAddButtonListener() noexcept { return *addButtonListener; }
    juce::Button::Listener& getClearButtonListener() noexcept { return *clearButtonListener; }

    void addListListener (ListListener* listener);
    void removeListListener (ListListener* listener);

protected:
    /** Tells the list listeners, last registered first; a listener may remove itself or others. */
    void callItemAdded (ListItem* item);
    void callItemRemoved (ListItem* item);

    /** For lists that hold items: records which list holds the item without telling it. */
    static void setOwnerOf (ListItem& item, List* newOwner);

    /** Makes weak references to this list read null; lists call it before tearing down. */
    void clearWeakReferences();

private:
    std::unique_ptr<AddButtonListener> addButtonListener;
    std::unique_ptr<ClearButtonListener> clearButtonListener;
    juce::WeakReference<ListItemFactory> itemFactory;
    juce::CriticalSection lock;
    juce::Array<ListListener*> listListeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (List)
};

} // namespace pallvenor
