/*
 * Checks the components that show and edit an effect chain by building small chains, asking their
 * elements for components and comparing bounds, chain order and undo history with worked-out
 * values. There is no real mouse: buttons are pressed with triggerClick, which posts the click, so
 * messages are pumped before the result is read, while menu entries are handed straight to the
 * tile and act at once. Every test opens with a ChainScope, which is therefore destroyed last,
 * after the chains and components made under it. Elements are named e0, e1 and so on, so that an
 * order can be compared as one string.
 */
#include "ChainEditorTestSupport.h"

#include "chain/ChainEditors.h"
#include "chaineditor/MultiFXChainElemtGUI.h"
#include "chaineditor/MultiFXEditor.h"
#include "chaineditor/MultiFXEditorII.h"
#include "chaineditor/MultiFXGUI.h"
#include "editor/PresetListGUI.h"
#include "modeditor/ModulationConnectionGUI.h"
#include "object/PresetList.h"
#include "services/MenuSeam.h"
#include "ui/IconButton.h"
#include "ui/ToolbarSlider.h"

#include <gtest/gtest.h>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
// Names follow the position at the time of the call and stay with the elements when they move, so
// "e2 e0 e1" later reads as the old last element now standing first. An item of another type is
// skipped but still uses up its number.
void nameAll (MultiFXChain& chain)
{
    for (int i = 0; i < chain.getNumItems(); ++i)
        if (auto* e = dynamic_cast<MultiFXChainElement*> (chain.getItem (i)))
            e->setName ("e" + juce::String (i), false);
}

// The caller owns the tile that comes back; the parent merely holds it as a child, and a tile
// takes itself out of its parent when it is deleted. The result is null if the element's component
// is of another type.
std::unique_ptr<MultiFXChainElemtGUI> tileOf (MultiFXChainElement& e, juce::Component& parent)
{
    std::unique_ptr<MultiFXChainElemtGUI> tile (dynamic_cast<MultiFXChainElemtGUI*> (e.createItemComponent()));
    if (tile != nullptr)
    {
        parent.addAndMakeVisible (*tile);
        // The width of 300 is what the tests' expected numbers are based on. The height is the one
        // the tile has already chosen, since it depends on how many connections it lists.
        tile->setBounds (0, 0, 300, tile->getHeight());
    }
    return tile;
}
} // namespace

TEST (ChainEditors, TheElementMakesItsContextEditorPanelAndTile)
{
    ChainScope scope;
    MultiFXChain chain;
    auto* e = ChainScope::add (chain);
    ASSERT_NE (e, nullptr);

    std::unique_ptr<juce::Component> context (e->createContextEditor());
    auto* editorII = dynamic_cast<MultiFXEditorII*> (context.get());
    ASSERT_NE (editorII, nullptr);
    EXPECT_NE (dynamic_cast<MultiFXEditor*> (&editorII->getEditor()), nullptr) << "an element without an editor of its own gets the slider grid";
    // Asserted, not just expected, because the next line calls through the pointer. The bar has to
    // show the element's own list, so the pointers are compared and not the contents.
    ASSERT_NE (editorII->getPresetBar(), nullptr);
    EXPECT_EQ (editorII->getPresetBar()->getPresetList(), e->getPresetList());

    std::unique_ptr<juce::Component> panel (e->createChainPanel (nullptr));
    EXPECT_NE (dynamic_cast<MultiFXGUI*> (panel.get()), nullptr);

    // the previous panel goes in, and is gone afterwards
    juce::Component::SafePointer<juce::Component> old (panel.get());
    // The old panel's ownership moves into the call. A SafePointer turns null when its component
    // is deleted, so the check below would fail if the old panel were handed back as the new one.
    std::unique_ptr<juce::Component> next (e->createChainPanel (std::move (panel)));
    EXPECT_EQ (old.getComponent(), nullptr);
    EXPECT_NE (dynamic_cast<MultiFXGUI*> (next.get()), nullptr);

    std::unique_ptr<juce::Component> tile (e->createItemComponent());
    EXPECT_NE (dynamic_cast<MultiFXChainElemtGUI*> (tile.get()), nullptr);
}

TEST (ChainEditors, GenericEditorGridsItsSlidersInCentredSquareCells)
{
    ChainScope scope;
    std::unique_ptr<KnobElement> six (new KnobElement (6));
    ASSERT_EQ (six->getParameters().size(), 6);

    MultiFXEditor editor (*six);
    ASSERT_EQ (editor.getNumSliders(), 6);
    // No size is set before this, so this call brings about the first layout that is checked.
    editor.setSize (300, 200);

    // cells of int (200 / 3.0) = 66, four per row from (300 - 264) / 2, two rows from (200 - 132) / 2
    const juce::Point<int> expected[] = { { 18, 34 }, { 84, 34 }, { 150, 34 }, { 216, 34 }, { 18, 100 }, { 84, 100 } };
    const auto params = six->getParameters();
    // Four cells fit in a row because 300 / 66 gives 4 in whole numbers. Slider 4 therefore starts
    // the second row: x is back at 18 and y is 34 + 66 = 100.
    for (int i = 0; i < 6; ++i)
    {
        auto* s = editor.getSlider (i);
        EXPECT_EQ (s->getBounds(), juce::Rectangle<int> (expected[i].x, expected[i].y, 66, 66)) << "slider " << i;
        EXPECT_EQ (s->getParameter(), params[i]) << "sliders follow the parameter order";
    }

    // a large area keeps cells at three lines
    editor.setSize (1000, 1000);
    // At a height of 200 the cell was 66, still under the limit of 72, so the earlier size shows
    // the division and this one shows the limit.
    EXPECT_EQ (editor.getSlider (0)->getWidth(), 72);

    // areas too small for a cell neither divide by zero nor move the sliders
    for (auto size : { juce::Point<int> (2, 200), { 300, 2 }, { 0, 0 }, { 3, 3 } })
    {
        // With a height of 2 the cell would be int (2 / 3.0) = 0, and a width cannot be divided by
        // that to find the cells per row.
        editor.setSize (size.x, size.y);
        EXPECT_EQ (editor.getNumSliders(), 6);
    }

    // a value change reaching the editor keeps every slider; a change of the parameters makes new ones
    juce::Array<juce::Component::SafePointer<ToolbarSlider>> kept;
    // Pointers to the sliders are kept because the count alone cannot tell a slider that stayed
    // from one that was deleted and replaced.
    for (int i = 0; i < 6; ++i)
        kept.add (editor.getSlider (i));
    params[2]->setValue (0.75, nullptr);
    // The synchronous form has called the listeners by the time it returns, so nothing is pumped
    // here. A change message says who sent it but not what changed, so a new value and a new
    // parameter reach the editor in the same way.
    six->sendSynchronousChangeMessage();
    ASSERT_EQ (editor.getNumSliders(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (kept[i].getComponent(), editor.getSlider (i)) << "slider " << i << " is the one made first";

    // This makes a seventh parameter at index 6, so the same message as before must now lead to
    // new sliders.
    six->getParameterList().addParameter (new PercentageParameter ("k6", 0.5, 0.0, 1.0));
    six->sendSynchronousChangeMessage();
    ASSERT_EQ (editor.getNumSliders(), 7);
    EXPECT_EQ (editor.getSlider (6)->getParameter(), six->getParameters()[6]);
    // Null means deleted: the first six sliders are replaced too, although their parameters are
    // still in the list.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (kept[i].getComponent(), nullptr) << "slider " << i << " is made again";
}

TEST (ChainEditors, CompactPanelShowsTheFirstFiveParametersInALine)
{
    ChainScope scope;
    std::unique_ptr<KnobElement> seven (new KnobElement (7));
    ASSERT_EQ (seven->getParameters().size(), 7);

    // The panel is given no size here, so the width and height below are its own choice: 5 sliders
    // of 28 make 140, and the sixth and seventh parameters add nothing.
    MultiFXGUI panel (*seven);
    EXPECT_EQ (panel.getNumSliders(), 5);
    EXPECT_EQ (panel.getWidth(), 140);
    EXPECT_EQ (panel.getHeight(), 28);
    for (int i = 0; i < 5; ++i)
    {
        // The last slider starts at 28 * 4 = 112 and ends at 140, the panel's right edge.
        EXPECT_EQ (panel.getSlider (i)->getBounds(), juce::Rectangle<int> (28 * i, 0, 28, 28));
        EXPECT_EQ (panel.getSlider (i)->getParameter(), seven->getParameters()[i]);
    }

    // an element that is gone leaves an empty panel
    auto* raw = seven.release();
    // The unique_ptr has given up the element first, so it is deleted once, here, while the panel
    // that shows it is still alive.
    delete raw;
    // Called by hand because the deleted element can no longer send a message. The null source
    // also shows that the panel does not need one to find out that its element is gone.
    panel.changeListenerCallback (nullptr);
    EXPECT_EQ (panel.getNumSliders(), 0);
    EXPECT_EQ (panel.getWidth(), 0);
}

TEST (ChainEditors, SettingsButtonShowsTheElementsSettingsInEveryContextEditorOfIt)
{
    ChainScope scope;
    MultiFXChain chain;
    auto* e = ChainScope::add (chain);
    // Both editors show one element, and whether the settings are open is kept by the element.
    // That is why a click in one editor opens the settings in both, and a click in the other
    // closes them in both.
    MultiFXEditorII a (*e, nullptr), b (*e, nullptr);
    a.setSize (400, 300);
    b.setSize (400, 300);

    EXPECT_FALSE (a.getPropertyPanel().isVisible());
    EXPECT_FALSE (a.getBackDrop().isVisible());
    // The top 24 pixels are shared by the button, 24 wide, and the preset bar with the remaining
    // 400 - 24 = 376. The editor gets 300 - 24 = 276, as an element without connections needs no
    // room for their list.
    EXPECT_EQ (a.getSettingsButton().getBounds(), juce::Rectangle<int> (0, 0, 24, 24));
    EXPECT_EQ (a.getPresetBar()->getBounds(), juce::Rectangle<int> (24, 0, 376, 24));
    EXPECT_EQ (a.getEditor().getBounds(), juce::Rectangle<int> (0, 24, 400, 276));

    a.getSettingsButton().triggerClick();
    // The click is handled from the message queue, so the element's state is unchanged until
    // messages have run.
    pumpMessages (50);
    EXPECT_TRUE (e->isExpanded());
    for (auto* editor : { &a, &b })
    {
        EXPECT_TRUE (editor->getSettingsButton().getToggleState());
        EXPECT_TRUE (editor->getPropertyPanel().isVisible());
        EXPECT_TRUE (editor->getBackDrop().isVisible());
        // The settings cover the editor's area and no more, which leaves the top line free, so the
        // button that closes them can still be reached.
        EXPECT_EQ (editor->getPropertyPanel().getBounds(), editor->getEditor().getBounds());
        EXPECT_FLOAT_EQ (editor->getBackDrop().getAlpha(), 0.8f);
        // the element's own section, then the two oversamplers'
        EXPECT_EQ (editor->getPropertyPanel().getSectionNames().size(), 3);
    }

    // a parameter change reaching the element does not refill the open panel
    auto* firstRow = a.getPropertyPanel().getChildComponent (0);
    // The message goes out while the panel is open. Refilling it now would replace the rows that
    // the user may be working in.
    e->getParameters()[0]->setValue (0.25, nullptr);
    e->sendSynchronousChangeMessage();
    EXPECT_EQ (a.getPropertyPanel().getChildComponent (0), firstRow);

    b.getSettingsButton().triggerClick();
    pumpMessages (50);
    EXPECT_FALSE (e->isExpanded());
    EXPECT_FALSE (a.getPropertyPanel().isVisible());
    EXPECT_FALSE (b.getBackDrop().isVisible());
}

TEST (ChainEditors, MoveButtonsWrapAroundTheChainAndUndoInOneStep)
{
    ChainScope scope;
    EditorHost host;
    MultiFXChain chain;
    for (int i = 0; i < 3; ++i)
        ChainScope::add (chain);
    nameAll (chain);
    auto* first = dynamic_cast<MultiFXChainElement*> (chain.getItem (0));
    auto* last = dynamic_cast<MultiFXChainElement*> (chain.getItem (2));

    auto lastTile = tileOf (*last, host);
    // Moving down from index 2 in a chain of three wraps to index 0, and the other two shift
    // along. The up button below does the reverse from index 0.
    lastTile->getDownButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (chainNames (chain).joinIntoString (" "), "e2 e0 e1");
    EXPECT_EQ (host.history.getUndoDescription(), "move fx");

    // A single undo must bring back the whole order, although the move changed the position of
    // three elements.
    host.history.undo();
    EXPECT_EQ (chainNames (chain).joinIntoString (" "), "e0 e1 e2");

    auto firstTile = tileOf (*first, host);
    firstTile->getUpButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (chainNames (chain).joinIntoString (" "), "e1 e2 e0");
    host.history.undo();
    EXPECT_EQ (chainNames (chain).joinIntoString (" "), "e0 e1 e2");

    // an element alone in its chain, or out of it, stays
    MultiFXChain single;
    auto* only = ChainScope::add (single);
    auto onlyTile = tileOf (*only, host);
    // The order of a chain of one cannot show whether a move took place, so the number of recorded
    // actions is compared as well: a move onto itself must not add an undo step.
    const int steps = host.history.getNumActionsInCurrentTransaction();
    onlyTile->getDownButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (single.getNumItems(), 1);
    EXPECT_EQ (host.history.getNumActionsInCurrentTransaction(), steps);
}

TEST (ChainEditors, DropIndexFollowsTheHalfOfTheTileAndTheDraggedElementsPlace)
{
    ChainScope scope;
    EditorHost host;
    MultiFXChain chain, other;
    for (int i = 0; i < 3; ++i)
        ChainScope::add (chain);
    auto* foreign = ChainScope::add (other);

    // Looks the element up at the time of the call, so the index means its present place in the
    // chain.
    auto at = [&chain] (int i) { return dynamic_cast<MultiFXChainElement*> (chain.getItem (i)); };
    auto tile0 = tileOf (*at (0), host);
    auto tile2 = tileOf (*at (2), host);
    const int h = tile2->getHeight();
    // The cases rely on this height: y = 2 lies in the upper half and y = 24 - 2 = 22 in the lower
    // one.
    ASSERT_EQ (h, 24);

    // The y is measured inside the tile. The expected index is the place in the chain once the
    // dragged element has been taken out, and -1 means that the drop changes nothing. From index 0
    // to behind index 2 the gap is 3, less 1 for the element taken out before it, which gives 2.
    // An element of another chain leaves no such hole, so its index stays 3.
    struct Case { MultiFXChainElement* dragged; MultiFXChainElemtGUI* tile; int y; int expected; };
    const Case cases[] = {
        { at (0), tile2.get(), h - 2, 2 },   // lower half of index 2, from index 0
        { at (0), tile2.get(), 2, 1 },       // upper half
        { at (2), tile0.get(), 2, 0 },       // upper half of index 0, from below
        { at (2), tile0.get(), h - 2, 1 },
        { at (2), tile2.get(), 2, -1 },      // its own tile
        { at (1), tile2.get(), 2, -1 },      // already just before it
        { foreign, tile2.get(), h - 2, 3 },  // from another chain, after the last one
        { foreign, tile0.get(), 2, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.tile->getDropIndex (*c.dragged, c.y), c.expected) << "drop at " << c.y;
}

TEST (ChainEditors, GroupingSelectionMakesOneSubChainAndUngroupingPutsItBack)
{
    ChainScope scope;
    EditorHost host;
    MultiFXChain chain;
    for (int i = 0; i < 4; ++i)
        ChainScope::add (chain);
    nameAll (chain);
    auto at = [&chain] (int i) { return dynamic_cast<MultiFXChainElement*> (chain.getItem (i)); };
    auto* one = at (1);
    auto* three = at (3);
    // The later element is selected first on purpose: the group must come out in chain order, "e1
    // e3", and not in the order of selection.
    chain.getSelection().selectOnly (three);
    chain.getSelection().addToSelection (one);

    auto tile = tileOf (*one, host);
    juce::PopupMenu menu;
    tile->fillItemMenu (menu, 0);
    juce::StringArray entries;
    // Items with an id of 0, such as separators, cannot be chosen and are left out. The id is
    // joined to the text so that one string checks both.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID != 0)
            entries.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);
    EXPECT_TRUE (entries.contains ("1 group selection into subChain"));
    EXPECT_FALSE (entries.contains ("2 un-group subChain"));
    EXPECT_TRUE (entries.contains ("1001 remove")) << entries.joinIntoString (", ");

    // The result is handed over as if the user had picked the entry, so no menu has to open.
    tile->handleItemMenuResult (MultiFXChainElemtGUI::groupEntry);
    // Four elements less the two grouped ones plus their sub-chain make 3.
    ASSERT_EQ (chain.getNumItems(), 3);
    auto* sub = dynamic_cast<MultiFXSubChain*> (chain.getItem (1));
    ASSERT_NE (sub, nullptr) << "the sub-chain stands where the element was";
    EXPECT_EQ (chainNames (sub->getChain()).joinIntoString (" "), "e1 e3");
    EXPECT_EQ (chainNames (chain)[0], "e0");
    EXPECT_EQ (chainNames (chain)[2], "e2");
    EXPECT_EQ (host.history.getUndoDescription(), "group selection into subChain");

    host.history.undo();
    EXPECT_EQ (chainNames (chain).joinIntoString (" "), "e0 e1 e2 e3");
    host.history.redo();
    // Fetched again because the item in the chain after undo and redo need not be the object that
    // the earlier pointer named.
    sub = dynamic_cast<MultiFXSubChain*> (chain.getItem (1));
    ASSERT_NE (sub, nullptr);

    tile.reset();
    auto subTile = tileOf (*sub, host);
    juce::PopupMenu subMenu;
    subTile->fillItemMenu (subMenu, 0);
    bool hasUngroup = false;
    // Id and text have to match on the same entry, so two entries that match one each do not
    // count.
    for (juce::PopupMenu::MenuItemIterator it (subMenu); it.next();)
        hasUngroup = hasUngroup || (it.getItem().itemID == 2 && it.getItem().text == "un-group subChain");
    EXPECT_TRUE (hasUngroup);

    juce::Component::SafePointer<juce::Component> alive (subTile.get());
    subTile->handleItemMenuResult (MultiFXChainElemtGUI::ungroupEntry);
    // The members take the sub-chain's place at index 1, side by side, so e3 now stands before e2.
    // The first order comes back by undoing the grouping, not by un-grouping.
    EXPECT_EQ (chainNames (chain).joinIntoString (" "), "e0 e1 e3 e2");
    EXPECT_EQ (host.history.getUndoDescription(), "un-group subChain");
    host.history.undo();
    EXPECT_EQ (chain.getNumItems(), 3);
    EXPECT_EQ (chainNames (dynamic_cast<MultiFXSubChain*> (chain.getItem (1))->getChain()).joinIntoString (" "), "e1 e3");
}

TEST (ChainEditors, GroupingWithoutASubChainFactoryChangesNothing)
{
    // The false leaves out the sub-chain factory, so the group entry has nothing to make the new
    // element with.
    ChainScope scope (false);
    EditorHost host;
    MultiFXChain chain;
    for (int i = 0; i < 3; ++i)
        ChainScope::add (chain);
    nameAll (chain);
    chain.getSelection().selectOnly (chain.getItem (0));
    auto tile = tileOf (*dynamic_cast<MultiFXChainElement*> (chain.getItem (0)), host);
    tile->handleItemMenuResult (MultiFXChainElemtGUI::groupEntry);
    EXPECT_EQ (chainNames (chain).joinIntoString (" "), "e0 e1 e2");
    // The history has to stay empty too; a step that changes nothing would otherwise be waiting
    // there to be undone.
    EXPECT_FALSE (host.history.canUndo());
}

TEST (ChainEditors, TileIsVeiledWhileItsElementMayNotPlayInARestrictedChain)
{
    ChainScope scope;
    EditorHost host;
    // The true makes the chain restricted. In it the element named "Knobs" may not play and
    // "Keeper" may, while the open chain takes its element without a limit.
    MultiFXChain open, restricted (true);
    auto* free = ChainScope::add (open);
    auto* limited = ChainScope::add (restricted, "Knobs");
    auto* allowed = ChainScope::add (restricted, "Keeper");

    struct Case { MultiFXChainElement* e; bool veiled; };
    for (auto c : { Case { free, false }, Case { limited, true }, Case { allowed, false } })
    {
        auto tile = tileOf (*c.e, host);
        EXPECT_EQ (tile->isVeiled(), c.veiled);
        EXPECT_EQ (tile->getIconButton().isEnabled(), ! c.veiled);

        // the veil lies over the whole tile, corners rounded
        const auto image = paintedImage (*tile);
        const auto centre = image.getPixelAt (tile->getWidth() / 2, 12);
        // A tile from the open chain is painted as the measure for the other cases. It is a
        // temporary, which lives until the end of this statement, long enough to be painted.
        const auto plain = paintedImage (*tileOf (*free, host)).getPixelAt (tile->getWidth() / 2, 12);
        if (c.veiled)
            EXPECT_LT (centre.getBrightness(), plain.getBrightness() - 0.05f);
        else
            EXPECT_EQ (centre, plain);

        // half the accent over the tile, the accent itself on its outline
        const juce::Colour accent (0xff6c96c4);
        // Row 0 lies on the tile's outline, whereas the row 12 used above is halfway down a tile
        // of 24.
        const auto edge = image.getPixelAt (tile->getWidth() / 2, 0);
        if (! c.veiled)
        {
            // Compared with a tolerance because alpha is stored in 8 bits: one half becomes 127 or
            // 128 of 255, not exactly 0.5.
            EXPECT_NEAR (plain.getFloatAlpha(), 0.5f, 0.02f);
            EXPECT_NEAR (plain.getHue(), accent.getHue(), 0.02f);
            // The outline merely has to be clearly denser than the half-transparent fill, hence
            // 0.6 and not 1.
            EXPECT_GT (edge.getFloatAlpha(), 0.6f);
            EXPECT_NEAR (edge.getHue(), accent.getHue(), 0.02f);
        }
    }
}

TEST (ChainEditors, ElementsConnectionsShowBelowItsTileAndItsContextEditor)
{
    ChainScope scope;
    EditorHost host;
    // The source and the modulation list are declared before the chain, so they are still there
    // when the chain and its connections are destroyed.
    TestSource lfo;
    ModulationList graph;
    ModulationInfo info;
    info.setModulationList (&graph);
    MultiFXChain chain;
    chain.setModulationInfo (info);
    auto* e = ChainScope::add (chain);
    auto* first = dynamic_cast<SimpleParameter*> (e->getParameters()[0]);
    auto* second = dynamic_cast<SimpleParameter*> (e->getParameters()[1]);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    ASSERT_NE (first->connectToSource (&lfo, 0, nullptr), nullptr);

    auto tile = tileOf (*e, host);
    EXPECT_EQ (tile->getHeight(), 48) << "a line, and a line per connection";
    // The list starts under the first line, 24 in from the left. Its width of 300 - 72 = 228
    // leaves 48 free on the right.
    EXPECT_EQ (tile->getModulationList().getBounds(), juce::Rectangle<int> (24, 24, 300 - 72, 24));

    MultiFXEditorII context (*e, nullptr);
    context.setSize (400, 300);
    EXPECT_EQ (context.getModulationList().getBounds(), juce::Rectangle<int> (0, 276, 400, 24));
    // Of the height of 300, the top line takes 24 and the single connection 24, which leaves 252.
    EXPECT_EQ (context.getEditor().getBounds(), juce::Rectangle<int> (0, 24, 400, 252));
    auto* list = dynamic_cast<ContextModulationConnectionsListGUI*> (&context.getModulationList());
    ASSERT_NE (list, nullptr);
    ASSERT_EQ (list->getNumRows(), 1);
    EXPECT_TRUE (list->getRow (0)->isVisible());

    // a new connection grows both, and the editor gives way
    ASSERT_NE (second->connectToSource (&lfo, 0, nullptr), nullptr);
    // Sent by hand so that the tile and the context editor have both laid themselves out again
    // before they are measured.
    e->sendSynchronousChangeMessage();
    EXPECT_EQ (tile->getHeight(), 72);
    EXPECT_EQ (list->getNumRows(), 2);
    // Two rows take 48 from the bottom, so the list starts at 300 - 48 = 252 and the editor keeps
    // 252 - 24 = 228.
    EXPECT_EQ (context.getModulationList().getBounds(), juce::Rectangle<int> (0, 252, 400, 48));
    EXPECT_EQ (context.getEditor().getBounds(), juce::Rectangle<int> (0, 24, 400, 228));

    first->removeAllConnections (nullptr);
    second->removeAllConnections (nullptr);
    // With no connection left the list takes no room: the tile is back to its one line of 24 and
    // the editor to 276.
    e->sendSynchronousChangeMessage();
    EXPECT_EQ (tile->getHeight(), 24);
    EXPECT_EQ (context.getEditor().getBounds(), juce::Rectangle<int> (0, 24, 400, 276));
}
