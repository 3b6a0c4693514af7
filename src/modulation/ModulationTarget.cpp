/*
 * Makes, removes, saves and restores the connections that lead to a target, answers its modulation
 * menu, and folds the connections' signals into a block buffer. New connections pass through
 * connectToSource, which asks the modulation list for consent and hands the connection to it.
 * Restoring works from a stored copy of the XML: elements whose source is not found stay in it,
 * and the target registers with its list to try again. For processing, prepareModulation reserves
 * memory ahead, and processModulation then fills the buffer with a start value and folds
 * blockConnections into it under a try-lock.
 */
#include "modulation/ModulationTarget.h"

#include "modulation/ModulationConnection.h"
#include "modulation/ModulationList.h"
#include "modulation/ModulationSource.h"
#include "modulation/ModulationSourceList.h"
#include "object/VEXOHistory.h"
#include "object/LockSource.h"
#include "object/XmlHelpers.h"
#include "modulation/ModulationMenu.h"
#include "services/LookSeam.h"

#include <cmath>

namespace pallvenor
{
ModulationTarget::ModulationTarget()
{
    connectionControls = true;
}

ModulationTarget::~ModulationTarget()
{
    masterReference.clear();

    // The list must drop its pending entry for this target first, or a later resolve would call
    // into a deleted object.
    if (auto* l = getModulationList())
        l->removePendingTarget (this);

    deleteConnectionsNow();

    // the connections could no longer reach a target that is going: they are counted out here
    blockConnections.clear();
    blockConnectionsChanged();
}

void ModulationTarget::deleteConnectionsNow()
{
    // Connections that still lead here cannot work any more, and nothing could write them: they
    // go with the target (each leaves its source's arrays first).
    while (! connections.isEmpty())
    {
        auto* connection = connections.getLast();
        // Taken out of the array before it is unregistered and deleted, so each pass shortens the
        // array whatever those calls do to it.
        connections.removeLast();
        connection->unregister();
        delete connection;
    }
}

void ModulationTarget::setRestricted (bool shouldBeRestricted)
{
    restricted = shouldBeRestricted;

    // Rebinding can change the connections array, so the loop walks a copy and skips entries that
    // have left the real array meanwhile.
    const auto snapshot = connections;

    for (int i = snapshot.size(); --i >= 0;)
    {
        if (connections.contains (snapshot.getUnchecked (i)))
        {
            snapshot.getUnchecked (i)->setRestricted (shouldBeRestricted);
            snapshot.getUnchecked (i)->rebind();
        }
    }

    sendChangeMessage();
}

//==============================================================================
bool ModulationTarget::canConnectAny (const juce::Array<ModulationSource*>& sources, bool all)
{
    // With all set, the first refusal decides; without it, the first acceptance does. One accepted
    // and one refused source give false with all and true without.
    for (int i = sources.size(); --i >= 0;)
    {
        const bool can = canConnectFrom (sources.getUnchecked (i));

        if (all && ! can)
            return false;

        if (! all && can)
            return true;
    }

    // An empty array ends here too: true when all are asked for, false when one would do.
    return all;
}

bool ModulationTarget::canConnectFrom (ModulationSource* source)
{
    auto* l = getModulationList();
    return l != nullptr && l->canConnect (source, this);
}

// This target supplies the list, but the pair put to it is source and t. Null means that there is
// no list or that it refuses the pair.
ModulationList* ModulationTarget::getModulationListFor (ModulationSource* source, ModulationTarget* t) const
{
    auto* l = getModulationList();
    return l != nullptr && l->canConnect (source, t) ? l : nullptr;
}

ModulationConnection* ModulationTarget::findConnectionFrom (ModulationSource* source, int index) const
{
    auto* l = getModulationList();

    if (l == nullptr || source == nullptr)
        return nullptr;

    // Searches the list's connections rather than this target's own array. An index of -1 matches
    // any target index: a connection at index 2 is found with 2 or -1, but not with 0.
    const auto& all = l->getAllConnections();

    for (int i = all.size(); --i >= 0;)
    {
        auto* c = all.getUnchecked (i);

        if (c->getSource() == source && c->getTarget() == this && (index == -1 || c->getTargetIndex() == index))
            return c;
    }

    return nullptr;
}

// Returns the provider and the position in it, searching from the last provider and its last
// source. A result with a null provider means that no source has the id.
ModulationTarget::FoundSource ModulationTarget::findSourceById (const juce::String& idText) const
{
    for (int p = providers.size(); --p >= 0;)
    {
        auto* provider = providers.getUnchecked (p);

        if (provider == nullptr)
            continue;

        for (int i = provider->getNumSources(); --i >= 0;)
            if (auto* s = provider->getSource (i); s != nullptr && s->getIdString() == idText)
                return { provider, i };
    }

    return {};
}

ModulationConnection* ModulationTarget::connectToSource (ModulationSource* source, int index, juce::UndoManager* history)
{
    // The duplicate test covers source and index together, so one source may connect to the same
    // target again at another index.
    if (source == nullptr || getModulationList() == nullptr || findConnectionFrom (source, index) != nullptr)
        return nullptr;

    auto* accepting = getModulationListFor (source, this);

    if (accepting == nullptr)
        return nullptr;

    auto* connection = source->createConnection (this, index);

    if (connection == nullptr)
    {
        // Rolls back the open transaction, so steps the caller already recorded in it do not
        // remain without their connection.
        if (history != nullptr)
            history->undoCurrentTransactionOnly();

        return nullptr;
    }

    // Set before the move, so the list receives the connection with its final index.
    connection->setTargetIndex (index);
    connection->moveToList (accepting, -1, history);

    // A connection that no list took would be owned by no one.
    if (connection->getOwnerList() != accepting)
    {
        delete connection;
        return nullptr;
    }

    return connection;
}

void ModulationTarget::addConnectionFromSourceList (ModulationSourceList* sourceList, int sourceIndex, int index,
                                                    juce::UndoManager* history)
{
    if (getModulationList() != nullptr && sourceList != nullptr)
        connectToSource (sourceList->getSource (sourceIndex), index, history);
}

// Connects at target index 0, last source first. Refused and duplicate sources are left out, so
// the result can be shorter than sources.
juce::Array<ModulationConnection*> ModulationTarget::addConnections (const juce::Array<ModulationSource*>& sources,
                                                                      juce::UndoManager* history)
{
    juce::Array<ModulationConnection*> made;

    for (int i = sources.size(); --i >= 0;)
        if (auto* c = connectToSource (sources.getUnchecked (i), 0, history))
            made.add (c);

    return made;
}

void ModulationTarget::removeAllConnections (juce::UndoManager* history)
{
    // A snapshot, so a move that is refused (no trash, an undo in progress) cannot loop forever:
    // what did not go to the trash is removed at once.
    const auto snapshot = connections;

    for (int i = snapshot.size(); --i >= 0;)
    {
        auto* c = snapshot.getUnchecked (i);

        if (! connections.contains (c))
            continue;

        if (history != nullptr)
        {
            c->moveToTrash (history);

            // The owner after the move tells whether it worked. A connection in the trash must
            // stay alive, because undo can bring it back.
            if (dynamic_cast<TrashList*> (c->getOwnerList()) != nullptr)
                continue;
        }

        // Taken out of this array and then out of its list without history, so nothing still lists
        // it when it is deleted.
        connections.removeAllInstancesOf (c);
        c->moveToList (nullptr, -1, nullptr);
        delete c;
    }
}

//==============================================================================
void ModulationTarget::writeModulations (juce::XmlElement& parent, int mode) const
{
    auto* modulations = parent.createNewChildElement ("modulations");

    // Attributes read earlier are carried over while pending XML exists, so a save made before
    // everything is resolved keeps them.
    if (pendingModulationXml != nullptr)
        for (int i = 0; i < pendingModulationXml->getNumAttributes(); ++i)
            modulations->setAttribute (pendingModulationXml->getAttributeName (i),
                                       pendingModulationXml->getAttributeValue (i));

    // Written last first, which matches the reading order: A and B are saved as B, A, and
    // resolvePendingConnections, starting at the last child, makes A first again.
    for (int i = connections.size(); --i >= 0;)
        if (auto* xml = connections.getUnchecked (i)->createXml (mode))
            modulations->addChildElement (xml);

    // Connections whose source is not there yet are kept as they were read.
    if (pendingModulationXml != nullptr)
        for (auto* child : pendingModulationXml->getChildIterator())
            modulations->addChildElement (new juce::XmlElement (*child));
}

void ModulationTarget::readModulations (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    // Reading replaces the current connections. With a history they go to the trash, so undo can
    // restore them.
    removeAllConnections (history);

    auto* modulations = findChildExact (element, "modulations");

    // A state without the child has no connections: what an earlier read kept must not come back.
    if (modulations == nullptr)
    {
        pendingModulationXml.reset();

        if (auto* l = getModulationList())
            l->removePendingTarget (this);

        return;
    }

    if (auto* l = getModulationList())
        l->resolvePending (mode, history);

    // A full copy is stored, and elements leave it as they become connections. What remains is
    // written again by writeModulations.
    pendingModulationXml = std::make_unique<juce::XmlElement> (*modulations);
    resolvePendingConnections (mode, history);
}

// Turns stored connection elements into connections. Each source is either made from XML embedded
// in the element or looked up by id; elements without a source stay for a later call.
void ModulationTarget::resolvePendingConnections (int mode, juce::UndoManager* history)
{
    auto* l = getModulationList();

    if (pendingModulationXml == nullptr || l == nullptr)
        return;

    // Nothing can be found yet; try again when the list resolves next.
    if (providers.isEmpty())
    {
        if (getNumPendingConnections() > 0)
            l->addPendingTarget (this);

        return;
    }

    bool stillWaiting = false;
    // Pointers are collected first because finished elements are deleted from the XML inside the
    // loop, which would upset a direct walk over the children.
    juce::Array<juce::XmlElement*> children;

    for (auto* child : pendingModulationXml->getChildIterator())
        children.add (child);

    for (int i = children.size(); --i >= 0;)
    {
        auto* child = children.getUnchecked (i);

        // Only connection elements can be made; anything else is kept as it was read.
        if (! child->hasTagName ("modulationconnection"))
            continue;

        const auto id = child->getStringAttribute ("sourceid");
        const int index = child->getIntAttribute ("targetindex", 0);
        ModulationSource* source = nullptr;
        bool madeFromXml = false;

        // True when a bit other than 2 is set: modes 0 and 2 go straight to the lookup by id,
        // while 1 and 3 may first make a new source from the embedded XML.
        if ((mode & ~2) != 0)
        {
            if (auto* holder = findChildExact (*child, "source"); holder != nullptr && holder->getFirstChildElement() != nullptr)
            {
                // Providers are asked from the last to the first, and the first that makes a
                // source ends the search.
                for (int p = providers.size(); --p >= 0 && source == nullptr;)
                    if (auto* provider = providers.getUnchecked (p))
                        source = provider->createSourceFromXml (*holder->getFirstChildElement(), history);

                if (source != nullptr)
                {
                    madeFromXml = true;
                    // The new source gets an id of its own, so it cannot be confused with a source
                    // that already carries the id in the XML.
                    source->renewId();
                    source->setOwned (true);
                }
            }
        }

        // Reached when no source was embedded or none could be made. Providers are searched first,
        // then the sources the connection list stores.
        if (source == nullptr)
        {
            const auto found = findSourceById (id);

            if (found.provider != nullptr)
                source = found.provider->getSource (found.index);
            else if (auto* connectionList = getModulationList())
                source = connectionList->findStoredSource (id);
        }

        if (source == nullptr)
        {
            // Just a missing source counts as waiting. An element whose connection is refused also
            // stays in the XML and is saved again, but does not by itself keep the target
            // registered.
            stillWaiting = true;
            continue;
        }

        // The same pair twice cannot be made; the copy is dropped rather than kept forever.
        if (findConnectionFrom (source, index) != nullptr)
        {
            pendingModulationXml->removeChildElement (child, true);
            continue;
        }

        if (auto* connection = connectToSource (source, index, history))
        {
            // The saved state is applied once the connection is in its list; after that the
            // element is no longer needed.
            connection->restoreFromXml (*child, mode, history);
            pendingModulationXml->removeChildElement (child, true);
        }
        else if (madeFromXml)
        {
            // A copy made for a connection that could not be made would be left over in the list.
            if (history == nullptr || ! source->moveToTrash (history) || dynamic_cast<TrashList*> (source->getOwnerList()) == nullptr)
            {
                source->moveToList (nullptr, -1, nullptr);
                delete source;
            }
        }
    }

    if (stillWaiting)
        l->addPendingTarget (this);
    else
        l->removePendingTarget (this);
}

// Takes ownership of the XML. A source being destroyed calls this for each attached connection
// that has a target, so the connection can be made again when a source with that id returns.
void ModulationTarget::keepPendingConnection (std::unique_ptr<juce::XmlElement> connectionXml)
{
    if (connectionXml == nullptr)
        return;

    if (pendingModulationXml == nullptr)
        pendingModulationXml = std::make_unique<juce::XmlElement> ("modulations");

    pendingModulationXml->addChildElement (connectionXml.release());

    if (auto* l = getModulationList())
        l->addPendingTarget (this);
}

int ModulationTarget::getNumPendingConnections() const
{
    if (pendingModulationXml == nullptr)
        return 0;

    // Other child elements are kept in the XML but not counted, since no connection can come from
    // them: two connection elements and one of another kind give 2.
    int count = 0;

    for (auto* child : pendingModulationXml->getChildIterator())
        if (child->hasTagName ("modulationconnection"))
            ++count;

    return count;
}

void ModulationTarget::copyFrom (const ModulationInfo& other)
{
    // Must run before the base call, which may replace the list; afterwards the old list could not
    // be reached to drop its entry. infoChanged registers a target that still waits with the
    // current list.
    if (auto* l = getModulationList(); l != nullptr && l != other.getModulationList())
        l->removePendingTarget (this);

    ModulationInfo::copyFrom (other);
}

void ModulationTarget::release (const ModulationInfo& other)
{
    // Done while the list is still known, since the base call may take it away.
    if (auto* l = getModulationList())
        l->removePendingTarget (this);

    ModulationInfo::release (other);
}

void ModulationTarget::infoChanged()
{
    if (getNumPendingConnections() > 0)
        if (auto* l = getModulationList())
            l->addPendingTarget (this);
}

void ModulationTarget::showConnectionsInList()
{
    if (auto* l = getModulationList())
        l->setContextTarget (this);
}

//==============================================================================
std::unique_ptr<juce::Drawable> modulationmenu::icon (const juce::String& name)
{
    auto* look = LookSeam::getProvider();

    // Without a name or an installed look the result is null, and the menu items have no icon.
    if (name.isEmpty() || look == nullptr)
        return nullptr;

    return look->createIcon (name, LookSeam::IconTint::normal);
}

void ModulationTarget::addModulationMenu (juce::PopupMenu& menu, int targetIndex)
{
    if (getModulationList() != nullptr && ! providers.isEmpty())
    {
        menu.addSectionHeader ("modulation");

        // The cap keeps source ids apart from creator ids: provider 8 covers 900 to 999, and
        // provider 9 would start at 1000, where the handler expects creators.
        for (int i = 0; i < providers.size() && i < modulationmenu::maxProviders; ++i)
        {
            auto* provider = providers.getUnchecked (i);

            // Skipped providers keep their place in the numbering, because i goes into the ids and
            // the handler uses it as an index into the same array.
            if (provider == nullptr || provider->getNumSources() <= 0)
                continue;

            juce::PopupMenu sub;
            provider->addSourceMenuItems (sub, i, this, targetIndex);
            menu.addSubMenu (provider->getName(), sub, true, modulationmenu::icon (provider->getIconName()));
        }
    }

    for (int j = 0; j < creators.size(); ++j)
    {
        if (j == 0)
            menu.addSectionHeader ("create new source");

        if (auto* creator = creators.getUnchecked (j))
            menu.addItem (modulationmenu::creatorItemId (j), creator->getName(), true, false,
                          modulationmenu::icon (creator->getIconName()));
    }
}

void ModulationTarget::handleModulationMenuResult (int id, juce::Component* component, int targetIndex)
{
    // Provider ids start at 100; smaller results, such as the 0 of a dismissed menu, are not
    // handled here.
    if (id < 100)
        return;

    auto* history = VEXOHistory::findFor (component);

    if (id < 1000)
    {
        // For 204 this gives 2.04 - 1 = 1.04, cut to provider 1, and the remainder gives source 4.
        const int providerIndex = (int) ((float) id / 100.0f - 1.0f);
        const int sourceIndex = id % 100;
        auto* provider = providerIndex < providers.size() ? providers.getUnchecked (providerIndex) : nullptr;

        if (provider == nullptr)
            return;

        auto* source = provider->getSource (sourceIndex);
        // Looked up with -1, so a connection from this source at any target index turns the choice
        // into a removal.
        auto* existing = findConnectionFrom (source, -1);
        const juce::ScopedLock sl (getComponentLock (component));

        if (source != nullptr && existing != nullptr)
        {
            // A new transaction starts before the change, so one undo step reverts just this menu
            // choice.
            VEXOHistory::beginNewTransactionFor ("remove modulation", component);
            existing->moveToTrash (history);
            return;
        }

        VEXOHistory::beginNewTransactionFor ("add modulation", component);

        if (connectToSource (source, targetIndex, history) != nullptr)
        {
            showConnectionsInList();
            sendChangeMessage();
        }
        else if (history != nullptr)
        {
            history->undoCurrentTransactionOnly();
        }

        return;
    }

    // For 2003 this gives 2.003 - 1 = 1.003, cut to creator 1, with sub-index 3 passed on to
    // createSource.
    const int creatorIndex = (int) ((float) id / 1000.0f - 1.0f);
    const int subIndex = id % 1000;
    auto* creator = creatorIndex < creators.size() ? creators.getUnchecked (creatorIndex) : nullptr;

    if (getModulationList() == nullptr || creator == nullptr)
        return;

    VEXOHistory::beginNewTransactionFor ("add modulation", component);
    const juce::MessageManagerLock mml;
    auto* source = creator->createSource (subIndex, this, component);

    if (source == nullptr)
        return;

    // removing its connection later removes the source with it
    source->setOwned (true);
    ModulationConnection* connection = nullptr;

    {
        // The component's lock is held just while connecting; creating the source has already
        // happened under the message manager lock.
        const juce::ScopedLock sl (getComponentLock (component));
        connection = connectToSource (source, targetIndex, history);
    }

    if (connection != nullptr)
    {
        showConnectionsInList();
        sendChangeMessage();
    }
    else if (history != nullptr)
    {
        // Rolling back also takes out the new source when createSource inserted it through this
        // same history, so a refused connection leaves no unused source behind.
        history->undoCurrentTransactionOnly();
    }
}

//==============================================================================
void ModulationTarget::prepareModulation (int maxBlockSize)
{
    const juce::ScopedLock sl (lock);

    // Grows the memory ahead of processing without changing the current size: with capacity 256,
    // size 128 and a maximum of 512, the buffer goes to 512 and back to 128.
    if (maxBlockSize > buffer.capacity)
    {
        const int previous = buffer.size;
        buffer.resize (maxBlockSize);
        buffer.resize (previous);
        foldedLastBlock = false;
        // The old contents no longer count after the resize. NaN is unequal to every number, so
        // the next unmodulated block must fill the buffer again.
        filledValue = std::nan ("");
    }

    for (auto* c : connections)
        c->reserveBlock (maxBlockSize);
}

// Folds one input into out. Adding gives out + depth * in; otherwise out is scaled by in * depth +
// 1 - depth / range. With out 10, in 0.5, depth 0.5 and range 1 that is 2.5 + 5 = 7.5. A depth of
// 0 leaves out unchanged in both cases.
void ModulationTarget::fold (const ModulationBuffer& in, double* out, int numSamples, float depth, bool add, float range) noexcept
{
    // A source block shorter than the target's holds its last value rather than being read past its end.
    const int available = juce::jmin (numSamples, in.size);
    // Read before either loop, so in must hold at least one sample. For 8 samples and an input of
    // 6, the last two use in.data[5].
    const double last = in.data[in.size - 1];

    if (add)
    {
        for (int i = 0; i < available; ++i)
            out[i] += depth * in.data[i];

        for (int i = available; i < numSamples; ++i)
            out[i] += depth * last;
    }
    else
    {
        const float keepFactor = 1.0f - depth / range;

        for (int i = 0; i < available; ++i)
            out[i] = out[i] * in.data[i] * depth + keepFactor * out[i];

        for (int i = available; i < numSamples; ++i)
            out[i] = out[i] * last * depth + keepFactor * out[i];
    }
}

// Fills the buffer with start and folds the block connections into it. Returns true when a
// connection contributed, or, if the lock was busy and the old block was kept, when that block was
// a folded one.
bool ModulationTarget::processModulation (int numSamples, double start) noexcept
{
    numSamples = juce::jmax (0, numSamples);

    // Tries the lock rather than waiting, so processing does not stall while connections are being
    // changed.
    const juce::ScopedTryLock sl (lock);

    if (! sl.isLocked())
    {
        // Someone is binding or unbinding this target's connections right now: the block keeps
        // what the last one computed when it can, else the plain value.
        if (buffer.capacity >= numSamples && buffer.data != nullptr && buffer.size >= numSamples)
        {
            buffer.resize (numSamples);
            return foldedLastBlock;
        }

        buffer.resize (numSamples);
        buffer.fill (start);
        filledValue = std::nan ("");
        foldedLastBlock = false;
        return false;
    }

    // Noted before the resize, because samples gained by growing do not hold the value filled
    // earlier.
    const bool hadEnough = buffer.size >= numSamples;
    buffer.resize (numSamples);

    if (blockConnections.isEmpty())
    {
        // An unmodulated value already in place costs nothing per sample.
        if (foldedLastBlock || ! hadEnough || filledValue != start)
            buffer.fill (start);

        filledValue = start;
        foldedLastBlock = false;
        return false;
    }

    buffer.fill (start);
    // The buffer is about to hold modulated samples, so no single value describes it and a later
    // plain block cannot skip its fill.
    filledValue = std::nan ("");

    // The range divides the depth in fold, so a zero, negative or non-finite maximum is replaced
    // by 1.
    const float range = std::isfinite (depthMaximum) && depthMaximum > 0.0f ? depthMaximum : 1.0f;
    bool contributed = false;

    for (int i = blockConnections.size(); --i >= 0;)
    {
        auto* c = blockConnections.getUnchecked (i);

        // A connection without input for this block is skipped and leaves the samples as they are.
        if (const auto* in = c->prepareBlockInput (numSamples))
        {
            const float d = (float) c->getDepthParameter().getValue();
            fold (*in, buffer.data, numSamples, d, additive, range);
            contributed = true;
        }
    }

    // Set even if no connection contributed, which makes the next unmodulated block fill the
    // buffer again.
    foldedLastBlock = true;
    return contributed;
}

bool ModulationTarget::processModulation (int numSamples) noexcept
{
    const float v = getFloatValue();
    const float offset = getNeutralOffset();
    // A value of 0.5 with a neutral offset of 0.25 starts at 0.75 when offsets are added and at
    // 0.125 when they multiply.
    return processModulation (numSamples, (double) (offsetIsAdded ? v + offset : v * offset));
}

// Applies the same formulas as fold to a single value, with one constant per connection. Added to
// 2, a depth of 0.5 and a constant of 1 give 2.5. Unlike processModulation it waits for the lock.
double ModulationTarget::applyVoiceConstantConnections (double value) const
{
    const juce::ScopedLock sl (lock);
    const float range = std::isfinite (depthMaximum) && depthMaximum > 0.0f ? depthMaximum : 1.0f;

    for (int i = voiceConstantConnections.size(); --i >= 0;)
    {
        auto* c = voiceConstantConnections.getUnchecked (i);
        auto* s = c->getSource();

        // Connections whose source is gone or muted leave the value unchanged.
        if (s == nullptr || s->isMuted())
            continue;

        const float d = (float) c->getDepthParameter().getValue();
        const double x = c->getVoiceConstantValue();

        if (additive)
            value += d * x;
        else
            value = value * x * d + (1.0f - d / range) * value;
    }

    return value;
}

//==============================================================================
void ModulationTarget::addValueWatcher (ModulationValueWatcher* watcher)
{
    // Null is ignored, and a watcher added twice is held once, so it is told once per change.
    if (watcher != nullptr)
        valueWatchers.addIfNotAlreadyThere (watcher);
}

void ModulationTarget::removeValueWatcher (ModulationValueWatcher* watcher)
{
    valueWatchers.removeAllInstancesOf (watcher);
}

void ModulationTarget::notifyValueWatchers()
{
    // No allocation here: this runs on whatever thread changed the value.
    for (int i = valueWatchers.size(); --i >= 0;)
    {
        // A watcher may remove itself or others while being told. If the call at index 2 of three
        // shrinks the array to one, index 1 is skipped and index 0 is still told.
        if (i >= valueWatchers.size())
            continue;

        valueWatchers.getUnchecked (i)->targetValueChanged (*this);
    }
}

void ModulationTarget::writeXmlContent (juce::XmlElement& element, int mode) const
{
    writeModulations (element, mode);
}

void ModulationTarget::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    readModulations (element, mode, history);
}
} // namespace pallvenor
