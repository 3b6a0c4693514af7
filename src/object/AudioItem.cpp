/*
 * Carries an item through its life in a list: attaching and preparing, copying, replacing by drop,
 * trashing, restoring and storing as XML. A move to the trash first records whether the item was
 * selected or current, then releases its resources but keeps the pointer to its former list.
 * Coming back uses those records to restore both states. Clients are told of changes through
 * setItem(), and the prepared flag keeps resource preparation and release paired.
 */
#include "object/AudioItem.h"

#include "object/AudioItemClient.h"
#include "object/AudioItemList.h"
#include "object/VEXOHistory.h"
#include "parameters/ParameterKinds.h"
#include "ui/AudioItemComp.h"
#include "ui/DrovankTreeItemDragAndDropComponent.h"

namespace pallvenor
{
AudioItem::AudioItem (const juce::String& initialName)
    : locked (std::make_unique<OnOffParameter> ("locked", false))
{
    // The name is a virtual base, built by the most derived class: set it here.
    if (initialName.isNotEmpty())
        SimpleNamableObject::setName (initialName, false);

    locked->setIconName ("lock");
}

AudioItem::~AudioItem()
{
    // Clients, editors and undo actions must see the item as gone.
    for (int i = clients.size(); --i >= 0;)
        if (auto* client = clients[i])
            client->clearItem();

    // With the list empty, an ownerListChanged() raised while leaving the owner list has no client
    // left to notify.
    clients.clear();
    masterReference.clear();

    // Leave the list while still an audio item, so the list finds and unlinks it whole.
    leaveOwnerList();

    locked.reset();
    setMuteSoloSet (nullptr);
}

//==============================================================================
void AudioItem::notifyClients()
{
    // A client may add or remove clients while it is called. The copy keeps the iteration stable,
    // and the contains() check skips clients that have left since.
    const auto snapshot = clients;

    for (int i = snapshot.size(); --i >= 0;)
        if (clients.contains (snapshot.getUnchecked (i)))
            snapshot.getUnchecked (i)->setItem (this, nullptr);
}

AudioItem* AudioItem::duplicateInto (AudioItemList* target, juce::UndoManager* history)
{
    // Copying goes through XML, so the duplicate carries just what writeXmlContent() stores.
    // Without a target the item's own list is used; with neither, the result is null.
    juce::XmlElement element (getXmlTagName());
    writeXmlContent (element, readmode::preset);

    auto* list = target != nullptr ? target : ownerAudioItemList.get();

    if (list == nullptr)
        return nullptr;

    // The callback below holds this local by reference, so it has to run before
    // createItemFromXmlAt() returns.
    const auto copyName = getName() + " copy";

    // The copy is a new object before anyone can see it in the list: never two items with one id.
    return list->createItemFromXmlAt (history, &element, readmode::copy, -1, [&copyName] (AudioItem& copy) {
        copy.renewId();
        copy.setName (copyName);
    });
}

//==============================================================================
void AudioItem::setActive (bool shouldBeActive)
{
    if (active == shouldBeActive)
        return;

    // Stored before the list is told, so the list already reads the new state.
    active = shouldBeActive;

    if (auto* list = ownerAudioItemList.get())
        list->updateActiveState (this, false);
}

void AudioItem::setMarked (bool shouldBeMarked)
{
    marked = shouldBeMarked;
    sendChangeMessage();
}

AudioItemList* AudioItem::getOwnerAudioItemList() const { return ownerAudioItemList.get(); }

void AudioItem::attachToList (AudioItemList* list)
{
    if (list == nullptr)
        return;

    // A reorder inside the same list keeps the item prepared: preparing again would run under
    // the lock the reorder holds.
    const bool sameListStillPrepared = ownerAudioItemList.get() == list && prepared;

    // The comparison above must be made before this assignment; afterwards the two lists would
    // always match and an item moved from another list would keep its old sample rate and block
    // size.
    ownerAudioItemList = list;
    setMuteSoloSet (&list->getMuteSoloSet());

    if (! sameListStillPrepared)
        prepareItem (list->getSampleRate(), list->getBlockSize());
}

void AudioItem::prepareItem (double sampleRate, int blockSize)
{
    prepareToPlay (sampleRate, blockSize);
    prepared = true;
}

void AudioItem::releaseItem()
{
    // Makes repeated releases harmless: releaseResources() runs once for each preparation.
    if (! prepared)
        return;

    prepared = false;
    releaseResources();
}

void AudioItem::selectOnlyInList()
{
    if (auto* list = ownerAudioItemList.get())
        list->selectItem (this);
}

void AudioItem::addClient (AudioItemClient* client)
{
    if (client != nullptr)
        clients.addIfNotAlreadyThere (client);
}

void AudioItem::removeClient (AudioItemClient* client)
{
    // Removing one match is enough, since addClient() refuses duplicates.
    clients.removeFirstMatchingValue (client);
}

bool AudioItem::isLocked() const { return locked->getValue() >= 0.5; }

//==============================================================================
void AudioItem::ownerListChanged (List* newOwner)
{
    if (ownerAudioItemList.get() != nullptr && dynamic_cast<TrashList*> (newOwner) != nullptr)
    {
        // The former list stays in ownerAudioItemList while the item lies in the trash, and the
        // early return leaves the clients without a further call.
        inTrash = true;
        setActiveState (false);
        return;
    }

    // Read before the flag is cleared, because the restoring below depends on it.
    const bool comingBack = inTrash;
    inTrash = false;
    ownerAudioItemList = dynamic_cast<AudioItemList*> (newOwner);

    // Also when an undo brings the item back, which moves it without announcing the move.
    if (comingBack && ownerAudioItemList.get() != nullptr)
    {
        if (currentBeforeTrash)
            returnToManager();

        if (selectedBeforeTrash)
            selectOnlyInList();
    }

    notifyClients();
}

void AudioItem::setActiveState (bool isActiveNow)
{
    // Only deactivation acts here; preparing is done when the item is attached to a list.
    if (! isActiveNow)
        releaseItem();
}

void AudioItem::aboutToBeTrashed (juce::UndoManager* history)
{
    const auto snapshot = clients;

    // Clients let go of the item and receive the history, so their change can join the same undo
    // step.
    for (int i = snapshot.size(); --i >= 0;)
        if (clients.contains (snapshot.getUnchecked (i)))
            snapshot.getUnchecked (i)->setItem (nullptr, history);
}

bool AudioItem::canBeDeleted() { return ! isLocked(); }

juce::Component* AudioItem::createItemComponent() { return new AudioItemComp (*this); }

void AudioItem::aboutToChangeList (List* newOwner, juce::UndoManager*)
{
    // Runs before the move, while selection and current state can still be asked. The inTrash test
    // keeps a second move into the trash from overwriting what was recorded, and withdrawing comes
    // last because it could change the answers.
    if (dynamic_cast<TrashList*> (newOwner) != nullptr && ! inTrash)
    {
        selectedBeforeTrash = isSelected();
        currentBeforeTrash = isCurrent();
        withdrawFromManager();
    }
}

bool AudioItem::isInterestedInDrop (DrovankTreeItemDragAndDropComponent* source)
{
    return source != nullptr && source->hasTagOfCategory (getXmlTagName());
}

void AudioItem::itemDropped (DrovankTreeItemDragAndDropComponent* source)
{
    auto* list = ownerAudioItemList.get();

    // A trashed item still knows its former list but is owned by the trash, so the two differ and
    // the drop is ignored.
    if (source == nullptr || list == nullptr || getOwnerList() != list)
        return;

    // Dropping an item onto itself replaces nothing.
    if (dynamic_cast<AudioItem*> (source->getFirstDraggedObject()) == this)
        return;

    auto element = source->getTagValueAsXml (getXmlTagName());

    if (element == nullptr)
        return;

    auto* history = source->getHistory();
    // Taken before the item goes to the trash, since afterwards its index no longer tells its
    // place in this list.
    const int index = getIndex();

    if (history != nullptr)
        history->beginNewTransaction ("replace " + getName());

    // Nothing after this call touches the item's own members; the callback captures the list, not
    // this.
    moveToTrash (history);

    const auto draggedObjects = source->getDraggedObjects();

    // The replacement takes this item's place in the same transaction, so one undo restores the
    // list; it gets a fresh id when its stored one is still in use.
    list->createItemFromXmlAt (history, element.get(), readmode::hostState, index, [list, &draggedObjects] (AudioItem& replacement) {
        // An id counts as taken if the list holds it or a dragged object has it, so an object
        // dragged from elsewhere keeps its id to itself.
        bool taken = list->findItemById (replacement.getId()) != nullptr;

        for (auto* object : draggedObjects)
            if (auto* dragged = dynamic_cast<AudioItem*> (object))
                taken = taken || dragged->getId() == replacement.getId();

        if (taken)
            replacement.renewId();
    });
}

bool AudioItem::acceptsTaggedItem (const TaggedItemBase& tag)
{
    return tag.getTagCategory() == getXmlTypeName();
}

Preset* AudioItem::createPreset (PresetListBase*, int)
{
    return nullptr;
}

//==============================================================================
void AudioItem::writeXmlContent (juce::XmlElement& element, int mode) const
{
    MuteSoloItem::writeXmlContent (element, mode);
    element.setAttribute ("name", getName());
    element.setAttribute ("id", getIdText());
}

void AudioItem::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    MuteSoloItem::readXmlContent (element, mode, history);

    setName (element.getStringAttribute ("name", getName()));

    juce::Uuid storedId;

    // The item keeps its present id when the stored one is absent, can't be parsed or is the same.
    // The parse must precede the comparison because it fills storedId.
    if (element.hasAttribute ("id") && parseIdText (element.getStringAttribute ("id"), storedId) && storedId != getId())
        setId (storedId);

    sendChangeMessage();
}

} // namespace pallvenor
