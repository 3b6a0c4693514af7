/*
 * Keeps, for one equaliser instance (the owner), a list of references to instances in the
 * process-wide registry, and the views, selections and mix presets built on that list. A reference
 * stores an id and looks its instance up by it when it acts, so the answer changes as soon as an
 * instance goes, changes group or takes another id. News from the registry arrives through
 * listener callbacks, whose main answer is reconcile: it makes and refreshes references, sorts
 * them into children and family and refills the readers. The selection decides whose bands the
 * band reader shows and which instances a mix preset reaches.
 */
#include "eq/EQScenesChildren.h"

#include "analysis/AnalyserDisplays.h"
#include "eq/EQEditors.h"
#include "eq/EQScenes.h"
#include "eq/Polyview.h"
#include "object/OwnedList.h"

namespace pallvenor
{
//==============================================================================
EQScenesInstanceReference::EQScenesInstanceReference (const juce::Uuid& instanceId, EQInstance* ownerInstance)
    : owner (ownerInstance)
{
    // The holder's settings, not the target's: spectra of all shown instances come out alike.
    if (auto* holderTaps = dynamic_cast<polyviewIO*> (ownerInstance))
    {
        auto& settings = holderTaps->getAnalyserSettings().getSettings();
        preRenderer = std::make_unique<StereoAnalyzerRenderer> (settings);
        postRenderer = std::make_unique<StereoAnalyzerRenderer> (settings);
    }

    // The id has to be in place before update, which finds the instance by it. The reference is in
    // no list yet, so the list message update sends reaches nobody.
    setId (instanceId);
    update();
}

// Takes only the id from the instance; the target is then found through the registry like any
// other. An instance the registry does not list, or one of another group, therefore gives a
// reference that does not resolve.
EQScenesInstanceReference::EQScenesInstanceReference (EQInstance& instance, EQInstance* ownerInstance)
    : EQScenesInstanceReference (instance.getId(), ownerInstance)
{
}

EQScenesInstanceReference::~EQScenesInstanceReference()
{
    // Weak pointers to this reference read null from here on, so a selection or departed list met
    // during the remaining steps no longer hands it out.
    masterReference.clear();
    detach();
    leaveOwnerList();
}

// Looked up afresh on each call instead of trusting the target held. The answer is null when the
// owner or the registry is gone, when no instance carries the id, or when the groups differ: with
// the owner in group 1, an instance moved to group 2 stops resolving though it is still
// registered.
EQInstance* EQScenesInstanceReference::findReferencedScenes() const
{
    auto* ownerInstance = owner.get();
    auto* registry = EQInstanceList::getInstanceWithoutCreating();

    if (ownerInstance == nullptr || registry == nullptr)
        return nullptr;

    auto* found = registry->findById (getId());

    if (found != nullptr && found->getReferenceGroup() == ownerInstance->getReferenceGroup())
        return found;

    return nullptr;
}

// Brings the held target in line with the lookup and may be called as often as wanted. Same
// target: neither block runs, so the listener is not added twice. Target A but B found: detach
// sets the target to null, then the second block attaches B. Nothing found: only detach runs.
void EQScenesInstanceReference::update()
{
    auto* resolved = findReferencedScenes();

    // An instance that no longer resolves (gone, regrouped, given another id) shows nothing: the
    // reference stops following it and keeps its own last name and colour.
    if (resolved != target.get())
        detach();

    if (resolved != nullptr && resolved != target.get())
    {
        target = resolved;
        // Kept as a copy for getColour to fall back on once the instance no longer resolves;
        // setName below does the same for the name, which findReferenceByName also relies on.
        ownColour = resolved->getInstanceColour();
        resolved->addChangeListener (this);
        setName (resolved->getName());

        if (auto* taps = dynamic_cast<polyviewIO*> (resolved))
        {
            if (preRenderer != nullptr)
                preRenderer->setAnalyser (&taps->getPre().getAnalyser());
            if (postRenderer != nullptr)
                postRenderer->setAnalyser (&taps->getPost().getAnalyser());
        }

        sendChangeToOwnerList();
    }

    sendChangeMessage();
}

// Can be repeated: with no target there is no listener to remove, and the renderers are merely
// given null again. Name and colour stay as they were.
void EQScenesInstanceReference::detach()
{
    if (auto* old = target.get())
        old->removeChangeListener (this);

    // Leaving the analysers' listener lists waits for a block being told to the renderers, so
    // the instance's audio thread never reaches a renderer that let go of it. Forgetting the
    // target lets the next update follow it again should it resolve once more.
    target = nullptr;

    if (preRenderer != nullptr)
        preRenderer->setAnalyser (nullptr);
    if (postRenderer != nullptr)
        postRenderer->setAnalyser (nullptr);
}

void EQScenesInstanceReference::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Refreshes the stored name and colour while the instance still resolves. If it does not, the
    // last copies must survive, so nothing is touched.
    if (auto* resolved = findReferencedScenes())
    {
        setName (resolved->getName());
        ownColour = resolved->getInstanceColour();
    }
}

juce::Colour EQScenesInstanceReference::getColour() const
{
    if (auto* resolved = findReferencedScenes())
        return resolved->getInstanceColour();

    return ownColour;
}

// Writes through to the instance itself, so other views of that instance take the new colour as
// well. The own copy is set in either case, which makes the call work for an unresolved reference
// too.
void EQScenesInstanceReference::setColour (juce::Colour newColour)
{
    if (auto* resolved = findReferencedScenes())
        resolved->setInstanceColour (newColour);

    ownColour = newColour;
    sendChangeMessage();
}

void EQScenesInstanceReference::setCurveVisible (int mode)
{
    // Both the list and the reference send a message, since a listener may follow either one.
    // Loading goes through this setter as well, so a restored mode is announced like a chosen one.
    curveMode = mode;
    sendChangeToOwnerList();
    sendChangeMessage();
}

void EQScenesInstanceReference::setAnalyserVisible (int mode)
{
    analyserMode = mode;
    sendChangeToOwnerList();
    sendChangeMessage();
}

// Null when the instance does not resolve. createMixPresetXml then stores the entry without
// settings, and applyMixPreset passes over such an entry.
std::unique_ptr<juce::XmlElement> EQScenesInstanceReference::createStateXml() const
{
    auto* resolved = findReferencedScenes();

    if (resolved == nullptr)
        return nullptr;

    auto state = std::make_unique<juce::XmlElement> ("state");
    resolved->writeInstanceState (*state);
    return state;
}

void EQScenesInstanceReference::applyState (const juce::XmlElement& state, juce::UndoManager* history)
{
    // The lock option is honoured here, at the target, so a mix preset applied to many references
    // leaves the locked instances as they are and still reaches the rest.
    if (auto* resolved = findReferencedScenes())
        if (! resolved->isLockedAgainstStates())
            resolved->readInstanceState (state, history);
}

void EQScenesInstanceReference::writeXmlContent (juce::XmlElement& element, int mode) const
{
    element.setAttribute ("analyser", analyserMode);
    element.setAttribute ("curve", curveMode);
    AudioItem::writeXmlContent (element, mode);
}

void EQScenesInstanceReference::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    // The reference names its instance: a stored id is applied only by the list that makes it.
    const auto keptId = getId();
    AudioItem::readXmlContent (element, mode, history);
    setId (keptId);

    // Modes are small whole numbers; anything else keeps the current one.
    auto readMode = [&element] (const char* name, int current)
    {
        // "12" gives 12 and " 3 " gives 3, while "-1", "100" and "1.5" keep the current mode. The
        // length test is needed because containsOnly answers true for an empty text, which an
        // absent attribute yields.
        const auto text = element.getStringAttribute (name).trim();
        return text.containsOnly ("0123456789") && text.length() > 0 && text.length() < 3 ? text.getIntValue() : current;
    };

    setAnalyserVisible (readMode ("analyser", analyserMode));
    setCurveVisible (readMode ("curve", curveMode));
}

const juce::OwnedArray<AnalyzerClient>& EQScenesInstanceReference::getGraphClients()
{
    // Built on the first call and kept. Without renderers, as when the owner has no analyser taps,
    // the array stays empty.
    if (graphClients.isEmpty() && preRenderer != nullptr && postRenderer != nullptr)
    {
        // For each type the pre client comes before the post client, so with none left out a
        // client sits at type * 2, plus 1 for post.
        for (int type = 0; type < 4; ++type)
            for (auto* renderer : { preRenderer.get(), postRenderer.get() })
                if (auto* client = AnalyserDisplays::createStereoClient (type, *renderer, renderer == preRenderer.get() ? "pre" : "post"))
                    graphClients.add (client);

        // Index 5 is the post client of type 2 (2 * 2 + 1). A client that could not be made is
        // left out and shifts those after it, so the index is used only when all 8 exist.
        if (graphClients.size() == 8)
            graphClients[5]->getEnabledParameter().setValue (1.0);
    }

    return graphClients;
}

juce::Component* EQScenesInstanceReference::createItemComponent()
{
    if (auto* strip = EQEditors::createReferenceRow (*this))
        return strip;

    return AudioItem::createItemComponent();
}

void EQScenesInstanceReference::sendChangeToOwnerList()
{
    if (auto* list = getOwnerList())
        list->sendChangeMessage();
}

//==============================================================================
void ReferenceSelection::add (EQScenesInstanceReference* reference)
{
    // Refusing duplicates keeps one entry per reference, so a toggle takes it out completely. New
    // entries go to the end, which getNewest relies on.
    if (reference == nullptr || contains (reference))
        return;

    chosen.add (reference);
    sendChangeMessage();
}

// Also drops entries whose reference has been deleted. Dropping those alone sends no message when
// a live reference was asked for, as the live selection has not changed.
void ReferenceSelection::remove (EQScenesInstanceReference* reference)
{
    bool removed = false;

    // Walks backwards so that removing an entry does not shift those still to be looked at.
    for (int i = chosen.size(); --i >= 0;)
        if (chosen.getReference (i).get() == reference || chosen.getReference (i).get() == nullptr)
        {
            removed = removed || chosen.getReference (i).get() == reference;
            chosen.remove (i);
        }

    if (removed)
        sendChangeMessage();
}

void ReferenceSelection::toggle (EQScenesInstanceReference* reference)
{
    if (contains (reference))
        remove (reference);
    else
        add (reference);
}

void ReferenceSelection::clear()
{
    // Must be read before the entries go, or the message would never be sent.
    const bool hadAny = ! isEmpty();
    chosen.clear();

    if (hadAny)
        sendChangeMessage();
}

bool ReferenceSelection::contains (const EQScenesInstanceReference* reference) const
{
    // Entries of deleted references read null as well, so without this test a null argument would
    // match one of them.
    if (reference == nullptr)
        return false;

    for (auto& r : chosen)
        if (r.get() == reference)
            return true;

    return false;
}

juce::Array<EQScenesInstanceReference*> ReferenceSelection::getReferences() const
{
    juce::Array<EQScenesInstanceReference*> live;

    for (auto& r : chosen)
        if (auto* reference = r.get())
            live.add (reference);

    return live;
}

// The last entry still alive: after choosing A, B and C, deleting C makes B the newest. Null when
// none is left.
EQScenesInstanceReference* ReferenceSelection::getNewest() const
{
    for (int i = chosen.size(); --i >= 0;)
        if (auto* reference = chosen.getReference (i).get())
            return reference;

    return nullptr;
}

//==============================================================================
EQScenesChildren::EQScenesChildren (EQInstance& ownerInstance) : owner (&ownerInstance)
{
    // No references are made here; the constructor only joins the sources whose news later leads
    // to reconcile or rebuildBandReader.
    if (auto* registry = getEQInstanceList())
    {
        registry->addChangeListener (this);
        registry->addInstanceListener (this);
    }

    getSelection().addChangeListener (this);
    mixPresets.setPresetSource (this);
    mixPresets.addListener (this);
}

EQScenesChildren::~EQScenesChildren()
{
    mixPresets.removeListener (this);
    mixPresets.setPresetSource (nullptr);
    getSelection().removeChangeListener (this);
    bandReader.removeAllLists();

    // Fetched without creating, because the registry may already be gone when the last elements
    // are destroyed and must not be brought back just to leave it.
    if (auto* registry = EQInstanceList::getInstanceWithoutCreating())
    {
        registry->removeChangeListener (this);
        registry->removeInstanceListener (this);
    }

    children.clear();
    family.clear();
}

EQScenesInstanceReference* EQScenesChildren::createItem (const juce::XmlElement* xml)
{
    juce::Uuid id = juce::Uuid::null();

    // The stored id has to be read here, since the reference's own readXmlContent puts back the id
    // it was built with. Without an element the id stays null.
    if (xml != nullptr)
        IdObject::parseIdText (xml->getStringAttribute ("id"), id);

    return new EQScenesInstanceReference (id, owner.get());
}

// Searches the list first, then the references that left it, latest first. A departed one counts
// only while it lies in a trash list now; one deleted or moved elsewhere is passed over.
template <typename Matches>
EQScenesInstanceReference* EQScenesChildren::findFirst (Matches matches) const
{
    for (auto* reference : getTypedItems())
        if (matches (*reference))
            return reference;

    for (int i = departed.size(); --i >= 0;)
        if (auto* reference = departed.getReference (i).get())
            if (dynamic_cast<TrashList*> (reference->getOwnerList()) != nullptr && matches (*reference))
                return reference;

    return nullptr;
}

EQScenesInstanceReference* EQScenesChildren::findReference (const juce::Uuid& id) const
{
    return findFirst ([&id] (const EQScenesInstanceReference& r) { return r.getId() == id; });
}

EQScenesInstanceReference* EQScenesChildren::findReference (const EQInstance* instance) const
{
    return instance != nullptr ? findReference (instance->getId()) : nullptr;
}

EQScenesInstanceReference* EQScenesChildren::findReferenceByName (const juce::String& name) const
{
    return findFirst ([&name] (const EQScenesInstanceReference& r) { return r.getName() == name; });
}

EQScenesInstanceReference* EQScenesChildren::getOrCreateReference (EQInstance* instance)
{
    if (instance == nullptr)
        return nullptr;

    if (auto* existing = findReference (instance))
    {
        // A reference purged into the trash comes back rather than being made twice, which an
        // undo of the purge would otherwise leave in the list.
        if (existing->getOwnerList() != this && ! existing->moveToList (this, -1, nullptr))
            return nullptr;

        return existing;
    }

    auto* reference = new EQScenesInstanceReference (*instance, owner.get());

    if (! reference->moveToList (this, -1, nullptr))
    {
        // No list took the reference, so it still belongs to this method and has to be deleted
        // here.
        delete reference;
        return nullptr;
    }

    return reference;
}

// Only the last reference in the selection is asked. If it does not resolve, the owner is the
// answer, not an earlier selected reference; selected items of another kind are skipped.
EQInstance* EQScenesChildren::getCurrentScenes() const
{
    auto& chosen = const_cast<EQScenesChildren*> (this)->getSelection();

    for (int i = chosen.getNumSelected(); --i >= 0;)
        if (auto* reference = dynamic_cast<EQScenesInstanceReference*> (chosen.getSelectedItem (i)))
        {
            if (auto* resolved = reference->findReferencedScenes())
                return resolved;

            break;
        }

    return owner.get();
}

EQInstance* EQScenesChildren::getCurveInstance() const
{
    if (auto* newest = curveSelection.getNewest())
        if (auto* resolved = newest->findReferencedScenes())
            return resolved;

    return owner.get();
}

juce::Array<EQScenesInstanceReference*> EQScenesChildren::getMatchingReferences() const
{
    juce::Array<EQScenesInstanceReference*> result;

    if (auto* ownerInstance = owner.get())
    {
        // Rates are compared as whole numbers, the fraction cut off: 44100.0 and 44100.5 match,
        // 44100 and 48000 do not.
        const auto ownRate = (long long) ownerInstance->getInstanceSampleRate();

        for (auto* reference : getTypedItems())
            if (auto* resolved = reference->findReferencedScenes())
                if ((long long) resolved->getInstanceSampleRate() == ownRate)
                    result.add (reference);
    }

    return result;
}

juce::Array<EQScenesInstanceReference*> EQScenesChildren::getReferencesInGroup() const
{
    juce::Array<EQScenesInstanceReference*> result;

    if (auto* ownerInstance = owner.get())
        for (auto* reference : getTypedItems())
            if (auto* resolved = reference->findReferencedScenes())
                if ((int) resolved->getReferenceGroup() == (int) ownerInstance->getReferenceGroup())
                    result.add (reference);

    return result;
}

juce::Array<EQScenesInstanceReference*> EQScenesChildren::getActiveReferences() const
{
    juce::Array<EQScenesInstanceReference*> result;
    // The lock is held while the processing array is copied, so it cannot change midway. The
    // result holds plain pointers and owns none of the references.
    const juce::ScopedLock sl (const_cast<EQScenesChildren&> (*this).getLock());

    for (auto* reference : getProcessingArray())
        result.add (reference);

    return result;
}

void EQScenesChildren::purgeUnresolved (juce::UndoManager* history)
{
    // A copy, because moving references to the trash changes the list during the walk.
    const auto references = getTypedItems();

    for (int i = references.size(); --i >= 0;)
    {
        auto* reference = references.getUnchecked (i);
        // Lets an unresolved reference leave its old instance and analysers before it goes to the
        // trash, where it may lie for long.
        reference->update();

        if (reference->findReferencedScenes() == nullptr)
        {
            if (! reference->moveToTrash (history))
            {
                // When the trash does not take it, the reference is deleted outright, and this
                // step is not recorded in the undo history.
                removeItem (reference);
                delete reference;
            }
        }
    }
}

void EQScenesChildren::reconcile()
{
    auto* ownerInstance = owner.get();
    auto* registry = EQInstanceList::getInstanceWithoutCreating();

    if (ownerInstance == nullptr || registry == nullptr)
        return;

    // Declared outside the locked block: after the swap they hold the old views, whose memory is
    // then freed once the lock is released.
    juce::Array<EQScenesInstanceReference*> newChildren, newFamily;

    {
        const juce::ScopedLock sl (getLock());
        const auto instances = registry->getAllItems();

        // The owner is not left out, so if the registry lists it, it gets a reference to itself.
        for (int i = instances.size(); --i >= 0;)
            if (instances.getUnchecked (i)->getReferenceGroup() == ownerInstance->getReferenceGroup())
                getOrCreateReference (instances.getUnchecked (i));

        // Family means the instances with the owner's parent plus the owner's children. With owner
        // A under P, a sibling B is family, a child C of A is both family and child, and a child
        // of C is neither. For an owner without a parent, the other parentless instances of its
        // group are family.
        auto* ownerParent = ownerInstance->getParentInstance();

        for (auto* reference : getTypedItems())
        {
            // Refreshed before sorting, so references that were already listed follow a changed
            // target too.
            reference->update();

            if (auto* resolved = reference->findReferencedScenes())
            {
                auto* parent = resolved->getParentInstance();

                if (parent == ownerParent)
                    newFamily.addIfNotAlreadyThere (reference);

                if (parent == ownerInstance)
                {
                    newFamily.addIfNotAlreadyThere (reference);
                    newChildren.addIfNotAlreadyThere (reference);
                }
            }
        }

        children.swapWith (newChildren);
        family.swapWith (newFamily);
    }

    auto asItems = [] (const juce::Array<EQScenesInstanceReference*>& view)
    {
        // An array of reference pointers does not convert to an array of ListItem pointers,
        // although each pointer does, so it is copied one by one.
        juce::Array<ListItem*> asList;
        for (auto* reference : view)
            asList.add (reference);
        return asList;
    };

    childrenReader.setItems (asItems (children));
    familyReader.setItems (asItems (family));

    // The owner's own bands are shown from the first reconcile on; before it registers the
    // element is still being built.
    if (ownerInstance->isRegistered())
        rebuildBandReader();

    sendChangeMessage();
}

namespace
{
// Null for a null instance or one of another type, so callers can pass the result of a lookup
// straight in.
List* sceneBandsOf (EQInstance* instance)
{
    if (auto* element = dynamic_cast<EQScenes*> (instance))
        return &element->getScene();

    return nullptr;
}
} // namespace

void EQScenesChildren::rebuildBandReader()
{
    // Two selections are at work here: this list's selection of references decides which scenes
    // are shown, while the reader's own selection holds bands within them. The reader is refilled
    // from nothing each time.
    bandReader.removeAllLists();
    auto& chosen = getSelection();
    bool added = false;

    for (int i = chosen.getNumSelected(); --i >= 0;)
        if (auto* reference = dynamic_cast<EQScenesInstanceReference*> (chosen.getSelectedItem (i)))
            if (auto* bands = sceneBandsOf (reference->findReferencedScenes()))
            {
                bandReader.addOwnedList (bands);
                added = true;
            }

    // A selection whose references all fail to resolve shows no bands rather than the owner's,
    // so edits never land on an instance the user did not pick.
    if (! added && chosen.getNumSelected() == 0)
        if (auto* bands = sceneBandsOf (owner.get()))
            bandReader.addOwnedList (bands);

    // Bands no longer shown leave the reader's selection: their instance may go away, and an
    // edit must never reach a band the screen does not show.
    auto& shownSelection = bandReader.getSelection();

    // Backwards, because deselecting shortens the selection. It runs after the refill, since
    // indexOf has to answer for the bands shown now.
    for (int i = shownSelection.getNumSelected(); --i >= 0;)
        if (bandReader.indexOf (shownSelection.getSelectedItem (i)) < 0)
            shownSelection.deselect (shownSelection.getSelectedItem (i));

    bandReader.sendChangeMessage();
}

Preset* EQScenesChildren::createPreset (PresetListBase*, int)
{
    auto* preset = new Preset ("mixpreset", 1.0);

    // The entries are copied because the tree they come from owns them and is deleted at the end
    // of this block.
    if (auto states = createMixPresetXml())
        for (auto* entry : states->getChildIterator())
            preset->addChildElement (new juce::XmlElement (*entry));

    return preset;
}

void EQScenesChildren::presetChosen (PresetListBase*, const juce::XmlElement& element, juce::UndoManager* history, int)
{
    applyMixPreset (element, history);
}

std::unique_ptr<juce::XmlElement> EQScenesChildren::createMixPresetXml() const
{
    auto preset = std::make_unique<juce::XmlElement> ("mixpreset");
    const auto& references = getTypedItems();

    for (int i = references.size(); --i >= 0;)
    {
        auto* reference = references.getUnchecked (i);
        // Two levels share the tag: this outer element carries id and name for finding the
        // reference again, and the inner one, present only if the instance resolves, carries its
        // settings.
        auto* entry = preset->createNewChildElement ("state");
        entry->setAttribute ("id", reference->getIdText());
        entry->setAttribute ("name", reference->getName());

        if (auto state = reference->createStateXml())
            entry->addChildElement (state.release());
    }

    return preset;
}

// Finds each entry's reference by id, then by name, so a preset can still match where instances
// carry other ids. Entries that match nothing are skipped.
void EQScenesChildren::applyMixPreset (const juce::XmlElement& preset, juce::UndoManager* history)
{
    auto& chosen = getSelection();

    for (auto* entry : preset.getChildIterator())
    {
        EQScenesInstanceReference* reference = nullptr;
        juce::Uuid id;

        if (IdObject::parseIdText (entry->getStringAttribute ("id"), id))
            reference = findReference (id);

        if (reference == nullptr)
            reference = findReferenceByName (entry->getStringAttribute ("name"));

        // An empty selection means no restriction. With entries for A, B and C and only B
        // selected, just B receives its state.
        if (reference == nullptr || (chosen.getNumSelected() > 0 && ! chosen.isSelected (reference)))
            continue;

        if (auto* state = entry->getFirstChildElement())
            reference->applyState (*state, history);
    }
}

void EQScenesChildren::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    {
        // Held for the read only; reconcile takes the lock itself and sends its own change message
        // after releasing it.
        const juce::ScopedLock sl (getLock());
        TypedAudioItemList<EQScenesInstanceReference>::readXmlContent (element, mode, history);
    }

    reconcile();
}

void EQScenesChildren::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A new selection changes only which bands are shown. News from elsewhere may change the
    // instances themselves, and reconcile then rebuilds the band reader as its last step for a
    // registered owner.
    if (source == &getSelection())
        rebuildBandReader();
    else
        reconcile();
}

void EQScenesChildren::instanceRemoved (EQInstanceList&, EQInstance& instance)
{
    // Compares the held target instead of looking it up, since the lookup may already answer null
    // for the instance that is leaving.
    for (auto* reference : getTypedItems())
        if (reference->getCachedTarget() == &instance)
            reference->detach();

    // Called directly because reconcile returns early without an owner or registry and skips the
    // band reader while the owner is not registered; the removed instance's bands must leave the
    // reader in those cases too.
    rebuildBandReader();
    reconcile();
}

void EQScenesChildren::instanceIdChanged (EQInstanceList&, EQInstance& instance, const juce::Uuid& previousId)
{
    // An instance takes a stored id while a session loads, often after this list already made a
    // reference to the id it was built with. That reference follows it under the new id, or gives
    // way to the reference this list holds for that id, so no reference is left to an id that
    // nothing carries any more (it would be stored and come back with every load).
    EQScenesInstanceReference* former = nullptr;
    bool newIdListed = false;

    {
        const juce::ScopedLock sl (getLock());

        // With X the old id and Y the new one: a list holding only X has that reference renamed to
        // Y, one holding both loses X and keeps Y, and one without X is left alone.
        for (auto* reference : getTypedItems())
        {
            if (reference->getId() == previousId && former == nullptr)
                former = reference;
            else if (reference->getId() == instance.getId())
                newIdListed = true;
        }

        if (former == nullptr)
            return;

        if (newIdListed)
        {
            removeItem (former);
            delete former;
        }
        else
        {
            // The id comes first, as update looks the instance up by it.
            former->setId (instance.getId());
            former->update();
        }
    }

    reconcile();
}

void EQScenesChildren::itemRemoved (EQScenesInstanceReference* reference)
{
    // Both views hold plain pointers, so a reference leaving the list has to leave them at once or
    // they would point to an object that may be deleted.
    children.removeAllInstancesOf (reference);
    family.removeAllInstancesOf (reference);

    // Pruned at each removal, so the list does not grow with references that were deleted or
    // restored.
    departed.removeIf ([] (const juce::WeakReference<EQScenesInstanceReference>& r)
                       { return r.get() == nullptr || dynamic_cast<TrashList*> (r.get()->getOwnerList()) == nullptr; });
    // Added after the pruning, whose test would drop it again if it is not in the trash list yet
    // at this moment.
    departed.add (reference);
}
} // namespace pallvenor
