/*
 * Links a client and an item in both directions: the client holds the item weakly, and the item
 * lists the client so that its destructor can call clearItem(). setItem() either re-points at once
 * or performs an undoable action that ends in setItemDirect(). Reading stored XML refreshes the
 * current item, or finds or creates one and passes it to setItem().
 */
#include "items/AudioItemClient.h"

#include "items/AudioItem.h"
#include "items/AudioItemList.h"

namespace pallvenor
{
AudioItemClient::AudioItemClient (AudioItemList* listToUse) : list (listToUse) {}

AudioItemClient::~AudioItemClient()
{
    // From here on weak references to this client read null, including those held by undo actions.
    masterReference.clear();

    if (auto* current = item.get())
    {
        current->removeClient (this);
        current->sendChangeMessage();
    }

    item = nullptr;
    list = nullptr;
}

void AudioItemClient::setItem (AudioItem* newItem, juce::UndoManager* history)
{
    if (newItem == item.get())
        return;

    // The action's constructor records the current item as its undo target, so it must be built
    // before the reference moves.
    if (history != nullptr)
        history->perform (new AudioItemClientItemChangeAction (this, newItem));
    else
        setItemDirect (newItem);
}

void AudioItemClient::setItemDirect (AudioItem* newItem)
{
    auto* old = item.get();

    // Checked again because undo and redo come here without passing through setItem().
    if (newItem == old)
        return;

    if (old != nullptr)
    {
        old->removeClient (this);
        old->sendChangeMessage();
    }

    item = newItem;

    if (newItem != nullptr)
    {
        newItem->addClient (this);
        newItem->sendChangeMessage();
    }

    itemChanged();
    callListeners (newItem);
    sendChangeMessage();
}

void AudioItemClient::callListeners (AudioItem* newItem)
{
    // A listener may delete this client or remove another listener, so the loop walks a copy,
    // stops once the client is gone and skips entries no longer registered.
    juce::WeakReference<AudioItemClient> self (this);
    const auto snapshot = listeners;

    for (auto* listener : snapshot)
    {
        if (self.get() == nullptr)
            return;

        if (listeners.contains (listener))
            listener->itemChanged (this, newItem);
    }
}

juce::XmlElement* AudioItemClient::getContentXml (const juce::XmlElement& element) const
{
    return element.getFirstChildElement();
}

void AudioItemClient::clearItem()
{
    // No removeClient() here: the dying item is walking its client array and empties it
    // afterwards.
    item = nullptr;
    itemChanged();

    // Listeners that kept the item from an earlier call must hear that it is gone.
    callListeners (nullptr);
    sendChangeMessage();
}

AudioItem* AudioItemClient::getItem() const { return item.get(); }

void AudioItemClient::setList (AudioItemList* listToUse) { list = listToUse; }
AudioItemList* AudioItemClient::getList() const { return list.get(); }

void AudioItemClient::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void AudioItemClient::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

void AudioItemClient::writeXmlContent (juce::XmlElement& element, int mode) const
{
    XmlAble::writeXmlContent (element, mode);

    if (auto* current = item.get())
    {
        // This element is what getContentXml() later finds as the first child. A client without an
        // item writes neither a copy nor a "refid".
        current->writeXml (element, mode);
        element.setAttribute ("refid", current->getIdText());
    }
}

void AudioItemClient::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    XmlAble::readXmlContent (element, mode, history);

    auto* copy = getContentXml (element);

    if (auto* current = item.get(); current != nullptr && mode == readmode::refreshReference)
    {
        // Without a stored copy there is nothing to refresh from.
        if (copy != nullptr)
            current->readXmlContent (*copy, readmode::refreshReference, history);

        return;
    }

    auto* itemList = list.get();
    AudioItem* found = nullptr;
    juce::Uuid storedId;

    if (itemList != nullptr && element.hasAttribute ("refid")
        && parseIdText (element.getStringAttribute ("refid"), storedId))
    {
        found = itemList->findItemById (storedId);

        // In other modes a match does not end the read: with readmode::copy and the stored id
        // still in the list, a new item is made below and found is kept only as the fallback.
        if (found != nullptr && (mode == readmode::hostState || mode == readmode::likeHostState))
        {
            setItem (found, history);
            return;
        }
    }

    AudioItem* created = nullptr;

    // The new id keeps the created item distinct from one in the list that still has the stored
    // id.
    if (copy != nullptr && itemList != nullptr)
        created = itemList->createItemFromXmlAt (history, copy, mode, -1, [] (AudioItem& fresh) { fresh.renewId(); });

    // When nothing was created or found, this passes null and so clears the reference.
    setItem (created != nullptr ? created : found, history);
}

//==============================================================================
AudioItemClientItemChangeAction::AudioItemClientItemChangeAction (AudioItemClient* c, AudioItem* newTarget)
    : client (c),
      oldItem (c != nullptr ? c->getItem() : nullptr),
      newItem (newTarget)
{
}

bool AudioItemClientItemChangeAction::perform()
{
    if (auto* c = client.get())
    {
        c->setItemDirect (newItem.get());
        return true;
    }

    return false;
}

bool AudioItemClientItemChangeAction::undo()
{
    if (auto* c = client.get())
    {
        c->setItemDirect (oldItem.get());
        return true;
    }

    return false;
}

} // namespace pallvenor
