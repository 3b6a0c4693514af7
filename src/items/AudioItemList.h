#pragma once

#include "JuceHeader.h"
#include "items/AudioItem.h"
#include "object/MuteSolo.h"
#include "object/TaggedItems.h"
#include "object/XmlAbleList.h"

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <unordered_set>
#include <vector>

namespace pallvenor
{
/** The stored, owning list of audio items: a mute/solo set for its items, preparation for audio,
    selection, a menu to choose an item, and drops of preset files.

    Insertions and removals change the item arrays under the list's lock; preparing an item for
    audio and telling listeners happen outside it, so a reader on the audio thread never waits
    for them. */
class AudioItemList : public XmlAbleList<AudioItem>,
                      public TaggedItemHandler,
                      public MuteSoloSet::Listener
{
    PALLVENOR_XMLABLE_TYPE ("AudioItemList")

public:
    /** Adjusts an item made from XML before it joins the list (a fresh id, a new name). */
    using ItemPreparer = std::function<void (AudioItem&)>;

    AudioItemList();
    ~AudioItemList() override;

    virtual void selectItem (AudioItem* item);

    /** True unless the element is the stored selection ("selecteditems"). */
    virtual bool isItemElement (const juce::XmlElement& element) const;

    /** Brings the processing array up to date for the item; removing leaves it out. */
    virtual void updateActiveState (AudioItem* item, bool removing) = 0;

    /** The category of the tags and files the list accepts. */
    virtual juce::String getItemTypeName() const;

    /** Shows a menu of the items ("none" unless an item is required, "new") and hands the chosen
        item to onChosen: current when dismissed, null for "none". */
    virtual void chooseItem (AudioItem* current, std::function<void (AudioItem*)> onChosen);

    virtual AudioItem* getFirstSelectedItem() const;

    /** Searched from the last item to the first; null when no item has this identity. */
    virtual AudioItem* findItemById (const juce::Uuid& identity) const;

    /** Null unless an item is required; then the first item. */
    virtual AudioItem* getDefaultItem() const;

    virtual AudioItem* createEmptyItem() { return createItem (nullptr); }

    /** Stores both, then prepares every item, last first. */
    virtual void prepareToPlay (double sampleRate, int blockSize);
    virtual void releaseResources();

    /** Makes an item from xml (read in mode), lets prepare adjust it, and moves it into the list
        at index (-1 appends), undoably with a history. Null when nothing was made or taken. */
    virtual AudioItem* createItemFromXmlAt (juce::UndoManager* history, const juce::XmlElement* xml, int mode,
                                            int index, const ItemPreparer& prepare);

    AudioItem* createItemFromXml (juce::UndoManager* history, const juce::XmlElement* xml, int mode) override;

    //==============================================================================
    /** The menu of chooseItem: entries last to first with ids index + 3, "none" (2), "new" (1). */
    juce::PopupMenu createChooseMenu (AudioItem* current) const;

    /** What a result of that menu chooses: 1 a new item (appended without undo), 2 none, 3 and
        above an entry, 0 the current item. */
    AudioItem* itemForChooseResult (int result, AudioItem* current);

    void setAllMuted (bool shouldBeMuted);
    void setAllSoloed (bool shouldBeSoloed);

    void setItemRequired (bool required) noexcept { itemRequired = required; }
    bool isItemRequired() const noexcept { return itemRequired; }

    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }

    MuteSoloSet& getMuteSoloSet() noexcept { return *muteSoloSet; }

    AudioItem* getAudioItem (int index) const { return audioItems[index]; }

    //==============================================================================
    bool acceptsItem (ListItem* item) const override;
    void insertItem (ListItem* item, int index) override;
    void removeItem (ListItem* item) override;
    int indexOf (ListItem* item) const override;
    /** Only the arrays' order changes under the lock; listeners hear a removal and an insertion
        afterwards, and the item stays prepared, listed and in force throughout. */
    void moveItem (ListItem* item, int index) override;
    void deleteAllItemsNow() override;

    /** A new item for the user: selected alone; null (and nothing undone) when none was made. */
    ListItem* createNewItem (juce::UndoManager* history) override;
    using XmlAbleList<AudioItem>::createNewItem;

    /** Deletes the items that can be deleted (trash with a history), reads one item per item
        element up to getMaxNumItemsRead() items, restores a stored selection in mode 0 only,
        recomputes mute and solo. A kept item (one that cannot be deleted) is never read twice: a
        stored item of its id is read into it from a host state and passed over otherwise. */
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void listBoxItemClicked (int, const juce::MouseEvent&) override {}
    void deleteKeyPressed (int) override {}

    bool acceptsTaggedItem (const TaggedItemBase& tag) override;
    void receiveTaggedItems (const juce::Array<TaggedItemBase*>&) override {}

    bool isInterestedInDrop (DrovankTreeItemDragAndDropComponent* source) override;

    /** Loads the preset files named by dragged tags of the list's category, last first, each in a
        transaction "load preset" of the drag's history, then the files of the drag (a desktop
        drop). Only regular files whose root element has the list's item type as its tag are read;
        the user is told why any dropped file was not loaded. */
    void itemDropped (DrovankTreeItemDragAndDropComponent* source) override;

protected:
    /** Lets a derived list keep arrays parallel to the items; called under the list's lock. */
    virtual void itemLinked (int /*index*/, AudioItem& /*item*/) {}
    virtual void itemUnlinked (int /*index*/) {}
    virtual void itemRelinked (int /*from*/, int /*to*/) {}
    /** After a reorder, outside the lock: a derived list brings what depends on the order up to date. */
    virtual void itemReordered (AudioItem& /*item*/) {}

    void loadDroppedPresetFiles (DrovankTreeItemDragAndDropComponent* source);

    /** Loads each file as an item, each in a transaction "load preset"; answers why the files that
        were not loaded (missing, a folder, no preset of this list) were not. */
    juce::StringArray loadPresetFiles (const juce::StringArray& paths, VEXOHistory* history);

    /** Whether the item is in this list, found without a walk. */
    bool isMember (const ListItem* item) const { return members.count (item) != 0; }

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioItemList)

private:
    void deleteItemsForDestruction();

    std::unique_ptr<MuteSoloSet> muteSoloSet;
    // membership and the ids in use while a stored list is read: one lookup per item, not a walk
    std::unordered_set<const ListItem*> members;
    std::set<juce::Uuid>* idsWhileReading = nullptr;
    double sampleRate = 0.0;
    int blockSize = 0;
    bool itemRequired = false;
    juce::Array<AudioItem*> audioItems;

    JUCE_DECLARE_NON_COPYABLE (AudioItemList)
};

//==============================================================================
/** An audio item list of one item class, with the processing array: the active, audible items in
    list order, which the owner's audio code walks while it holds the list's lock.

    The array is rebuilt on the message thread and swapped in under the lock as a whole; the old
    one is freed after the lock is released, so a reader never sees a half-built array and the
    audio thread never allocates or frees. */
template <class T>
class TypedAudioItemList : public AudioItemList
{
public:
    /** A read-only view of one processing array; valid while the list's lock is held. */
    class ProcessingView
    {
    public:
        T* const* begin() const noexcept { return data; }
        T* const* end() const noexcept { return data + count; }
        int size() const noexcept { return count; }
        bool isEmpty() const noexcept { return count == 0; }
        T* operator[] (int index) const noexcept { return data[index]; }

    private:
        friend class TypedAudioItemList;
        ProcessingView (T* const* d, int n) noexcept : data (d), count (n) {}
        T* const* data;
        int count;
    };

    TypedAudioItemList() : processing (new ProcessingArray()) {}

    ~TypedAudioItemList() override
    {
        // Nothing may walk the items once the list is going away.
        {
            const juce::ScopedLock sl (getLock());
            delete processing.exchange (nullptr, std::memory_order_acq_rel);
        }
        AudioItemList::masterReference.clear();
        clearWeakReferences();
        deleteTypedItems();
    }

    /** The processing array; take getLock() first and keep it while walking. */
    ProcessingView getProcessingArray() const noexcept
    {
        if (auto* current = processing.load (std::memory_order_acquire))
            return ProcessingView (current->items.data(), current->count.load (std::memory_order_acquire));

        return ProcessingView (nullptr, 0);
    }

    const juce::Array<T*>& getTypedItems() const noexcept { return typedItems; }
    T* getTypedItem (int index) const { return typedItems[index]; }

    juce::String getItemTypeName() const override { return T::getStaticXmlTypeName(); }

    virtual void itemInserted (T*) {}
    virtual void itemRemoved (T*) {}

    bool acceptsItem (ListItem* item) const override { return dynamic_cast<T*> (item) != nullptr; }

    void insertItem (ListItem* item, int index) override
    {
        auto* typed = dynamic_cast<T*> (item);

        if (typed == nullptr || isMember (typed))
            return;

        AudioItemList::insertItem (typed, index);
        itemInserted (typed);
        updateActiveState (typed, false);
    }

    void removeItem (ListItem* item) override
    {
        // Found by address: an item leaving from its own destructor no longer is a T.
        const int index = indexOf (item);

        if (index < 0)
            return;

        auto* audio = getAudioItem (index);
        auto* typed = typedItems[index];
        const bool whole = dynamic_cast<T*> (item) != nullptr;

        updateActiveState (audio, true);
        AudioItemList::removeItem (item);

        if (whole)
            itemRemoved (typed);
    }

    /** Rebuilds the processing array in list order; an item that is not in the list is never
        added, and a removing one is left out. */
    void updateActiveState (AudioItem* item, bool removing) override
    {
        // while a stored list is read the set recomputes once at the end, and rebuilds then
        if (! removing && getMuteSoloSet().isHoldingUpdates())
            return;

        rebuildProcessingArray (removing ? item : nullptr);
    }

    void muteSoloChanged (const juce::Array<MuteSoloItem*>&) override { rebuildProcessingArray (nullptr); }

    bool isInterestedInDrop (DrovankTreeItemDragAndDropComponent* source) override;

    /** A dragged T moves to the end of this list (transaction "move") or is copied into it
        ("copy"): Alt copies, the right button asks; other drops load preset files. */
    void itemDropped (DrovankTreeItemDragAndDropComponent* source) override;

    /** The decision of a drop of an item: 1 move, 2 copy, 0 ask (right button). */
    static int dropActionFor (juce::ModifierKeys modifiers);

protected:
    void itemLinked (int index, AudioItem& item) override { typedItems.insert (index, dynamic_cast<T*> (&item)); }
    void itemUnlinked (int index) override { typedItems.remove (index); }
    void itemRelinked (int from, int to) override { typedItems.move (from, to); }

    void itemReordered (AudioItem& item) override
    {
        rebuildProcessingArray (nullptr);
        if (auto* typed = dynamic_cast<T*> (&item))
            itemMoved (typed);
    }

    /** A typed item changed its place in the list (it stayed in it). */
    virtual void itemMoved (T*) {}

private:
    struct ProcessingArray
    {
        std::vector<T*> items;
        std::atomic<int> count { 0 };
    };

    void rebuildProcessingArray (const AudioItem* leaving)
    {
        auto fresh = std::make_unique<ProcessingArray>();
        fresh->items.reserve ((size_t) typedItems.size());

        for (int i = 0; i < typedItems.size(); ++i)
        {
            auto* audio = getAudioItem (i);

            if (audio != nullptr && audio != leaving && audio->isAudible() && audio->isActive())
                fresh->items.push_back (typedItems.getUnchecked (i));
        }

        fresh->count.store ((int) fresh->items.size(), std::memory_order_release);

        ProcessingArray* old = nullptr;
        {
            const juce::ScopedLock sl (getLock());

            if (processing.load (std::memory_order_relaxed) == nullptr)
                return; // the list is being destroyed

            old = processing.exchange (fresh.release(), std::memory_order_acq_rel);
        }

        // No reader holds the old array once the swap has been made under the lock.
        delete old;
        sendChangeMessage();
    }

    void deleteTypedItems()
    {
        // nothing is left to recompute for
        getMuteSoloSet().holdUpdates();

        while (getNumItems() > 0)
        {
            auto* item = getItem (getNumItems() - 1);
            AudioItemList::removeItem (item);
            delete item;
        }
    }

    void performDrop (int action, AudioItem* dragged, VEXOHistory* history);

    juce::Array<T*> typedItems;
    std::atomic<ProcessingArray*> processing;
};

} // namespace pallvenor

#include "items/AudioItemList.inl"
