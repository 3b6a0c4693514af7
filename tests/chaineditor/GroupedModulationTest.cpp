/*
 * Checks that a parameter's connection to a modulation source outlives the move of its element
 * into a sub-chain, and that connections made before and after the move both come back from the
 * chain's XML. The chain is written once and read twice, with the graph given before or after the
 * reading; both orders end in resolvePending, after which no connection may be left pending. The
 * same lfo serves every chain here, so each round takes its connections away before the next
 * begins.
 */
#include "ChainEditorTestSupport.h"

#include <gtest/gtest.h>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
SimpleParameter* knob (MultiFXChainElement& e, int i) { return dynamic_cast<SimpleParameter*> (e.getParameters()[i]); }

// Takes the first sub-chain in list order, without looking inside it for nested ones; null when
// the chain has none.
MultiFXSubChain* innerSubChain (MultiFXChain& chain)
{
    for (int i = 0; i < chain.getNumItems(); ++i)
        if (auto* sub = dynamic_cast<MultiFXSubChain*> (chain.getItem (i)))
            return sub;
    return nullptr;
}
} // namespace

TEST (GroupedModulation, ElementsMovedIntoASubChainKeepTheirGraphAcrossAStateRoundTrip)
{
    ChainScope scope;
    Graph g;
    auto* lfo = g.sources.add();
    MultiFXChain chain;
    chain.setModulationInfo (g.info);
    // Stays outside the group: with the sub-chain put in at 1, the chain ends as this element and
    // then the sub-chain, so innerSubChain has to pass over one item.
    ChainScope::add (chain);
    auto* e1 = ChainScope::add (chain);
    ASSERT_NE (e1, nullptr);
    // Knob 0 is connected before the grouping and knob 1 after it, so the loops over 0 and 1 below
    // cover both kinds of connection.
    ASSERT_NE (knob (*e1, 0)->connectToSource (lfo, 0, nullptr), nullptr);

    // grouped as the tile's menu does it: a new sub-chain in the chain, the element moved inside
    auto* sub = MultiFXChainElemtentManager::getInstance()->createSubChain();
    ASSERT_NE (sub, nullptr);
    ASSERT_TRUE (sub->moveToList (&chain, 1, nullptr));
    ASSERT_TRUE (e1->moveToList (&sub->getChain(), -1, nullptr));

    // the grouped element still reaches the graph: new connections can be made to it
    EXPECT_TRUE (knob (*e1, 1)->canConnectFrom (lfo));
    ASSERT_NE (knob (*e1, 1)->connectToSource (lfo, 0, nullptr), nullptr);

    juce::XmlElement parent ("state");
    chain.writeXml (parent, readmode::hostState);
    ASSERT_NE (parent.getFirstChildElement(), nullptr);

    for (const bool graphFirst : { true, false })
    {
        SCOPED_TRACE (graphFirst ? "graph given before reading" : "graph given after reading");
        MultiFXChain reread;
        if (graphFirst)
            reread.setModulationInfo (g.info);
        reread.readXml (parent, readmode::hostState, nullptr);
        if (! graphFirst)
            reread.setModulationInfo (g.info);
        g.list.resolvePending (readmode::hostState, nullptr);

        auto* readSub = innerSubChain (reread);
        ASSERT_NE (readSub, nullptr);
        ASSERT_EQ (readSub->getChain().getNumItems(), 1);
        auto* inner = dynamic_cast<MultiFXChainElement*> (readSub->getChain().getItem (0));
        ASSERT_NE (inner, nullptr);

        for (int k : { 0, 1 })
        {
            SCOPED_TRACE ("knob " + std::to_string (k));
            auto* p = knob (*inner, k);
            EXPECT_EQ (p->getNumPendingConnections(), 0);
            ASSERT_EQ (p->getConnections().size(), 1);
            EXPECT_EQ (p->getConnections().getFirst()->getSource(), lfo);
        }

        // reread ends with this round while lfo lives on in g, so its connections are taken off
        // first.
        for (int k : { 0, 1 })
            knob (*inner, k)->removeAllConnections (nullptr);
    }

    for (int k : { 0, 1 })
        knob (*e1, k)->removeAllConnections (nullptr);
}
