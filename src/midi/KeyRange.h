#pragma once

#include "midi/MidiRemoteHub.h"
#include "object/ClassMessageBroadcaster.h"
#include "object/CopyableObject.h"
#include "object/IconSource.h"
#include "object/Object.h"
#include "object/XmlAble.h"

#include <array>

namespace pallvenor
{
/** A window of MIDI keys and velocities with a root key, and for every key in the window its
    pitch ratio to the root. Its low, high and root keys can be learned from played notes. Every
    change sends class message 0 and a change message. */
class KeyRange : public NamableObject,
                 public ClassMessageBroadcaster,
                 public MidiListener,
                 public CopyableObject<KeyRange>,
                 public XmlAble,
                 public DraggableObject
{
public:
    PALLVENOR_XMLABLE_TYPE ("KeyRange")

    explicit KeyRange (MidiSender* midiSender = nullptr);
    ~KeyRange() override;

    /** Below 0 gives 0; never above the high key. */
    void setLowKey (int key);
    /** Below the low key gives the low key; never above 127. */
    void setHighKey (int key);
    void setRootKey (int key);
    /** Clamped to 0..127; the low velocity never above the high one. */
    void setVelocityWindow (int low, int high);
    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const noexcept { return enabled; }

    int getLowKey() const noexcept { return lowKey; }
    int getHighKey() const noexcept { return highKey; }
    int getRootKey() const noexcept { return rootKey; }
    int getLowVelocity() const noexcept { return lowVelocity; }
    int getHighVelocity() const noexcept { return highVelocity; }
    int getTranspose() const noexcept { return transpose; }

    bool isKeyInRange (int key) const noexcept { return key >= 0 && key < 128 && keyInRange[(size_t) key] != 0; }
    /** Whether a note of this key and velocity falls into both windows. */
    bool acceptsNote (int key, int velocity) const noexcept;
    /** The key's pitch ratio to the root key; keys outside the window keep their last one. */
    double getPitchRatio (int key) const noexcept { return pitchRatio[(size_t) juce::jlimit (0, 127, key)]; }

    /** Same key and velocity windows; the root is not compared. */
    virtual bool sameWindow (const KeyRange& other) const;
    void copyFrom (const KeyRange& other) override;

    /** The next played note sets the chosen keys; the range waits among the sender's learners. */
    void learnKeys (bool low, bool high, bool root);
    bool isLearningLow() const noexcept { return learnLow; }
    bool isLearningHigh() const noexcept { return learnHigh; }
    bool isLearningRoot() const noexcept { return learnRoot; }

    void handleMessage (const juce::MidiMessage& message) override;

    /** The range shows this object's name and renames it. */
    void setNameSource (NamableObject* source) { nameSource = source; }
    /** Told with a change message whenever the range is enabled or disabled. */
    void setEnableListener (juce::ChangeBroadcaster* listener) { enableListener = listener; }

    juce::String getName() const override;
    void setName (const juce::String& newName) override;
    juce::String getIconName() override { return "empty"; }

    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    /** Stored keys and velocities are clamped to 0..127; an inverted window is refused (the
        range keeps its window). */
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

private:
    void recompute();

    bool learnRoot = false, learnLow = false, learnHigh = false;
    int lowKey = 0, highKey = 127, rootKey = 60;
    int highVelocity = 127, lowVelocity = 0;
    int transpose = 0;
    std::array<juce::uint8, 128> keyInRange {};
    std::array<double, 128> pitchRatio {};
    juce::WeakReference<NamableObject> nameSource;
    juce::ChangeBroadcaster* enableListener = nullptr;
    bool enabled = true;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KeyRange)
    JUCE_DECLARE_NON_COPYABLE (KeyRange)
};

/** A list of key ranges that tells its listeners about changes. */
class KeyRangeList : public juce::ChangeBroadcaster
{
public:
    ~KeyRangeList() override { masterReference.clear(); }

    virtual int getNumRanges() const { return 0; }
    virtual KeyRange* getRange (int) const { return nullptr; }

protected:
    juce::OwnedArray<KeyRange> ranges;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KeyRangeList)
};
} // namespace pallvenor
