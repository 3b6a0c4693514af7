/*
 * Offers modulation sources by index, by id and as menu items, and adds an owning list that
 * creates, prepares, reads and removes them. A source enters that list through insertItem, which
 * places it under the lock, joins it to the list's mute/solo set and prepares it with the stored
 * sample rate and block size. removeItem takes it out of the array under the same lock and then
 * out of the set. Menus answer later, so a row's result is checked against the current state
 * before the source and its connections are removed in one undo transaction.
 */
#include "modulation/ModulationSourceList.h"

#include "modulation/ModulationEditors.h"
#include "modulation/ModulationMenu.h"
#include "modulation/ModulationTarget.h"
#include "object/VEXOHistory.h"
#include "services/MenuSeam.h"

namespace pallvenor
{
void ModulationSourceList::addSourceMenuItems (juce::PopupMenu& menu, int providerIndex, ModulationTarget* target,
                                               int targetIndex)
{
    if (target == nullptr)
        return;

    // The cap bounds the index part of the id. Index 100 under provider 0 would give 200, which
    // reads back as source 0 of provider 1.
    for (int i = 0; i < getNumSources() && i < modulationmenu::sourcesPerProvider; ++i)
    {
        auto* source = getSource (i);
        // Provider 1 and source 4 give 204; ModulationTarget::handleModulationMenuResult splits it
        // back into 1 and 4. Both branches below use the same id, because the handler looks the
        // connection up again to choose between removing and adding.
        const int id = modulationmenu::sourceItemId (providerIndex, i);

        if (target->findConnectionFrom (source, targetIndex) != nullptr)
        {
            juce::PopupMenu connected;
            connected.addItem (id, "remove connection", true, false, modulationmenu::icon ("delete"));
            menu.addSubMenu (source != nullptr ? source->getName() : juce::String(), connected, true,
                             modulationmenu::icon ("star"));
        }
        else
        {
            const bool allowed = target->getModulationListFor (source, target) != nullptr;
            menu.addItem (id, source != nullptr ? source->getName() : juce::String(), allowed, false,
                          modulationmenu::icon ("star"));
        }
    }
}

ModulationSourceList::~ModulationSourceList()
{
    // Weak references turn null here, before the members are destroyed, so a holder sees null
    // rather than a half-destroyed list.
    masterReference.clear();
}

// Asks each source through the virtual hasId, so a source type can answer to more than its own id
// string. ModulationTarget::findSourceById compares getIdString instead.
ModulationSource* ModulationSourceList::findById (const juce::String& idText) const
{
    for (int i = getNumSources(); --i >= 0;)
        if (auto* s = getSource (i); s != nullptr && s->hasId (idText))
            return s;

    return nullptr;
}

// Null tells the caller that this list cannot make the source; ModulationTarget then tries its
// next provider.
ModulationSource* ModulationSourceList::createSourceFromXml (const juce::XmlElement&, juce::UndoManager*)
{
    return nullptr;
}

juce::Array<ModulationSource*> ModulationSourceList::getModulationSourceArray()
{
    juce::Array<ModulationSource*> all;

    for (int i = 0; i < getNumSources(); ++i)
        if (auto* s = getSource (i))
            all.add (s);

    return all;
}

//==============================================================================
OwnedModulationSourceList::OwnedModulationSourceList() = default;

OwnedModulationSourceList::~OwnedModulationSourceList()
{
    // Sources delete themselves while this list still answers for them.
    ModulationSourceList::masterReference.clear();
    // Done in the destructor's body because the members are destroyed after it, among them
    // muteSoloSet, which the sources have joined.
    deleteAllItemsNow();
}

ModulationSource* OwnedModulationSourceList::getSource (int index) const
{
    return dynamic_cast<ModulationSource*> (getItem (index));
}

ModulationSource* OwnedModulationSourceList::createSourceFromXml (const juce::XmlElement& element, juce::UndoManager* history)
{
    // The interface passes no read mode, so the host-state mode is used whatever mode the caller
    // is restoring in.
    return createItemFromXml (history, &element, readmode::hostState);
}

ModulationSource* OwnedModulationSourceList::createSource (int, ModulationTarget*, juce::Component* component)
{
    // Without a component there is no history, and the insertion below cannot be undone.
    auto* history = component != nullptr ? VEXOHistory::findFor (component) : nullptr;
    auto* source = createItem (nullptr);

    if (source == nullptr)
        return nullptr;

    source->moveToList (this, -1, history);

    // A source that no list took would have no owner, so it is deleted and the caller gets null.
    if (source->getOwnerList() == nullptr)
    {
        delete source;
        return nullptr;
    }

    return source;
}

ModulationSource* OwnedModulationSourceList::createItem (const juce::XmlElement*)
{
    return nullptr;
}

void OwnedModulationSourceList::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    deleteAllItems (history);
    readItemElements (element, mode, history);

    // Called directly, so the mute/solo state is brought up to date before listeners hear of the
    // new sources.
    muteSoloSet.handleAsyncUpdate();
    sendChangeMessage();
}

void OwnedModulationSourceList::prepareToPlay (double newSampleRate, int newBlockSize)
{
    // Kept for insertItem, which prepares sources added later with the same values. Both are 0
    // until the first call.
    sampleRate = newSampleRate;
    blockSize = newBlockSize;

    for (int i = items.size(); --i >= 0;)
        if (auto* s = getSource (i))
            s->prepareToPlay (sampleRate, blockSize);
}

void OwnedModulationSourceList::releaseResources()
{
    for (int i = items.size(); --i >= 0;)
        if (auto* s = getSource (i))
            s->releaseResources();
}

void OwnedModulationSourceList::insertItem (ListItem* item, int index)
{
    auto* source = dynamic_cast<ModulationSource*> (item);

    if (source == nullptr)
        return;

    {
        // The lock covers just the change of the array. Preparing a source resizes its buffers and
        // rebinds its connections, and runs after the lock is released.
        const juce::ScopedLock sl (getLock());
        XmlAbleList<ModulationSource>::insertItem (item, index);
    }

    source->joinMuteSoloSet (&muteSoloSet);
    source->prepareToPlay (sampleRate, blockSize);
}

void OwnedModulationSourceList::removeItem (ListItem* item)
{
    {
        const juce::ScopedLock sl (getLock());
        XmlAbleList<ModulationSource>::removeItem (item);
    }

    // The item may be on its way out of its destructor; only a whole source changes sets.
    if (auto* source = dynamic_cast<ModulationSource*> (item))
        source->joinMuteSoloSet (nullptr);
}

juce::PopupMenu OwnedModulationSourceList::createRowMenu (int row)
{
    juce::PopupMenu menu;

    if (auto* s = getSource (row))
        menu.addItem (1, "remove", s->canBeDeleted());

    return menu;
}

void OwnedModulationSourceList::handleRowMenuResult (ModulationSource* s, int result, juce::Component* clicked)
{
    // By the time the menu answers, the source may be deleted (null) or in another list (negative
    // index), and a dismissed menu gives 0.
    if (s == nullptr || indexOf (s) < 0 || result != 1 || ! s->canBeDeleted())
        return;

    auto* history = clicked != nullptr ? VEXOHistory::beginNewTransactionFor ("remove modulation source", clicked) : nullptr;

    if (history == nullptr)
        return;

    // Connections go first: undo runs backwards, so the source is back in the list before its
    // connections return to it.
    s->removeConnectionsUndoable (history);
    s->moveToTrash (history);
}

void OwnedModulationSourceList::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    auto* s = getSource (row);

    if (s == nullptr || ! event.mods.isRightButtonDown())
        return;

    // The menu answers later: everything it acts on is held weakly.
    juce::WeakReference<List> self (this);
    juce::WeakReference<ModulationSource> source (s);
    juce::Component::SafePointer<juce::Component> clicked (event.eventComponent);

    MenuSeam::show (createRowMenu (row), juce::PopupMenu::Options(), [self, source, clicked] (int result) {
        if (auto* list = dynamic_cast<OwnedModulationSourceList*> (self.get()))
            list->handleRowMenuResult (source.get(), result, clicked.getComponent());
    });
}

juce::Component* OwnedModulationSourceList::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // The list box hands over the old component, so it is deleted here. The row is built anew for
    // the source now at this index, and a row without a source gets no component.
    delete existing;

    if (auto* s = getSource (row))
        return ModulationEditors::createSourceRow (*s);

    return nullptr;
}
} // namespace pallvenor
