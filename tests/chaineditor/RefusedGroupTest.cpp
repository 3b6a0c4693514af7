/*
 * Runs the group entry of a tile's menu where the chain refuses the new group or keeps some
 * elements out of it. The first test groups from within an undo, so that the sub-chain is made but
 * not taken, and then asks whether it was deleted. The second groups in a restricted chain and
 * checks which elements move. WatchedSubChains keeps its record in static members, so the test can
 * read it without holding on to the factory it gave to the manager.
 */
#include "ChainEditorTestSupport.h"

#include "chaineditor/MultiFXChainElemtGUI.h"

#include <gtest/gtest.h>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
/** Sub-chains whose last one made is watched. */
struct WatchedSubChains : MultiFXSubChain::Factory
{
    XmlAbleFactoryProduct* create (const juce::XmlElement* xml) override
    {
        auto* sub = dynamic_cast<MultiFXSubChain*> (MultiFXSubChain::Factory::create (xml));
        // A weak reference turns null when its object is deleted, so the test can ask about a
        // sub-chain that it does not own.
        made = sub;
        ++count;
        return sub;
    }

    static inline juce::WeakReference<MultiFXChainElement> made;
    // Not set back to zero anywhere: the test's expected count of 1 relies on its running once in
    // the process.
    static inline int count = 0;
};

/** A step whose undo runs the given action, while the history is undoing. */
struct DuringUndo : juce::UndoableAction
{
    explicit DuringUndo (std::function<void()> f) : action (std::move (f)) {}
    // JUCE's UndoManager keeps an action only if perform answers true, so this has to succeed,
    // though it does nothing, for undo to be called later.
    bool perform() override { return true; }
    bool undo() override { action(); return true; }
    std::function<void()> action;
};
} // namespace

TEST (RefusedGroup, ASubChainTheChainRefusesIsDeletedWithAHistoryToo)
{
    ChainScope scope (false);
    MultiFXChainElemtentManager::getInstance()->addFactory ("fx", new WatchedSubChains());
    EditorHost host;
    MultiFXChain chain;
    auto* e = ChainScope::add (chain);
    ASSERT_NE (e, nullptr);
    chain.getSelection().selectOnly (e);
    std::unique_ptr<MultiFXChainElemtGUI> tile (dynamic_cast<MultiFXChainElemtGUI*> (e->createItemComponent()));
    ASSERT_NE (tile, nullptr);
    host.addAndMakeVisible (*tile);

    // while the history undoes, no list takes anything under it: the grouping is refused
    host.history.beginNewTransaction ("step");
    // The lambda holds tile by reference, so the undo has to run while tile is alive, as it does
    // just below.
    host.history.perform (new DuringUndo ([&tile] {
        tile->handleItemMenuResult (MultiFXChainElemtGUI::groupEntry);
    }));
    ASSERT_TRUE (host.history.undo());
    // made is also null before any sub-chain exists, so without this count the null check below
    // would pass even if the grouping had done nothing.
    ASSERT_EQ (WatchedSubChains::count, 1) << "the grouping made its sub-chain";

    EXPECT_EQ (chain.getNumItems(), 1);
    EXPECT_EQ (chain.getItem (0), e);
    auto* left = dynamic_cast<MultiFXSubChain*> (WatchedSubChains::made.get());
    EXPECT_EQ (left, nullptr) << "the refused sub-chain was left in no list and owned by nothing";
    // Reached with a sub-chain only when the expectation above has failed. One that sits in a list
    // is left to that list.
    if (left != nullptr && left->getOwnerList() == nullptr)
        delete left;
}

TEST (RefusedGroup, ARestrictedChainKeepsWhatItSilencesOutOfAGroup)
{
    ChainScope scope;
    EditorHost host;
    MultiFXChain chain (true);
    auto* silenced = ChainScope::add (chain, "Knobs");
    auto* kept = ChainScope::add (chain, "Keeper");
    ASSERT_NE (silenced, nullptr);
    ASSERT_NE (kept, nullptr);

    // The tile lives for one call and is deleted on return. A failed ASSERT_NE leaves only this
    // lambda, which must therefore return void, and the test body goes on.
    auto group = [&host] (MultiFXChainElement& e) {
        std::unique_ptr<MultiFXChainElemtGUI> tile (dynamic_cast<MultiFXChainElemtGUI*> (e.createItemComponent()));
        ASSERT_NE (tile, nullptr);
        host.addAndMakeVisible (*tile);
        tile->handleItemMenuResult (MultiFXChainElemtGUI::groupEntry);
    };

    // only elements the restricted chain refuses: nothing to group
    chain.getSelection().selectOnly (silenced);
    group (*silenced);
    ASSERT_EQ (chain.getNumItems(), 2);
    EXPECT_EQ (chain.getItem (0), silenced);
    EXPECT_EQ (chain.getItem (1), kept);

    // with one it allows: that one goes into the group, the other stays in the restricted chain
    chain.getSelection().selectOnly (silenced);
    chain.getSelection().addToSelection (kept);
    group (*kept);
    // Still two items, but not the same two: silenced, kept has become silenced, sub, with kept
    // inside sub.
    ASSERT_EQ (chain.getNumItems(), 2);
    EXPECT_EQ (chain.getItem (0), silenced);
    EXPECT_EQ (silenced->getOwner(), &chain);
    auto* sub = dynamic_cast<MultiFXSubChain*> (chain.getItem (1));
    ASSERT_NE (sub, nullptr);
    ASSERT_EQ (sub->getChain().getNumItems(), 1);
    EXPECT_EQ (sub->getChain().getItem (0), kept);

    chain.prepareToPlay (48000.0, 64);
    EXPECT_TRUE (silenced->isMuted()) << "the restricted chain still silences it";
}
