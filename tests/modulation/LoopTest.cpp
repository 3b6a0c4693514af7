/*
 * Tests markers, regions and loops: where a position ends up, who is told about it, who belongs to
 * whom, and what XML and undo bring back. Positions are fractions of a part's length, with 0 its
 * start and 1 its end. A region is a pair of such markers, and a loop keeps lists of both while
 * acting as their part. Class messages are counted directly after a call, whereas change messages
 * need the message loop to run first. The helper types at the top supply a part of fixed length
 * and count those two kinds of message.
 */
#include "common/TestSupport.h"
#include "modulation/Loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace pallvenor
{
namespace
{
// A part whose length is whatever the test asks for, including 0 and infinity, which would break a
// division by the length.
class FixedSequence : public Sequence
{
public:
    explicit FixedSequence (double lengthInBeats) : beats (lengthInBeats) {}
    double getLength() const override { return beats; }
    double beats;
};

// Counts messages that arrive during the call that causes them, so tests read count without
// pumping the message loop. Tests take it off the broadcaster themselves before it goes out of
// scope.
struct ClassMessages : public ClassMessageListener
{
    void handleClassMessage (ClassMessageBroadcaster*, int message) override
    {
        ++count;
        last = message;
    }
    int count = 0, last = -1;
};

// Registers itself for its own lifetime, so it must be declared after the broadcaster it watches
// and be destroyed before it.
struct ChangeMessages : public juce::ChangeListener
{
    explicit ChangeMessages (juce::ChangeBroadcaster& b) : broadcaster (b) { b.addChangeListener (this); }
    ~ChangeMessages() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    // JUCE delivers change messages later, from the message loop, and may merge several into one.
    // The loop is therefore run first, and the count is then handed back and reset for the next
    // phase of the test.
    int collect()
    {
        test::pumpMessages (50);
        return std::exchange (count, 0);
    }
    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

//==============================================================================
TEST (Marker, TheSamePositionChangesNothingAndTellsNobody)
{
    Marker m;
    ClassMessages messages;
    m.addClassMessageListener (&messages);
    ChangeMessages changes (m);

    EXPECT_TRUE (m.setPosition (0.4, true));
    EXPECT_EQ (messages.count, 1);
    EXPECT_EQ (messages.last, 0);
    // At least one rather than exactly one, since the number of deliveries depends on how changes
    // are merged.
    EXPECT_GE (changes.collect(), 1);

    // The return value says whether the marker moved, and both kinds of listener must agree with
    // it.
    EXPECT_FALSE (m.setPosition (0.4, true));
    EXPECT_EQ (messages.count, 1);
    EXPECT_EQ (changes.collect(), 0);
    m.removeClassMessageListener (&messages);
}

TEST (Marker, ClampsToItsRangeOnlyWhenAskedAndRefusesNonFinitePositions)
{
    Marker m;
    EXPECT_TRUE (m.setPosition (1.5, true));
    EXPECT_EQ (m.getPosition(), 1.0);
    EXPECT_TRUE (m.setPosition (-0.5, true));
    EXPECT_EQ (m.getPosition(), 0.0);
    // Without clamping the value is stored as given, even outside 0..1.
    EXPECT_TRUE (m.setPosition (1.5, false));
    EXPECT_EQ (m.getPosition(), 1.5);

    // A refused position leaves the old one untouched. The marker still holds 1.5 from above, so
    // even a refused call that asks for clamping must not pull it back to 1.
    for (double bad : { nan, inf, -inf })
    {
        EXPECT_FALSE (m.setPosition (bad, true));
        EXPECT_FALSE (m.setPosition (bad, false));
        EXPECT_EQ (m.getPosition(), 1.5);
    }
}

TEST (Marker, SnapsToQuarterBeatsOfItsPartWhileSnapping)
{
    FixedSequence part (16.0);
    Marker m (&part);
    m.setPosition (0.13, true); // not snapping yet
    EXPECT_EQ (m.getPosition(), 0.13);

    m.setSnapping (true);
    // The marker already held 0.13 before snapping was turned on; asking for it again must now
    // give the snapped 0.125.
    m.setPosition (0.13, true); // 2.08 beats -> 2
    EXPECT_EQ (m.getPosition(), 0.125);
    m.setPosition (0.2, true); // 3.2 beats -> 3.25
    EXPECT_EQ (m.getPosition(), 3.25 / 16.0);

    // every bar line of a four-bar part is hit exactly
    for (int bar = 0; bar <= 4; ++bar)
    {
        m.setPosition (bar / 4.0 + 0.001, true);
        EXPECT_EQ (m.getPosition(), bar / 4.0) << bar;
    }
}

TEST (Marker, APartWithoutLengthDoesNotSnapIntoNaN)
{
    Loop loop; // no length source: length 0
    auto* m = loop.createMarkerAt (0.3);
    m->setSnapping (true);
    // Snapping goes to beats and back. With length 0 that would be 0 / 0, so the position has to
    // be taken unsnapped.
    EXPECT_TRUE (m->setPosition (0.37, true));
    EXPECT_EQ (m->getPosition(), 0.37);

    // An infinite length fails in the same way, as infinity divided by infinity is NaN.
    FixedSequence endless (inf);
    Marker other (&endless);
    other.setSnapping (true);
    EXPECT_TRUE (other.setPosition (0.6, true));
    EXPECT_EQ (other.getPosition(), 0.6);
}

TEST (Marker, StoredFormRoundTripsExactlyAndAHostileOneIsClamped)
{
    Marker m;
    // 0.1 + 0.2 is not the double nearest to 0.3, so it comes back equal only when it is written
    // with full precision.
    m.setPosition (0.1 + 0.2, true);
    juce::XmlElement parent ("a");
    m.writeXml (parent, 0);
    ASSERT_NE (findChildExact (parent, "marker"), nullptr);
    EXPECT_EQ (findChildExact (parent, "marker")->getStringAttribute ("type"), "marker");

    Marker back;
    back.readXml (parent, 0, nullptr);
    EXPECT_EQ (back.getPosition(), 0.1 + 0.2);

    juce::XmlElement again ("a");
    back.writeXml (again, 0);
    // Writing the value that was read must give the same XML, so repeated saving does not drift.
    EXPECT_TRUE (again.getFirstChildElement()->isEquivalentTo (parent.getFirstChildElement(), false));

    for (const char* text : { "7", "-3", "1e308", "nan", "inf", "junk" })
    {
        Marker hostile;
        // Starts in the middle of the range. The checks allow either a clamped value or the old
        // one, as long as it lies in 0..1.
        hostile.setPosition (0.5, true);
        auto xml = test::parseXml (juce::String ("<a><marker type=\"marker\" value=\"") + text + "\"/></a>");
        hostile.readXml (*xml, 0, nullptr);
        EXPECT_GE (hostile.getPosition(), 0.0) << text;
        EXPECT_LE (hostile.getPosition(), 1.0) << text;
    }
}

//==============================================================================
TEST (Region, StartNeverPassesEndWithClampingAndIsStoredAsGivenWithout)
{
    Region r;
    EXPECT_EQ (r.getStartMarker()->getName(), "Start");
    EXPECT_EQ (r.getEndMarker()->getName(), "End");
    r.getEndMarker()->setPosition (0.6, true);
    // The start is asked to go past the end at 0.6 and stops there.
    r.setStart (0.9f, true);
    EXPECT_EQ (r.getStart(), 0.6f);
    r.getEndMarker()->setPosition (0.1, true);
    // The end in turn stops at the start. It is compared with the double 0.6, which 0.6f widened
    // to double (about 0.60000002) would not equal, so the limit must not pass through single
    // precision.
    EXPECT_EQ (r.getEndMarker()->getPosition(), 0.6);

    // Without clamping the start may lie beyond the end; here 0.9 is kept with the end still at
    // 0.6.
    r.setStart (0.9f, false);
    EXPECT_EQ (r.getStart(), 0.9f);
}

TEST (Region, ARangeIsOneClassMessageEvenWhenTheStartStays)
{
    Region r;
    ClassMessages messages;
    r.addClassMessageListener (&messages);

    // Both markers move, yet listeners hear of the range once. The listener is added first so that
    // this message is counted.
    r.setRange (0.2f, 0.3, true);
    EXPECT_EQ (messages.count, 1);
    EXPECT_NEAR (r.getStart(), 0.2f, 1e-7);
    EXPECT_NEAR (r.getLength(), 0.3f, 1e-6);

    r.setRange (0.2f, 0.5, true); // only the end moves
    EXPECT_EQ (messages.count, 2);

    r.setRange (0.2f, 0.5, true); // nothing moves
    EXPECT_EQ (messages.count, 2);

    // Moving a marker directly is also heard through its region.
    r.getEndMarker()->setPosition (0.9, true);
    EXPECT_EQ (messages.count, 3);
    r.removeClassMessageListener (&messages);
}

TEST (Region, ARegionGivenAPartSwallowsTheNextClassMessage)
{
    FixedSequence part (8.0);
    Region r;
    ClassMessages messages;
    r.addClassMessageListener (&messages);
    // Attaching a part makes the region hold back the class message of the next change. The start
    // still moves to 0.5 without a word, and the change to 0.25 is the first one heard.
    r.setPart (&part);
    EXPECT_EQ (r.getStartMarker()->getPart(), &part);
    r.setStart (0.5f, true);
    EXPECT_EQ (messages.count, 0);
    r.setStart (0.25f, true);
    EXPECT_EQ (messages.count, 1);

    r.setPart (nullptr); // detaching announces itself
    EXPECT_EQ (messages.count, 2);
    r.removeClassMessageListener (&messages);
}

TEST (Region, MinimumLengthAppliesOnlyWithAPartThatHasALength)
{
    FixedSequence part (8.0), empty (0.0);
    Region r (&part);
    r.setMinimumLength (2.0);
    // The minimum is in beats: 2 of the part's 8 beats make 0.25, so the requested 0.1 is raised
    // to that.
    r.setLength (0.1f, true);
    EXPECT_GE (r.getLength(), 0.25f);
    EXPECT_EQ (r.getLengthInUnits(), 2);

    Region unattached;
    unattached.setMinimumLength (2.0);
    unattached.setLength (0.1f, true);
    // With no part there is no length to turn beats into a fraction, so the minimum is ignored and
    // the length in units is 0.
    EXPECT_NEAR (unattached.getLength(), 0.1f, 1e-7);
    EXPECT_EQ (unattached.getLengthInUnits(), 0);

    Region zero (&empty);
    zero.setMinimumLength (2.0);
    // Here 2 beats over a length of 0 would demand an infinite fraction; the minimum has to be
    // skipped instead.
    zero.setLength (0.1f, true);
    EXPECT_NEAR (zero.getLength(), 0.1f, 1e-7);
}

struct DragCase
{
    float start, length, to, expectedStart;
};

// Runs one drag for each row of the table below.
class RegionDrag : public ::testing::TestWithParam<DragCase>
{
};

TEST_P (RegionDrag, KeepsItsLengthInsideItsLimits)
{
    const auto c = GetParam();
    Region r;
    // Set before the listener is added, so the count covers the drag alone.
    r.setRange (c.start, c.length, true);
    ClassMessages messages;
    r.addClassMessageListener (&messages);

    r.dragTo (c.to);
    EXPECT_NEAR (r.getStart(), c.expectedStart, 1e-6);
    EXPECT_NEAR (r.getLength(), c.length, 1e-6);
    EXPECT_GE (r.getStart(), 0.0f);
    EXPECT_LE (r.getEndMarker()->getPosition(), 1.0);
    // One message for a drag that moves both markers, or none when nothing moves, as with NaN.
    EXPECT_LE (messages.count, 1);
    r.removeClassMessageListener (&messages);
}

// The start is held between 0 and 1 - length: with length 0.2, a drag to 2.0 stops at 0.8. Going
// from 0.2 to 0.5 passes the old end at 0.4, so a start moved first with clamping would get stuck
// there. Going left from 0.5 to 0.1 is the reverse, as the new end at 0.3 lies before the old
// start. NaN leaves the region where it was.
INSTANTIATE_TEST_SUITE_P (Table, RegionDrag,
                          ::testing::Values (DragCase { 0.2f, 0.2f, 2.0f, 0.8f },   // beyond the end
                                             DragCase { 0.2f, 0.2f, 0.5f, 0.5f },   // right, past the old end
                                             DragCase { 0.2f, 0.2f, 0.3f, 0.3f },   // right, a little
                                             DragCase { 0.5f, 0.2f, 0.1f, 0.1f },   // left
                                             DragCase { 0.5f, 0.2f, -3.0f, 0.0f }, // beyond the start
                                             DragCase { 0.5f, 0.2f, (float) nan, 0.5f }));

TEST (Region, CopyTakesNameAndRangeAsOneMessage)
{
    Region a, b;
    a.setName ("verse");
    a.setRange (0.25f, 0.5, true);
    ClassMessages messages;
    b.addClassMessageListener (&messages);
    // Name, start and end all change, but the listener must hear a single message.
    b.copyFrom (a);
    EXPECT_EQ (b.getName(), "verse");
    EXPECT_EQ (b.getStart(), 0.25f);
    EXPECT_EQ (b.getLength(), 0.5f);
    EXPECT_EQ (messages.count, 1);
    b.removeClassMessageListener (&messages);
}

//==============================================================================
TEST (Loop, MarkersItMakesClampInsideTheLoopAndBelongToIt)
{
    Loop loop;
    EXPECT_EQ (loop.getTypeName(), "loop");
    // A loop with no length source has length 0; its markers still work, because they hold
    // fractions.
    EXPECT_EQ (loop.getLength(), 0.0);

    auto* a = loop.createMarkerAt (1.7);
    auto* b = loop.createMarkerAt (-0.4);
    auto* c = loop.createMarkerAt (0.3);
    EXPECT_EQ (a->getPosition(), 1.0);
    EXPECT_EQ (b->getPosition(), 0.0);
    EXPECT_EQ (c->getPosition(), 0.3);
    EXPECT_EQ (a->getOwnerLoop(), &loop);
    // The loop is both the owner of the marker and the part it is measured against.
    EXPECT_EQ (a->getPart(), &loop);
    EXPECT_EQ (loop.getNumMarkers(), 3);

    // dragged anywhere, a loop's marker stays in it
    for (double to : { 5.0, -5.0, 0.999, 1.0 + 1e-12 })
    {
        // The last target, a hair above 1, must be cut back to 1 and not passed as close enough.
        c->setPosition (to, true);
        EXPECT_GE (c->getPosition(), 0.0);
        EXPECT_LE (c->getPosition(), 1.0);
    }

    loop.removeMarker (b);
    EXPECT_EQ (loop.getNumMarkers(), 2);
    // The marker is read after its removal, so removeMarker has to detach it without deleting it.
    EXPECT_EQ (b->getOwnerLoop(), nullptr);
}

TEST (Loop, AMarkerFromOutsideLeavesTheLoopWhenDestroyed)
{
    Loop loop;
    auto m = std::make_unique<Marker>();
    loop.addMarker (m.get());
    // Adding the same marker twice leaves one entry.
    loop.addMarker (m.get());
    EXPECT_EQ (loop.getNumMarkers(), 1);
    EXPECT_EQ (m->getOwnerLoop(), &loop);
    // The marker belongs to the test, not to the loop, and must take itself out of the loop's list
    // when destroyed; otherwise the loop would keep a dangling pointer.
    m.reset();
    EXPECT_EQ (loop.getNumMarkers(), 0);

    auto r = std::make_unique<Region>();
    loop.addRegion (r.get());
    EXPECT_EQ (r->getOwnerLoop(), &loop);
    // A region's own markers report the same owner as the region.
    EXPECT_EQ (r->getStartMarker()->getOwnerLoop(), &loop);
    r.reset();
    EXPECT_EQ (loop.getNumRegions(), 0);

    // and things outlive a loop that is gone
    auto survivor = std::make_unique<Region>();
    {
        Loop shortLived;
        shortLived.addRegion (survivor.get());
    }
    // The loop's destructor has to clear both links, since the region would otherwise still point
    // to a destroyed loop.
    EXPECT_EQ (survivor->getOwnerLoop(), nullptr);
    EXPECT_EQ (survivor->getPart(), nullptr);
}

TEST (Loop, RegionsItMakesAreAttachedAndInsideIt)
{
    Loop loop;
    // The second argument is a length: 0.7 + 0.6 would end at 1.3, so the end is cut to 1 and the
    // start stays.
    auto* r = loop.createRegion (0.7, 0.6);
    EXPECT_EQ (r->getPart(), &loop);
    EXPECT_EQ (r->getOwnerLoop(), &loop);
    EXPECT_EQ (r->getStart(), 0.7f);
    EXPECT_EQ (r->getEndMarker()->getPosition(), 1.0);
    EXPECT_EQ (loop.getNumRegions(), 1);
    loop.removeRegion (r);
    EXPECT_EQ (loop.getNumRegions(), 0);
}

TEST (Loop, ReadsMarkersAndRegionsThroughSinglePrecision)
{
    Loop loop;
    auto xml = test::parseXml ("<loop><marker position=\"0.3\"/><other position=\"0.5\"/>"
                               "<region start=\"0.1\" length=\"0.2\"/><marker/></loop>");
    loop.readXml (*xml);
    // The unknown tag is skipped, and the marker without a position still counts and sits at 0.
    ASSERT_EQ (loop.getNumMarkers(), 2);
    // The text is read as a float, so the position is 0.3f widened to double, about 0.30000001,
    // and comparing with plain 0.3 would fail.
    EXPECT_EQ (loop.getMarker (0)->getPosition(), (double) 0.3f);
    EXPECT_EQ (loop.getMarker (1)->getPosition(), 0.0);
    ASSERT_EQ (loop.getNumRegions(), 1);
    EXPECT_EQ (loop.getRegion (0)->getStart(), 0.1f);
    EXPECT_NEAR (loop.getRegion (0)->getLength(), 0.2f, 1e-7);
}

TEST (Loop, HostileInputReadsToABoundedValidLoop)
{
    juce::String text ("<loop>");
    text << "<marker position=\"nan\"/><marker position=\"inf\"/><marker position=\"-1e300\"/>"
         << "<region start=\"nan\" length=\"1\"/><region start=\"0.9\" length=\"1e30\"/>"
         << "<region start=\"0.9\" length=\"-4\"/><Marker position=\"0.5\"/>";
    // Positions run from 0 to 1.8 in steps of 0.3, so three of every seven lie above 1.
    for (int i = 0; i < 5000; ++i)
        text << "<marker position=\"" << (i % 7) * 0.3 << "\"/>";
    text << "</loop>";

    Loop loop;
    auto xml = test::parseXml (text);
    loop.readXml (*xml);

    // The limit covers markers and regions together, not each kind by itself.
    EXPECT_LE (loop.getNumMarkers() + loop.getNumRegions(), Loop::maxItemsRead);

    for (int i = 0; i < loop.getNumMarkers(); ++i)
    {
        const double p = loop.getMarker (i)->getPosition();
        EXPECT_TRUE (p >= 0.0 && p <= 1.0) << p;
    }

    for (int i = 0; i < loop.getNumRegions(); ++i)
    {
        auto* r = loop.getRegion (i);
        EXPECT_GE (r->getStart(), 0.0f);
        EXPECT_LE (r->getEndMarker()->getPosition(), 1.0);
        // A negative length must not leave the end before the start.
        EXPECT_LE (r->getStartMarker()->getPosition(), r->getEndMarker()->getPosition());
    }
}

TEST (Loop, ListenersHearPicksLastRegisteredFirst)
{
    // Writes into a log shared by both listeners, so the text shows the order of calls as well as
    // the values.
    struct Picks : public Loop::Listener
    {
        explicit Picks (juce::String& l, char n) : log (l), name (n) {}
        void rangePicked (double s, double e, juce::Component*) override { log << name << s << "-" << e << ";"; }
        void positionPicked (double p, juce::Component*) override { log << name << p << ";"; }
        juce::String& log;
        char name;
    };

    juce::String log;
    // Declared before the loop, so the listeners outlive it and need not be removed.
    Picks a (log, 'a'), b (log, 'b');
    Loop loop;
    loop.addLoopListener (&a);
    loop.addLoopListener (&b);
    loop.broadcastRange (0.25, 0.5, nullptr);
    loop.broadcastPosition (0.75, nullptr);
    // One broadcast reaches both listeners before the next one starts.
    EXPECT_EQ (log, "b0.25-0.5;a0.25-0.5;b0.75;a0.75;");
}

//==============================================================================
TEST (MarkerUndo, ADragIsOneUndoStepAndItsActionOutlivesNothing)
{
    // Declared before the loop, so the history and its stored actions are destroyed after the
    // marker they refer to.
    juce::UndoManager history;
    Loop loop;
    auto* m = loop.createMarkerAt (0.2);
    CopyableGesture<Marker> gesture (*m);

    // The first pass goes from 0.2 to 0.6 and the second from 0.6 to 1. Each makes twenty moves,
    // but end() records a single step from the position at begin().
    for (double start : { 0.2, 0.6 })
    {
        EXPECT_EQ (m->getPosition(), start);
        gesture.begin();
        for (int step = 1; step < 20; ++step)
            m->setPosition (start + step * 0.02, true);
        m->setPosition (start + 0.4 > 0.9 ? 1.0 : 0.6, true);
        EXPECT_TRUE (gesture.end (&history, "marker change"));
    }

    EXPECT_EQ (history.getUndoDescription(), "marker change");
    EXPECT_EQ (m->getPosition(), 1.0);
    // Undo goes back to where each gesture began and skips the moves between.
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (m->getPosition(), 0.6);
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (m->getPosition(), 0.2);
    EXPECT_FALSE (history.canUndo());
    ASSERT_TRUE (history.redo());
    EXPECT_EQ (m->getPosition(), 0.6);

    // a gesture that ends where it began, or on a marker that records nothing, leaves no step
    gesture.begin();
    m->setPosition (0.9, true);
    m->setPosition (0.6, true);
    EXPECT_FALSE (gesture.end (&history, "marker change"));
    // The marker does move this time, but end() must still return false.
    m->setUndoable (false);
    gesture.begin();
    m->setPosition (0.1, true);
    EXPECT_FALSE (gesture.end (&history, "marker change"));
}

TEST (MarkerUndo, ActionsOnATargetThatIsGoneDoNothing)
{
    auto m = std::make_unique<Marker>();
    Marker before, after;
    before.setPosition (0.1, true);
    after.setPosition (0.9, true);
    // The two markers serve as stored values; perform() copies the second into the target and
    // undo() the first.
    CopyableUndoableAction<Marker> action (m.get(), before, after);
    EXPECT_TRUE (action.perform());
    EXPECT_EQ (m->getPosition(), 0.9);
    EXPECT_TRUE (action.undo());
    EXPECT_EQ (m->getPosition(), 0.1);
    m.reset();
    // The action has to notice that its target is gone and report failure rather than write to
    // freed memory.
    EXPECT_FALSE (action.perform());
    EXPECT_FALSE (action.undo());

    auto r = std::make_unique<Region>();
    Region rb, ra;
    ra.setRange (0.5f, 0.25, true);
    CopyableUndoableAction<Region> regionAction (r.get(), rb, ra);
    EXPECT_TRUE (regionAction.perform());
    EXPECT_EQ (r->getStart(), 0.5f);
    r.reset();
    EXPECT_FALSE (regionAction.perform());
    EXPECT_FALSE (regionAction.undo());
}

TEST (MarkerUndo, ARegionDragIsOneStep)
{
    juce::UndoManager history;
    Region r;
    r.setRange (0.1f, 0.2, true);
    CopyableGesture<Region> gesture (r);
    gesture.begin();
    // The last steps stay below 0.8, the limit for a length of 0.2, so the drag is not cut short.
    for (float x = 0.1f; x < 0.7f; x += 0.05f)
        r.dragTo (x);
    EXPECT_TRUE (gesture.end (&history, "region change"));
    // Read back rather than written as a number, because adding 0.05f repeatedly gathers rounding
    // error.
    const float movedTo = r.getStart();
    EXPECT_GT (movedTo, 0.6f);

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (r.getStart(), 0.1f);
    EXPECT_NEAR (r.getLength(), 0.2f, 1e-7);
    ASSERT_TRUE (history.redo());
    // Redo must restore exactly the same float.
    EXPECT_EQ (r.getStart(), movedTo);
}
} // namespace
} // namespace pallvenor
