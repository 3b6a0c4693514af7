#include "items/AudioItem.h"

#include "object/Preset.h"
#include "items/AudioItemClient.h"
#include "items/AudioItemEditors.h"
#include "items/AudioItemList.h"
#include "object/VEXOHistory.h"
#include "parameters/ParameterKinds.h"
#include "object/DrovankTreeItemDragAndDropComponent.h"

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
    const auto snapshot = clients;

    for (int i = snapshot.size(); --i >= 0;)
        if (clients.contains (snapshot.getUnchecked (i)))
            snapshot.getUnchecked (i)->setItem (this, nullptr);
}

AudioItem* AudioItem::duplicateInto (AudioItemList* target, juce::UndoManager* history)
{
    juce::XmlElement element (getXmlTagName());
    writeXmlContent (element, readmode::preset);

    auto* list = target != nullptr ? target : ownerAudioItemList.get();

    if (list == nullptr)
        return nullptr;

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

    // A reorder inside the same list never prepares: it runs under the lock the audio side
    // waits on, and an item of a released list stays released until the list is prepared.
    // An item coming back from the trash still names this list, but was released there.
    const bool reorder = ownerAudioItemList.get() == list && ! inTrash;

    ownerAudioItemList = list;
    setMuteSoloSet (&list->getMuteSoloSet());

    if (! reorder)
        prepareItem (list->getSampleRate(), list->getBlockSize());
}

void AudioItem::prepareItem (double sampleRate, int blockSize)
{
    prepareToPlay (sampleRate, blockSize);
    prepared = true;
}

void AudioItem::releaseItem()
{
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
    clients.removeFirstMatchingValue (client);
}

bool AudioItem::isLocked() const { return locked->getValue() >= 0.5; }

//==============================================================================
void AudioItem::ownerListChanged (List* newOwner)
{
    if (ownerAudioItemList.get() != nullptr && dynamic_cast<TrashList*> (newOwner) != nullptr)
    {
        inTrash = true;
        setActiveState (false);
        return;
    }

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
    if (! isActiveNow)
        releaseItem();
}

void AudioItem::aboutToBeTrashed (juce::UndoManager* history)
{
    const auto snapshot = clients;

    for (int i = snapshot.size(); --i >= 0;)
        if (clients.contains (snapshot.getUnchecked (i)))
            snapshot.getUnchecked (i)->setItem (nullptr, history);
}

bool AudioItem::canBeDeleted() { return ! isLocked(); }

juce::Component* AudioItem::createItemComponent() { return AudioItemEditors::createComponent (*this); }

juce::Component* AudioItem::getItemEditor (juce::Component*) { return AudioItemEditors::createComponent (*this); }

void AudioItem::aboutToChangeList (List* newOwner, juce::UndoManager*)
{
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

    if (source == nullptr || list == nullptr || getOwnerList() != list)
        return;

    // Dropping an item onto itself replaces nothing.
    if (dynamic_cast<AudioItem*> (source->getFirstDraggedObject()) == this)
        return;

    auto element = source->getTagValueAsXml (getXmlTagName());

    // Only the stored form of an item of this kind replaces it.
    if (element == nullptr || element->getTagName() != getXmlTagName())
        return;

    auto* history = source->getHistory();
    const int index = getIndex();

    if (history != nullptr)
        history->beginNewTransaction ("replace " + getName());

    const auto draggedObjects = source->getDraggedObjects();
    juce::WeakReference<AudioItem> self (this);

    // The replacement comes first, in the same transaction, at this item's place: one undo
    // restores the list, and an element the list cannot make an item of removes nothing. It gets
    // a fresh id when a dragged item still uses the stored one.
    auto* replacement = list->createItemFromXmlAt (history, element.get(), readmode::hostState, index,
                                                   [&draggedObjects] (AudioItem& made) {
                                                       for (auto* object : draggedObjects)
                                                           if (auto* dragged = dynamic_cast<AudioItem*> (object))
                                                               if (dragged->getId() == made.getId())
                                                                   made.renewId();
                                                   });

    if (replacement != nullptr && self.get() != nullptr)
        moveToTrash (history);
}

bool AudioItem::acceptsTaggedItem (const TaggedItemBase& tag)
{
    return tag.getTagCategory() == getXmlTypeName();
}

Preset* AudioItem::createPreset (PresetListBase*, int mode)
{
    std::unique_ptr<juce::XmlElement> element (createXmlElement());
    auto* preset = new Preset (*element);
    writeXmlContent (*preset, mode);
    return preset;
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

    if (element.hasAttribute ("id") && parseIdText (element.getStringAttribute ("id"), storedId) && storedId != getId())
        setId (storedId);

    sendChangeMessage();
}

} // namespace pallvenor
