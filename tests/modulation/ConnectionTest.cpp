/*
 * Follows a modulation connection through its life: made by a target, bound to its source while it
 * has an effect, removed, undone, redone and deleted. Each connection appears in the shared list,
 * in the target and in the source, and the tests check that these agree after every kind of
 * removal. Being connected and being bound are separate: an unbound connection is left out of the
 * target's block connections. Removal with a history can be undone, while deleting a source
 * outright leaves a pending entry that waits for its id to return.
 */
#include "ModulationTestSupport.h"

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
// Tells whether the target currently folds this connection in, as opposed to merely having it.
bool inBlock (ModulationTarget& t, ModulationConnection* c) { return t.getBlockConnections().contains (c); }
} // namespace

TEST (ModulationConnection, BindingFollowsDepthSpeedMuteAndSolo)
{
    Graph g;
    auto& p = g.makeTarget<SimpleParameter> ("p", 0.0, 1.0, 0.0);
    auto* s = g.sources.add();
    auto* other = g.sources.add();
    auto* c = p.connectToSource (s, 0, nullptr);
    auto* d = p.connectToSource (other, 0, nullptr);
    ASSERT_NE (c, nullptr);
    ASSERT_NE (d, nullptr);

    EXPECT_EQ (c->getName(), "modulation");
    EXPECT_EQ (c->getDepthParameter().getName(), "mod");
    EXPECT_EQ (c->getDepthParameter().getValue(), 1.0);
    EXPECT_EQ (c->getSpeedParameter().getIconName(), "clock");
    EXPECT_EQ (c->getStepping(), 1.0f);
    EXPECT_TRUE (c->isBound());
    EXPECT_TRUE (s->getConnections().contains (c));
    EXPECT_TRUE (p.getConnections().contains (c));
    EXPECT_EQ (c->getReadBuffer(), &s->getBuffer());

    // A depth of 0 has no effect on the target, so the connection leaves both the target's block
    // connections and the source's mono connections.
    c->getDepthParameter().setValue (0.0);
    EXPECT_FALSE (c->isBound());
    EXPECT_FALSE (inBlock (p, c));
    EXPECT_FALSE (s->getMonoConnections().contains (c));

    c->getDepthParameter().setValue (0.25);
    EXPECT_TRUE (c->isBound()) << "a depth away from 0 binds at once";
    EXPECT_TRUE (inBlock (p, c));

    // With a speed above 0 the connection reads a buffer of its own; back at 0 it reads the
    // source's buffer directly again.
    c->getSpeedParameter().setValue (0.5);
    EXPECT_TRUE (c->readsOwnBuffer());
    c->getSpeedParameter().setValue (0.0);
    EXPECT_EQ (c->getReadBuffer(), &s->getBuffer());

    s->setMuted (true);
    EXPECT_FALSE (c->isBound());
    s->setMuted (false);
    EXPECT_TRUE (c->isBound());

    // Soloing one connection silences the others of the list.
    d->setSoloed (true);
    EXPECT_TRUE (d->isBound());
    EXPECT_FALSE (c->isBound());
    d->setSoloed (false);
    EXPECT_TRUE (c->isBound());

    // Sources that render into their connections are read from the connection's own buffer.
    s->setRendersIntoConnections (true);
    // Rebinding chooses the read buffer anew after the flag has changed.
    c->rebind();
    EXPECT_EQ (c->getReadBuffer(), &c->getOwnBuffer());
}

TEST (ModulationConnection, ConnectingAskesTheListAndTheSource)
{
    Graph g;
    auto& p = g.makeTarget<SimpleParameter> ("p", 0.0, 1.0, 0.0);
    auto* s = g.sources.add();
    auto* excluded = g.sources.add();

    struct ExcludingParameter : SimpleParameter
    {
        // Names the source it will not accept, so a refusal by the target can be told from one by
        // the source.
        explicit ExcludingParameter (ModulationSource* e) : SimpleParameter ("e", 0.0, 1.0, 0.0) { excludedSources.add (e); }
    };

    auto& ex = g.makeTarget<ExcludingParameter> (excluded);

    EXPECT_FALSE (g.list.canConnect (s, nullptr));
    EXPECT_FALSE (g.list.canConnect (s, s));
    EXPECT_FALSE (g.list.canConnect (excluded, &ex));
    EXPECT_TRUE (g.list.canConnect (s, &ex));
    EXPECT_TRUE (g.list.canConnect (excluded, &p));

    EXPECT_EQ (ex.connectToSource (excluded, 0, nullptr), nullptr);
    // The refused attempt must not leave a half-made connection in the list.
    EXPECT_EQ (g.list.getNumItems(), 0);

    auto* first = p.connectToSource (s, 0, nullptr);
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (g.list.canConnect (s, &ex)) << "a source already connected elsewhere may connect again";
    EXPECT_NE (p.connectToSource (s, 1, nullptr), nullptr) << "another target index is another connection";
    EXPECT_EQ (p.findConnectionFrom (s, 0), first);
    // The existing connections use indices 0 and 1, so -1 matches a connection at any index.
    EXPECT_TRUE (p.hasConnectionFrom (s, -1));

    // The flag asks for all of the sources to be connectable instead of at least one. For an empty
    // set "all" holds and "at least one" does not; for s and the excluded source it is the other
    // way round.
    EXPECT_TRUE (p.canConnectAny ({}, true));
    EXPECT_FALSE (p.canConnectAny ({}, false));
    EXPECT_FALSE (ex.canConnectAny ({ s, excluded }, true));
    EXPECT_TRUE (ex.canConnectAny ({ s, excluded }, false));

    s->refuseConnections = true;
    juce::UndoManager history;
    history.beginNewTransaction ("connect");
    // Index 5 is still free, so the source's refusal is what makes this return null.
    EXPECT_EQ (p.connectToSource (s, 5, &history), nullptr);

    // Without a list nothing connects.
    SimpleParameter loose ("loose", 0.0, 1.0, 0.0);
    EXPECT_FALSE (loose.canConnectFrom (s));
    EXPECT_EQ (loose.connectToSource (s, 0, nullptr), nullptr);
}

TEST (ModulationConnection, ContextConnectionsFollowRemoval)
{
    Graph g;
    auto& p = g.makeTarget<SimpleParameter> ("p", 0.0, 1.0, 0.0);
    auto& q = g.makeTarget<SimpleParameter> ("q", 0.0, 1.0, 0.0);
    auto* s = g.sources.add();
    auto* a = p.connectToSource (s, 0, nullptr);
    q.connectToSource (s, 0, nullptr);

    // The list now shows the connections of p alone, though it holds that of q too.
    p.showConnectionsInList();
    EXPECT_EQ (g.list.getConnections(), juce::Array<ModulationConnection*> { a });
    EXPECT_EQ (g.list.getModulationSources(), juce::Array<ModulationSource*> { s });

    p.removeAllConnections (nullptr);
    EXPECT_TRUE (g.list.getConnections().isEmpty());
    // The one left belongs to q, which uses the same source and must not be touched.
    EXPECT_EQ (g.list.getNumItems(), 1);
    EXPECT_FALSE (p.hasConnections());
}

TEST (ModulationConnection, RemovingASourceWithUndoDisconnectsAndUndoReconnects)
{
    VEXOHistory history;
    Graph g;
    auto& p = g.makeTarget<SimpleParameter> ("p", 0.0, 1.0, 0.0);
    auto* s = g.sources.add();
    s->setConstant (1.0, 4);
    auto* c = p.connectToSource (s, 0, &history);
    ASSERT_NE (c, nullptr);
    c->getDepthParameter().setValue (0.5);
    EXPECT_TRUE (p.processModulation (4));

    history.beginNewTransaction ("remove modulation source");
    // Connections go first and the source second, within one transaction, so a single undo brings
    // back both.
    s->removeConnectionsUndoable (&history);
    s->moveToTrash (&history);

    EXPECT_FALSE (p.hasConnections());
    EXPECT_FALSE (c->isBound());
    EXPECT_EQ (g.sources.getNumSources(), 0);
    EXPECT_FALSE (p.processModulation (4));
    EXPECT_EQ (p.getBuffer().data[0], 0.0);

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (g.sources.getNumSources(), 1);
    // The same object as before: the trash kept the connection alive, so the pointer is valid
    // again in the target.
    EXPECT_TRUE (p.getConnections().contains (c));
    EXPECT_TRUE (c->isBound());

    // Back in its list the source is prepared afresh; it renders again.
    s->setConstant (1.0, 4);
    EXPECT_TRUE (p.processModulation (4));
    // Source 1.0 times depth 0.5 gives 0.5, so the depth has come back with the connection.
    EXPECT_DOUBLE_EQ (p.getBuffer().data[0], 0.5);

    ASSERT_TRUE (history.redo());
    EXPECT_FALSE (c->isBound());

    // Clearing the history deletes what the trash held; the target is left clean.
    history.clearHistory();
    EXPECT_FALSE (p.hasConnections());
    EXPECT_FALSE (p.processModulation (4));
}

TEST (ModulationConnection, AnOwnedSourceGoesAndComesBackWithItsConnection)
{
    VEXOHistory history;
    Graph g;
    auto& p = g.makeTarget<SimpleParameter> ("p", 0.0, 1.0, 0.0);
    auto* s = g.sources.add();
    // An owned source belongs to its connection: moving the connection to the trash takes the
    // source along, and one undo returns the two together.
    s->setOwned (true);
    auto* c = p.connectToSource (s, 0, nullptr);

    history.beginNewTransaction ("remove");
    c->moveToTrash (&history);
    EXPECT_EQ (g.sources.getNumSources(), 0);
    EXPECT_EQ (g.list.getNumItems(), 0);

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (g.sources.getNumSources(), 1);
    EXPECT_EQ (g.list.getNumItems(), 1);
    EXPECT_TRUE (c->isBound());
}

TEST (ModulationConnection, RemoveAllConnectionsEndsAlsoWhenTheTrashRefuses)
{
    Graph g;
    auto& p = g.makeTarget<SimpleParameter> ("p", 0.0, 1.0, 0.0);
    // Two connections, so removal has to carry on after the first one the trash does not take.
    p.connectToSource (g.sources.add(), 0, nullptr);
    p.connectToSource (g.sources.add(), 0, nullptr);

    // A plain undo manager keeps no trash: the connections are removed at once instead.
    juce::UndoManager plain;
    p.removeAllConnections (&plain);
    EXPECT_FALSE (p.hasConnections());
    EXPECT_EQ (g.list.getNumItems(), 0);
}

TEST (ModulationConnection, DeletingASourceOrATargetLeavesNothingBehind)
{
    Graph g;
    auto& p = g.makeTarget<SimpleParameter> ("p", 0.0, 1.0, 0.0);
    auto* s = g.sources.add();
    s->setConstant (1.0, 4);
    auto* c = p.connectToSource (s, 0, nullptr);
    c->getDepthParameter().setValue (0.5);
    // Noted before the deletion, as s is gone afterwards and the id is what a returning source is
    // matched by.
    const auto id = s->getIdString();

    // Deleted without undo, as reading a source list does.
    g.sources.deleteAllItems (nullptr);
    EXPECT_FALSE (p.hasConnections());
    EXPECT_TRUE (p.getBlockConnections().isEmpty());
    EXPECT_EQ (g.list.getNumItems(), 0);
    EXPECT_FALSE (p.processModulation (4));
    EXPECT_EQ (p.getNumPendingConnections(), 1) << "the connection waits for its source";
    EXPECT_TRUE (g.list.isPending (&p));

    // A source with that id again: the connection is made once more, with its depth.
    auto* back = g.sources.add();
    // Taking the old id alone does not reconnect it here; resolvePending then finds the waiting
    // entry and rebuilds the connection.
    back->setId (juce::Uuid (id));
    back->setConstant (1.0, 4);
    g.list.resolvePending (readmode::hostState, nullptr);
    ASSERT_TRUE (p.hasConnectionFrom (back, 0));
    EXPECT_EQ (p.findConnectionFrom (back, 0)->getDepthParameter().getValue(), 0.5);
    EXPECT_EQ (p.getNumPendingConnections(), 0);
    EXPECT_FALSE (g.list.isPending (&p));

    // A target that goes takes its connections out of its sources.
    auto* t = new SimpleParameter ("t", 0.0, 1.0, 0.0);
    // A target without a list cannot connect, and this one is made by hand so that it can be
    // deleted below. Copying the graph's info supplies what makeTarget would.
    t->copyFrom (g.info);
    t->connectToSource (back, 0, nullptr);
    EXPECT_EQ (back->getNumConnections(), 2);
    delete t;
    EXPECT_EQ (back->getNumConnections(), 1);
    // The connection of p remains; that of t is gone from the source's mono connections too, where
    // folding could otherwise still meet it.
    EXPECT_EQ (back->getMonoConnections().size(), 1);
    EXPECT_EQ (g.list.getNumItems(), 1);
}

TEST (ModulationConnection, UndoingTheCreationOfASourceAndItsConnectionLeavesNothingBound)
{
    VEXOHistory history;
    Graph g;
    auto& p = g.makeTarget<SimpleParameter> ("p", 0.0, 1.0, 0.0);

    history.beginNewTransaction ("add modulation");
    auto* s = new TestSource();
    // The source enters the list through the history, so its creation and the connection below
    // form one transaction.
    s->moveToList (&g.sources, -1, &history);
    auto* c = p.connectToSource (s, 0, &history);
    ASSERT_NE (c, nullptr);
    s->setConstant (1.0, 4);
    EXPECT_TRUE (p.processModulation (4));

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (g.sources.getNumSources(), 0);
    EXPECT_EQ (g.list.getNumItems(), 0);
    EXPECT_FALSE (p.hasConnections());
    EXPECT_TRUE (p.getBlockConnections().isEmpty());
    EXPECT_FALSE (p.processModulation (4));

    ASSERT_TRUE (history.redo());
    ASSERT_EQ (p.getNumConnections(), 1);
    // Fetched from the target again instead of through c.
    EXPECT_TRUE (p.getConnections().getFirst()->isBound());

    ASSERT_TRUE (history.undo());
    // Deletes what the undone step still held for a redo. Nothing may stay pending, unlike after a
    // source is deleted without undo, because the connection itself had already been undone.
    history.clearHistory();
    EXPECT_FALSE (p.hasConnections());
    EXPECT_TRUE (p.getBlockConnections().isEmpty());
    EXPECT_EQ (p.getNumPendingConnections(), 0);
    EXPECT_FALSE (p.processModulation (4));
}
