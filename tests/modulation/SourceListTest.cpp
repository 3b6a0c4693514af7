/*
 * Tests how a source list deals with its connections beyond plain adding: removal from a row menu
 * with undo, targets that wait for a source not yet present, and flags that pass from sources and
 * targets to the connections between them. Waiting targets are registered in the ModulationList,
 * and resolvePending tries them again once sources have changed. The menu test replaces the real
 * popup with a handler that answers at once, so no window is needed.
 */
#include "ModulationTestSupport.h"
#include "object/HistorySource.h"
#include "services/MenuSeam.h"

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
struct HistoryHolder : juce::Component, HistorySource
{
    VEXOHistory* getHistory() override { return &history; }
    VEXOHistory history;
};

juce::MouseEvent rightClickOn (juce::Component& c)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::rightButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
}
} // namespace

TEST (ModulationSourceList, TheRowMenuRemovesASourceWithItsConnectionsUndoably)
{
    HistoryHolder holder;
    juce::Component row;
    // The list gets just the mouse event, so the row must sit inside the holder for the removal to
    // reach holder.history.
    holder.addAndMakeVisible (row);

    Graph g;
    auto& p = g.makeTarget<SimpleParameter> ("p", 0.0, 1.0, 0.0);
    auto* s = g.sources.add();
    p.connectToSource (s, 0, nullptr);

    juce::StringArray shown;
    MenuSeam::setHandler ([&] (const juce::PopupMenu& menu, MenuSeam::ResultCallback answer) {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            shown.add (it.getItem().text);

        // Answers with item id 1, the way a user's choice of "remove" would.
        answer (1);
    });

    g.sources.listBoxItemClicked (0, rightClickOn (row));
    // The handler captures locals by reference and has to be taken out before they go out of
    // scope.
    MenuSeam::setHandler ({});

    EXPECT_EQ (shown, juce::StringArray ("remove"));
    EXPECT_EQ (g.sources.getNumSources(), 0);
    EXPECT_FALSE (p.hasConnections());
    EXPECT_EQ (holder.history.getCurrentTransactionName(), "remove modulation source");

    ASSERT_TRUE (holder.history.undo());
    EXPECT_EQ (g.sources.getNumSources(), 1);
    // One undo brings back the source and the connection to it, bound again.
    ASSERT_TRUE (p.hasConnections());
    EXPECT_TRUE (p.getConnections().getFirst()->isBound());
}

TEST (ModulationSourceList, ResolvingLeavesExactlyTheTargetsThatStillWait)
{
    Graph g;
    auto& waiting = g.makeTarget<SimpleParameter> ("w", 0.0, 1.0, 0.0);
    auto& served = g.makeTarget<SimpleParameter> ("s", 0.0, 1.0, 0.0);
    auto* s = g.sources.add();

    const auto connectionTo = [] (const juce::String& id) {
        return parseXml (R"(<parameter name="x" value="0"><modulations><modulationconnection sourceid=")" + id
                         + R"("/></modulations></parameter>)");
    };

    const juce::Uuid later;
    waiting.readModulations (*connectionTo (later.toString()), readmode::hostState, nullptr);
    // This id matches no source in the list, so served has to wait as well until it is read again
    // with a real id.
    served.readModulations (*connectionTo ("00000000000000000000000000000001"), readmode::hostState, nullptr);
    EXPECT_EQ (g.list.getNumPendingTargets(), 2);

    served.readModulations (*connectionTo (s->getIdString()), readmode::hostState, nullptr);
    g.list.resolvePending (readmode::hostState, nullptr);
    EXPECT_TRUE (g.list.isPending (&waiting));
    EXPECT_FALSE (g.list.isPending (&served));
    EXPECT_EQ (g.list.getNumPendingTargets(), 1);
    EXPECT_TRUE (served.hasConnectionFrom (s, 0));

    auto* arriving = g.sources.add();
    // The new source takes the id that waiting was stored with, so the next resolve can match
    // them.
    arriving->setId (later);
    g.list.resolvePending (readmode::hostState, nullptr);
    EXPECT_EQ (g.list.getNumPendingTargets(), 0);
    EXPECT_TRUE (waiting.hasConnectionFrom (arriving, 0));

    // A target that goes while it waits leaves the list.
    auto* gone = new SimpleParameter ("g", 0.0, 1.0, 0.0);
    gone->copyFrom (g.info);
    gone->readModulations (*connectionTo ("0000000000000000000000000000abcd"), readmode::hostState, nullptr);
    EXPECT_TRUE (g.list.isPending (gone));
    delete gone;
    EXPECT_EQ (g.list.getNumPendingTargets(), 0);
    g.list.resolvePending (readmode::hostState, nullptr);
}

TEST (ModulationSourceList, PolyFlagsAndGatheringFollowTheNodes)
{
    Graph g;
    auto& p = g.makeTarget<SimpleParameter> ("p", 0.0, 1.0, 0.0);
    auto* a = g.sources.add();
    auto* hidden = g.sources.add();
    hidden->setHidden (true);
    auto* ca = p.connectToSource (a, 0, nullptr);
    p.connectToSource (hidden, 0, nullptr);

    p.setPoly (true);
    EXPECT_TRUE (ca->isPoly());
    // A poly connection reads the source's voice buffer and a mono one its plain buffer, switched
    // here by the target's flag.
    EXPECT_EQ (ca->getReadBuffer(), &a->getVoiceBuffer());
    p.setPoly (false);
    EXPECT_EQ (ca->getReadBuffer(), &a->getBuffer());

    // Both ends poly: a new connection is poly from the start.
    a->setPoly (true);
    auto& q = g.makeTarget<SimpleParameter> ("q", 0.0, 1.0, 0.0);
    q.setPoly (true);
    EXPECT_TRUE (q.connectToSource (a, 0, nullptr)->isPoly());

    p.showConnectionsInList();
    // Only a is gathered: the hidden source is connected to p too, yet stays out.
    EXPECT_EQ (g.list.getModulationSources(), juce::Array<ModulationSource*> { a });
    EXPECT_FALSE (hidden->canBeDeleted());

    p.setConnectionsHighlighted (true);
    EXPECT_TRUE (p.isAnyConnectionHighlighted());
    p.setConnectionsHighlighted (false);
    EXPECT_FALSE (p.isAnyConnectionHighlighted());

    p.setRestricted (true);
    EXPECT_TRUE (ca->isRestricted());
}
