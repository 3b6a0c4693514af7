/*
 * Checks the automation loop and its nodes: segment shapes, table rendering, insertion order,
 * undo, length fitting, listeners and XML storage. The expected curves come from a second set of
 * formulas kept in the tests, so an error in the node's own formula cannot confirm itself.
 * Rendered tables hold 1 minus the node value, which is why rising segments are expected to fall.
 * Tests that follow a change through undo or listeners pump messages before looking at the result,
 * as some effects arrive through the message queue. Hostile XML is read in as well, to hold the
 * loop to its ranges and node limits.
 */
#include "common/TestSupport.h"
#include "modulation/AutomationLoop.h"
#include "object/VEXOHistory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace pallvenor
{
namespace
{
// The segment shapes written out independently of the node's formulas.
double expectedShape (NodeShape mode, double x, bool rising, double c)
{
    // The argument order matters for NaN: std::max (0.0, NaN) gives 0.0, because the comparison is
    // false and the first argument is returned.
    x = std::min (1.0, std::max (0.0, x));

    // x is the fraction of the way through the segment and the result the fraction of the value
    // change made by then, so each shape runs from 0 to 1. Only flex uses c. The rising
    // exponential is the falling one turned round, 1 - f (1 - x): at x = 0.5 falling gives 0.414
    // and rising 0.586.
    switch (mode)
    {
        case NodeShape::linear: return x;
        case NodeShape::exponential: return rising ? 2.0 - std::pow (2.0, 1.0 - x) : std::pow (2.0, x) - 1.0;
        case NodeShape::flex: return x * c / (x * c + (1.0 - x) * (1.0 - c));
        case NodeShape::sine: return 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * x);
    }

    // Reached only when mode matches none of the four cases.
    return 0.0;
}

// A shape added to NodeShape must be added here and in expectedShape, or the loops below pass
// without trying it.
const NodeShape allShapes[] = { NodeShape::linear, NodeShape::exponential, NodeShape::flex, NodeShape::sine };

// Appends its letter to a log shared with other listeners, so the text records the order of the
// calls. The log is held by reference and must outlive the listener.
struct Listener : public AutomationLoopListener
{
    Listener (juce::String& l, char n) : log (l), name (n) {}
    void loopChanged() override { log << name; }
    juce::String& log;
    char name;
};

//==============================================================================
TEST (AutomationNode, ShapesMatchTheirClosedFormsEverywhere)
{
    AutomationLoop loop;
    AutomationNode node (&loop);

    for (auto mode : allShapes)
    {
        node.setMode (mode);

        // 0.01 and 0.99 are the ends of the curve range, where flex bends most. Each value must be
        // stored unchanged, so none of them may lie outside that range.
        for (double c : { 0.01, 0.2, 0.5, 0.8, 0.99 })
        {
            node.setCurve (c);
            EXPECT_EQ (node.getCurve(), c);

            for (bool rising : { false, true })
            {
                // Runs from x = -0.1 to 1.1, ten steps past each end, so clamping is compared
                // along with the curve itself.
                for (int i = -10; i <= 110; ++i)
                {
                    const double x = i / 100.0;
                    EXPECT_NEAR (node.shape (x, rising), expectedShape (mode, x, rising, c), 1e-12)
                        << (int) mode << " c " << c << " x " << x;
                }

                // ends and out-of-range arguments
                EXPECT_NEAR (node.shape (0.0, rising), 0.0, 1e-15);
                EXPECT_NEAR (node.shape (1.0, rising), 1.0, 1e-15);
                // These compare the node with itself and ask for exact equality: an argument out
                // of range must take the same path as the end it is limited to, and NaN must count
                // as 0.
                EXPECT_EQ (node.shape (-1.0, rising), node.shape (0.0, rising));
                EXPECT_EQ (node.shape (2.0, rising), node.shape (1.0, rising));
                EXPECT_EQ (node.shape (std::nan (""), rising), node.shape (0.0, rising));
            }
        }
    }
}

TEST (AutomationNode, KnownShapeValues)
{
    AutomationLoop loop;
    AutomationNode node (&loop);
    // A new node is flex with curve 0.5, and there the formula reduces to x: 0.3 * 0.5 / (0.3 *
    // 0.5 + 0.7 * 0.5) = 0.3. Untouched nodes therefore draw straight lines, which later tests
    // rely on.
    EXPECT_EQ (node.getMode(), NodeShape::flex);
    EXPECT_EQ (node.getCurve(), 0.5);
    EXPECT_DOUBLE_EQ (node.shape (0.3, true), 0.3);
    node.setCurve (0.01);
    // Halfway through, flex returns the curve value itself: 0.5 * 0.01 / (0.5 * 0.01 + 0.5 * 0.99)
    // = 0.01.
    EXPECT_NEAR (node.shape (0.5, false), 0.01, 1e-12);
    node.setCurve (0.0); // limited by the curve's range
    EXPECT_EQ (node.getCurve(), 0.01);

    node.setMode (NodeShape::exponential);
    EXPECT_NEAR (node.shape (0.5, false), std::sqrt (2.0) - 1.0, 1e-12);
    EXPECT_NEAR (node.shape (0.5, true), 2.0 - std::sqrt (2.0), 1e-12);
}

TEST (AutomationNode, ValueIsClampedAndReportsChanges)
{
    AutomationLoop loop;
    AutomationNode node (&loop);
    // setValue returns whether the stored value changed, judged after clamping. The first 1.7 is
    // stored as 1.0; the second clamps to the same 1.0 and reports false. NaN is refused and also
    // reports false.
    EXPECT_TRUE (node.setValue (1.7f));
    EXPECT_EQ (node.getValue(), 1.0);
    EXPECT_FALSE (node.setValue (1.7f));
    EXPECT_FALSE (node.setValue (std::nanf ("")));
    EXPECT_TRUE (node.setValue (-2.0f));
    EXPECT_EQ (node.getValue(), 0.0);
}

//==============================================================================
TEST (AutomationLoop, TwoNodesRenderTheIdentityRamp)
{
    // The value falls from 1 to 0 while the table stores 1 minus the value, so entry k becomes k /
    // 128. The last entry is 127 / 128, as the table stops one step short of position 1.
    AutomationLoop loop;
    loop.addNode (1.0f, 0.0, false, nullptr);
    loop.addNode (0.0f, 1.0, false, nullptr);
    ASSERT_EQ (loop.getNumNodes(), 2);

    // Starts at -1, which no rendered value can equal, so an entry left unwritten shows up.
    std::vector<double> table (128, -1.0);
    loop.renderTable (table.data(), 128);

    for (int k = 0; k < 128; ++k)
        EXPECT_DOUBLE_EQ (table[(size_t) k], k / 128.0) << k;
}

TEST (AutomationLoop, RenderedCurvesMatchClosedFormsAtJointsAndBetween)
{
    // The six nodes give rising and falling segments and a flat one, from 0.45 to 0.5. Most
    // positions do not fall on a whole entry of the table, so the truncation to an index is tested
    // too.
    const double positions[] = { 0.0, 0.2, 0.45, 0.5, 0.8, 1.0 };
    const float values[] = { 0.1f, 0.9f, 0.3f, 0.3f, 1.0f, 0.0f };
    constexpr int size = 512;

    for (auto mode : allShapes)
    {
        for (double c : { 0.05, 0.5, 0.93 })
        {
            AutomationLoop loop;

            for (int i = 0; i < 6; ++i)
            {
                auto* node = loop.addNode (values[i], positions[i], false, nullptr);
                ASSERT_NE (node, nullptr);
                node->setMode (mode);
                node->setCurve (c);
            }

            std::vector<double> table (size, -7.0);
            loop.renderTable (table.data(), size);

            for (int i = 0; i + 1 < 6; ++i)
            {
                // Segment bounds are truncated to whole entries: 0.2 * 512 = 102.4 gives 102 and
                // 0.45 * 512 = 230.4 gives 230. The shape is then spread over e - s entries, here
                // 128, and not over the exact distance between the positions.
                const int s = (int) (size * positions[i]);
                const int e = (int) (size * positions[i + 1]);
                const double va = values[i], vb = values[i + 1];

                // the joint itself holds the node's own value
                EXPECT_DOUBLE_EQ (table[(size_t) s], 1.0 - va) << (int) mode << " joint " << i;

                // e is left out because that entry belongs to the next segment and holds the next
                // node's value. For the last segment e is 512, one past the table.
                for (int k = s; k < e; ++k)
                {
                    const double t = (double) (k - s) / (e - s);
                    // On the flat segment vb - va is 0, so it does not matter which direction the
                    // shape is asked for.
                    const double expected = 1.0 - (va + expectedShape (mode, t, vb > va, c) * (vb - va));
                    EXPECT_NEAR (table[(size_t) k], expected, 1e-12) << (int) mode << " k " << k;

                    // monotonic where the curve is: rising values fall in the table, and the reverse
                    if (k > s)
                    {
                        // The comparisons allow equality, which the flat segment needs: it takes
                        // the else branch with entries that are all the same.
                        if (vb > va)
                            EXPECT_LE (table[(size_t) k], table[(size_t) k - 1]);
                        else
                            EXPECT_GE (table[(size_t) k], table[(size_t) k - 1]);
                    }
                }
            }
        }
    }
}

TEST (AutomationLoop, NodesOutsideTheLoopNeverWriteOutsideTheTable)
{
    // With 64 entries the segment from -0.5 to 1.5 covers indices -32 to 96, so half of it lies
    // outside the table.
    AutomationLoop loop;
    loop.addNode (0.0f, 0.0, false, nullptr);
    loop.addNode (1.0f, 1.0, false, nullptr);
    loop.getNode (0)->setPosition (-0.5, false);
    loop.getNode (1)->setPosition (1.5, false);

    constexpr int size = 64, guard = 64;
    // The table sits between two guard zones of 64 entries. An unclipped segment would run 32
    // entries past each end, so a stray write lands in a guard and changes its 42.
    std::vector<double> buffer (size + 2 * guard, 42.0);
    loop.renderTable (buffer.data() + guard, size);

    for (int i = 0; i < guard; ++i)
    {
        EXPECT_EQ (buffer[(size_t) i], 42.0);
        EXPECT_EQ (buffer[(size_t) (guard + size + i)], 42.0);
    }

    // the part inside follows the segment from -0.5 to 1.5
    for (int k = 0; k < size; ++k)
        EXPECT_NEAR (buffer[(size_t) (guard + k)], 1.0 - (k + 32.0) / 128.0, 1e-12);

    // out of order (as during a drag): skipped, nothing written
    loop.getNode (0)->setPosition (0.9, false);
    // The list order is not corrected by these calls, so the first node now lies after the second
    // and the segment has a negative width.
    loop.getNode (1)->setPosition (0.1, false);
    std::vector<double> untouched (size, 5.0);
    loop.renderTable (untouched.data(), size);
    EXPECT_EQ (untouched, std::vector<double> (size, 5.0));

    // A null table, a zero size and a negative size must each return without touching memory.
    // Nothing is asserted; coming back is the result.
    loop.renderTable (nullptr, 16);
    loop.renderTable (untouched.data(), 0);
    loop.renderTable (untouched.data(), -3);
}

TEST (AutomationLoop, NodesAreInsertedInPositionOrderAfterEqualOnes)
{
    AutomationLoop loop;
    // Added out of order on purpose: b must go in front of a, and c, at the same 0.5 as a, must
    // land behind it. Nodes sharing a position thus keep the order in which they were added.
    auto* a = loop.addNode (0.1f, 0.5, false, nullptr);
    auto* b = loop.addNode (0.2f, 0.2, false, nullptr);
    auto* c = loop.addNode (0.3f, 0.5, false, nullptr);
    auto* d = loop.addNode (0.4f, 0.9, false, nullptr);

    ASSERT_EQ (loop.getNumNodes(), 4);
    EXPECT_EQ (loop.getNode (0), b);
    EXPECT_EQ (loop.getNode (1), a);
    EXPECT_EQ (loop.getNode (2), c);
    EXPECT_EQ (loop.getNode (3), d);
    EXPECT_EQ (a->getNext(), c);
    EXPECT_EQ (a->getPrevious(), b);
    EXPECT_EQ (b->getPrevious(), nullptr);
    EXPECT_EQ (d->getNext(), nullptr);
    // The last node has no successor, so its next position falls back to the loop's end, 1.0, and
    // its next value to its own, which makes the curve hold level to the end.
    EXPECT_EQ (d->getNextPosition(), 1.0);
    EXPECT_EQ (d->getNextValue(), 0.4f);
    EXPECT_EQ (b->getNextValue(), 0.1f);
    EXPECT_EQ (a->getLoop(), &loop);
}

TEST (AutomationLoop, TheNodeLimitAddsNothingAndStartsNoTransaction)
{
    VEXOHistory history;
    AutomationLoop loop;
    loop.setNodeLimit (66);

    for (int i = 0; i < 66; ++i)
        ASSERT_NE (loop.addNode (0.5f, i / 66.0, false, nullptr), nullptr);

    // A named, empty transaction makes a side effect visible: if addNode opened its own
    // transaction before checking the limit, the name would no longer be "before".
    history.beginNewTransaction ("before");
    EXPECT_EQ (loop.addNode (0.5f, 0.5, false, &history), nullptr);
    EXPECT_EQ (loop.getNumNodes(), 66);
    EXPECT_EQ (history.getCurrentTransactionName(), "before");
    EXPECT_FALSE (history.canUndo());
}

TEST (AutomationLoop, AddingANodeIsOneUndoStep)
{
    VEXOHistory history;
    AutomationLoop loop;
    // Added without a history, so this node stays when the undo below takes the second one away.
    loop.addNode (1.0f, 0.0, false, nullptr);
    auto* added = loop.addNode (0.25f, 0.3, false, &history);
    ASSERT_NE (added, nullptr);
    EXPECT_EQ (history.getUndoDescription(), "add node");
    EXPECT_EQ (loop.getNumNodes(), 2);

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (loop.getNumNodes(), 1);
    ASSERT_TRUE (history.redo());
    // After undo and redo the node is fetched by index instead of through the earlier pointer.
    ASSERT_EQ (loop.getNumNodes(), 2);
    EXPECT_EQ (loop.getNode (1)->getPosition(), (double) 0.3f); // positions of new nodes pass through float
}

TEST (AutomationLoop, ANodeDragIsOneUndoStepAndUndoKeepsTheOrder)
{
    VEXOHistory history;
    AutomationLoop loop;
    auto* a = loop.addNode (0.2f, 0.2, false, nullptr);
    auto* b = loop.addNode (0.6f, 0.6, false, nullptr);

    // Two drags in turn: the first carries a past b at 0.6, the second brings it back in front.
    // Undoing the second must therefore reorder the nodes as well as restore the numbers.
    for (const auto& [to, value] : { std::pair { 0.8, 0.9f }, std::pair { 0.4, 0.1f } })
    {
        // Both the position and the value note their starting point before the drag, so the many
        // steps in between leave no undo entries of their own.
        a->beginUndoableChange();
        a->getValueParameter().beginUndoableChange();

        for (int step = 1; step <= 10; ++step)
        {
            // Each step covers step / 10 of the distance left: from 0.2 towards 0.8 it goes to
            // 0.26, then to 0.368, and the tenth arrives. Rounding may leave a tiny remainder, so
            // the exact target is set once more after the loop.
            a->setPosition (a->getPosition() + (to - a->getPosition()) * step / 10.0, true);
            a->setValue (value);
        }

        a->setPosition (to, true);
        // The transaction is opened before the two commits so that position and value land in the
        // same undo step.
        history.beginNewTransaction ("nodes moved");
        a->getValueParameter().commitUndoableChange (&history);
        a->commitUndoableChange (&history);
        test::pumpMessages (50);
    }

    EXPECT_EQ (loop.getNode (0), a); // 0.4 before 0.6
    ASSERT_TRUE (history.undo());
    test::pumpMessages (50);
    EXPECT_NEAR (a->getPosition(), 0.8, 1e-12);
    EXPECT_FLOAT_EQ ((float) a->getValue(), 0.9f);
    EXPECT_EQ (loop.getNode (0), b); // sorted again after the undo
    EXPECT_TRUE (loop.isSorted());

    // Back at the state before the first drag. With nothing left to undo, each drag has made
    // exactly one step.
    ASSERT_TRUE (history.undo());
    test::pumpMessages (50);
    EXPECT_EQ (a->getPosition(), (double) 0.2f);
    EXPECT_FLOAT_EQ ((float) a->getValue(), 0.2f);
    EXPECT_EQ (loop.getNode (0), a);
    EXPECT_FALSE (history.canUndo());
}

// One row of the table: the two node positions and the length before fitting, then the length and
// the last node's position expected afterwards.
struct FitCase
{
    double p0, p1, length, expectedLength, expectedLast;
};

class FitLength : public ::testing::TestWithParam<FitCase>
{
};

TEST_P (FitLength, GrowsOnlyWhenTheNodesNeedIt)
{
    const auto c = GetParam();
    AutomationLoop loop;
    loop.setLength (c.length);
    // Both nodes are added at 0, where the second goes behind the first, and are moved only
    // afterwards. setPosition can place a node past 1, which the second row of the table needs.
    auto* first = loop.addNode (0.0f, 0.0, false, nullptr);
    auto* last = loop.addNode (0.0f, 0.0, false, nullptr);
    first->setPosition (c.p0, false);
    last->setPosition (c.p1, false);

    loop.fitLengthToNodes();
    EXPECT_NEAR (loop.getLength(), c.expectedLength, 1e-4);
    EXPECT_NEAR (last->getPosition(), c.expectedLast, 1e-6);
}

// In the first row the nodes fit and nothing changes. In the second the last node stands at 1.5 *
// 100 = 150, the length becomes 150 * 1.2 = 180, and the node moves to 150 / 180 = 0.833, so it
// keeps its absolute place. In the third a length of 0.01 ends as 0.1 with both nodes still at 0.
INSTANTIATE_TEST_SUITE_P (Table, FitLength,
                          ::testing::Values (FitCase { 0.1, 0.9, 100.0, 100.0, 0.9 },
                                             FitCase { 0.0, 1.5, 100.0, 180.0, 1.0 / 1.2 },
                                             FitCase { 0.0, 0.0, 0.01, 0.1, 0.0 }));

TEST (AutomationLoop, ListenersHearChangesLastRegisteredFirst)
{
    juce::String log;
    Listener first (log, 'a'), second (log, 'b');
    AutomationLoop loop;
    auto* node = loop.addNode (0.5f, 0.5, false, nullptr);
    loop.addLoopListener (&first);
    loop.addLoopListener (&second);
    test::pumpMessages (50);
    // Drops whatever adding the node and registering the listeners queued, so that the log holds
    // calls made after setValue.
    log.clear();

    node->setValue (0.25f);
    test::pumpMessages (50);
    // Only the beginning is compared, because one change may lead to more than one round of calls.
    EXPECT_TRUE (log.startsWith ("ba")) << log;
    loop.removeLoopListener (&first);
    loop.removeLoopListener (&second);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> storedForm (const AutomationLoop& loop)
{
    // writeXml adds the loop as a child of the element it is given, so a plain parent is needed to
    // hold it. The caller owns the result.
    auto parent = std::make_unique<juce::XmlElement> ("a");
    loop.writeXml (*parent, 0);
    return parent;
}

TEST (AutomationLoop, StoredFormRoundTripsExactly)
{
    AutomationLoop loop;
    loop.setLength (37.25);
    auto* a = loop.addNode (1.0f, 0.0, false, nullptr);
    // A range of 0 to 0 pins the node to the start, and the fixed flag is stored beside it. Both
    // have to survive the round trip.
    a->setPositionRange (0.0, 0.0);
    a->setFixed();
    // Neither 0.1f + 0.2f nor a third has a short decimal form, so the stored text must carry
    // enough digits to give back the very same numbers.
    auto* b = loop.addNode (0.1f + 0.2f, 1.0 / 3.0, false, nullptr);
    b->setMode (NodeShape::sine);
    auto* c = loop.addNode (0.7f, 0.7, false, nullptr);
    c->setMode (NodeShape::exponential);
    c->setCurve (0.123456789);
    auto* d = loop.addNode (0.0f, 1.0, false, nullptr);
    d->setMode (NodeShape::linear);

    auto first = storedForm (loop);
    auto* element = findChildExact (*first, "automationloop");
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getStringAttribute ("type"), "automationloop");
    EXPECT_EQ (element->getNumChildElements(), 4);
    EXPECT_EQ (element->getChildElement (1)->getTagName(), "automationnode");
    EXPECT_EQ (element->getChildElement (0)->getStringAttribute ("fixed"), "1");
    // The shape is stored as its number, sine being 3. Reordering NodeShape would change the
    // meaning of stored loops.
    EXPECT_EQ (element->getChildElement (1)->getStringAttribute ("mode"), "3");

    AutomationLoop back;
    back.readXml (*first, 0, nullptr);
    ASSERT_EQ (back.getNumNodes(), 4);
    EXPECT_EQ (back.getLength(), 37.25);

    for (int i = 0; i < 4; ++i)
    {
        // EXPECT_EQ and not a tolerance: reading back must reproduce every stored number bit for
        // bit, and the node's id as well.
        EXPECT_EQ (back.getNode (i)->getPosition(), loop.getNode (i)->getPosition());
        EXPECT_EQ (back.getNode (i)->getValue(), loop.getNode (i)->getValue());
        EXPECT_EQ (back.getNode (i)->getCurve(), loop.getNode (i)->getCurve());
        EXPECT_EQ (back.getNode (i)->getMode(), loop.getNode (i)->getMode());
        EXPECT_EQ (back.getNode (i)->isFixed(), loop.getNode (i)->isFixed());
        EXPECT_EQ (back.getNode (i)->getId(), loop.getNode (i)->getId());
    }

    auto second = storedForm (back);
    // The false makes the comparison sensitive to the order of attributes, so writing must be
    // repeatable in that respect too.
    EXPECT_TRUE (second->isEquivalentTo (first.get(), false)) << second->toString() << first->toString();

    std::vector<double> t1 (128), t2 (128);
    loop.renderTable (t1.data(), 128);
    back.renderTable (t2.data(), 128);
    EXPECT_EQ (t1, t2);
}

TEST (AutomationLoop, ANodeWithoutItsRangeKeepsItsPosition)
{
    // The node has neither minpos nor maxpos. Were a missing range read as 0 to 0, the position
    // would be limited to 0 and 0.375 lost.
    auto xml = test::parseXml ("<a><automationloop type=\"automationloop\" length=\"4\">"
                               "<automationnode pos=\"0.375\" value=\"0.5\"/></automationloop></a>");
    AutomationLoop loop;
    loop.readXml (*xml, 0, nullptr);
    ASSERT_EQ (loop.getNumNodes(), 1);
    EXPECT_EQ (loop.getNode (0)->getPosition(), 0.375);
    EXPECT_EQ (loop.getNode (0)->getCurve(), 0.01); // missing curve reads as 0, limited by its range
    EXPECT_EQ (loop.getLength(), 4.0);
}

TEST (AutomationLoop, HostileInputReadsToABoundedValidLoop)
{
    juce::String text ("<a><automationloop type=\"automationloop\" length=\"nan\">");
    // unordered, outside the loop, not finite, with bad ranges, shapes and curves, foreign tags
    text << "<automationnode pos=\"0.9\" value=\"0.2\" mode=\"1\"/>"
         << "<automationnode pos=\"0.1\" value=\"0.8\"/>"
         << "<automationnode pos=\"-3\" minpos=\"-1\" maxpos=\"5\" value=\"7\"/>"
         << "<automationnode pos=\"7\" value=\"-7\" curve=\"40\" mode=\"99\"/>"
         << "<automationnode pos=\"nan\" minpos=\"inf\" maxpos=\"nan\" value=\"inf\" curve=\"nan\"/>"
         << "<automationnode pos=\"1e999\" minpos=\"0.8\" maxpos=\"0.2\" fixed=\"banana\"/>"
         << "<AutomationNode pos=\"0.5\"/><marker pos=\"0.5\"/>text";
    // 7919 shares no factor with 1000, so the remainders pass through 0 to 999 in scattered order,
    // five times over. The nodes therefore arrive unsorted and with many equal positions.
    for (int i = 0; i < 5000; ++i)
        text << "<automationnode pos=\"" << (i * 7919 % 1000) / 999.0 << "\" value=\"0.5\"/>";
    text << "</automationloop></a>";

    auto xml = test::parseXml (text);

    // With a limit of 0 the loop sets no limit of its own and maxNodesRead is the bound; with 66
    // the smaller number applies.
    for (int limit : { 0, 66 })
    {
        AutomationLoop loop;
        loop.setNodeLimit (limit);
        loop.readXml (*xml, 0, nullptr);

        EXPECT_EQ (loop.getLength(), 100.0);
        EXPECT_LE (loop.getNumNodes(), limit > 0 ? limit : AutomationLoop::maxNodesRead);
        // More than the six odd nodes written out above, so the reader may not give up at the
        // first bad one.
        EXPECT_GT (loop.getNumNodes(), 6);
        EXPECT_TRUE (loop.isSorted());

        for (int i = 0; i < loop.getNumNodes(); ++i)
        {
            auto* n = loop.getNode (i);
            // Written as comparisons that must be true, these also fail for NaN, since any ordered
            // comparison with NaN is false.
            EXPECT_TRUE (n->getPosition() >= 0.0 && n->getPosition() <= 1.0) << i;
            EXPECT_TRUE (n->getValue() >= 0.0 && n->getValue() <= 1.0) << i;
            EXPECT_TRUE (n->getCurve() >= 0.01 && n->getCurve() <= 0.99) << i;
            EXPECT_TRUE (n->getMinimum() <= n->getMaximum());
            EXPECT_TRUE ((int) n->getMode() >= 0 && (int) n->getMode() <= 3);
        }

        // The fill value lies inside the accepted range, so entries that rendering leaves alone do
        // not fail the check.
        std::vector<double> table (512, 0.5);
        loop.renderTable (table.data(), 512);

        for (double v : table)
            ASSERT_TRUE (v >= 0.0 && v <= 1.0) << v;
    }

    // Negative, zero, far too large, infinite and not a number at all: each must end as a finite
    // length above 0 and no greater than maxLength.
    for (const char* length : { "-5", "0", "1e300", "inf", "x" })
    {
        AutomationLoop loop;
        auto bad = test::parseXml (juce::String ("<a><automationloop length=\"") + length + "\"/></a>");
        loop.readXml (*bad, 0, nullptr);
        EXPECT_TRUE (std::isfinite (loop.getLength()) && loop.getLength() > 0.0 && loop.getLength() <= AutomationLoop::maxLength)
            << length;
    }
}

TEST (AutomationLoop, ReadingWithAHistoryIsUndoable)
{
    VEXOHistory history;
    AutomationLoop loop;
    loop.addNode (0.25f, 0.25, false, nullptr);
    loop.addNode (0.75f, 0.75, false, nullptr);
    // The stored form serves as a snapshot of the whole loop, so the comparison after undo covers
    // ids, shapes and length as well as positions.
    auto before = storedForm (loop);

    AutomationLoop other;
    other.addNode (0.5f, 0.5, false, nullptr);
    auto replacement = storedForm (other);

    history.beginNewTransaction ("load");
    // readXmlContent takes the loop's own element, where readXml takes the parent and looks for
    // it. The two old nodes are replaced, and the removal and the addition both belong to the
    // "load" transaction.
    loop.readXmlContent (*findChildExact (*replacement, "automationloop"), 0, &history);
    ASSERT_EQ (loop.getNumNodes(), 1);
    EXPECT_EQ (loop.getNode (0)->getPosition(), 0.5);

    ASSERT_TRUE (history.undo());
    ASSERT_EQ (loop.getNumNodes(), 2);
    EXPECT_TRUE (storedForm (loop)->isEquivalentTo (before.get(), false)) << storedForm (loop)->toString() << before->toString();
}
} // namespace
} // namespace pallvenor
