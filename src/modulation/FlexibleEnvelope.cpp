/*
 * Plays a multi-segment envelope whose shape is drawn as nodes of an automation loop. Changes to
 * the nodes lead to updateSegments(), which turns positions into sample counts and has the
 * envelope's built-in renderer copy the segments into a flat array of records. Voices play from
 * such records and not from the nodes, so an edit meets the audio only while a snapshot is taken.
 * The envelope lock comes first and the node list's lock second; reset() and render() merely try
 * them and put a start off or hold the level when one is busy. Segments may carry release and
 * sustain marks, which steer the order in which a voice walks the records.
 */
#include "modulation/FlexibleEnvelope.h"

#include "modulation/ModulationConnection.h"
#include "object/OwnedList.h"
#include "object/VEXOHistory.h"
#include "object/XmlHelpers.h"
#include "services/MenuSeam.h"

#include <cmath>
#include <limits>

namespace pallvenor
{
namespace
{
constexpr int intMax = std::numeric_limits<int>::max();

/** x * the factor, held to 0 .. the largest int (not finite: 0). */
int samplesOf (double x) noexcept
{
    // Written as a negated test so that NaN, which fails every comparison, also leaves with 0.
    if (! (x > 0.0))
        return 0;

    // Converting a double beyond the int range is undefined, so the limit is tested before the
    // cast; positive infinity gives the largest int too. The cast truncates: 88.7 becomes 88.
    return x >= (double) intMax ? intMax : (int) x;
}

/** The target's value for a voice: its audio-side copy with every voice-constant connection
    folded in by the target's rule. While the connections are being changed at this moment the
    plain copy is taken rather than waited for. */
float voiceValueOf (ModulationTarget& target) noexcept
{
    double x = (double) target.getFloatValue();
    const juce::ScopedTryLock sl (target.getNodeLock());

    if (! sl.isLocked())
        return (float) x;

    const auto& connections = target.getVoiceConstantConnections();
    // The range divides the depth below, so a zero, negative or non-finite maximum is replaced by
    // 1.
    const float range = std::isfinite (target.getDepthMaximum()) && target.getDepthMaximum() > 0.0f ? target.getDepthMaximum() : 1.0f;

    for (int i = connections.size(); --i >= 0;)
    {
        auto* c = connections.getUnchecked (i);
        auto* s = c->getSource();

        if (s == nullptr || s->isMuted())
            continue;

        const double d = c->getDepthParameter().getValue();
        const float v = c->getVoiceConstantValue();

        // An additive target gains value times depth: x = 1, v = 0.5, d = 0.4 gives 1.2. Otherwise
        // the depth blends between x and x scaled by the source: the same numbers with a range of
        // 1 give 0.2 + 0.6 = 0.8.
        if (target.isAdditive())
            x = x + (double) v * d;
        else
            x = (double) ((float) d * v * (float) x) + (1.0 - d / (double) range) * x;
    }

    // One damaged connection value must not reach the records, so a non-finite result falls back
    // to the unmodulated value.
    return std::isfinite (x) ? (float) x : target.getFloatValue();
}

constexpr const char* legacySustainStart = "sustianstart"; // spelled so in stored files
} // namespace

//==============================================================================
FlexibleEnvelopeSegment::FlexibleEnvelopeSegment (FlexibleEnvelope& owningEnvelope, AutomationLoop& owningLoop)
    : AutomationNode (&owningLoop),
      time (&owningEnvelope, "time", 0.0, 2.0, 1.0),
      vol (&owningEnvelope, "vol", 0.0, 2.0, 1.0),
      envelope (&owningEnvelope)
{
    time.setValue (1.0);
    vol.setValue (1.0);
    time.setIconName ("clock");
    vol.setIconName ("volume");
    time.setDisplayNameSource (this);
    vol.setDisplayNameSource (this);
    time.ModulationInfo::assign (owningEnvelope);
    vol.ModulationInfo::assign (owningEnvelope);
    time.addParameterListener (&watch);
    vol.addParameterListener (&watch);
    getCurveParameter().addParameterListener (&watch);
}

FlexibleEnvelopeSegment::~FlexibleEnvelopeSegment()
{
    // Weak references to the segment turn null before the teardown starts, so a late callback
    // cannot reach a half-destroyed object.
    masterReference.clear();
    time.removeParameterListener (&watch);
    vol.removeParameterListener (&watch);
    getCurveParameter().removeParameterListener (&watch);
    envelope = nullptr;
}

FlexibleEnvelope* FlexibleEnvelopeSegment::getEnvelope() const
{
    return envelope.get();
}

// Maps a flag to its atomic. The sustain end is returned after the switch, so that each path
// yields a reference.
std::atomic<bool>& FlexibleEnvelopeSegment::flagRef (Flag flag) noexcept
{
    switch (flag)
    {
        case Flag::release:      return releaseFlag;
        case Flag::sustainStart: return sustainStart;
        case Flag::sustainEnd:   break;
    }

    return sustainEnd;
}

// Keeps a flag on at most one segment of the envelope: turning it on clears it from the others
// first, while turning it off leaves no holder. With release on segment 2, setting it on segment 4
// clears 2, sends its change message, then marks 4. Setting the state it already has does nothing
// and sends nothing.
void FlexibleEnvelopeSegment::setFlag (Flag flag, bool on)
{
    if (flagRef (flag) == on)
        return;

    if (on)
        if (auto* e = envelope.get())
            for (int i = 0; i < e->getNumSegments(); ++i)
                if (auto* other = e->getSegment (i); other != nullptr && other != this && other->flagRef (flag))
                {
                    other->flagRef (flag) = false;
                    other->sendChangeMessage();
                }

    flagRef (flag) = on;
    sendChangeMessage();
}

void FlexibleEnvelopeSegment::setRelease (bool b) { setFlag (Flag::release, b); }
void FlexibleEnvelopeSegment::setSustainStart (bool b) { setFlag (Flag::sustainStart, b); }
void FlexibleEnvelopeSegment::setSustainEnd (bool b) { setFlag (Flag::sustainEnd, b); }

// Both the segment and the envelope send a message, since a listener may be registered with either
// one.
void FlexibleEnvelopeSegment::setTimeInMacro (bool b)
{
    timeInMacro = b;
    sendChangeMessage();

    if (auto* e = envelope.get())
        e->sendChangeMessage();
}

void FlexibleEnvelopeSegment::setVolumeInMacro (bool b)
{
    volumeInMacro = b;
    sendChangeMessage();

    if (auto* e = envelope.get())
        e->sendChangeMessage();
}

// Node values run downwards: value 0 is the full level 1, and value 1 is silence. The vol control
// is not applied here.
float FlexibleEnvelopeSegment::getLevel() const
{
    return (float) (1.0 - getValue());
}

// A segment heads for the level of the node after it, scaled by that node's vol and not by its
// own. A next value of 0.25 with a vol of 0.5 gives 0.75 * 0.5 = 0.375. The last segment has no
// next node and stays at its own level.
float FlexibleEnvelopeSegment::getTargetLevel() const
{
    if (auto* next = dynamic_cast<FlexibleEnvelopeSegment*> (getNext()))
        return (float) ((1.0 - next->getValue()) * next->vol.getValue());

    return getLevel();
}

// Measured in loop positions, not in beats or seconds; the last segment has length 0 here.
double FlexibleEnvelopeSegment::getLength() const
{
    auto* next = getNext();
    return next != nullptr ? next->getPosition() - getPosition() : 0.0;
}

void FlexibleEnvelopeSegment::updateDuration (double sampleRate)
{
    auto* l = getLoop();
    const double p = getPosition();
    const double q = getNextPosition();
    const double beats = l != nullptr ? l->getLength() : 0.0;
    const double bpm = l != nullptr ? l->getTempo().getBpm() : 120.0;
    double seconds = beats * (60.0 / bpm) * (q - p);

    // nodes out of order (during a drag) or damaged numbers give no duration rather than a negative one
    if (! (seconds > 0.0) || ! std::isfinite (seconds))
        seconds = 0.0;

    setSeconds ((float) seconds, sampleRate);
}

// Stores the unmodulated duration; the time factor comes in later, in takeSnapshot(). Zero samples
// are allowed here, because the snapshot raises them to the shortest playable length.
void FlexibleEnvelopeSegment::setSeconds (float seconds, double sampleRate)
{
    baseSeconds = std::isfinite (seconds) ? seconds : 0.0f;
    baseSamples = samplesOf ((double) baseSeconds * (std::isfinite (sampleRate) ? sampleRate : 0.0));
}

void FlexibleEnvelopeSegment::ControlWatch::parameterChanged (Parameter*, juce::UndoManager*)
{
    if (auto* e = segment.envelope.get())
        e->sendChangeMessage();
}

void FlexibleEnvelopeSegment::writeXmlContent (juce::XmlElement& element, int storeMode) const
{
    AutomationNode::writeXmlContent (element, storeMode);
    element.setAttribute ("name", getName());

    auto& self = const_cast<FlexibleEnvelopeSegment&> (*this);
    self.time.writeParameterXml (element, storeMode, {});
    self.vol.writeParameterXml (element, storeMode, {});

    element.setAttribute ("timeinmacro", timeInMacro ? 1 : 0);
    element.setAttribute ("volumeinmacro", volumeInMacro ? 1 : 0);
    element.setAttribute ("release", releaseFlag.load() ? 1 : 0);
    element.setAttribute ("sustainStart", sustainStart.load() ? 1 : 0);
    element.setAttribute ("sustainEnd", sustainEnd.load() ? 1 : 0);
}

void FlexibleEnvelopeSegment::readXmlContent (const juce::XmlElement& element, int storeMode, juce::UndoManager* history)
{
    AutomationNode::readXmlContent (element, storeMode, history);
    setName (element.getStringAttribute ("name"));

    // each from the child that carries its own name
    time.restoreFromParameterXml (element, storeMode, history, {});
    vol.restoreFromParameterXml (element, storeMode, history, {});

    timeInMacro = element.getBoolAttribute ("timeinmacro", false);
    volumeInMacro = element.getBoolAttribute ("volumeinmacro", false);
    // The flags go through the setters, so one that is read as set is taken away from the
    // envelope's other segments. A missing attribute clears the flag.
    setRelease (element.getBoolAttribute ("release", false));
    setSustainEnd (element.getBoolAttribute ("sustainEnd", false));
    setSustainStart (element.getBoolAttribute ("sustainStart", false));
}

//==============================================================================
FlexibleEnvelopePolyClient::FlexibleEnvelopePolyClient (FlexibleEnvelope& owner) : envelope (owner)
{
}

// Copies the segments into the records, with the voice-constant modulation worked in. The caller
// must hold the envelope lock, because play() reads and writes the same records. With mayWait
// false a busy node list makes it return false with the old snapshot untouched, which is what the
// audio side needs.
bool FlexibleEnvelopePolyClient::takeSnapshot (bool mayWait)
{
    // the list is reordered under its own lock (a sort after a drag)
    auto& listLock = envelope.getLoop().getLock();

    if (mayWait)
        listLock.enter();
    else if (! listLock.tryEnter())
        return false;

    // The lock was taken by enter() or tryEnter(), so this guard only gives it back, whichever way
    // the function is left.
    struct Leave
    {
        ~Leave() { held.exit(); }
        juce::CriticalSection& held;
    } leave { listLock };

    controlStep = juce::jmax (1, envelope.getControlStep());

    // Nodes beyond the size of the record array are not played.
    const int n = juce::jmin (envelope.getNumSegments(), maxRecords);
    const double rate = envelope.getSampleRate();
    // the shortest segment: one sample at 44.1 kHz, two at 48, four at 96, never none
    const double shortest = juce::jmax (1.0, rate / 22100.0);

    // An empty envelope leaves -1 here, which start() and the code below take as "nothing to
    // play".
    lastIndex = n - 1;
    sustainStartRecord = sustainEndRecord = releaseRecord = nullptr;

    // Walks from the last node to the first, so if two segments carried the same mark for a
    // moment, the one with the lower index would win.
    for (int i = n; --i >= 0;)
    {
        auto& r = records[(size_t) i];
        auto* segment = envelope.getSegment (i);

        r.next = i + 1 < n ? &records[(size_t) i + 1] : nullptr;
        r.index = i;

        if (segment == nullptr)
        {
            // A node that is not a segment still gets a one-sample record, so that record indices
            // and node indices stay the same.
            r = Record { 1, 0.0f, i, (int) NodeShape::linear, 0.5f, 1.0f, 1.0f, 1.0, r.next };
            continue;
        }

        r.mode = (int) segment->getMode();
        r.time = juce::jmax (0.0f, voiceValueOf (segment->getTime()));
        r.vol = voiceValueOf (segment->getVol());
        // The flex formula in play() divides by the curve, so 0 must not occur; the upper limit
        // keeps it just as far from the other extreme.
        r.curve = juce::jlimit (0.01f, 0.99f, voiceValueOf (segment->getCurveParameter()));
        r.value = segment->getValue();
        // 24000 base samples with a time of 0.5 give 12000. At 44.1 kHz the shortest length is
        // 1.995, which samplesOf() cuts to 1.
        r.length = samplesOf (juce::jmax (shortest, (double) segment->getBaseSamples() * (double) r.time));
        // play() relies on a length of at least 1: a record of length 0 would never use up a
        // sample, and its loop could turn without end.
        r.length = juce::jmax (1, r.length);

        if (segment->isSustainStart())
            sustainStartRecord = &r;

        if (segment->isSustainEnd())
            sustainEndRecord = &r;

        if (segment->isRelease())
            releaseRecord = &r;
    }

    // a voice already playing carries on from where it is, within the nodes there are now
    if (current != nullptr)
    {
        // If the voice's index still fits, current points at the same record with its new
        // contents, while counter and targetLevel stay as they were. Only a voice whose node is
        // gone has to be moved.
        if (lastIndex < 0)
        {
            current = nullptr;
        }
        else if (index > lastIndex)
        {
            index = lastIndex;
            current = &records[(size_t) index];
            // The voice goes on from the level it has now, so losing its node causes no jump.
            startLevel = level;
            enter();
        }
    }

    return true;
}

// Begins a new note without waiting for a lock. If one is busy, resetPending stays set and
// render() makes the start as soon as it can get a snapshot.
void FlexibleEnvelopePolyClient::reset()
{
    finished = false;
    const juce::ScopedTryLock sl (envelope.getEnvelopeLock());

    // the snapshot is being rebuilt this moment: the voice starts with the next block
    if (! sl.isLocked() || ! takeSnapshot (false))
    {
        resetPending = true;
        return;
    }

    resetPending = false;
    start();
}

// Needs a fresh snapshot. The output begins at 0 whatever the first node's level is; that level
// goes into startLevel, which shapes the curved segments, while a linear one climbs from 0 to its
// target.
void FlexibleEnvelopePolyClient::start()
{
    level = 0.0f;
    index = 0;
    counter = 0;
    slope = 0.0f;

    if (lastIndex < 0)
    {
        current = nullptr;
        return;
    }

    current = &records[0];
    startLevel = records[0].level();

    if (current->length > 0)
    {
        targetLevel = current->targetLevel();
        enter();
    }
    else
    {
        level = current->targetLevel();
    }
}

// Prepares the current record for playing; callers set current, level and startLevel first. The
// slope needs no reset, because with counter at 0 a curved segment computes a new one on its first
// sample.
void FlexibleEnvelopePolyClient::enter()
{
    if (current == nullptr)
        return;

    targetLevel = current->targetLevel();
    counter = 0;

    if (current->length <= 0)
    {
        level = targetLevel;
        return;
    }

    // The step is taken from the live level and not from the drawn one, so the target is met even
    // after a jump. From 0.2 to 1.0 in 4 samples the step is 0.2: the output is 0.2, 0.4, 0.6,
    // 0.8, and the next segment starts at 1.0.
    if (current->mode == (int) NodeShape::linear)
        current->increment = (targetLevel - level) / (float) current->length;
}

// Moves to the next record, where the sustain end counts as reached on arrival: its own segment is
// not played during the loop. With the start on 1 and the end on 3, segments 1 and 2 repeat.
void FlexibleEnvelopePolyClient::endSegment()
{
    const Record* ended = current;
    ++index;

    if (sustainEndRecord != nullptr && index == sustainEndRecord->index)
    {
        // Without a separate sustain start there is nothing to repeat, so the voice goes to the
        // last record, which lasts practically for ever.
        index = sustainStartRecord != nullptr && sustainStartRecord != sustainEndRecord ? sustainStartRecord->index : lastIndex;
    }
    else if (index == lastIndex && ended != nullptr && ended->targetLevel() == 0.0f)
    {
        // The voice counts as finished when it arrives at the last node and the segment just ended
        // was heading for exactly 0. The sustain test comes first, so a sustain end on the last
        // node keeps this from being set.
        finished = true;
    }

    // When the last record itself runs out, index is one too far and is brought back, so that
    // record plays again. The inner maximum keeps the upper limit from falling below 0 when there
    // are no records.
    index = juce::jlimit (0, juce::jmax (0, lastIndex), index);
    current = &records[(size_t) index];
    // Away from node 0 a curve starts at the level actually reached, which may differ from the
    // drawn one after a sustain loop or a release.
    startLevel = index != 0 ? level : records[0].level();
    enter();
}

// Jumps to the release node at once, from whatever segment is playing, and starts at the level of
// that moment to avoid a click. At level 0.7 with a linear release to 0 over 7 samples, each
// sample falls by 0.1. Without a release mark the note-off changes nothing here.
void FlexibleEnvelopePolyClient::release()
{
    if (releaseRecord == nullptr || releaseRecord->index > lastIndex)
        return;

    index = releaseRecord->index;
    current = releaseRecord;
    startLevel = index == 0 ? records[0].level() : level;
    enter();
}

// Writes exactly count values. It needs a non-null current and the envelope lock. A sample is
// written before the level advances, so a segment's target is first heard as the next segment's
// opening sample.
void FlexibleEnvelopePolyClient::play (double* out, int count) noexcept
{
    int written = 0;

    while (written < count)
    {
        // Fetched anew on each pass, because endSegment() changes current.
        auto& r = *current;

        if (counter >= r.length)
        {
            // every segment lasts a sample at least, so this always moves on
            endSegment();
            continue;
        }

        switch (r.mode)
        {
            // The target is ignored, so the next segment starts from the held level.
            case -1: // hold
                out[written] = level;
                break;

            case (int) NodeShape::linear:
                out[written] = level;
                level += r.increment;
                break;

            default:
            {
                out[written] = level;

                // The curve is computed once per control step and joined by straight lines, which
                // saves the costly functions on the samples between. The remainder needs a
                // controlStep of at least 1, as takeSnapshot() ensures.
                if (counter % controlStep != 0)
                {
                    level += slope;
                    break;
                }

                // The last step is shortened so that it ends exactly on the segment's end. With a
                // length of 100 and a step of 48 the curve is computed at counters 0, 48 and 96,
                // and the last step has m = 4 and x = 1.
                const int m = juce::jmin (r.length - counter, controlStep);
                const float x = (float) (counter + m) / (float) r.length;
                const float S = startLevel, T = targetLevel;
                // A mode without a branch below keeps this straight line.
                float f = x;

                if (r.mode == (int) NodeShape::flex)
                    f = x / ((1.0f - 1.0f / r.curve) * (x - 1.0f) + x);
                else if (r.mode == (int) NodeShape::sine)
                    f = (float) ((std::cos ((double) x * juce::MathConstants<double>::pi - juce::MathConstants<double>::pi) + 1.0) * 0.5);
                else if (r.mode == (int) NodeShape::exponential)
                    f = T > S ? (float) (1.0 - (std::exp2 (1.0 - (double) x) - 1.0)) : (float) (std::exp2 ((double) x) - 1.0);

                const float D = S + (T - S) * f;
                // The slope starts from the live level, so rounding left over from the previous
                // step is taken up here and does not add up.
                slope = (D - level) / (float) m;
                level += slope;
                break;
            }
        }

        ++counter;
        ++written;
    }
}

// Writes one block into the envelope's voice buffer, beginning at startSample.
void FlexibleEnvelopePolyClient::render (int numSamples, int startSample, const juce::AudioPlayHead::CurrentPositionInfo&)
{
    auto& out = envelope.getVoiceBuffer();
    const int offset = juce::jlimit (0, out.capacity, startSample);

    // the buffer is never grown here: what does not fit the prepared room is not written
    const int count = juce::jlimit (0, out.capacity - offset, numSamples);
    // Done before the early return below, so the buffer has the block's length even when nothing
    // is rendered.
    out.resize (offset + count);

    // An envelope that drives nothing is not advanced either: the voice stays where it is until
    // there is a connection.
    if (! envelope.hasAnyConnection() || count == 0)
        return;

    double* dest = out.data + offset;
    const juce::ScopedTryLock sl (envelope.getEnvelopeLock());

    if (! sl.isLocked())
    {
        // the snapshot is being rebuilt: the block holds where the voice is
        const double hold = envelope.isMuted() ? 1.0 : (current != nullptr ? (double) level : 0.0);

        for (int i = 0; i < count; ++i)
            dest[i] = hold;

        return;
    }

    // Makes up for a start that reset() had to put off. If the node list is busy again, the mark
    // stays set and the next block tries once more.
    if (resetPending && takeSnapshot (false))
    {
        resetPending = false;
        start();
    }

    // A muted envelope gives a constant 1 and play() is not called, so the voice's position stands
    // still until it is unmuted.
    if (envelope.isMuted())
    {
        for (int i = 0; i < count; ++i)
            dest[i] = 1.0;
    }
    else if (current == nullptr)
    {
        for (int i = 0; i < count; ++i)
            dest[i] = 0.0;
    }
    else
    {
        play (dest, count);
    }
}

//==============================================================================
/** The envelope's node list: it makes segments and takes nothing else. */
class FlexibleEnvelope::SegmentLoop : public AutomationLoop
{
public:
    explicit SegmentLoop (FlexibleEnvelope& owningEnvelope) : envelope (owningEnvelope) {}

    AutomationNode* createItem (const juce::XmlElement* xml) override
    {
        auto* segment = new FlexibleEnvelopeSegment (envelope, *this);

        // Only new segments are named here, as a loaded one reads its name from the XML. With two
        // nodes in the list the new one is "segment3".
        if (xml == nullptr)
            segment->setName ("segment" + juce::String (getNumNodes() + 1));

        return segment;
    }

    // A segment already in the list is accepted even when the list is full; otherwise a full
    // envelope could not be reordered.
    bool acceptsItem (ListItem* item) const override
    {
        return dynamic_cast<FlexibleEnvelopeSegment*> (item) != nullptr
            && (getNumNodes() < FlexibleEnvelope::nodeLimit || items.contains (item));
    }

    void removeItem (ListItem* item) override
    {
        // a renderer never reads the list while it changes
        const juce::ScopedLock sl (envelope.getEnvelopeLock());
        AutomationLoop::removeItem (item);
    }

    // The envelope lock is taken outside the base class's work, in the order takeSnapshot() needs;
    // the reverse order could deadlock.
    void insertItem (ListItem* item, int index) override
    {
        const juce::ScopedLock sl (envelope.getEnvelopeLock());
        AutomationLoop::insertItem (item, index);
    }

protected:
    // The loop writes its nodes straight into the envelope's own element, so other children found
    // there must not be taken for nodes.
    bool isNodeElement (const juce::XmlElement& child) const override
    {
        return child.getTagName() == FlexibleEnvelopeSegment::getStaticXmlTypeName();
    }

private:
    FlexibleEnvelope& envelope;
};

// The first segment and the length are set before the loop listener is added, so loopChanged() is
// called by hand afterwards. It uses the renderer, which must exist by then.
FlexibleEnvelope::FlexibleEnvelope (EnvelopeList* owningList)
    : ModulationSource ("EG"),
      loop (std::make_unique<SegmentLoop> (*this)),
      ownerList (owningList),
      renderer (std::make_unique<FlexibleEnvelopePolyClient> (*this))
{
    setName ("EG");
    poly = true;
    connectionControls = true;

    addFirstSegment();

    // Makes the loop one second long at the current tempo: at 120 bpm it gets 2 beats, and 2 * 60
    // / 120 = 1 s.
    loop->setLength (loop->getTempo().getBpm() / 60.0);
    loop->rippleHorizontal = true;
    loop->addLoopListener (this);
    loop->setNodeLimit (nodeLimit);
    loopChanged();

    presets.setPresetSource (this);
    presets.addListener (this);
}

// Listeners and pending updates go first, so nothing calls back during the teardown. The renderer
// reads the loop and is destroyed before it.
FlexibleEnvelope::~FlexibleEnvelope()
{
    masterReference.clear();
    presets.removeListener (this);
    presets.setPresetSource (nullptr);
    loop->removeLoopListener (this);
    loop->cancelPendingUpdate();
    renderer.reset();
    ownerList = nullptr;

    // the segments' controls leave their connections while the envelope is still whole
    for (int i = loop->getNumNodes(); --i >= 0;)
        if (auto* s = getSegment (i))
        {
            s->getTime().removeAllConnections (nullptr);
            s->getVol().removeAllConnections (nullptr);
        }

    // The loop keeps a plain reference to the envelope and takes its lock when removing nodes, so
    // it is destroyed here, while the envelope's members still exist.
    loop.reset();
}

void FlexibleEnvelope::pinFirstSegment()
{
    // whatever a stored envelope says, only its first node is pinned, and at the start: a loose
    // start could be dragged or deleted away and the attack would begin in the middle of the loop
    for (int i = 0; i < loop->getNumNodes(); ++i)
    {
        if (auto* node = loop->getNode (i))
        {
            if (i == 0)
            {
                // The range is narrowed to 0 as well, so that a later move cannot take the node
                // away from the start.
                node->setPositionRange (0.0, 0.0);
                node->setPosition (0.0, true);
            }

            node->setFixed (i == 0);
        }
    }
}

void FlexibleEnvelope::addFirstSegment()
{
    // the first node: at the start, pinned there, at level 0
    if (auto* first = dynamic_cast<FlexibleEnvelopeSegment*> (loop->createItem (nullptr)))
    {
        first->setName ({});
        first->setPositionRange (0.0, 0.0);
        first->setPosition (0.0, true);
        // Value 1 is level 0, as node values run downwards.
        first->setValue (1.0f);
        first->setFixed();

        // Until the list takes the segment it belongs to this function, so a refused one must be
        // deleted here.
        if (! first->moveToList (loop.get(), -1, nullptr))
            delete first;
    }
}

Preset* FlexibleEnvelope::createPreset (PresetListBase*, int)
{
    std::unique_ptr<juce::XmlElement> element (createXmlElement());
    writeXmlContent (*element, readmode::preset);
    element->setAttribute ("typename", presets.getName());
    // a preset is a shape, not an identity: two envelopes loading it must not end up one id
    element->removeAttribute ("id");
    return new Preset (*element);
}

// Loads the preset's shape but keeps the envelope's own settings: its current attributes are laid
// over a copy of the preset, except for the name, which comes from the preset. With an undo
// manager the load is one undoable action.
void FlexibleEnvelope::presetChosen (PresetListBase*, const juce::XmlElement& element, juce::UndoManager* undoManager,
                                     int mode)
{
    juce::XmlElement own ("own");
    ModulationSource::writeXmlContent (own, mode);

    juce::XmlElement state (element);

    for (int i = 0; i < own.getNumAttributes(); ++i)
        if (own.getAttributeName (i) != "name")
            state.setAttribute (own.getAttributeName (i), own.getAttributeValue (i));

    if (undoManager != nullptr)
        undoManager->perform (new XmlAbleUndoableAction (*this, state, mode));
    else
        readXmlContent (state, mode, nullptr);
}

int FlexibleEnvelope::getNumSegments() const noexcept
{
    return loop->getNumNodes();
}

AutomationLoop& FlexibleEnvelope::getLoop() noexcept
{
    return *loop;
}

EnvelopeList* FlexibleEnvelope::getOwnerEnvelopeList() const
{
    return ownerList.get();
}

// Null when the node is missing or is no segment, so callers test the result.
FlexibleEnvelopeSegment* FlexibleEnvelope::getSegment (int index) const
{
    return dynamic_cast<FlexibleEnvelopeSegment*> (loop->getNode (index));
}

// An unusable rate is stored as 0, meaning not known yet; durations are then 0 samples, which the
// snapshot raises to its minimum. The closing loopChanged() is needed because the sample counts
// depend on the rate.
void FlexibleEnvelope::prepareToPlay (double newSampleRate, int blockSize)
{
    sampleRate = std::isfinite (newSampleRate) && newSampleRate > 0.0 ? newSampleRate : 0.0;
    // below 1 kHz (or before a rate is known) a control step is one sample rather than none
    controlStep = juce::jmax (1, (int) (sampleRate / 1000.0));

    if (sampleRate > 0.0)
        loop->getTempo().setSampleRate (sampleRate);

    ModulationSource::prepareToPlay (sampleRate, blockSize);

    // the set prepares with no block size; room for the blocks hosts use keeps rendering off
    // the allocator
    if (auto& voice = getVoiceBuffer(); voice.capacity < juce::jmax (reservedBlock, blockSize))
    {
        // The first resize obtains the room and the second sets the block's length. render()
        // limits itself to the capacity, so that room must be there beforehand.
        voice.resize (juce::jmax (reservedBlock, blockSize));
        voice.resize (juce::jmax (0, blockSize));
        voice.fill (0.0);
    }

    loopChanged();
}

ModulationConnection* FlexibleEnvelope::createConnection (ModulationTarget* target, int index)
{
    auto* c = new ModulationConnection (this, target);
    c->setTargetIndex (index);
    // The envelope moves while a voice plays, so its value must not be folded in once, as
    // voiceValueOf() does with voice-constant sources.
    c->setVoiceConstant (false);
    return c;
}

// Waits for the locks, unlike reset() and render(), so it does not belong on the audio thread. The
// snapshot gives the new voice its records before it first plays.
ModulationSourceRenderer* FlexibleEnvelope::createRenderer()
{
    auto* r = new FlexibleEnvelopePolyClient (*this);
    const juce::ScopedLock sl (lock);
    r->takeSnapshot();
    return r;
}

// Collects the connections that act on the segments' time and vol controls, not those leading from
// this envelope to its targets.
juce::Array<ModulationConnection*> FlexibleEnvelope::getConnections()
{
    juce::Array<ModulationConnection*> all;

    for (int i = 0; i < loop->getNumNodes(); ++i)
        if (auto* s = getSegment (i))
        {
            all.addArray (s->getTime().getConnections());
            all.addArray (s->getVol().getConnections());
        }

    return all;
}

void FlexibleEnvelope::connectionAdded (ModulationConnection*)
{
    // Asked again from the connections instead of being counted, so the flag cannot drift. Relaxed
    // order is enough, as no other data is published through it.
    connected.store (hasConnections(), std::memory_order_relaxed);
}

void FlexibleEnvelope::connectionRemoved (ModulationConnection*)
{
    connected.store (hasConnections(), std::memory_order_relaxed);
}

void FlexibleEnvelope::loopChanged()
{
    updateSegments();

    // segments added, removed or moved: the editors showing them follow. Sent outside the lock
    // the voices try, so a block never finds it taken for the post.
    sendChangeMessage();
}

// The durations are set before the snapshot that reads them, all under one hold of the lock, so a
// block sees either the old state or the new one.
void FlexibleEnvelope::updateSegments()
{
    const juce::ScopedLock sl (lock);
    const int n = loop->getNumNodes();

    for (int i = 0; i < n; ++i)
    {
        auto* s = getSegment (i);

        if (s == nullptr)
            continue;

        if (i == n - 1)
        {
            // the last segment holds its level practically for ever
            s->getTime().setMinimum (1.0);
            s->setBaseSamples (FlexibleEnvelopeSegment::lastSegmentSamples);
        }
        else
        {
            s->updateDuration (sampleRate);
            s->getTime().setMinimum (0.0);
        }
    }

    // Refreshes the built-in renderer only; those made by createRenderer() take a new copy when a
    // note starts.
    renderer->takeSnapshot();
}

// Keeps the two sustain nodes at one height while either is dragged, so that the loop returns to
// the level it started from. Only the value is copied, never the position, and dragging another
// node changes nothing.
void FlexibleEnvelope::nodeDragged (AutomationNode* node)
{
    if (! alignSustainEdges || node == nullptr)
        return;

    FlexibleEnvelopeSegment *start = nullptr, *end = nullptr;

    for (int i = 0; i < getNumSegments(); ++i)
        if (auto* s = getSegment (i))
        {
            if (s->isSustainStart() && start == nullptr)
                start = s;

            if (s->isSustainEnd() && end == nullptr)
                end = s;
        }

    if (start == nullptr || end == nullptr || start == end)
        return;

    if (node == end)
        start->setValue ((float) end->getValue());
    else if (node == start)
        end->setValue ((float) start->getValue());
}

// The numbers are the results handleNodeMenuResult() switches on, so the two must be changed
// together.
juce::PopupMenu FlexibleEnvelope::createNodeMenu (FlexibleEnvelopeSegment& segment) const
{
    juce::PopupMenu menu;
    menu.addItem (1, "set sustain start", true, segment.isSustainStart());
    menu.addItem (2, "set sustain end", true, segment.isSustainEnd());
    menu.addItem (5, "align sustain edges", true, alignSustainEdges);
    menu.addItem (3, "set release", true, segment.isRelease());
    menu.addSeparator();
    menu.addItem (4, "remove selected", true, false);
    return menu;
}

void FlexibleEnvelope::nodeMenu (AutomationNode* node, const juce::MouseEvent& event)
{
    auto* segment = dynamic_cast<FlexibleEnvelopeSegment*> (node);

    if (segment == nullptr || ! event.mods.isRightButtonDown())
        return;

    // The menu answers later, when the envelope, the segment or the component may be gone, so the
    // callback holds weak references and checks them.
    juce::WeakReference<FlexibleEnvelope> self (this);
    juce::WeakReference<FlexibleEnvelopeSegment> clicked (segment);
    juce::Component::SafePointer<juce::Component> component (event.eventComponent);

    MenuSeam::show (createNodeMenu (*segment), juce::PopupMenu::Options(), [self, clicked, component] (int result) {
        if (auto* e = self.get())
            e->handleNodeMenuResult (clicked.get(), result, component.getComponent());
    });
}

void FlexibleEnvelope::handleNodeMenuResult (FlexibleEnvelopeSegment* segment, int result, juce::Component* component)
{
    // The segment may have been deleted while the menu was open, in which case it arrives as null.
    if (segment != nullptr && segment->getEnvelope() == this)
    {
        switch (result)
        {
            case 1: segment->setSustainStart (! segment->isSustainStart()); break;
            case 2: segment->setSustainEnd (! segment->isSustainEnd()); break;
            case 3: segment->setRelease (! segment->isRelease()); break;
            case 5: alignSustainEdges = ! alignSustainEdges; break;
            case 4:
            {
                auto* history = component != nullptr ? VEXOHistory::beginNewTransactionFor ("remove values", component) : nullptr;

                // Without a history the removal could not be undone, so nothing is removed.
                if (history == nullptr)
                    break;

                auto& selection = loop->getNodeSelection();
                juce::Array<AutomationNode*> chosen;

                // Chosen first and removed afterwards, because a removal shifts the indices this
                // loop runs over. The pinned first node is left out even when selected.
                for (int i = 0; i < getNumSegments(); ++i)
                    if (auto* s = getSegment (i); s != nullptr && selection.isSelected (s) && ! s->isFixed())
                        chosen.add (s);

                for (int i = chosen.size(); --i >= 0;)
                    chosen.getUnchecked (i)->moveToTrash (history);

                break;
            }
            default: break;
        }
    }

    sendChangeMessage();
}

void FlexibleEnvelope::infoChanged()
{
    for (int i = loop->getNumNodes(); --i >= 0;)
        if (auto* s = getSegment (i))
        {
            s->getTime().ModulationInfo::assign (*this);
            s->getVol().ModulationInfo::assign (*this);
        }
}

// An envelope moved to the trash can come back through undo, so it stays whole and gives up just
// its buffers.
void FlexibleEnvelope::ownerListChanged (List* newOwner)
{
    ModulationSource::ownerListChanged (newOwner);

    if (dynamic_cast<TrashList*> (newOwner) != nullptr)
        releaseBuffers();
}

void FlexibleEnvelope::writeXmlContent (juce::XmlElement& element, int mode) const
{
    ModulationSource::writeXmlContent (element, mode);
    // The nodes go into the same element as the envelope's own data, without a wrapper around
    // them.
    loop->writeXmlContent (element, mode);
}

void FlexibleEnvelope::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    ModulationSource::readXmlContent (element, mode, history);
    loop->readXmlContent (element, mode, history);

    // a stored envelope without readable segments would have no start left to play or edit
    if (loop->getNumNodes() == 0)
        addFirstSegment();
    else
        pinFirstSegment();

    loopChanged();

    // flags an older build stored on the envelope as node indices
    const auto flagAt = [&] (const char* attribute, auto setter)
    {
        if (! element.hasAttribute (attribute))
            return;

        // At most three plain digits are accepted, which shuts out signs and numbers too large for
        // an int. "2" marks segment 2, counted from 0; an index without a segment is ignored.
        const auto text = element.getStringAttribute (attribute).trim();

        if (text.isEmpty() || ! text.containsOnly ("0123456789") || text.length() > 3)
            return;

        if (auto* s = getSegment (text.getIntValue()))
            (s->*setter) (true);
    };

    // The nodes must have been read by now, as the stored indices refer to them. A mark set here
    // replaces the one a segment brought along.
    flagAt (legacySustainStart, &FlexibleEnvelopeSegment::setSustainStart);
    flagAt ("sustainend", &FlexibleEnvelopeSegment::setSustainEnd);
    flagAt ("release", &FlexibleEnvelopeSegment::setRelease);

    // The alignment choice is not read from the element, so a load turns it on. The second
    // loopChanged() brings the marks just set into the snapshot.
    alignSustainEdges = true;
    loopChanged();
}

//==============================================================================
EnvelopeList::EnvelopeList()
{
    setListName ("envelopes");
}

EnvelopeList::~EnvelopeList()
{
    masterReference.clear();
    ModulationInfo::release (*this);
}

ModulationSource* EnvelopeList::createItem (const juce::XmlElement* xml)
{
    // Without XML a new default envelope is made; an element of another type gives null, so a
    // foreign source does not enter this list.
    if (xml != nullptr && ! xml->hasTagName (FlexibleEnvelope::getStaticXmlTypeName()))
        return nullptr;

    auto* envelope = new FlexibleEnvelope (this);
    envelope->ModulationInfo::assign (*this);
    return envelope;
}

ModulationSource* EnvelopeList::createSourceFromXml (const juce::XmlElement& element, juce::UndoManager* history)
{
    if (! element.hasTagName (FlexibleEnvelope::getStaticXmlTypeName()))
        return nullptr;

    return OwnedModulationSourceList::createSourceFromXml (element, history);
}

void EnvelopeList::insertItem (ListItem* item, int index)
{
    // one moved in (an undone removal, a drop) takes the list's context like a new one
    if (auto* envelope = dynamic_cast<FlexibleEnvelope*> (item))
        envelope->ModulationInfo::assign (*this);

    OwnedModulationSourceList::insertItem (item, index);
}

// Passes the list's context down to its envelopes; FlexibleEnvelope::infoChanged() does the same
// for the segments' controls.
void EnvelopeList::infoChanged()
{
    for (int i = 0; i < getNumSources(); ++i)
        if (auto* envelope = dynamic_cast<FlexibleEnvelope*> (getSource (i)))
            envelope->ModulationInfo::assign (*this);
}
} // namespace pallvenor
