/*
 * Keeps the process-wide list of equaliser instances and tells others when it changes. A change is
 * made to the entries under the lock; the lock is then released, the listeners are called
 * synchronously and a change message follows for slower observers. Each entry pairs the instance
 * with a copy of its name, which refreshName() keeps current. Lookups by id or name search from
 * the end, so the last entry that matches wins.
 */
#include "eq/EQInstanceList.h"

namespace pallvenor
{
PALLVENOR_IMPLEMENT_SINGLETON (EQInstanceList)

EQInstanceList* getEQInstanceList() { return EQInstanceList::getInstance(); }

EQInstanceList::EQInstanceList() = default;

EQInstanceList::~EQInstanceList()
{
    clearSingletonInstance();

    // The instances belong to their hosts: an instance still listed at shutdown is only let go.
    juce::Array<Entry> remaining;

    {
        const juce::ScopedLock sl (lock);
        remaining.swapWith (entries);
    }

    for (int i = remaining.size(); --i >= 0;)
    {
        auto* instance = remaining.getReference (i).instance;
        instance->registered = false;

        // The set is a member of this list and is destroyed after this body, so the items have to
        // leave it here.
        if (auto* item = instance->getInstanceMuteSolo())
            item->setMuteSoloSet (nullptr);
    }
}

// The caller holds the lock, and the index is good only until it is released.
int EQInstanceList::indexOfLocked (const EQInstance* instance) const
{
    for (int i = entries.size(); --i >= 0;)
        if (entries.getReference (i).instance == instance)
            return i;

    return -1;
}

void EQInstanceList::insertItem (EQInstance* instance, int index)
{
    if (instance == nullptr)
        return;

    {
        const juce::ScopedLock sl (lock);

        // An instance already listed keeps its place, and neither the listeners nor the change
        // message are triggered.
        if (indexOfLocked (instance) >= 0)
            return;

        entries.insert (index, Entry { instance, instance->getName() });
        ++generation;
    }

    // Iterates over a copy because a callback may add or remove listeners; the contains() test
    // skips one that an earlier callback removed. The lock is already released, so audio threads
    // are not kept out while listeners run.
    const auto listenersNow = listeners;

    for (int i = listenersNow.size(); --i >= 0;)
        if (listeners.contains (listenersNow.getUnchecked (i)))
            listenersNow.getUnchecked (i)->instanceAdded (*this, *instance);

    sendChangeMessage();
}

void EQInstanceList::removeItem (EQInstance* instance)
{
    {
        // Waits for an audio thread that is copying this instance's side chain right now.
        const juce::ScopedLock sl (lock);
        const int index = indexOfLocked (instance);

        if (index < 0)
            return;

        entries.remove (index);
        ++generation;
    }

    const auto listenersNow = listeners;

    for (int i = listenersNow.size(); --i >= 0;)
        if (listeners.contains (listenersNow.getUnchecked (i)))
            listenersNow.getUnchecked (i)->instanceRemoved (*this, *instance);

    sendChangeMessage();
}

void EQInstanceList::tellIdChanged (EQInstance& instance, const juce::Uuid& previousId)
{
    // The generation stays as it is: a new id cannot alter a lookup by name, and findById() asks
    // the instances for their ids directly.
    const auto listenersNow = listeners;

    for (int i = listenersNow.size(); --i >= 0;)
        if (listeners.contains (listenersNow.getUnchecked (i)))
            listenersNow.getUnchecked (i)->instanceIdChanged (*this, instance, previousId);
}

EQInstance* EQInstanceList::getItem (int index) const
{
    const juce::ScopedLock sl (lock);
    return juce::isPositiveAndBelow (index, entries.size()) ? entries.getReference (index).instance : nullptr;
}

int EQInstanceList::size() const
{
    const juce::ScopedLock sl (lock);
    return entries.size();
}

int EQInstanceList::indexOf (const EQInstance* instance) const
{
    const juce::ScopedLock sl (lock);
    return indexOfLocked (instance);
}

juce::Array<EQInstance*> EQInstanceList::getAllItems() const
{
    juce::Array<EQInstance*> result;
    const juce::ScopedLock sl (lock);

    for (auto& entry : entries)
        result.add (entry.instance);

    return result;
}

EQInstance* EQInstanceList::findById (const juce::Uuid& id) const
{
    const juce::ScopedLock sl (lock);

    for (int i = entries.size(); --i >= 0;)
        if (entries.getReference (i).instance->getId() == id)
            return entries.getReference (i).instance;

    return nullptr;
}

EQInstance* EQInstanceList::findByName (const juce::String& name) const
{
    const juce::ScopedLock sl (lock);

    for (int i = entries.size(); --i >= 0;)
        if (entries.getReference (i).name == name)
            return entries.getReference (i).instance;

    return nullptr;
}

void EQInstanceList::refreshName (EQInstance& instance)
{
    // The name is fetched before the lock is taken, so the lock covers only the search and the
    // assignment.
    const auto name = instance.getName();
    const juce::ScopedLock sl (lock);
    const int index = indexOfLocked (&instance);

    if (index >= 0)
    {
        entries.getReference (index).name = name;
        ++generation;
    }
}

void EQInstanceList::addInstanceListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void EQInstanceList::removeInstanceListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

int EQInstanceList::getNumRows() { return size(); }

void EQInstanceList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (rowIsSelected)
        g.fillAll (juce::Colour (0xffff0000));

    if (auto* instance = getItem (row))
    {
        g.setColour (juce::Colours::black);
        // The 8 pixels are a margin of 4 on each side; a row 6 wide would give -2, which jmax
        // turns into 0.
        g.drawText (instance->getName(), 4, 0, juce::jmax (0, width - 8), height, juce::Justification::centredLeft);
    }

    if (width > 0)
        g.fillRect (0, height - 1, width, 1);
}
} // namespace pallvenor
