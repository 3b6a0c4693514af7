/*
 * Ties a modulation source to a target and decides which buffer the target reads. Edits end in
 * rebind(), which takes the connection out of the arrays at both ends and, if shouldBeBound()
 * agrees, lets bind() enter it again and choose the buffers under the target's node lock. For each
 * block prepareBlockInput() then hands out the source's samples, or a smoothed copy in the
 * connection's own buffer. The two sides share the buffer pointers and a few atomics: the
 * smoothing coefficients, the mute flag and the reset request.
 */
#include "modulation/ModulationConnection.h"

#include "modulation/ModulationEditors.h"
#include "modulation/ModulationList.h"
#include "modulation/ModulationSource.h"
#include "modulation/ModulationSourceList.h"
#include "object/OwnedList.h"
#include "object/StoredNumbers.h"
#include "parameters/ParameterText.h"

#include <cmath>

namespace pallvenor
{
namespace
{
// Without a target the depth defaults to 1 in a range of -1 to 1, so a connection can be built
// before its target is known.
double depthDefaultOf (const ModulationTarget* t) { return t != nullptr ? t->getDepthDefault() : 1.0; }
double depthMinimumOf (const ModulationTarget* t) { return t != nullptr ? t->getDepthMinimum() : -1.0; }
double depthMaximumOf (const ModulationTarget* t) { return t != nullptr ? t->getDepthMaximum() : 1.0; }

bool isTrash (const List* list) { return dynamic_cast<const TrashList*> (list) != nullptr; }
} // namespace

ModulationConnection::ModulationConnection (ModulationSource* sourceToUse, ModulationTarget* targetToUse)
    : ModulationItem ("modulation"),
      depth ("mod", depthDefaultOf (targetToUse), depthMinimumOf (targetToUse), depthMaximumOf (targetToUse))
{
    // Set before the listeners are added, so parameterChanged() does not run on a half-built
    // connection; the coefficients are therefore computed by hand.
    smoothing.getSpeedParameter().setValue (0.0);
    updateCoefficients();
    depth.addParameterListener (this);
    smoothing.getSpeedParameter().addParameterListener (this);

    setSource (sourceToUse);
    target = targetToUse;
    // Both ends must be poly; one mono end makes the whole connection mono.
    poly = sourceToUse != nullptr && targetToUse != nullptr && sourceToUse->isPoly() && targetToUse->isPoly();
    voiceConstant = targetToUse != nullptr && ! targetToUse->isPerBlock();
    restricted = targetToUse != nullptr && targetToUse->isRestricted();
    stepping = 1.0f;
}

ModulationConnection::~ModulationConnection()
{
    // Cleared first, so weak references to this connection read null while detach() sends its
    // messages.
    masterReference.clear();
    detach();
    depth.removeParameterListener (this);
    smoothing.getSpeedParameter().removeParameterListener (this);
}

//==============================================================================
ModulationSource* ModulationConnection::getSource() const { return source.get(); }
ModulationTarget* ModulationConnection::getTarget() const { return target.get(); }

void ModulationConnection::setSource (ModulationSource* newSource)
{
    source = newSource;

    // A null source leaves the last id in place. getSourceIdText() falls back on it once the
    // source is gone, so the connection can still be written with its source id.
    if (newSource != nullptr)
        sourceIdText = newSource->getIdString();

    sendChangeMessage();
}

juce::String ModulationConnection::getSourceIdText() const
{
    if (auto* s = source.get())
        return s->getIdString();

    return sourceIdText;
}

bool ModulationConnection::inArrays() const
{
    auto* t = target.get();
    auto* s = source.get();

    if (t == nullptr || s == nullptr)
        return false;

    const bool inTarget = t->blockConnections.contains (const_cast<ModulationConnection*> (this))
                       || t->voiceConstantConnections.contains (const_cast<ModulationConnection*> (this));
    const bool inSource = s->monoConnections.contains (const_cast<ModulationConnection*> (this))
                       || s->polyConnections.contains (const_cast<ModulationConnection*> (this))
                       || s->voiceConstantConnections.contains (const_cast<ModulationConnection*> (this));
    // Being listed at one end only counts as unbound, which makes parameterChanged() rebind a
    // connection that ought to be bound.
    return inTarget && inSource;
}

bool ModulationConnection::isBound() const { return inArrays(); }

// A depth of exactly 0 keeps the connection out of the arrays altogether, so moving the depth to
// or from 0 needs a rebind while other depth changes do not.
bool ModulationConnection::shouldBeBound() const
{
    auto* s = source.get();
    auto* list = getOwnerList();

    return s != nullptr && s->isAudible()
        && isAudible()
        && list != nullptr && ! isTrash (list)
        && depth.getValue() != 0.0
        && target.get() != nullptr;
}

//==============================================================================
void ModulationConnection::rebind()
{
    // Taken out of every array first, because poly or voiceConstant may have changed since the
    // last bind. A connection switched from poly to mono would otherwise stay in polyConnections
    // as well as entering monoConnections.
    unregister();

    auto* s = source.get();

    if (s != nullptr)
        sourceIdText = s->getIdString();

    readsOwn = s != nullptr && s->rendersIntoConnections();
    // Kept as a copy so that prepareBlockInput() need not touch the source.
    sourceMuted.store (s != nullptr && s->isMuted(), std::memory_order_relaxed);

    if (shouldBeBound())
        bind();

    if (s != nullptr)
    {
        if (auto* sourceList = s->getOwnerSourceList())
        {
            // Told even when the connection was not bound, so the list also hears of connections
            // that have just dropped out.
            sourceList->sourceBound (s);
            sourceList->connectionBound (this);
        }
    }

    if (auto* t = target.get())
        if (auto* l = t->getModulationList())
            l->notifyConnectionsChanged();
}

void ModulationConnection::bind()
{
    auto* s = source.get();
    auto* t = target.get();

    if (s == nullptr || t == nullptr)
        return;

    // Held to the end of the method: the target's arrays and both buffer pointers change together
    // for anyone else who takes this lock.
    const juce::ScopedLock sl (t->getNodeLock());
    const ModulationBuffer* input = nullptr;

    if (poly)
    {
        s->polyConnections.addIfNotAlreadyThere (this);
        input = &s->voiceBuffer;
    }
    else
    {
        s->monoConnections.addIfNotAlreadyThere (this);
        input = &s->getBuffer();
    }

    if (voiceConstant)
    {
        t->voiceConstantConnections.addIfNotAlreadyThere (this);
        s->voiceConstantConnections.addIfNotAlreadyThere (this);
    }
    else
    {
        t->blockConnections.addIfNotAlreadyThere (this);
        t->blockConnectionsChanged();

        // Only a per-block connection takes its own buffer as input; a voice constant one keeps
        // the source's buffer even if the source renders into connections.
        if (readsOwn)
            input = &ownBuffer;
    }

    inputBuffer = input;
    readBuffer = keep.load (std::memory_order_relaxed) == 1.0 ? input : &ownBuffer;
    // The filter state belongs to prepareBlockInput(), so it is not cleared here but by a flag
    // which the next smoothed block picks up.
    smoothingReset.store (true, std::memory_order_relaxed);

    // Runs with the node lock still held, unlike connectionUnregisteredHook(), so it must not wait
    // for a thread that needs that lock.
    connectionBoundHook();
}

void ModulationConnection::unregister()
{
    if (auto* t = target.get())
    {
        {
            const juce::ScopedLock sl (t->getNodeLock());
            t->voiceConstantConnections.removeAllInstancesOf (this);
            t->blockConnections.removeAllInstancesOf (this);
            t->blockConnectionsChanged();
            readBuffer = nullptr;
            inputBuffer = nullptr;
        }

        // Sent after the inner scope has released the node lock. This happens on each call, even
        // if the connection was in none of the arrays.
        t->sendChangeMessage();
    }

    if (auto* s = source.get())
    {
        s->polyConnections.removeAllInstancesOf (this);
        s->voiceConstantConnections.removeAllInstancesOf (this);
        s->monoConnections.removeAllInstancesOf (this);
        s->sendChangeMessage();
    }

    connectionUnregisteredHook();
}

void ModulationConnection::detach()
{
    if (auto* s = source.get())
        s->removeConnection (this);

    if (auto* t = target.get())
    {
        t->removeConnection (this);
        t->removeValueWatcher (this);
    }

    unregister();
}

void ModulationConnection::ownerListChanged (List* newOwner)
{
    ModulationItem::ownerListChanged (newOwner);

    // Entering a real list joins both ends again, so a connection brought back from the trash is
    // wired up here. The trash list and no list both mean leaving.
    if (newOwner != nullptr && ! isTrash (newOwner))
    {
        if (auto* s = source.get())
            s->addConnection (this);

        if (auto* t = target.get())
        {
            t->addConnection (this);
            t->addValueWatcher (this);
        }
    }
    else
    {
        detach();
    }

    // After detach() this binds nothing, since shouldBeBound() turns down a missing list and the
    // trash; it only refreshes the cached flags and notifies the lists.
    rebind();
}

void ModulationConnection::aboutToBeTrashed (juce::UndoManager* history)
{
    ModulationItem::aboutToBeTrashed (history);
    detach();

    // A source made for this one connection goes, and comes back, with it.
    if (auto* s = source.get(); s != nullptr && s->isOwned())
        s->moveToTrash (history);
}

//==============================================================================
void ModulationConnection::setPoly (bool shouldBePoly)
{
    poly = shouldBePoly;
    rebind();
    sendChangeMessage();
}

void ModulationConnection::setVoiceConstant (bool shouldBeVoiceConstant)
{
    voiceConstant = shouldBeVoiceConstant;
    rebind();
    sendChangeMessage();
}

void ModulationConnection::setHighlighted (bool shouldBeHighlighted)
{
    if (highlighted == shouldBeHighlighted)
        return;

    highlighted = shouldBeHighlighted;

    if (auto* s = source.get())
        s->sendChangeMessage();

    if (auto* t = target.get())
        t->sendChangeMessage();

    sendChangeMessage();
}

//==============================================================================
void ModulationConnection::updateCoefficients()
{
    // Copied into atomics, so prepareBlockInput() reads these and not the smoothing object, whose
    // parameter may be changing.
    k.store (smoothing.getK(), std::memory_order_relaxed);
    keep.store (smoothing.getKeep(), std::memory_order_relaxed);
}

void ModulationConnection::setSampleRate (double sampleRate)
{
    smoothing.setSampleRate (sampleRate);
    updateCoefficients();
    // Needed after the new coefficients, because keep decides which buffer is read. It also
    // restarts the smoothing from 0.
    rebind();
}

void ModulationConnection::reserveBlock (int blockSize)
{
    if (blockSize <= ownBuffer.capacity)
        return;

    const int previous = ownBuffer.size;

    if (auto* t = target.get())
    {
        // Growing replaces the storage, so the target must not be reading it meanwhile.
        const juce::ScopedLock sl (t->getNodeLock());
        ownBuffer.resize (blockSize);
        // Puts the size back but keeps the capacity. With a size of 256 and a request for 1024,
        // the buffer ends at 256 with room for 1024, and a later block of that length allocates
        // nothing. The old samples are lost when the storage grows.
        ownBuffer.resize (previous);
        return;
    }

    ownBuffer.resize (blockSize);
    ownBuffer.resize (previous);
}

void ModulationConnection::prepareToPlay (double sampleRate, int blockSize)
{
    // Reserved first, so the buffer has its room before setSampleRate() binds the connection to
    // it.
    reserveBlock (blockSize);
    setSampleRate (sampleRate);
}

void ModulationConnection::parameterChanged (Parameter* changed, juce::UndoManager*)
{
    if (changed == &smoothing.getSpeedParameter())
        updateCoefficients();

    const bool bound = isBound();
    // The own buffer is wanted when smoothing is on, or when the source renders into it anyway.
    const bool wantOwn = keep.load (std::memory_order_relaxed) != 1.0 || inputBuffer == &ownBuffer;

    // Most depth moves stop here: 0.3 to 0.5 changes neither the binding nor the buffer, while 0.3
    // to 0 unbinds. A speed change that switches smoothing on or off goes on to rebind.
    if (bound == shouldBeBound() && (! bound || wantOwn == readsOwnBuffer()))
        return;

    rebind();
}

// Answers null when there is nothing to add: the source is muted, the connection is unbound or the
// input is empty.
const ModulationBuffer* ModulationConnection::prepareBlockInput (int numSamples) noexcept
{
    if (sourceMuted.load (std::memory_order_relaxed))
        return nullptr;

    const auto* in = inputBuffer;

    if (in == nullptr || in->data == nullptr || in->size <= 0)
        return nullptr;

    const double keepNow = keep.load (std::memory_order_relaxed);

    // A keep of exactly 1 stands for no smoothing and skips the filter, where it would never let
    // the old state fade.
    if (keepNow == 1.0)
        return in;

    // One-pole smoothing into the own buffer (in place for sources that render into it).
    const double kNow = k.load (std::memory_order_relaxed);

    // The exchange consumes the request, so one bind clears the state once and the smoothed value
    // then climbs from 0.
    if (smoothingReset.exchange (false, std::memory_order_relaxed))
        smoothingState = 0.0;

    const int inputSize = in->size;
    const double* samples = in->data;
    const double last = samples[inputSize - 1];

    // An input that is the own buffer must keep its size and samples, so only a separate input
    // leads to a resize.
    if (in != &ownBuffer)
        ownBuffer.resize (numSamples);

    const int n = in == &ownBuffer ? ownBuffer.size : numSamples;
    double state = smoothingState;

    for (int i = 0; i < n; ++i)
    {
        // An input shorter than the block holds its last sample, so a single value still gives a
        // full smoothed ramp. With k 0.25, keep 0.75 and a steady input of 1, the output runs
        // 0.25, 0.4375, 0.578 and so on.
        const double x = i < inputSize ? samples[i] : last;
        state = kNow * x + keepNow * state;
        ownBuffer.data[i] = state;
    }

    // Carried into the next block, so the curve goes on without a jump at the block edge.
    smoothingState = state;
    return &ownBuffer;
}

//==============================================================================
juce::XmlElement* ModulationConnection::createXml (int mode) const
{
    auto* s = source.get();
    const auto idText = getSourceIdText();

    // Without an id the entry could not be matched to a source again, so the caller gets null and
    // must check for it. Otherwise the caller owns the new element.
    if (idText.isEmpty())
        return nullptr;

    auto* e = new juce::XmlElement ("modulationconnection");
    e->setAttribute ("sourceid", idText);
    const_cast<DeZipper&> (smoothing).getSpeedParameter().writeParameterXml (*e, mode, {});
    e->setAttribute ("poly", poly ? 1 : 0);
    e->setAttribute ("voiceconstant", voiceConstant ? 1 : 0);
    // Speed and depth share one element, so the depth has its own name, which restoreFromXml()
    // must use too.
    const_cast<PercentageParameter&> (depth).writeParameterXml (*e, mode, "modedepth");
    setStoredNumber (*e, "stepping", (double) stepping);
    e->setAttribute ("targetindex", targetIndex);

    // Modes 0 and 2 leave the source out and rely on its id; a mode with another bit set, such as
    // 1 or 3, embeds the source too.
    if ((mode & ~2) != 0 && s != nullptr)
        s->writeXml (*e->createNewChildElement ("source"), mode);

    writeItemContent (*e, mode);
    e->setAttribute ("active", isItemActive() ? 1 : 0);
    return e;
}

void ModulationConnection::restoreFromXml (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    readItemContent (element, mode, history);
    smoothing.getSpeedParameter().restoreFromParameterXml (element, mode, history, {});
    updateCoefficients();
    // A missing flag reads as false, whatever the constructor worked out from the source and
    // target.
    poly = element.getBoolAttribute ("poly", false);
    voiceConstant = element.getBoolAttribute ("voiceconstant", false);
    depth.restoreFromParameterXml (element, mode, history, "modedepth");

    // Stored files are read with range limiting off; a depth outside the target's range would
    // scale the fold without bound.
    const double lo = juce::jmin (depth.getMinimum(), depth.getMaximum());
    // Sorted because jlimit() needs ascending limits: a range from 1 down to -1 becomes -1 to 1,
    // and a stored depth of 3 lands on 1.
    const double hi = juce::jmax (depth.getMinimum(), depth.getMaximum());

    if (depth.getValue() < lo || depth.getValue() > hi)
        depth.setValue (juce::jlimit (lo, hi, depth.getValue()));

    stepping = (float) parametertext::readNumber (element.getStringAttribute ("stepping")).value_or (0.0);
    targetIndex = element.getIntAttribute ("targetindex", 0);

    // Files written before "active" was stored keep the state a new connection has.
    setItemActive (element.getBoolAttribute ("active", isItemActive()));

    // Comes last because binding depends on the depth, the flags and the active state read above.
    rebind();
}

juce::Component* ModulationConnection::createEditor()
{
    return ModulationEditors::createConnectionEditor (*this);
}

void ModulationConnection::writeXmlContent (juce::XmlElement& element, int mode) const
{
    // Covers only the shared item content; the source id, depth, smoothing and flags are written
    // by createXml().
    writeItemContent (element, mode);
}

void ModulationConnection::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    // Reads the item content alone and does not rebind; restoreFromXml() is the full counterpart
    // of createXml().
    readItemContent (element, mode, history);
}
} // namespace pallvenor
