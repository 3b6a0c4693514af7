/*
 * Checks that the editor in front changes with a new selection and not with a parameter change.
 * Two elements get tiles in one window and are both selected; the editor of the later one is then
 * watched through a safe pointer while the parameters of both change in turn. Selecting the other
 * element at the end shows that the window does still switch.
 */
#include "ChainEditorTestSupport.h"

#include "chaineditor/MultiFXChainElemtGUI.h"
#include "chaineditor/MultiFXEditorII.h"

#include <gtest/gtest.h>

using namespace pallvenor;
using namespace pallvenor::test;

TEST (TileSelection, ParameterChangesOfSelectedElementsLeaveTheEditorInFront)
{
    ChainScope scope;
    ChainWindow window;
    MultiFXChain chain;
    auto* a = ChainScope::add (chain);
    auto* b = ChainScope::add (chain);
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);

    // Owns the tiles and is declared after window and chain, so the tiles are deleted before
    // either of them.
    juce::OwnedArray<MultiFXChainElemtGUI> tiles;
    for (auto* e : { a, b })
    {
        auto* tile = dynamic_cast<MultiFXChainElemtGUI*> (e->createItemComponent());
        ASSERT_NE (tile, nullptr);
        tiles.add (tile);
        window.addAndMakeVisible (tile);
        // size() already counts this tile, so the first one sits at y = 40 and the second at 80.
        tile->setBounds (0, 40 * tiles.size(), 300, tile->getHeight());
    }

    // both chosen, b last: b's editor is the one in front
    chain.getSelection().selectOnly (a);
    chain.getSelection().addToSelection (b);
    pumpMessages (30);
    auto* shown = dynamic_cast<MultiFXEditorII*> (window.getShownEditor());
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getElement(), b);
    juce::Component::SafePointer<juce::Component> front (shown);

    // the host moving either element's parameters swaps nothing
    for (int i = 0; i < 6; ++i)
    {
        auto* moved = (i % 2 == 0) ? a : b;
        // a gets 0.1, 0.3 and 0.5, b gets 0.2, 0.4 and 0.6, so each turn sets a value different
        // from that element's last.
        moved->getParameters()[0]->setNormalisedValue (0.1 * (i + 1));
        pumpMessages (20);
        ASSERT_EQ (window.getShownEditor(), front.getComponent()) << "change " << i;
    }

    EXPECT_EQ (shown->getElement(), b);
    EXPECT_TRUE (b->isCurrent());

    // a new choice still brings its element forward
    chain.getSelection().selectOnly (a);
    // The shown editor is fetched anew on each try, since the switch happens while messages are
    // pumped.
    ASSERT_TRUE (pumpUntil ([&] { auto* e = dynamic_cast<MultiFXEditorII*> (window.getShownEditor()); return e != nullptr && e->getElement() == a; }));
}
