/*
 * Exercises the small notifying building blocks of model objects: ids, names, colours, listener
 * lists, and broadcasters that are synchronous or deferred. Composite joins the mix-ins so the
 * tests can see that they share one change broadcaster. Deferred changes reach a listener when
 * dispatchPendingMessages() is called, while colour, class message and transporter listeners are
 * called during the triggering call. Most order checks use listeners that append their number to
 * one shared log. Removal, addition and cycles during a call are covered too.
 */
#include "common/TestSupport.h"
#include "object/ChangeTransporter.h"
#include "object/ClassMessageBroadcaster.h"
#include "object/ColorableObject.h"
#include "object/ListenerArray.h"
#include "object/Object.h"
#include "ui/NamableObjectLabel.h"

#include <gtest/gtest.h>

#include <vector>

namespace pallvenor
{
namespace
{
/** A model object made of every notifying mix-in. */
struct Composite : public IdObject,
                   public SimpleNamableObject,
                   public SimpleColorableObject
{
};

// Counts deferred change callbacks and keeps the broadcaster that sent the last one.
struct CountingListener : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        ++calls;
        lastSource = source;
    }

    int calls = 0;
    juce::ChangeBroadcaster* lastSource = nullptr;
};

// Keeps the listener registered exactly as long as both objects live. The listener is declared
// after the object and so destroyed first, which is why the destructor body has to unregister it.
struct ListenedComposite
{
    ListenedComposite() { object.addChangeListener (&listener); }
    ~ListenedComposite() { object.removeChangeListener (&listener); }

    // Delivers a pending change at once, without a running message loop, then returns the count
    // and resets it. Each call therefore reports only what happened since the previous one.
    int deliveredCalls()
    {
        object.dispatchPendingMessages();
        const int n = listener.calls;
        listener.calls = 0;
        return n;
    }

    Composite object;
    CountingListener listener;
};
} // namespace

TEST (ObjectModel, CompositeOwnsOneSharedBroadcaster)
{
    Composite c;
    // Converts to the broadcaster along three different inheritance paths. Equal addresses mean a
    // single broadcaster base; with one per mix-in, a listener added through one path would miss
    // changes made through another.
    auto* viaId = static_cast<juce::ChangeBroadcaster*> (static_cast<IdObject*> (&c));
    auto* viaName = static_cast<juce::ChangeBroadcaster*> (static_cast<NamedObject*> (&c));
    auto* viaColour = static_cast<juce::ChangeBroadcaster*> (static_cast<SimpleColorableObject*> (&c));
    EXPECT_EQ (viaId, viaName);
    EXPECT_EQ (viaId, viaColour);
}

TEST (ObjectModel, SeveralChangesGiveOneCallbackAndEqualValuesNone)
{
    ListenedComposite lc;
    auto& c = lc.object;

    // Three different properties change before anything is dispatched, and the pending
    // notifications merge into one callback.
    c.setName ("band", false);
    c.setId (juce::Uuid());
    c.setColour (juce::Colours::red);
    EXPECT_EQ (lc.deliveredCalls(), 1);

    // The same three setters with equal values leave nothing pending. The id is passed as a
    // separate but equal Uuid, so it is the value that counts.
    c.setName ("band", false);
    c.setId (juce::Uuid (c.getId()));
    c.setColour (juce::Colours::red);
    EXPECT_EQ (lc.deliveredCalls(), 0);

    // With true as second argument the notification is sent even though the name is already
    // "band".
    c.setName ("band", true);
    EXPECT_EQ (lc.deliveredCalls(), 1);

    c.setName ("Band", false); // names compare case-sensitively
    EXPECT_EQ (lc.deliveredCalls(), 1);

    c.renewId();
    EXPECT_EQ (lc.deliveredCalls(), 1);

    c.setCanBeRenamed (true);
    EXPECT_TRUE (c.canBeRenamed());
    EXPECT_EQ (lc.deliveredCalls(), 1);
}

TEST (ObjectModel, NamableDefaultsAndLabelEdits)
{
    Composite c;
    EXPECT_FALSE (c.canBeRenamed());
    EXPECT_EQ (c.getName(), juce::String());

    juce::Label label;
    // Silent on purpose: the callback is called by hand in the next step, so the label must not
    // send anything itself.
    label.setText ("renamed", juce::dontSendNotification);
    c.labelTextChanged (&label);
    EXPECT_EQ (c.getName(), "renamed");
    // A null label has to be ignored and the name kept.
    c.labelTextChanged (nullptr);
    EXPECT_EQ (c.getName(), "renamed");
}

TEST (ObjectModel, IdsAreRandomVersion4WithTextForm)
{
    IdObject a, b;
    EXPECT_NE (a.getId(), b.getId());
    const auto* raw = a.getId().getRawData();
    // In a version 4 UUID the high half of byte 6 is 4 and the top two bits of byte 8 are binary
    // 10. A byte 8 of 0xa3, for example, masked with 0xc0 gives 0x80.
    EXPECT_EQ (raw[6] >> 4, 4);
    EXPECT_EQ (raw[8] & 0xc0, 0x80);

    const auto text = a.getIdText();
    // Sixteen bytes at two hex digits each, in lower case and without dashes.
    EXPECT_EQ (text.length(), 32);
    EXPECT_TRUE (text.containsOnly ("0123456789abcdef"));

    juce::Uuid parsed;
    ASSERT_TRUE (IdObject::parseIdText (text, parsed));
    EXPECT_EQ (parsed, a.getId());
}

TEST (ObjectModel, OnlyWellFormedIdTextIsAccepted)
{
    // All accepted spellings stand for this one id, so a single expected value serves for upper
    // case, dashes, braces and surrounding white space. The rejected ones include 31 and 33
    // digits, a letter beyond f, the all-zero id and empty braces.
    const juce::String good ("0123456789abcdef0123456789abcdef");
    struct Case { juce::String text; bool accepted; };
    const Case cases[] = {
        { good, true },
        { good.toUpperCase(), true },
        { "01234567-89ab-cdef-0123-456789abcdef", true },
        { "{01234567-89ab-cdef-0123-456789abcdef}", true },
        { "  " + good + "\n", true },
        { good.dropLastCharacters (1), false },
        { good + "0", false },
        { "zz23456789abcdef0123456789abcdef", false },
        { "00000000000000000000000000000000", false },
        { {}, false },
        { "{}", false },
    };

    for (const auto& c : cases)
    {
        // Starts as null so that a rejected text which still wrote something into the result would
        // be noticed.
        juce::Uuid result (juce::Uuid::null());
        EXPECT_EQ (IdObject::parseIdText (c.text, result), c.accepted) << c.text;

        if (c.accepted)
            EXPECT_EQ (result.toString(), good);
        else
            EXPECT_TRUE (result.isNull()) << c.text;
    }
}

TEST (ObjectModel, RandomColourIsOpaqueAtBrightness08)
{
    struct Colourable : SimpleColorableObject {} c;

    // The colour is random, so the properties that must hold for every draw are checked a hundred
    // times. One step of an 8-bit channel is about 0.004, so the tolerance of 0.01 leaves room for
    // rounding.
    for (int i = 0; i < 100; ++i)
    {
        c.setRandomColour();
        EXPECT_EQ (c.getColour().getAlpha(), 255);
        EXPECT_NEAR (c.getColour().getBrightness(), 0.8f, 0.01f);
    }

    // With the three components given, the result is fixed. The largest of them, 0.5, is raised to
    // a brightness of 0.8 and the others follow in proportion.
    const auto expected = juce::Colour::fromFloatRGBA (0.2f, 0.5f, 0.1f, 1.0f).withBrightness (0.8f);
    EXPECT_EQ (ColorableObject::makeRandomColour (0.2f, 0.5f, 0.1f), expected);
}

namespace
{
// Several of these share one log by reference, so the log shows the order among them and must
// outlive them.
struct RecordingColourListener : ColorListener
{
    RecordingColourListener (std::vector<int>& log, int idNumber) : calls (log), number (idNumber) {}
    void colourChanged (juce::Colour c) override
    {
        calls.push_back (number);
        last = c;
    }
    std::vector<int>& calls;
    int number;
    juce::Colour last;
};
} // namespace

TEST (ObjectModel, ColourListenersLastToFirstAndOnlyOnChange)
{
    struct Colourable : SimpleColorableObject {} c;
    std::vector<int> log;
    RecordingColourListener first (log, 1), second (log, 2), third (log, 3);
    c.addColourListener (&first);
    c.addColourListener (&second);
    c.addColourListener (&third);

    c.setColour (juce::Colours::blue);
    EXPECT_EQ (log, (std::vector<int> { 3, 2, 1 }));
    EXPECT_EQ (first.last, juce::Colours::blue);

    log.clear();
    c.setColour (juce::Colours::blue);
    EXPECT_TRUE (log.empty());
}

TEST (ObjectModel, ColourableFollowsAnotherSourceWithoutLooping)
{
    struct Colourable : SimpleColorableObject {} a, b;
    // The two objects listen to each other. Green set on a reaches b, and b's change comes back to
    // a, which already holds green; as an equal colour notifies nobody, the exchange ends there.
    a.addColourListener (&b);
    b.addColourListener (&a);
    a.setColour (juce::Colours::green);
    EXPECT_EQ (b.getColour(), juce::Colours::green);
    // The link must also work in the other direction after the first round.
    b.setColour (juce::Colours::orange);
    EXPECT_EQ (a.getColour(), juce::Colours::orange);
}

//==============================================================================
namespace
{
struct ClassListener : ClassMessageListener
{
    ClassListener (std::vector<int>& log, int idNumber) : calls (log), number (idNumber) {}

    void handleClassMessage (ClassMessageBroadcaster* source, int message) override
    {
        // Logged before any removal, so a listener that removes itself still shows up in the round
        // in which it did so.
        calls.push_back (number);
        lastMessage = message;
        lastSource = source;

        // Changes the broadcaster's list while the broadcaster is still walking through it, which
        // is the situation the removal test needs.
        if (source != nullptr)
            for (auto* l : toRemove)
                source->removeClassMessageListener (l);
    }

    std::vector<int>& calls;
    int number;
    int lastMessage = -1;
    ClassMessageBroadcaster* lastSource = nullptr;
    std::vector<ClassMessageListener*> toRemove;
};
} // namespace

TEST (ObjectModel, ClassMessagesLastToFirst)
{
    ClassMessageBroadcaster b;
    std::vector<int> log;
    ClassListener l1 (log, 1), l2 (log, 2), l3 (log, 3);
    b.addClassMessageListener (&l1);
    b.addClassMessageListener (&l2);
    b.addClassMessageListener (&l3);

    b.broadcast (42);
    EXPECT_EQ (log, (std::vector<int> { 3, 2, 1 }));
    EXPECT_EQ (l1.lastMessage, 42);
    EXPECT_EQ (l1.lastSource, &b);
}

TEST (ObjectModel, ListenersRemovedDuringTheCall)
{
    // The second field is the log of the round in which listener 3 removes others, the third that
    // of the round after. With 2 and 3 removed, the first round logs 3, skips 2 and still reaches
    // 1; the next logs only 1.
    struct Case { std::vector<int> removedBy3; std::vector<int> expectedFirst; std::vector<int> expectedSecond; };
    // Listener 3 is called first; it removes the listed listeners while it is being called.
    const Case cases[] = {
        { { 3 }, { 3, 2, 1 }, { 2, 1 } },       // itself
        { { 1 }, { 3, 2 }, { 3, 2 } },          // one not yet called
        { { 2, 3 }, { 3, 1 }, { 1 } },          // itself and the next one
        { { 1, 2, 3 }, { 3 }, {} },             // everybody
    };

    for (const auto& c : cases)
    {
        ClassMessageBroadcaster b;
        std::vector<int> log;
        ClassListener l1 (log, 1), l2 (log, 2), l3 (log, 3);
        // Slot 0 is null because the listeners are numbered from 1.
        ClassListener* byNumber[] = { nullptr, &l1, &l2, &l3 };

        for (int n : c.removedBy3)
            l3.toRemove.push_back (byNumber[n]);

        b.addClassMessageListener (&l1);
        b.addClassMessageListener (&l2);
        b.addClassMessageListener (&l3);

        b.broadcast (1);
        EXPECT_EQ (log, c.expectedFirst);
        // Emptied so that the second round only shows who is still registered and removes nobody.
        l3.toRemove.clear();
        log.clear();
        b.broadcast (2);
        EXPECT_EQ (log, c.expectedSecond);
    }
}

TEST (ObjectModel, SuspendedBroadcastsAreSwallowedOneEach)
{
    ClassMessageBroadcaster b;
    std::vector<int> log;
    ClassListener l (log, 1);
    b.addClassMessageListener (&l);

    // Suspensions add up: after two calls the count is 2, and each broadcast uses up one. Messages
    // 1 and 2 are dropped, not stored, so the listener first hears message 3.
    b.suspendNextBroadcast();
    b.suspendNextBroadcast();
    EXPECT_EQ (b.getSuspendCount(), 2u);

    b.broadcast (1);
    EXPECT_TRUE (log.empty());
    EXPECT_EQ (b.getSuspendCount(), 1u);
    b.broadcast (2);
    EXPECT_TRUE (log.empty());
    EXPECT_EQ (b.getSuspendCount(), 0u);
    b.broadcast (3);
    EXPECT_EQ (log, std::vector<int> { 1 });
    EXPECT_EQ (l.lastMessage, 3);
}

//==============================================================================
namespace
{
struct OrderListener : juce::ChangeListener
{
    OrderListener (std::vector<int>& log, int idNumber) : calls (log), number (idNumber) {}
    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        calls.push_back (number);
        lastSource = source;
    }
    std::vector<int>& calls;
    int number;
    juce::ChangeBroadcaster* lastSource = nullptr;
};
} // namespace

TEST (ObjectModel, TransporterForwardsSynchronouslyAndAsynchronously)
{
    ChangeTransporter t;
    std::vector<int> log;
    OrderListener a (log, 1), b (log, 2);
    t.addListener (&a);
    t.addListener (&b);
    CountingListener async;
    t.addChangeListener (&async);

    juce::ChangeBroadcaster origin;
    // One incoming change takes two routes. Direct listeners are called before this returns, last
    // to first, while the change listener waits for the dispatch. Both see the transporter as
    // source, not the origin.
    t.changeListenerCallback (&origin);
    EXPECT_EQ (log, (std::vector<int> { 2, 1 }));
    EXPECT_EQ (a.lastSource, &t);
    EXPECT_EQ (async.calls, 0);
    t.dispatchPendingMessages();
    EXPECT_EQ (async.calls, 1);
    EXPECT_EQ (async.lastSource, &t);

    // Removing b leaves a as the one direct listener, so the log holds just its number.
    t.removeListener (&b);
    log.clear();
    t.changeListenerCallback (&origin);
    EXPECT_EQ (log, std::vector<int> { 1 });
    // Unregistered by hand because the listener is destroyed before the transporter.
    t.removeChangeListener (&async);
}

TEST (ObjectModel, TransportersInACycleDoNotRecurse)
{
    ChangeTransporter a, b, c;
    // A change entering at a goes to b, then c, then back to a, which is still busy and must not
    // pass it on again. The extra listener on c is reached once per round. A null source is
    // accepted throughout.
    a.addListener (&b);
    b.addListener (&c);
    c.addListener (&a);

    std::vector<int> log;
    OrderListener end (log, 1);
    c.addListener (&end);

    a.changeListenerCallback (nullptr);
    EXPECT_EQ (log, std::vector<int> { 1 });

    // After the round the guards are down again, so the next change travels too.
    b.changeListenerCallback (nullptr);
    EXPECT_EQ (log, (std::vector<int> { 1, 1 }));
}

//==============================================================================
TEST (ObjectModel, WeakReferencesReadNullOnceTheObjectIsGone)
{
    // Each weak reference is taken through a different base class, so every one of those bases
    // must stop handing out the pointer when the whole object is destroyed.
    auto c = std::make_unique<Composite>();
    juce::WeakReference<NamedObject> named (c.get());
    juce::WeakReference<NamableObject> namable (c.get());
    juce::WeakReference<ColoredObject> coloured (c.get());
    juce::WeakReference<ColorListener> colourListener (c.get());

    EXPECT_EQ (named.get(), c.get());
    EXPECT_EQ (coloured.get(), c.get());

    c.reset();
    EXPECT_EQ (named.get(), nullptr);
    EXPECT_EQ (namable.get(), nullptr);
    EXPECT_EQ (coloured.get(), nullptr);
    EXPECT_EQ (colourListener.get(), nullptr);
}

//==============================================================================
TEST (ObjectModel, NamableObjectLabelEditsAndFollowsTheName)
{
    auto c = std::make_unique<Composite>();
    c->setName ("first", false);
    c->setCanBeRenamed (true);
    // Delivers the changes made so far before the label exists, so that later updates of the label
    // come from later changes.
    c->dispatchPendingMessages();

    NamableObjectLabel label (*c);
    EXPECT_EQ (label.getName(), "name");
    EXPECT_EQ (label.getText(), "first");
    EXPECT_TRUE (label.isEditableOnDoubleClick());

    // Synchronous notification makes the label write the name into the object before setText()
    // returns. The opposite direction uses the deferred broadcaster and needs a dispatch before
    // the label shows it.
    label.setText ("edited", juce::sendNotificationSync);
    EXPECT_EQ (c->getName(), "edited");

    c->setName ("elsewhere", false);
    c->dispatchPendingMessages();
    EXPECT_EQ (label.getText(), "elsewhere");

    // The object going first leaves a label that edits nothing.
    c.reset();
    label.setText ("late", juce::sendNotificationSync);
    EXPECT_EQ (label.getObject(), nullptr);
}

} // namespace pallvenor

namespace pallvenor
{
TEST (ObjectModel, ListenerArrayAddsDuringACallAndNestsCalls)
{
    struct Probe { int number; };
    ListenerArray<Probe> array;
    Probe p1 { 1 }, p2 { 2 }, p3 { 3 }, late { 4 };
    array.add (&p1);
    array.add (&p2);
    // A duplicate add is ignored, hence the size of 2.
    array.add (&p2);
    EXPECT_EQ (array.size(), 2);

    std::vector<int> log;
    // Walks from last to first, so p2 comes first and logs 2. Inside that call the nested walk
    // logs 40, 20 and 10. Then p1 is removed before the outer walk reaches it, and p3 is added too
    // late for it, so nothing more is logged.
    array.call ([&] (Probe& p) {
        log.push_back (p.number);
        if (p.number == 2)
        {
            array.add (&late);
            // a nested call sees the new listener; the outer one does not
            array.call ([&] (Probe& inner) { log.push_back (10 * inner.number); });
            array.remove (&p1);
            array.add (&p3);
        }
    });
    EXPECT_EQ (log, (std::vector<int> { 2, 40, 20, 10 }));

    log.clear();
    // The array now holds p2, late and p3 in that order, which read backwards gives 3, 4, 2.
    array.call ([&] (Probe& p) { log.push_back (p.number); });
    EXPECT_EQ (log, (std::vector<int> { 3, 4, 2 }));
}
} // namespace pallvenor
