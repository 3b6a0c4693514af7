/*
 * Keeps an analyser's stored channels in step with an observer list, and keeps process-wide groups
 * of analysers by name. Channels read from XML are made through createItem, while the insert and
 * remove hooks pass changes on to the attached mirror, which broadcasts them. Settings, name
 * object and mirror are weak references, so the code here falls back to a default or does nothing
 * once they are gone. Each AnalyzerList guards its array with its own lock, and getAnalyzerList
 * finds or makes the list for a group name under a separate one.
 */
#include "analysis/Analyser.h"

namespace pallvenor
{
AnalyserChannel::AnalyserChannel (Analyser& ownerAnalyser) : analyser (&ownerAnalyser) {}

AnalyserChannel::~AnalyserChannel()
{
    // Weak references to this channel turn null before it leaves its list, so code run by the
    // removal cannot reach a half-destroyed channel through one.
    masterReference.clear();
    leaveOwnerList();
}

void AnalyserChannel::writeXmlContent (juce::XmlElement& element, int mode) const
{
    AudioItem::writeXmlContent (element, mode);
    element.setAttribute ("colour", colour.toString());
}

void AnalyserChannel::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    AudioItem::readXmlContent (element, mode, history);
    colour = juce::Colour::fromString (element.getStringAttribute ("colour"));
}

//==============================================================================
AnalyzerChannelList::~AnalyzerChannelList()
{
    masterReference.clear();
}

void AnalyzerChannelList::add (AnalyserChannel* channel)
{
    // A null or repeated channel returns early, so no change message is sent for it.
    if (channel == nullptr || channels.contains (channel))
        return;

    channels.add (channel);
    sendChangeMessage();
}

void AnalyzerChannelList::remove (AnalyserChannel* channel)
{
    // The pointer is only compared, not dereferenced. The message goes out even if the channel was
    // not listed.
    channels.removeAllInstancesOf (channel);
    sendChangeMessage();
}

//==============================================================================
Analyser::Analyser (AnalyserSettings& s) : settings (&s) {}

Analyser::~Analyser()
{
    masterReference.clear();
}

AnalyserChannel* Analyser::createChannel()
{
    return new AnalyserChannel (*this);
}

AudioItem* Analyser::createItem (const juce::XmlElement*)
{
    // A hostile element could name channels by the thousand.
    if (getNumItems() >= maxChannelsRead)
        return nullptr;

    // createChannel is virtual, so a derived analyser's own channel type is also used when
    // reading.
    return createChannel();
}

double Analyser::getReleaseFactor() const
{
    if (auto* s = settings.get())
        return s->getReleaseFactor();

    return 0.0;
}

int Analyser::getFftSize() const
{
    if (auto* s = settings.get())
        return s->getFftSize();

    return 0;
}

NamableObject& Analyser::getInstanceNameObject() const
{
    if (auto* named = instanceNameObject.get())
        return *named;

    // The cast lets this const getter return an object that readXmlContent can rename.
    return const_cast<Analyser&> (*this);
}

void Analyser::setInstanceNameObject (NamableObject* nameObject)
{
    instanceNameObject = nameObject;
}

// Only changes made after setChannelMirror reach the mirror; channels already present are not
// replayed.
void Analyser::itemInserted (AnalyserChannel* channel)
{
    if (auto* mirror = channelMirror.get())
        mirror->add (channel);
}

void Analyser::itemRemoved (AnalyserChannel* channel)
{
    if (auto* mirror = channelMirror.get())
        mirror->remove (channel);
}

void Analyser::writeXmlContent (juce::XmlElement& element, int mode) const
{
    element.setAttribute ("instanceName", getInstanceNameObject().getName());
    AudioItemList::writeXmlContent (element, mode);
}

void Analyser::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    // Held across the rename, the clearing and the refill, so a holder of getXmlLock does not meet
    // a half-read list.
    const juce::ScopedLock sl (xmlLock);
    auto& nameObject = getInstanceNameObject();
    nameObject.setName (element.getStringAttribute ("instanceName", nameObject.getName()));
    // Clearing first also matters for the limit in createItem, which counts items still in the
    // list: 10 old channels would leave room for only 54.
    deleteAllItemsNow();
    AudioItemList::readXmlContent (element, mode, history);
}

//==============================================================================
AnalyzerList::~AnalyzerList()
{
    masterReference.clear();
}

void AnalyzerList::add (Analyser* analyser)
{
    if (analyser == nullptr)
        return;

    {
        const juce::ScopedLock sl (lock);

        for (int i = analysers.size(); --i >= 0;)
        {
            auto* other = analysers.getUnchecked (i);

            // The newcomer gets the new id, so ids already used to find existing members stay
            // valid. Adding a member again skips itself and keeps its id.
            if (other != analyser && other->getId() == analyser->getId())
                analyser->renewId();
        }

        analysers.addIfNotAlreadyThere (analyser);
    }

    sendChangeMessage();
}

void AnalyzerList::remove (Analyser* analyser)
{
    {
        const juce::ScopedLock sl (lock);
        analysers.removeAllInstancesOf (analyser);
    }

    sendChangeMessage();
}

int AnalyzerList::size() const
{
    const juce::ScopedLock sl (lock);
    return analysers.size();
}

Analyser* AnalyzerList::getAnalyser (int index) const
{
    const juce::ScopedLock sl (lock);
    // The lock covers the lookup only, not the lifetime of the analyser returned.
    return analysers[index];
}

bool AnalyzerList::contains (const Analyser* analyser) const
{
    const juce::ScopedLock sl (lock);
    return analysers.contains (const_cast<Analyser*> (analyser));
}

juce::Array<Analyser*> AnalyzerList::getAnalysers() const
{
    const juce::ScopedLock sl (lock);
    return analysers;
}

Analyser* AnalyzerList::findAnalyser (const juce::Uuid& id) const
{
    const juce::ScopedLock sl (lock);

    for (auto* a : analysers)
        if (a->getId() == id)
            return a;

    return nullptr;
}

//==============================================================================
AnalyzerList* getAnalyzerList (const juce::String& groupName)
{
    // Hosts may build instances on several threads at once.
    struct Table
    {
        juce::CriticalSection lock;
        // Weak references, because JUCE deletes the lists at shutdown while this static table
        // lives on.
        juce::HashMap<juce::String, juce::WeakReference<AnalyzerList>> groups { 101 };
    };

    static Table table;
    const juce::ScopedLock sl (table.lock);

    // An unknown name and a deleted list both give null here, and both lead to a new list.
    if (auto* existing = table.groups[groupName].get())
        return existing;

    // Not freed here: DeletedAtShutdown takes care of that. The table lock is still held, so two
    // threads asking for the same new name get one list.
    auto* group = new AnalyzerList();
    table.groups.set (groupName, group);
    return group;
}
} // namespace pallvenor
