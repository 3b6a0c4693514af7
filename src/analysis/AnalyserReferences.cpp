/*
 * Keeps a list of weak references to analysers in step with their group and saves and restores it
 * as XML. Construction, reading XML and change messages from the group or an analyser lead to
 * rebuild(), which makes the master and then matches the group's analysers by id with list items
 * and stored elements. Messages travel upwards: an analyser or its name object reports to its
 * reference, which refreshes its name and id and hands the source to the list, which sends a
 * change message of its own. For drawing, getClients() combines a reference's target with the
 * settings of the list's own analyser.
 */
#include "analysis/AnalyserReferences.h"

#include "analysis/StereoAnalyzer.h"
#include "analysis/AnalyserDisplays.h"
#include "services/ModifierSeam.h"

#include <set>

namespace pallvenor
{
AnalyserReference::AnalyserReference() = default;

AnalyserReference::~AnalyserReference()
{
    // Weak pointers to this object read null from here on, so nobody reaches a half-destroyed
    // reference through one.
    masterReference.clear();
    stopListening();
}

void AnalyserReference::stopListening()
{
    if (auto* named = targetName.get())
        named->removeChangeListener (this);

    if (auto* current = target.get())
        current->removeChangeListener (this);
}

void AnalyserReference::setAnalyser (Analyser* analyser)
{
    // Returning early also keeps this listener from being taken off and added again when rebuild()
    // passes an analyser that is already attached.
    if (analyser == target.get())
        return;

    stopListening();
    target = analyser;
    targetName = nullptr;

    // Detaching leaves idText as it was, so findReferenceFor() can still match this reference when
    // an analyser with that id turns up.
    if (analyser == nullptr)
        return;

    auto& nameObject = analyser->getInstanceNameObject();
    targetName = &nameObject;
    nameObject.addChangeListener (this);
    analyser->addChangeListener (this);
    // Called directly so that name and id are right at once instead of after the next message.
    // With an owner set, this also runs the list's callback before setAnalyser() returns.
    changeListenerCallback (analyser);
}

void AnalyserReference::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* current = target.get();

    if (current != nullptr)
    {
        setName (current->getInstanceNameObject().getName());

        // The id is taken over only when the analyser itself reports; a message from its name
        // object refreshes just the name.
        if (source == current && idText != current->getIdText())
            idText = current->getIdText();
    }

    if (auto* list = owner.get())
        list->changeListenerCallback (source);
}

void AnalyserReference::nameChanged()
{
    if (auto* current = target.get())
        current->getInstanceNameObject().setName (getName());

    SimpleNamableObject::nameChanged();
}

juce::Component* AnalyserReference::createUI()
{
    return AnalyserDisplays::createReferenceRow (*this);
}

void AnalyserReference::setOwner (AnalyserReferences* list)
{
    owner = list;
}

AnalyserReferences* AnalyserReference::getOwner() const
{
    return owner.get();
}

// Decided by the target, not by comparing with the list's getMaster(). The null test matters:
// without it a detached reference would count as master once the list's own analyser is gone,
// because both pointers would be null.
bool AnalyserReference::isMaster() const
{
    auto* list = owner.get();
    return list != nullptr && target.get() != nullptr && list->getOwnAnalyser() == target.get();
}

//==============================================================================
StereoAnalyzerReference::StereoAnalyzerReference()
    : switches (std::make_unique<ChannelSwitches> ("ref", false, false))
{
    switches->getRadioModeParameter().setValue (1.0);
    switches->addChangeListener (this);
}

StereoAnalyzerReference::~StereoAnalyzerReference()
{
    switches->removeChangeListener (this);
}

void StereoAnalyzerReference::setAnalyser (Analyser* analyser)
{
    AnalyserReference::setAnalyser (analyser);

    // An existing renderer follows the new target. The cast yields null for no target or one that
    // is not stereo, and the renderer is given that null.
    if (renderer != nullptr)
        renderer->setAnalyser (dynamic_cast<StereoAnalyzer*> (getTarget()));
}

void StereoAnalyzerReference::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    AnalyserReference::changeListenerCallback (source);

    if (! isMaster() || ! ModifierSeam::getCurrentModifiersRealtime().isAltDown())
        return;

    // Alt on the own switches applies the same choice to every reference of the list.
    auto* list = getOwner();
    juce::XmlElement state ("state");
    writeState (state);

    // The copying does not spread further from a reference to another analyser: its own callback
    // stops at the isMaster() test above.
    for (auto* other : list->getTypedItems())
        if (other != this)
            if (auto* stereo = dynamic_cast<StereoAnalyzerReference*> (other))
                stereo->restoreState (state);
}

void StereoAnalyzerReference::getClients (juce::Array<AnalyzerClient*>& result)
{
    auto* analyser = dynamic_cast<StereoAnalyzer*> (getTarget());
    auto* list = getOwner();
    auto* own = list != nullptr ? list->getOwnAnalyser() : nullptr;
    auto* settings = own != nullptr ? own->getSettings() : nullptr;

    // The settings come from the list's own analyser, so a living target alone is not enough;
    // without an owner or its analyser nothing is appended.
    if (analyser == nullptr || settings == nullptr)
        return;

    // Every reference of a list is analysed with the list owner's settings, so all spectra of
    // one graph come out alike.
    if (renderer == nullptr || renderer->getSettings() != settings)
        renderer = std::make_unique<StereoAnalyzerRenderer> (*settings);

    // A renderer made just above has no analyser yet, because setAnalyser() only reaches a
    // renderer that existed when it ran.
    renderer->setAnalyser (analyser);

    // Clients are appended from the highest channel down: with four channels the order is 3, 2, 1,
    // 0.
    for (int i = analyser->getNumChannels(); --i >= 0;)
    {
        if (switches->getValue (i) == 0.0)
            continue;

        if (auto* client = AnalyserDisplays::createStereoClient (i, *renderer, {}))
        {
            // The switches already chose what is shown.
            client->getEnabledParameter().setValue (1.0);
            result.add (client);
        }
    }
}

void StereoAnalyzerReference::restoreState (const juce::XmlElement& element)
{
    switches->readXml (element, readmode::preset, nullptr);
}

void StereoAnalyzerReference::writeState (juce::XmlElement& element)
{
    // Clearing the children keeps repeated saves into one element from piling up. Attributes stay,
    // which writeXmlContent() relies on: it sets "id" and "master" before calling this.
    element.deleteAllChildElements();
    switches->writeXml (element, readmode::hostState);
}

//==============================================================================
AnalyserReferences::AnalyserReferences (Analyser* own, AnalyzerList* analyserGroup)
    : group (analyserGroup), ownAnalyser (own)
{
    if (analyserGroup != nullptr)
        analyserGroup->addChangeListener (this);

    // Nothing is stored yet, so this makes the master only. Other analysers get a reference
    // through readXmlContent() or addReference().
    rebuild();
}

AnalyserReferences::~AnalyserReferences()
{
    masterReference.clear();

    if (auto* g = group.get())
        g->removeChangeListener (this);
}

AnalyserReference* AnalyserReferences::createReferenceFor (Analyser& analyser) const
{
    if (dynamic_cast<StereoAnalyzer*> (&analyser) != nullptr)
        return new StereoAnalyzerReference();

    return analyser.createReference();
}

void AnalyserReferences::rebuild()
{
    // Attaching a reference reports back here; the walk already under way covers it.
    if (rebuildDepth > 0)
        return;

    // The setter puts the depth back on each way out, including the return for a missing group
    // below.
    const juce::ScopedValueSetter<int> depth (rebuildDepth, rebuildDepth + 1);

    if (master.get() == nullptr)
    {
        if (auto* own = ownAnalyser.get())
        {
            if (auto* created = createReferenceFor (*own))
            {
                master = created;
                // Owner and list come before setAnalyser(), whose immediate callback then finds
                // this list; the nested rebuild() returns at the depth test.
                created->setOwner (this);
                created->moveToList (this, -1, nullptr);
                created->setAnalyser (own);
            }
        }
    }

    auto* analyserGroup = group.get();

    if (analyserGroup == nullptr)
        return;

    for (auto* d : analyserGroup->getAnalysers())
    {
        // The group is weak: an analyser removed meanwhile is skipped.
        if (! analyserGroup->contains (d))
            continue;

        auto* e = findReferenceFor (d);
        const auto id = d->getIdText();
        // The element belongs to storedReferences; the map only lends the pointer, which is dead
        // once the matching child is deleted below.
        juce::XmlElement* f = storedById.contains (id) ? storedById[id] : nullptr;

        if (e == nullptr)
        {
            // An analyser with neither a list item nor a stored element is left alone, so
            // newcomers to the group are not added by themselves.
            if (f == nullptr)
                continue;

            // A stored master makes no second item. Its state goes to the present master below,
            // while e stays null and nothing is attached.
            if (! f->getBoolAttribute ("master", false))
            {
                if (auto* created = createReferenceFor (*d))
                {
                    created->setOwner (this);
                    created->moveToList (this, -1, nullptr);
                    e = created;
                }
            }
        }

        if (f != nullptr)
        {
            auto* restorer = (f->getBoolAttribute ("master", false) && master.get() != nullptr) ? master.get() : e;

            if (restorer != nullptr)
                restorer->restoreState (*f);

            // Applied once: later changes of the group must not undo the user's choices since,
            // and a reference the user removes must not come back from the stored copy.
            storedById.remove (id);

            if (storedReferences != nullptr)
                for (int i = storedReferences->getNumChildElements(); --i >= 0;)
                    if (auto* child = storedReferences->getChildElement (i))
                        if (child->getStringAttribute ("id") == id)
                            storedReferences->removeChildElement (child, true);
        }

        // Does nothing for a reference already attached; one matched by id alone, whose former
        // target is gone, is attached again here.
        if (e != nullptr)
            e->setAnalyser (d);
    }
}

void AnalyserReferences::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only the group and analysers can change what has to be attached. Other sources are just
    // passed on.
    if (source != nullptr && (source == group.get() || dynamic_cast<Analyser*> (source) != nullptr))
        rebuild();

    sendChangeMessage();
}

AnalyserReference* AnalyserReferences::findReferenceFor (Analyser* analyser) const
{
    if (analyser == nullptr)
        return nullptr;

    const auto id = analyser->getIdText();

    for (int i = items.size(); --i >= 0;)
    {
        auto* r = items.getUnchecked (i);

        if (r->getTarget() == analyser || r->getIdText() == id)
            return r;
    }

    return nullptr;
}

AnalyserReference* AnalyserReferences::addReference (Analyser* analyser, juce::UndoManager* history)
{
    if (analyser == nullptr)
        return nullptr;

    auto* created = analyser->createReference();

    if (created == nullptr)
        return nullptr;

    if (history != nullptr)
        history->beginNewTransaction ("add reference");

    // Attached before setOwner(), so the immediate callback does not run this list's rebuild()
    // while the item is still outside the list.
    created->setAnalyser (analyser);
    created->setOwner (this);

    // Until the move succeeds the new reference belongs to this method, so a refused one is
    // deleted here.
    if (! created->moveToList (this, -1, history) || created->getOwnerList() != this)
    {
        delete created;
        return nullptr;
    }

    return created;
}

bool AnalyserReferences::removeReference (AnalyserReference* reference, juce::UndoManager* history)
{
    // Without an undo manager nothing is removed.
    if (reference == nullptr || reference->getOwnerList() != this || history == nullptr)
        return false;

    history->beginNewTransaction ("remove reference");
    return reference->moveToTrash (history);
}

void AnalyserReferences::writeXmlContent (juce::XmlElement& element, int) const
{
    std::set<juce::String> written;

    for (auto* r : items)
    {
        auto* ref = element.createNewChildElement ("ref");
        ref->setAttribute ("id", r->getIdText());
        ref->setAttribute ("master", r == master.get() ? "1" : "0");
        r->writeState (*ref);
        written.insert (r->getIdText());
    }

    if (storedReferences == nullptr)
        return;

    // Adds stored entries whose id no live reference has written. With live A and B and stored B,
    // C, C, the result is A, B and one C. Going backwards lets the last of doubled ids win, as it
    // does in storedById.
    for (int i = storedReferences->getNumChildElements(); --i >= 0;)
    {
        auto* child = storedReferences->getChildElement (i);
        const auto id = child->getStringAttribute ("id");

        if (written.insert (id).second)
            element.addChildElement (new juce::XmlElement (*child));
    }
}

void AnalyserReferences::readXmlContent (const juce::XmlElement& element, int, juce::UndoManager*)
{
    deleteAllItemsNow();
    // The map points into the old storedReferences, so it is emptied before that tree is replaced
    // on the next line.
    storedById.clear();
    storedReferences = std::make_unique<juce::XmlElement> (element.getTagName());

    int count = 0;

    for (auto* child : element.getChildIterator())
    {
        // Exactly "ref": juce's tag iterator ignores case.
        if (child->getTagName() != "ref")
            continue;

        // Only "ref" elements count: the 1000th is still kept and the 1001st ends the loop.
        if (++count > maxStoredReferences)
            break;

        auto* copy = new juce::XmlElement (*child);
        // The tree takes ownership of the copy and the map shares its pointer, so a doubled id
        // leaves both copies in the tree but only the last in the map.
        storedReferences->addChildElement (copy);
        storedById.set (copy->getStringAttribute ("id"), copy);
    }

    // Uses up the entries whose analysers are present and makes a master if the old one went with
    // the items; the rest wait for a later change of the group.
    rebuild();
}
} // namespace pallvenor
