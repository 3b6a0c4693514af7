/*
 * Tests the key and velocity window of a KeyRange: defaults, clamping in the setters, accepted
 * notes, pitch ratios around the root key, learning from notes, copying and XML. A window is built
 * either with setters, where each bound is clamped against the other, or with readRange, which
 * passes attributes through readXml. Learning is driven by notes sent through a MidiRemoteHub that
 * the range was built with. MessageCounter listens to both kinds of notification a range sends.
 */
#include "MidiTestSupport.h"
#include "midi/KeyRange.h"

#include <cmath>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
// Class messages are kept with their numbers and order, while change callbacks are just counted,
// as JUCE may merge several into one.
struct MessageCounter : public ClassMessageListener, public juce::ChangeListener
{
    void handleClassMessage (ClassMessageBroadcaster*, int message) override { messages.add (message); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    juce::Array<int> messages;
    int changes = 0;
};

// The element is wrapped in a parent because readXml looks for it among the children of what it is
// given. The range is read in place, so its earlier state can show through.
KeyRange* readRange (KeyRange& range, const juce::String& attributes)
{
    auto element = parseXml ("<p><keyrange type=\"keyrange\" " + attributes + "/></p>");
    range.readXml (*element, 0, nullptr);
    return &range;
}

juce::MidiMessage note (int key, int velocity = 100)
{
    return juce::MidiMessage::noteOn (1, key, (juce::uint8) velocity);
}
} // namespace

TEST (KeyRange, AnEmptyElementCoversEveryKeyAroundMiddleC)
{
    KeyRange range;
    // Setting other values first proves that missing attributes reset the keys to their defaults
    // rather than leave them alone.
    readRange (range, "lowKey=\"10\" highKey=\"20\" rootKey=\"5\"");
    readRange (range, "");
    EXPECT_EQ (range.getLowKey(), 0);
    EXPECT_EQ (range.getHighKey(), 127);
    EXPECT_EQ (range.getRootKey(), 60);
    EXPECT_EQ (range.getLowVelocity(), 0);
    EXPECT_EQ (range.getHighVelocity(), 127);
    EXPECT_EQ (range.getTranspose(), 0);
    EXPECT_TRUE (range.isEnabled());
    EXPECT_EQ (range.getPitchRatio (72), 2.0);
    EXPECT_EQ (range.getPitchRatio (48), 0.5);
    EXPECT_EQ (range.getPitchRatio (60), 1.0);
    EXPECT_EQ (range.getIconName(), "empty");
    EXPECT_EQ (range.getName(), "");
    EXPECT_EQ (KeyRange::getStaticXmlTypeName(), "keyrange");

    // Each key is a factor of 2^(1/12) from its neighbour, so key 67, seven above the root, gives
    // about 1.498.
    for (int k = 0; k < 128; ++k)
        EXPECT_NEAR (range.getPitchRatio (k), std::pow (2.0, (k - 60) / 12.0), 1e-12) << k;
}

TEST (KeyRange, NotesAreAcceptedAndRefusedByTheWindows)
{
    KeyRange range;
    range.setHighKey (72);
    range.setLowKey (48);
    range.setRootKey (57);
    range.setVelocityWindow (20, 100);
    // The transpose is middle C less the root: 60 - 57 = 3. A root above 60 makes it negative.
    EXPECT_EQ (range.getTranspose(), 3);

    struct Case
    {
        int key, velocity;
        bool accepted;
    };

    // Both ends of both windows are inclusive: 48 and 72 pass, 47 and 73 do not, and the velocity
    // limits 20 and 100 behave alike.
    const Case cases[] = { { 48, 20, true },  { 72, 100, true }, { 60, 64, true },  { 47, 64, false },
                           { 73, 64, false }, { 60, 19, false }, { 60, 101, false }, { -1, 64, false },
                           { 128, 64, false }, { 0, 0, false } };

    for (const auto& c : cases)
        EXPECT_EQ (range.acceptsNote (c.key, c.velocity), c.accepted) << c.key << " " << c.velocity;

    for (int k = 48; k <= 72; ++k)
        EXPECT_NEAR (range.getPitchRatio (k), std::pow (2.0, (k - 57) / 12.0), 1e-12) << k;

    EXPECT_NEAR (range.getPitchRatio (69), 2.0, 1e-12);
    // Key 45 lies below the window, so moving the root to 57 left its ratio alone. It still counts
    // from 60: 2^(-15/12), about 0.42, where the new root would give 0.5.
    EXPECT_NEAR (range.getPitchRatio (57 - 12), std::pow (2.0, (45 - 60) / 12.0), 1e-12) << "outside the window: the last ratio";
}

TEST (KeyRange, SettersKeepTheWindowInOrder)
{
    KeyRange range;
    range.setLowKey (20);
    // The bound being set gives way and the other one stays: a high key of 10 under a low key of
    // 20 becomes 20.
    range.setHighKey (10);
    EXPECT_EQ (range.getHighKey(), 20);
    range.setLowKey (-5);
    EXPECT_EQ (range.getLowKey(), 0);
    range.setHighKey (500);
    EXPECT_EQ (range.getHighKey(), 127);
    range.setHighKey (30);
    // The same rule from the other side: low 90 stops at the high key 30.
    range.setLowKey (90);
    EXPECT_EQ (range.getLowKey(), 30);
    // For velocities the low value wins and the high one is raised to it, which leaves a window of
    // one velocity.
    range.setVelocityWindow (90, 10);
    EXPECT_EQ (range.getLowVelocity(), 90);
    EXPECT_EQ (range.getHighVelocity(), 90);
}

TEST (KeyRange, EveryChangeSendsClassMessageZeroAndAChange)
{
    KeyRange range;
    MessageCounter counter;
    range.addClassMessageListener (&counter);
    range.addChangeListener (&counter);

    juce::ChangeBroadcaster enable;
    MessageCounter enableCounter;
    enable.addChangeListener (&enableCounter);
    range.setEnableListener (&enable);

    range.setLowKey (3);
    range.setHighKey (90);
    range.setRootKey (64);
    range.setEnabled (false);
    EXPECT_FALSE (range.isEnabled());
    // One message 0 per setter, already there before the message loop has run.
    EXPECT_EQ (counter.messages, juce::Array<int> ({ 0, 0, 0, 0 }));

    // Swallows the class message of the next change, so the count stays at four although the root
    // moves.
    range.suspendNextBroadcast();
    range.setRootKey (65);
    EXPECT_EQ (counter.messages.size(), 4);

    // Change callbacks are posted to the message loop, and calls still pending merge into one. The
    // counts therefore show that a change was announced, not how often.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_GE (counter.changes, 1);
    EXPECT_EQ (enableCounter.changes, 1);
    // The counters are declared after their broadcasters and are destroyed first, so they must be
    // removed before the broadcasters are left with dangling pointers.
    range.removeClassMessageListener (&counter);
    range.removeChangeListener (&counter);
    enable.removeChangeListener (&enableCounter);
}

TEST (KeyRange, OneNoteSetsTheHighKeyFirstThenTheLowKey)
{
    // Declared before the range, so the hub is still there when the range is destroyed.
    MidiRemoteHub hub;
    KeyRange range (&hub);
    range.setHighKey (100);
    range.setLowKey (80);
    range.learnKeys (true, true, false);
    EXPECT_TRUE (range.isLearning());

    hub.handleIncomingMessage (note (64, 0));
    EXPECT_TRUE (range.isLearningLow()) << "a note on of velocity 0 is no note";
    // Controller 64 with value 64 carries the same data bytes as a note, so only the message type
    // can keep it from being learned.
    hub.handleIncomingMessage (juce::MidiMessage::controllerEvent (1, 64, 64));
    EXPECT_TRUE (range.isLearningHigh());

    // The window is 80..100 here, and the high key has to be set first to end at 64..80. With the
    // low key first, low would become 64 and high then max (64, 64), a window of a single key.
    hub.handleIncomingMessage (note (64));
    EXPECT_EQ (range.getHighKey(), 80) << "max (64, low 80)";
    EXPECT_EQ (range.getLowKey(), 64) << "min (64, the new high)";
    EXPECT_FALSE (range.isLearningLow() || range.isLearningHigh());
    EXPECT_FALSE (range.isLearning());

    // The third flag asks for the root key alone; the low and high keys stay put.
    range.learnKeys (false, false, true);
    hub.handleIncomingMessage (note (70));
    EXPECT_EQ (range.getRootKey(), 70);
    EXPECT_EQ (range.getTranspose(), -10);
    EXPECT_NEAR (range.getPitchRatio (70), 1.0, 1e-12);

    // later notes change nothing
    hub.handleIncomingMessage (note (20));
    EXPECT_EQ (range.getRootKey(), 70);
    EXPECT_EQ (range.getLowKey(), 64);
}

TEST (KeyRange, CopiesAndComparesWindows)
{
    KeyRange a, b;
    a.setHighKey (90);
    a.setLowKey (30);
    a.setVelocityWindow (5, 120);
    a.setRootKey (40);
    b.copyFrom (a);
    EXPECT_TRUE (b.sameWindow (a));
    EXPECT_EQ (b.getRootKey(), 40);
    EXPECT_EQ (b.getLowVelocity(), 5);
    // Key 52 is an octave above the copied root 40, so the copy answers with ratios for its new
    // root.
    EXPECT_NEAR (b.getPitchRatio (52), 2.0, 1e-12);
    b.setRootKey (41);
    EXPECT_TRUE (b.sameWindow (a)) << "the root is not compared";
    b.setHighKey (91);
    EXPECT_FALSE (b.sameWindow (a));
}

TEST (KeyRange, RoundTripsAndRefusesHostileWindows)
{
    KeyRange a;
    a.setHighKey (100);
    a.setLowKey (12);
    a.setRootKey (36);
    a.setVelocityWindow (1, 126);
    a.setEnabled (false);

    juce::XmlElement parent ("p");
    a.writeXml (parent, 0);
    auto* e = parent.getChildByName ("keyrange");
    ASSERT_NE (e, nullptr);
    // Pins the order in which the attributes are written, with highvel ahead of lowvel.
    const juce::StringArray order { "type", "id", "lowKey", "highKey", "rootKey", "highvel", "lowvel", "enabled" };
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ (e->getAttributeName (i), order[i]);

    KeyRange b;
    b.readXml (parent, 0, nullptr);
    EXPECT_TRUE (b.sameWindow (a));
    EXPECT_EQ (b.getRootKey(), 36);
    EXPECT_FALSE (b.isEnabled());

    // Numbers out of range are clamped, and text or non-finite values fall back to the default. A
    // pair in the wrong order is refused as a whole, so low 90 with high 10 keeps 12..100, while
    // the velocities, being absent, go to 0..127. Fractions are cut: 64.7 becomes 64.
    struct Case
    {
        const char* attributes;
        int low, high, root, lowVel, highVel;
    };

    // each read starts from the window 12..100, velocities 1..126
    const Case cases[] = {
        { "lowKey=\"-50\" highKey=\"2000000000\"", 0, 127, 60, 0, 127 },
        { "lowKey=\"90\" highKey=\"10\"", 12, 100, 60, 0, 127 },
        { "lowvel=\"120\" highvel=\"3\"", 0, 127, 60, 1, 126 },
        { "lowKey=\"nan\" highKey=\"inf\" rootKey=\"-inf\"", 0, 127, 60, 0, 127 },
        { "rootKey=\"99999\"", 0, 127, 127, 0, 127 },
        { "lowKey=\"abc\" highKey=\"64.7\"", 0, 64, 60, 0, 127 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        KeyRange r;
        r.setHighKey (100);
        r.setLowKey (12);
        r.setVelocityWindow (1, 126);
        readRange (r, c.attributes);
        EXPECT_EQ (r.getLowKey(), c.low);
        EXPECT_EQ (r.getHighKey(), c.high);
        EXPECT_EQ (r.getRootKey(), c.root);
        EXPECT_EQ (r.getLowVelocity(), c.lowVel);
        EXPECT_EQ (r.getHighVelocity(), c.highVel);

        for (int k = 0; k < 128; ++k)
            ASSERT_TRUE (std::isfinite (r.getPitchRatio (k)));
    }
}

TEST (KeyRange, ANameSourceNamesTheRange)
{
    KeyRange range;
    SimpleNamableObject owner ("strings");
    range.setNameSource (&owner);
    EXPECT_EQ (range.getName(), "strings");
    // Setting a name passes through to the source, even though canBeRenamed answers false.
    range.setName ("pads");
    EXPECT_EQ (owner.getName(), "pads");
    EXPECT_FALSE (range.canBeRenamed());

    KeyRangeList list;
    EXPECT_EQ (list.getNumRanges(), 0);
    EXPECT_EQ (list.getRange (0), nullptr);
}
