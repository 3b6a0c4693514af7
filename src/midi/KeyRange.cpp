/*
 * Holds a window of keys and velocities with a root key, and derives from them a flag and a pitch
 * ratio per key and a transposition. Setters, copying, reading a state and learning from a played
 * note change the plain values and then call recompute, which refills the derived ones and tells
 * listeners. Code that changes a value without it leaves the tables stale.
 */
#include "midi/KeyRange.h"

#include "parameters/ParameterText.h"

#include <cmath>
#include <optional>

namespace pallvenor
{
KeyRange::KeyRange (MidiSender* midiSender) : MidiListener (midiSender)
{
    pitchRatio.fill (1.0);
    recompute();
}

KeyRange::~KeyRange()
{
    masterReference.clear();
}

// The ratio doubles per octave above the root: with root 60, key 72 gives 2.0 and key 48 gives
// 0.5. Keys outside the window keep the ratio they had.
void KeyRange::recompute()
{
    for (int k = 0; k < 128; ++k)
        keyInRange[(size_t) k] = (juce::uint8) (k >= lowKey && k <= highKey ? 1 : 0);

    // the window always lies within 0..127, so this loop is bounded whatever was asked
    for (int k = juce::jmax (0, lowKey); k <= juce::jmin (127, highKey); ++k)
        pitchRatio[(size_t) k] = std::pow (0.5, (double) (rootKey - k) / 12.0);

    transpose = 60 - rootKey;
    // Sent last, so whoever reacts finds tables and transposition in agreement.
    broadcast (0);
    sendChangeMessage();
}

void KeyRange::setLowKey (int key)
{
    // Never passes the high key. To move 10..20 to 30..40 set the high key first, otherwise the
    // low key stops at 20.
    lowKey = key < 0 ? 0 : juce::jmin (key, highKey);
    recompute();
}

void KeyRange::setHighKey (int key)
{
    highKey = key < lowKey ? lowKey : juce::jmin (key, 127);
    recompute();
}

void KeyRange::setRootKey (int key)
{
    rootKey = juce::jlimit (0, 127, key);
    transpose = 60 - rootKey;
    recompute();
}

void KeyRange::setVelocityWindow (int low, int high)
{
    // The low bound wins: 90 and 50 give 90..90.
    lowVelocity = juce::jlimit (0, 127, low);
    highVelocity = juce::jlimit (lowVelocity, 127, high);
    recompute();
}

void KeyRange::setEnabled (bool shouldBeEnabled)
{
    enabled = shouldBeEnabled;

    if (enableListener != nullptr)
        enableListener->sendChangeMessage();

    recompute();
}

bool KeyRange::acceptsNote (int key, int velocity) const noexcept
{
    return isKeyInRange (key) && velocity >= lowVelocity && velocity <= highVelocity;
}

bool KeyRange::sameWindow (const KeyRange& other) const
{
    return lowKey == other.lowKey && highKey == other.highKey && lowVelocity == other.lowVelocity
        && highVelocity == other.highVelocity;
}

void KeyRange::copyFrom (const KeyRange& other)
{
    // Assigned directly, because the setters would clamp against the old window. The enabled state
    // is not copied.
    lowKey = other.lowKey;
    highKey = other.highKey;
    lowVelocity = other.lowVelocity;
    highVelocity = other.highVelocity;
    rootKey = other.rootKey;
    recompute();
}

void KeyRange::learnKeys (bool low, bool high, bool root)
{
    learnLow = low;
    learnHigh = high;
    learnRoot = root;
    setLearning (low || high || root);
}

void KeyRange::handleMessage (const juce::MidiMessage& message)
{
    // A note-on with velocity 0 counts as a note-off and leaves learning armed.
    if (! message.isNoteOn (false))
        return;

    const int k = message.getNoteNumber();

    // High goes before low so one note can set both: from 40..50, key 60 gives 60..60, whereas low
    // first would stop at 50.
    if (learnHigh)
    {
        highKey = juce::jmin (juce::jmax (k, lowKey), 127);
        recompute();
        learnHigh = false;
    }

    if (learnLow)
    {
        lowKey = juce::jmin (k, highKey);
        recompute();
        learnLow = false;
    }

    if (learnRoot)
    {
        rootKey = k;
        transpose = 60 - k;
        recompute();
        learnRoot = false;
    }

    setLearning (false);
}

juce::String KeyRange::getName() const
{
    if (auto* source = nameSource.get())
        return source->getName();

    return {};
}

void KeyRange::setName (const juce::String& newName)
{
    if (auto* source = nameSource.get())
        source->setName (newName);
}

void KeyRange::writeXmlContent (juce::XmlElement& element, int) const
{
    element.setAttribute ("lowKey", lowKey);
    element.setAttribute ("highKey", highKey);
    element.setAttribute ("rootKey", rootKey);
    element.setAttribute ("highvel", highVelocity);
    element.setAttribute ("lowvel", lowVelocity);
    element.setAttribute ("enabled", enabled ? 1 : 0);
}

namespace
{
/** A stored MIDI number: whole, in 0..127 once clamped; a missing or damaged one gives fallback. */
int storedMidiNumber (const juce::XmlElement& element, const char* name, int fallback)
{
    if (! element.hasAttribute (name))
        return fallback;

    const auto v = parametertext::readNumber (element.getStringAttribute (name));

    // Clamping does not catch a NaN, and converting one to int is undefined.
    if (! v || ! std::isfinite (*v))
        return fallback;

    // Clamped as a double, so a huge number cannot overflow the int: 60.9 gives 60, 500 gives 127.
    return (int) juce::jlimit (0.0, 127.0, std::floor (*v));
}
} // namespace

void KeyRange::readXmlContent (const juce::XmlElement& element, int, juce::UndoManager*)
{
    const int low = storedMidiNumber (element, "lowKey", 0);
    const int high = storedMidiNumber (element, "highKey", 127);
    const int root = storedMidiNumber (element, "rootKey", 60);
    const int lowVel = storedMidiNumber (element, "lowvel", 0);
    const int highVel = storedMidiNumber (element, "highvel", 127);

    // An inverted window would hold no key at all: a damaged file, so the window is kept.
    if (low <= high)
    {
        lowKey = low;
        highKey = high;
    }

    if (lowVel <= highVel)
    {
        lowVelocity = lowVel;
        highVelocity = highVel;
    }

    // Taken even when a window above was refused.
    rootKey = root;
    // Recomputes by itself, so the window and root must already be set.
    setEnabled (element.getBoolAttribute ("enabled", true));
    transpose = 60 - rootKey;
    recompute();
}
} // namespace pallvenor
