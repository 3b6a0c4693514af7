/*
 * Receives MIDI, moves the modulation sources it concerns and passes it on to listeners. The hub's
 * handleIncomingMessage first sets the index of the matching source, then calls
 * deliverToListeners, which moves to the message thread if it is not there already. The sources
 * sit in a ClassicMidiModulationSources list, which also files controller sources by number;
 * insertItem and removeItem keep that number map in step with the list. Controller sources enter
 * it through getOrCreateControllerSource, through the undoable learn action or from stored XML.
 */
#include "midi/MidiRemoteHub.h"

#include "midi/MidiEditors.h"
#include "object/XmlHelpers.h"
#include "parameters/ParameterText.h"

#include <cmath>

namespace pallvenor
{
//==============================================================================
MidiListener::MidiListener (MidiSender* newSender)
{
    setSender (newSender);
}

MidiListener::~MidiListener()
{
    setSender (nullptr);
}

// Leaves both lists of the old sender before joining the new one, so a listener is registered with
// one sender at a time. Changing the sender also ends learning; setLearning has to be called again
// on the new one. The destructor passes null, so that no sender keeps a pointer to a deleted
// listener.
void MidiListener::setSender (MidiSender* newSender)
{
    if (sender != nullptr)
    {
        sender->learners.removeAllInstancesOf (this);
        sender->listeners.removeAllInstancesOf (this);
    }

    sender = newSender;

    if (sender != nullptr)
        sender->listeners.addIfNotAlreadyThere (this);
}

void MidiListener::setLearning (bool shouldLearn)
{
    // Learners are kept by the sender, so without one the request is dropped, not remembered for
    // later.
    if (sender == nullptr)
        return;

    if (shouldLearn)
        sender->learners.addIfNotAlreadyThere (this);
    else
        sender->learners.removeAllInstancesOf (this);
}

bool MidiListener::isLearning() const
{
    return sender != nullptr && sender->learners.contains (const_cast<MidiListener*> (this));
}

void MidiListener::handleMessage (const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();

    if (message.getRawDataSize() < 1)
        return;

    // The low four bits carry the channel, so 0x93, a note-on on the fourth channel, becomes 0x90.
    const int kind = raw[0] & 0xf0;
    // A message too short to hold a velocity counts as velocity 0 and so can't start a note.
    const int velocity = message.getRawDataSize() >= 3 ? raw[2] : 0;

    // MIDI allows a note-on with velocity 0 to stand for a note-off, so 0x90 with velocity 0 falls
    // through to noteOff.
    if (kind == 0x90 && velocity != 0)
        noteOn (message);
    else if (kind == 0x80 || kind == 0x90)
        noteOff (message);
}

void MidiListener::handleMidiBuffer (const juce::MidiBuffer& buffer)
{
    for (const auto metadata : buffer)
        handleMessage (metadata.getMessage());
}

//==============================================================================
MidiSender::MidiSender() : alive (std::make_shared<MidiSender*> (this)) {}

// Nulls the shared token first, so a delivery still queued for the message thread finds no sender
// and does nothing.
MidiSender::~MidiSender()
{
    *alive = nullptr;

    // Clears each listener's pointer directly, because setSender would remove entries from the
    // array being walked. With the pointer null, a listener destroyed later does not reach back
    // into this sender.
    for (auto* l : listeners)
        l->sender = nullptr;

    listeners.clear();
    learners.clear();
}

void MidiSender::deliverToListeners (const juce::MidiMessage& message)
{
    // The queued call holds a copy of the message and of the shared token, not a bare this
    // pointer, so the sender may be gone by the time it runs. Off the message thread this method
    // therefore returns before any listener has been told.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync ([token = alive, message] {
            if (auto* s = *token)
                s->deliverToListeners (message);
        });
        return;
    }

    // A handler may add or remove listeners, itself included. Walking a copy keeps the loop
    // steady, and the check against the live list skips those removed meanwhile without touching
    // them. Listeners added during delivery get their first message next time.
    const auto snapshot = listeners;

    for (int i = snapshot.size(); --i >= 0;)
        if (auto* l = snapshot.getUnchecked (i); listeners.contains (l))
            l->handleMessage (message);
}

//==============================================================================
ControllerModulationSource::ControllerModulationSource (int number)
    : controllerNumber (number)
{
    // The base constructor has set this to true; controller sources turn it back.
    hiddenFromGathering = false;
    setName (nameFor (number));
}

juce::String ControllerModulationSource::nameFor (int number)
{
    // Numbers outside 0..127 are never looked up, and numbers without a standard name give null;
    // both fall back to the form "CC:200".
    if (number >= 0 && number < 128)
        if (const auto* name = juce::MidiMessage::getControllerName (number); name != nullptr && *name != 0)
            return juce::String (name);

    return "CC:" + juce::String (number);
}

void ControllerModulationSource::takeControllerValue (int value)
{
    value = juce::jlimit (0, 127, value);

    // In encoder mode the value is a relative step in seven-bit two's complement: 1 is one up, 127
    // is one down. At index 5 a value of 125 means 125 - 128 = -3 and gives index 2. The value 64,
    // which would be -64, counts as no movement. setCurrentIndex clamps the sum, so turning on
    // past an end stays there.
    if (encoderMode == encoder)
    {
        const int step = value < 64 ? value : value - 128;
        setCurrentIndex (getCurrentIndex() + (value == 64 ? 0 : step));
    }
    else
    {
        setCurrentIndex (value);
    }
}

juce::Component* ControllerModulationSource::createEditor()
{
    return MidiEditors::createControllerEditor (*this);
}

bool ControllerModulationSource::hasId (const juce::String& idText) const
{
    // Both the id string and the display name are accepted, so looking up a plain node by hasId
    // could also hit a controller source.
    return idText == getIdString() || MidiModulationNode::hasId (idText);
}

ClassicMidiModulationSources* ControllerModulationSource::getOwnerMidiList() const
{
    // Null while the source is in no list or in a list of another type.
    return dynamic_cast<ClassicMidiModulationSources*> (ownerList.get());
}

void ControllerModulationSource::writeXmlContent (juce::XmlElement& element, int mode) const
{
    MidiModulationNode::writeXmlContent (element, mode);
    element.setAttribute ("ccno", controllerNumber);
    element.setAttribute ("encodermode", encoderMode);
}

void ControllerModulationSource::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    MidiModulationNode::readXmlContent (element, mode, history);

    // The number is the one the list keeps this source under; a stored one that differs
    // would part the source from its entry.
    const auto storedMode = parametertext::readNumber (element.getStringAttribute ("encodermode"));
    // Only a stored 1 selects the encoder mode; a missing, unreadable or different value gives
    // absolute.
    setEncoderMode (storedMode && *storedMode == 1.0 ? encoder : absolute);
}

//==============================================================================
ClassicMidiModulationSources::UndoableControllerLearn::UndoableControllerLearn (ClassicMidiModulationSources* listToUse,
                                                                                int fromNumber, int toNumber)
    : list (listToUse), to (toNumber), from (fromNumber)
{
}

ClassicMidiModulationSources::UndoableControllerLearn::~UndoableControllerLearn() = default;

// The number -1 stands for no source. Going from -1 to 74 adds a source for 74, and undo runs the
// move backwards, from 74 to -1, which takes it out again. The outcome is decided anew on each
// perform, so undo follows the latest one.
bool ClassicMidiModulationSources::UndoableControllerLearn::perform()
{
    auto* l = dynamic_cast<ClassicMidiModulationSources*> (list.get());

    // Learning a number that has its source already changes nothing, so undoing it must
    // not take that source away.
    changedNothing = l == nullptr || (to != -1 && l->findControllerSource (to) != nullptr)
                  || (from != -1 && l->findControllerSource (from) == nullptr && to == -1);

    if (! changedNothing)
        moveController (from, to);

    return true;
}

bool ClassicMidiModulationSources::UndoableControllerLearn::undo()
{
    if (! changedNothing)
        moveController (to, from);

    return true;
}

void ClassicMidiModulationSources::UndoableControllerLearn::moveController (int fromNumber, int toNumber)
{
    auto* l = dynamic_cast<ClassicMidiModulationSources*> (list.get());

    if (l == nullptr)
        return;

    auto* s = fromNumber != -1 ? l->findControllerSource (fromNumber) : nullptr;
    auto* t = toNumber != -1 ? l->findControllerSource (toNumber) : nullptr;

    // Checked before s leaves the list: a source taken out with nowhere to go would be lost.
    if (t != nullptr)
        return;

    // From here on no list owns s; each path below must hand it to kept or back to the list.
    if (s != nullptr)
        s->moveToList (nullptr, -1, nullptr);

    if (toNumber == -1)
    {
        // Ownership passes to this action, so a source that is never redone is destroyed with it.
        // The comparison avoids resetting kept to the pointer it already holds, which would delete
        // the source.
        if (s != nullptr && s != kept.get())
            kept.reset (s);

        return;
    }

    if (s == nullptr)
    {
        // The source taken out by an undo comes back itself, so the connections that are
        // redone with it find it in the list.
        if (kept != nullptr && kept->getControllerNumber() == toNumber)
            s = kept.release();
        else
            s = new ControllerModulationSource (toNumber);
    }
    else if (s == kept.get())
    {
        // The list is about to own s, so kept must give it up without deleting it.
        kept.release();
    }

    s->moveToList (l, -1, nullptr);

    // If the list did not take the source, this action owns it again instead of leaking it.
    if (s->getOwnerList() != l)
        kept.reset (s);
}

//==============================================================================
ClassicMidiModulationSources::ClassicMidiModulationSources()
{
    createDefaultSources();
}

ClassicMidiModulationSources::~ClassicMidiModulationSources()
{
    // The map holds plain pointers to sources that the list owns, so clearing it deletes none of
    // them.
    controllers.clear();
}

void ClassicMidiModulationSources::createDefaultSources()
{
    setListName ("MIDI");

    // The bend counts follow the split of the 14-bit wheel at its centre, 8192. Upwards the
    // distance runs from 0 to 16383 - 8192 = 8191, which is 8192 values; downwards it runs from 0
    // to 8192, one value more.
    const struct
    {
        const char* name;
        int count;
        juce::WeakReference<MidiModulationNode>* ref;
    } defaults[] = { { "bendUp", 8192, &bendUpSource },
                     { "bendDown", 8193, &bendDownSource },
                     { "velocity", 128, &velocitySource },
                     { "key", 128, &keySource } };

    for (const auto& d : defaults)
    {
        auto* node = new MidiModulationNode();
        *d.ref = node;
        // Set before the node joins the list, since connections made earlier would keep the old
        // size.
        node->setValueCount (d.count);
        node->setName (d.name);
        node->moveToList (this, -1, nullptr);
    }
}

ControllerModulationSource* ClassicMidiModulationSources::findControllerSource (int number) const
{
    // Removing a source leaves its number in the map with a null value, so unknown and removed
    // numbers both give null.
    return controllers.contains (number) ? controllers[number] : nullptr;
}

ControllerModulationSource* ClassicMidiModulationSources::getOrCreateControllerSource (int number, juce::UndoManager* history)
{
    if (auto* s = findControllerSource (number))
        return s;

    // An undo or redo brings back the sources it took away; one made now would stay behind.
    if (history != nullptr && history->isPerformingUndoRedo())
        return nullptr;

    auto* s = new ControllerModulationSource (number);
    s->moveToList (this, -1, history);

    // If the list did not take the source, nothing owns it, so it is deleted here and the caller
    // gets null.
    if (s->getOwnerList() != this)
    {
        delete s;
        return nullptr;
    }

    return s;
}

void ClassicMidiModulationSources::insertItem (ListItem* item, int index)
{
    // A controller source is filed under its number, replacing any entry already there, and the
    // requested position is ignored.
    if (auto* cc = dynamic_cast<ControllerModulationSource*> (item))
    {
        controllers.set (cc->getControllerNumber(), cc);
        index = -1;
    }

    OwnedModulationSourceList::insertItem (item, index);
    sendChangeMessage();
}

void ClassicMidiModulationSources::removeItem (ListItem* item)
{
    // The entry is cleared only if it still points to this source; another one filed later under
    // the same number keeps its place.
    if (auto* cc = dynamic_cast<ControllerModulationSource*> (item))
        if (findControllerSource (cc->getControllerNumber()) == cc)
            controllers.set (cc->getControllerNumber(), nullptr);

    OwnedModulationSourceList::removeItem (item);
    sendChangeMessage();
}

void ClassicMidiModulationSources::writeXmlContent (juce::XmlElement& element, int mode) const
{
    OwnedModulationSourceList::writeXmlContent (element, mode);

    // Null values are left behind by removed sources and are skipped.
    for (juce::HashMap<int, ControllerModulationSource*>::Iterator i (controllers); i.next();)
        if (auto* s = i.getValue())
            s->writeXml (element, mode);
}

void ClassicMidiModulationSources::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    deleteAllItems (history);
    // Emptied as well, so that stored controllers are not matched to entries from before the read.
    controllers.clear();

    int read = 0;

    for (auto* child : element.getChildIterator())
    {
        // Counts every child, including those skipped below, so the limit bounds the work for any
        // input.
        if (++read > maxItemsRead)
            break;

        const auto id = child->getStringAttribute ("id");
        MidiModulationNode* found = nullptr;

        // Plain nodes by their exact id only: a controller source answers its display name too,
        // and a stored node must not read into one.
        for (int i = getNumSources(); --i >= 0 && found == nullptr;)
            if (auto* s = dynamic_cast<MidiModulationNode*> (getSource (i));
                s != nullptr && dynamic_cast<ControllerModulationSource*> (s) == nullptr && s->getIdString() == id)
                found = s;

        if (found != nullptr)
        {
            // the name is the id that stored connections find the node by
            const auto name = found->getName();
            found->readXmlContent (*child, mode, history);
            found->setName (name);
            continue;
        }

        if (! child->hasTagName (ControllerModulationSource::getStaticXmlTypeName()))
        {
            if (! child->hasTagName (MidiModulationNode::getStaticXmlTypeName()))
                continue;

            // Follows the rule of getOrCreateControllerSource: no new sources while an undo or
            // redo is running.
            if (history != nullptr && history->isPerformingUndoRedo())
                continue;

            // A stored plain node whose id matches none in the list gets a node of its own. It is
            // read before it joins, so it enters the list with its stored content.
            auto* node = new MidiModulationNode();
            node->readXmlContent (*child, mode, history);
            node->moveToList (this, -1, history);

            if (node->getOwnerList() != this)
                delete node;

            continue;
        }

        // Only real controller numbers: anything else is a damaged or hostile file.
        const auto number = parametertext::readNumber (child->getStringAttribute ("ccno", "0"));

        // A missing number falls back to "0" and is accepted as controller 0, while 128 and 12.5
        // are skipped.
        if (! number || *number < 0.0 || *number > 127.0 || *number != std::floor (*number))
            continue;

        // If a number occurs twice, the second entry is read into the source made for the first.
        if (auto* s = getOrCreateControllerSource ((int) *number, history))
            s->readXmlContent (*child, mode, history);
    }

    // Called directly instead of waiting for an asynchronous callback, so the update has run
    // before this method returns.
    getMuteSoloSet().handleAsyncUpdate();
    sendChangeMessage();
}

//==============================================================================
void MidiStats::reset()
{
    lastValue = -1;
    counter = 0;
    std::fill (std::begin (seen), std::end (seen), (juce::uint8) 0);
}

//==============================================================================
ModulationSource* MidiRemoteHub::ControllerFactory::createSource (int subItem, ModulationTarget* target, juce::Component* component)
{
    // This only opens the learner; the caller gets null in every case and must not expect a source
    // from this call.
    if (subItem == 0)
        MidiEditors::openLearner (hub, target, component);

    return nullptr;
}

MidiRemoteHub::MidiRemoteHub()
{
    setListName ("MIDI");
}

MidiRemoteHub::~MidiRemoteHub()
{
    masterReference.clear();
}

ModulationSource* MidiRemoteHub::getSource (int index) const
{
    return index >= 0 && index < sources.getNumSources() ? sources.getSource (index) : nullptr;
}

void MidiRemoteHub::handleIncomingMessage (const juce::MidiMessage& message)
{
    if (message.isPitchWheel())
    {
        // The wheel value runs from 0 to 16383 with its centre at 8192. A value of 10000 gives up
        // 1808 and down 0; 0 gives up 0 and down 8192. Both are set each time, so a jump across
        // the centre brings the other side back to 0.
        const int v = message.getPitchWheelValue();

        if (auto* up = sources.getBendUpSource())
            up->setCurrentIndex (juce::jmax (0, v - 8192));

        if (auto* down = sources.getBendDownSource())
            down->setCurrentIndex (juce::jmax (0, 8192 - v));
    }
    else if (message.isNoteOn())
    {
        // isNoteOn is false for velocity 0, so releasing a key leaves both sources at the last
        // played note.
        if (auto* velocity = sources.getVelocitySource())
            velocity->setCurrentIndex (message.getVelocity());

        if (auto* key = sources.getKeySource())
            key->setCurrentIndex (message.getNoteNumber());
    }
    else if (message.isController())
    {
        // A controller without a source is not given one here; its message just goes on to the
        // listeners.
        if (auto* cc = sources.findControllerSource (message.getControllerNumber()))
            cc->takeControllerValue (message.getControllerValue());
    }

    // Runs for every message, whether or not it moved a source, and after the sources have taken
    // their new values.
    deliverToListeners (message);
}

void MidiRemoteHub::handleIncomingBuffer (const juce::MidiBuffer& buffer)
{
    for (const auto metadata : buffer)
        handleIncomingMessage (metadata.getMessage());
}

void MidiRemoteHub::prepareToPlay (double sampleRate)
{
    sources.prepareToPlay (sampleRate, 0);
}

void MidiRemoteHub::releaseResources()
{
    sources.releaseResources();
}
} // namespace pallvenor
