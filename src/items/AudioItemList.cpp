/*
 * Keeps an owning list of audio items in two arrays that hold the same items at the same indexes,
 * with a set beside them for quick membership tests. Items made from a state, a preset, the menu
 * or a drop pass through createItemFromXmlAt, which reads them, gives them a free id and moves
 * them into the list. insertItem, removeItem and moveItem change the arrays under the list's lock
 * and tell listeners after it is released. Bulk reads and deletions hold the mute/solo set and
 * recompute once at the end.
 */
#include "items/AudioItemList.h"

#include "object/Preset.h"
#include "object/VEXOHistory.h"
#include "object/XmlHelpers.h"
#include "object/DrovankTreeItemDragAndDropComponent.h"
#include "services/DialogSeam.h"
#include "services/MenuSeam.h"
#include "services/LookSeam.h"

#include <map>

namespace pallvenor
{
namespace
{
/** Holds a set's recomputations and runs one when it lets go. */
struct OneRecomputation
{
    explicit OneRecomputation (MuteSoloSet& s) : set (s) { set.holdUpdates(); }

    ~OneRecomputation()
    {
        // Runs while the hold is still in place. Being in a destructor, it also happens on an
        // early return from the guarded scope.
        set.handleAsyncUpdate();
        set.releaseUpdates();
    }

    MuteSoloSet& set;
};

/** Holds a set's recomputations while its items go away: none is wanted for what is left. */
struct HeldRecomputations
{
    explicit HeldRecomputations (MuteSoloSet& s) : set (s) { set.holdUpdates(); }
    ~HeldRecomputations() { set.releaseUpdates(); }

    MuteSoloSet& set;
};
} // namespace

AudioItemList::AudioItemList() : muteSoloSet (std::make_unique<MuteSoloSet>())
{
    muteSoloSet->addListener (this);
}

AudioItemList::~AudioItemList()
{
    // Items going away must not reach back into the list or recompute a set that tells it.
    masterReference.clear();
    // From here on a pending menu answer or a preset loop that holds a weak reference to the list
    // gets null and stops.
    clearWeakReferences();
    muteSoloSet->removeListener (this);
    // Must come before the set is reset, because the guard inside dereferences the set.
    deleteItemsForDestruction();
    muteSoloSet.reset();
}

void AudioItemList::deleteItemsForDestruction()
{
    const HeldRecomputations held (*muteSoloSet);

    while (! items.isEmpty())
    {
        // Taken from the end so that nothing shifts. The item is out of all containers and has no
        // owner before it is deleted. For a TypedAudioItemList the derived destructor has already
        // emptied the list, so the loop finds nothing.
        auto* item = items.removeAndReturn (items.size() - 1);
        audioItems.removeLast();
        members.erase (item);
        setOwnerOf (*item, nullptr);
        delete item;
    }
}

//==============================================================================
void AudioItemList::selectItem (AudioItem* item)
{
    if (item != nullptr)
        selection.selectOnly (item);
    else
        selection.deselectAll();
}

bool AudioItemList::isItemElement (const juce::XmlElement& element) const
{
    return element.getTagName() != "selecteditems";
}

juce::String AudioItemList::getItemTypeName() const
{
    return AudioItem::getStaticXmlTypeName();
}

AudioItem* AudioItemList::getFirstSelectedItem() const
{
    const auto& selected = selection.getItemArray();

    for (auto* item : selected)
        if (auto* audio = dynamic_cast<AudioItem*> (item))
            return audio;

    return nullptr;
}

AudioItem* AudioItemList::findItemById (const juce::Uuid& identity) const
{
    for (int i = audioItems.size(); --i >= 0;)
        if (audioItems.getUnchecked (i)->getId() == identity)
            return audioItems.getUnchecked (i);

    return nullptr;
}

AudioItem* AudioItemList::getDefaultItem() const
{
    // An empty list gives null even when an item is required, as getFirst of an empty array
    // returns a null pointer.
    return itemRequired ? audioItems.getFirst() : nullptr;
}

void AudioItemList::prepareToPlay (double newSampleRate, int newBlockSize)
{
    // Stored first, so getSampleRate and getBlockSize already answer with the new values while the
    // items prepare.
    sampleRate = newSampleRate;
    blockSize = newBlockSize;

    for (int i = audioItems.size(); --i >= 0;)
        audioItems.getUnchecked (i)->prepareItem (newSampleRate, newBlockSize);
}

void AudioItemList::releaseResources()
{
    for (int i = audioItems.size(); --i >= 0;)
        audioItems.getUnchecked (i)->releaseItem();
}

AudioItem* AudioItemList::createItemFromXmlAt (juce::UndoManager* history, const juce::XmlElement* xml, int mode,
                                               int index, const ItemPreparer& prepare)
{
    // a full list takes no more, whether the item comes from a state, a preset, a paste or a drop
    if (audioItems.size() >= getMaxNumItemsRead())
        return nullptr;

    auto* item = createItem (xml);

    if (item == nullptr)
        return nullptr;

    // Content is read while the item is still outside the list. Without xml it stays as createItem
    // made it.
    if (xml != nullptr)
        item->readXmlContent (*xml, mode, history);

    // Runs after reading, so its changes win over the stored values, and before the id check, so
    // an id it sets is checked too.
    if (prepare != nullptr)
        prepare (*item);

    // Two items of one list never share an id: lookups and references by id would find the
    // wrong one. A preset dropped twice, or a state read next to a locked item, would do that.
    const auto isTaken = [this] (const juce::Uuid& id)
    {
        // During readXmlContent the ids are looked up in a set; at other times the list is walked.
        return idsWhileReading != nullptr ? idsWhileReading->count (id) != 0 : findItemById (id) != nullptr;
    };

    while (isTaken (item->getId()))
        item->renewId();

    item->moveToList (this, index, history);

    // The owner list is the sign that the item was taken. Without one it still belongs to this
    // method, which has to delete it.
    if (item->getOwnerList() == nullptr)
    {
        delete item;
        return nullptr;
    }

    // Recorded so that a later stored item with the same id is given a new one.
    if (idsWhileReading != nullptr)
        idsWhileReading->insert (item->getId());

    return item;
}

AudioItem* AudioItemList::createItemFromXml (juce::UndoManager* history, const juce::XmlElement* xml, int mode)
{
    // The index -1 lies outside the list, which insertItem treats as the end.
    return createItemFromXmlAt (history, xml, mode, -1, {});
}

//==============================================================================
juce::PopupMenu AudioItemList::createChooseMenu (AudioItem* current) const
{
    juce::PopupMenu menu;

    // Ids start at 3 because 0 is a dismissed menu, 1 is "new" and 2 is "none". Three items appear
    // from top to bottom with the ids 5, 4 and 3.
    for (int i = audioItems.size(); --i >= 0;)
    {
        auto* item = audioItems.getUnchecked (i);
        menu.addItem (i + 3, item->getName(), true, item == current);
    }

    if (! itemRequired)
        menu.addItem (2, "none", true, current == nullptr);

    menu.addSeparator();
    menu.addItem (1, "new");
    return menu;
}

AudioItem* AudioItemList::itemForChooseResult (int result, AudioItem* current)
{
    if (result == 0)
        return current;

    // A full list makes no item, so "new" can give null as well.
    if (result == 1)
        return createItemFromXml (nullptr, nullptr, readmode::hostState);

    if (result == 2)
        return nullptr;

    // A result of 5 is index 2. An index past the end gives null, not an error.
    return audioItems[result - 3];
}

void AudioItemList::chooseItem (AudioItem* current, std::function<void (AudioItem*)> onChosen)
{
    // The callback may run after the list or the current item has been deleted, so it holds both
    // weakly.
    juce::WeakReference<AudioItemList> self (this);
    juce::WeakReference<AudioItem> weakCurrent (current);

    MenuSeam::show (createChooseMenu (current), juce::PopupMenu::Options(),
                    [self, weakCurrent, onChosen] (int result) {
                        auto* list = self.get();

                        // Without the list onChosen is not called at all.
                        if (list == nullptr)
                            return;

                        // If the current item has gone meanwhile, dismissing the menu hands on
                        // null.
                        auto* chosen = list->itemForChooseResult (result, weakCurrent.get());

                        if (onChosen != nullptr)
                            onChosen (chosen);
                    });
}

void AudioItemList::setAllMuted (bool shouldBeMuted)
{
    // The calls may change the list, so a copy is walked, and an item is touched only if its
    // pointer is still in the list.
    const auto snapshot = audioItems;

    for (int i = snapshot.size(); --i >= 0;)
        if (audioItems.contains (snapshot.getUnchecked (i)))
            snapshot.getUnchecked (i)->setMuted (shouldBeMuted);
}

void AudioItemList::setAllSoloed (bool shouldBeSoloed)
{
    const auto snapshot = audioItems;

    for (int i = snapshot.size(); --i >= 0;)
        if (audioItems.contains (snapshot.getUnchecked (i)))
            snapshot.getUnchecked (i)->setSoloed (shouldBeSoloed);
}

//==============================================================================
bool AudioItemList::acceptsItem (ListItem* item) const
{
    return dynamic_cast<AudioItem*> (item) != nullptr;
}

void AudioItemList::insertItem (ListItem* item, int index)
{
    auto* audio = dynamic_cast<AudioItem*> (item);

    // An item of another class, or one already in the list, is ignored without telling anyone.
    if (audio == nullptr || members.count (item) != 0)
        return;

    // Recorded before attaching, so a second insertion of the same item made meanwhile returns
    // above.
    members.insert (item);

    // Preparing may allocate or start threads: done before the lock the audio side waits on.
    audio->attachToList (this);

    {
        const juce::ScopedLock sl (getLock());
        // With three items, index 1 inserts before the second one, while 3 and -1 both append.
        const int at = juce::isPositiveAndBelow (index, items.size()) ? index : items.size();
        items.insert (at, item);
        audioItems.insert (at, audio);
        // Parallel arrays of a derived list change under the same lock, so a reader holding it
        // finds them all in step.
        itemLinked (at, *audio);
    }

    callItemAdded (item);
    sendChangeMessage();
}

void AudioItemList::removeItem (ListItem* item)
{
    // The search compares addresses only, so it also works for an item that is leaving from its
    // own destructor.
    const int index = indexOf (item);

    if (index < 0)
        return;

    // Fetched before the arrays change, since the index means another item afterwards. The item is
    // not deleted here; that is left to the caller.
    auto* audio = audioItems.getUnchecked (index);
    members.erase (item);

    {
        const juce::ScopedLock sl (getLock());
        items.remove (index);
        audioItems.remove (index);
        itemUnlinked (index);
    }

    audio->setMuteSoloSet (nullptr);
    selection.deselect (item);
    callItemRemoved (item);
    sendChangeMessage();
}

void AudioItemList::moveItem (ListItem* item, int index)
{
    const int from = indexOf (item);

    if (from < 0)
        return;

    auto* audio = audioItems.getUnchecked (from);
    const int last = items.size() - 1;
    // With four items the last index is 3, so 1 stays 1, while 3, 9 and -1 all become 3.
    const int to = juce::isPositiveAndBelow (index, last) ? index : last;

    if (to != from)
    {
        // within the arrays' storage: nothing is allocated under the lock
        const juce::ScopedLock sl (getLock());
        items.move (from, to);
        audioItems.move (from, to);
        itemRelinked (from, to);
    }

    // This and the calls below also run when the position did not change.
    itemReordered (*audio);
    callItemRemoved (item);
    callItemAdded (item);
    sendChangeMessage();
}

void AudioItemList::deleteAllItemsNow()
{
    // Cleared at once, so the removals below find nothing left to deselect.
    selection.deselectAll();
    const OneRecomputation once (*muteSoloSet);

    while (getNumItems() > 0)
    {
        auto* item = getItem (getNumItems() - 1);
        // Virtual, so a typed list first swaps in a processing array without the item. Deleting it
        // earlier would leave a dangling pointer there for the audio code. Removals rebuild that
        // array even while the set is held.
        removeItem (item);
        setOwnerOf (*item, nullptr);
        delete item;
    }

    sendChangeMessage();
}

ListItem* AudioItemList::createNewItem (juce::UndoManager* history)
{
    // Nothing was performed when no item results, so nothing is undone either: undoing "the
    // current transaction" then would take back the user's previous edit.
    auto* item = createItemFromXml (history, nullptr, readmode::hostState);

    if (item == nullptr)
        return nullptr;

    item->itemCreatedForUser();
    selectItem (item);
    return item;
}

int AudioItemList::indexOf (ListItem* item) const
{
    // items leave from the last one and reads append: searched from the end, not at all for a stranger
    if (members.count (item) == 0)
        return -1;

    for (int i = items.size(); --i >= 0;)
        if (items.getUnchecked (i) == item)
            return i;

    // Reached for an item that is a member but not yet in the arrays, as while insertItem attaches
    // it.
    return -1;
}

void AudioItemList::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    // each item leaving or joining would recompute the whole set, and rebuild the processing array
    const OneRecomputation once (*muteSoloSet);
    // Comes before the ids are collected, so only items that could not be deleted count as kept.
    deleteAllItems (history);

    // what is left stays: the stored form of such an item is that item, not another one beside it
    std::map<juce::Uuid, AudioItem*> kept;
    std::set<juce::Uuid> ids;

    for (auto* item : audioItems)
    {
        kept.emplace (item->getId(), item);
        ids.insert (item->getId());
    }

    // Declared after ids, so the pointer is reset before the set it points to goes away, however
    // the method is left.
    const juce::ScopedValueSetter<std::set<juce::Uuid>*> reading (idsWhileReading, &ids);
    const int limit = getMaxNumItemsRead();

    for (auto* child : element.getChildIterator())
    {
        if (child->isTextElement() || ! isItemElement (*child))
            continue;

        juce::Uuid storedId;

        if (parseIdText (child->getStringAttribute ("id"), storedId))
        {
            if (auto found = kept.find (storedId); found != kept.end())
            {
                if (mode == readmode::hostState)
                    found->second->readXmlContent (*child, mode, history);

                // One stored element is matched to a kept item only once. A second element with
                // that id becomes an item of its own, and gets a new id because the old one is
                // still in ids.
                kept.erase (found);
                continue;
            }
        }

        // Kept items count too: with a limit of 8 and two of them, six more can be created.
        if (getNumItems() >= limit)
            break;

        createItemFromXml (history, child, mode);
    }

    selection.deselectAll();

    if (mode == readmode::hostState)
    {
        if (auto* stored = findChildExact (element, "selecteditems"))
        {
            // each index once: a selection grows by a search of what it holds
            std::set<int> chosen;

            for (auto* entry : stored->getChildIterator())
            {
                const int index = entry->getIntAttribute ("value", 0);

                // Indexes outside the list give null and are skipped. In a list of three, the
                // stored values 1, 1 and 9 select just the second item.
                if (auto* item = audioItems[index]; item != nullptr && chosen.insert (index).second)
                    selection.addToSelection (item);
            }
        }
    }

    sendChangeMessage();
}

//==============================================================================
void AudioItemList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    auto* item = audioItems[row];

    if (item == nullptr)
        return;

    if (rowIsSelected)
        if (auto* look = LookSeam::getProvider())
            g.fillAll (look->getHighlightColour());

    g.setColour (juce::Colours::white);
    g.drawText (juce::String (row) + " " + item->getName(), 0, 0, width, height, juce::Justification::centredLeft);
}

juce::Component* AudioItemList::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // The list box hands over the old component, which must be deleted or returned. It is replaced
    // on each call, and null is fine for delete.
    delete existing;

    if (auto* item = audioItems[row])
        return item->createItemComponent();

    return nullptr;
}

void AudioItemList::selectedRowsChanged (int lastRowSelected)
{
    // A list box reports -1 when no row is selected; that finds no item and leaves the selection
    // as it is.
    if (auto* item = audioItems[lastRowSelected])
        selectItem (item);
}

bool AudioItemList::acceptsTaggedItem (const TaggedItemBase& tag)
{
    return tag.getTagCategory() == getItemTypeName();
}

bool AudioItemList::isInterestedInDrop (DrovankTreeItemDragAndDropComponent* source)
{
    if (source == nullptr)
        return false;

    // One matching tag is enough. Dragged files are not considered here.
    for (auto* tag : source->getDraggedTaggedItems())
        if (acceptsTaggedItem (*tag))
            return true;

    return false;
}

void AudioItemList::itemDropped (DrovankTreeItemDragAndDropComponent* source)
{
    loadDroppedPresetFiles (source);
}

void AudioItemList::loadDroppedPresetFiles (DrovankTreeItemDragAndDropComponent* source)
{
    if (source == nullptr)
        return;

    juce::WeakReference<AudioItemList> self (this);

    for (auto* tag : source->getDraggedTaggedItems())
    {
        if (self.get() == nullptr)
            return;

        if (tag->getTagCategory() != getItemTypeName())
            continue;

        // A relative path becomes the empty File and is not resolved against the current
        // directory.
        const juce::File file (juce::File::isAbsolutePath (tag->getTagValue()) ? tag->getTagValue() : juce::String());
        auto element = Preset::readFile (file);

        // A file of another kind of object is not read as an item of this list.
        if (element == nullptr || element->getTagName() != getItemTypeName())
            continue;

        auto* history = source->getHistory();

        // Begun only once the file has proved readable, so a skipped file starts no transaction
        // and each loaded preset can be undone alone.
        if (history != nullptr)
            history->beginNewTransaction ("load preset");

        createItemFromXml (history, element.get(), readmode::preset);
    }

    const auto problems = loadPresetFiles (source->getDraggedFiles(), source->getHistory());

    if (! problems.isEmpty())
        DialogSeam::inform ("load preset", problems.joinIntoString ("\n"));
}

juce::StringArray AudioItemList::loadPresetFiles (const juce::StringArray& paths, VEXOHistory* history)
{
    juce::StringArray problems;
    juce::WeakReference<AudioItemList> self (this);

    for (auto& path : paths)
    {
        if (self.get() == nullptr)
            break;

        const juce::File file (juce::File::isAbsolutePath (path) ? path : juce::String());
        // An absolute path is shown by its file name, any other as it was given. The latter then
        // ends in "no such file", as the empty File does not exist.
        const auto shown = file == juce::File() ? path : file.getFileName();

        if (! file.exists())
        {
            problems.add (shown + ": no such file");
            continue;
        }

        // A folder passes the exists test above, so it needs its own.
        if (file.isDirectory())
        {
            problems.add (shown + " is a folder, not a preset file");
            continue;
        }

        auto element = Preset::readFile (file);

        // The root tag decides, not the file's name or extension.
        if (element == nullptr || element->getTagName() != getItemTypeName())
        {
            problems.add (shown + " is not a preset of " + getItemTypeName());
            continue;
        }

        if (history != nullptr)
            history->beginNewTransaction ("load preset");

        // A full list ends up here, as does an item the list did not take.
        if (createItemFromXml (history, element.get(), readmode::preset) == nullptr)
            problems.add (shown + " could not be loaded");
    }

    return problems;
}

} // namespace pallvenor
