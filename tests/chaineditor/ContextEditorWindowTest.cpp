/*
 * Runs the chain's tiles and context editor in a window on the desktop, with simulated mouse
 * events that travel through it as a user's would. A test builds a ChainWindow, fills it with a
 * ChainView, puts it on the desktop through a DesktopContainer, then clicks or drags at window
 * coordinates and lets messages run before it looks at the result. Without a display the tests are
 * skipped. The window is declared before the view, so the tiles are gone before the window that
 * shows them, and each test takes the window off the desktop as its last step.
 */
#include "ChainEditorTestSupport.h"

#include "chaineditor/MultiFXChainElemtGUI.h"
#include "chaineditor/MultiFXEditor.h"
#include "chaineditor/MultiFXEditorII.h"
#include "editor/PresetListGUI.h"
#include "services/MenuSeam.h"
#include "modeditor/ModulationConnectionGUI.h"
#include "ui/IconButton.h"
#include "ui/ToolbarSlider.h"

#include <gtest/gtest.h>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
/** A chain of elements e0, e1 ... shown as tiles stacked in the window's upper part. */
struct ChainView
{
    // The chain gets its modulation info before the elements are added, and the tiles are made
    // last, when the elements have their names.
    ChainView (ChainWindow& w, int count) : window (w)
    {
        info.setModulationList (&graph);
        chain.setModulationInfo (info);
        for (int i = 0; i < count; ++i)
            ChainScope::add (chain)->setName ("e" + juce::String (i), false);
        rebuild();
    }

    // Has to be called again when the chain's items are replaced, because a tile belongs to the
    // element it was made from. Clearing deletes the old tiles, which also leave the window, so
    // pointers to them must not be kept across this call. With tiles 24 high the tops are at 0, 28
    // and 56.
    void rebuild()
    {
        tiles.clear();
        int y = 0;
        for (int i = 0; i < chain.getNumItems(); ++i)
        {
            auto* tile = dynamic_cast<MultiFXChainElemtGUI*> (chain.getItem (i)->createItemComponent());
            tiles.add (tile);
            window.addAndMakeVisible (tile);
            tile->setBounds (0, y, 300, tile->getHeight());
            y += tile->getHeight() + 4;
        }
    }

    MultiFXChainElement* at (int i) { return dynamic_cast<MultiFXChainElement*> (chain.getItem (i)); }

    ChainWindow& window;
    ModulationList graph;
    ModulationInfo info;
    MultiFXChain chain;
    // Declared last and so destroyed first: the tiles go before the chain whose elements they
    // show. This array owns them, while the window merely has them as children.
    juce::OwnedArray<MultiFXChainElemtGUI> tiles;
};

// The mouse works in window coordinates, and this converts from however deep the component is
// nested. The point holds for the present layout and has to be worked out again if the component
// moves.
juce::Point<float> centreIn (juce::Component& root, juce::Component& c)
{
    return root.getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
}
} // namespace

TEST (ContextEditorWindow, ClickingATileShowsItsContextEditorWithPresetsSettingsAndModulation)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    ChainScope scope;
    TestSource lfo;
    ChainWindow window;
    auto view = std::make_unique<ChainView> (window, 3);
    ASSERT_NE (dynamic_cast<SimpleParameter*> (view->at (1)->getParameters()[0])->connectToSource (&lfo, 0, &window.history), nullptr);
    // The connection was made after the tiles, so the element announces it for the views to take
    // in.
    view->at (1)->sendSynchronousChangeMessage();
    DesktopContainer desk (window, 600, 500);

    // a press on the tile's name brings its element's context editor forward
    desk.mouse->click (centreIn (window, view->tiles[1]->getNameLabel()));
    // The editor appears some time after the click, so the test waits for it and does not rely on
    // a fixed delay.
    ASSERT_TRUE (pumpUntil ([&window] { return window.getShownEditor() != nullptr; }));
    auto* editor = dynamic_cast<MultiFXEditorII*> (window.getShownEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getElement(), view->at (1));
    ASSERT_NE (editor->getPresetBar(), nullptr);
    // isShowing asks for more than isVisible: the parents must be visible too, and the window must
    // be on the desktop.
    EXPECT_TRUE (editor->getPresetBar()->isShowing());
    auto* connections = dynamic_cast<ContextModulationConnectionsListGUI*> (&editor->getModulationList());
    ASSERT_NE (connections, nullptr);
    ASSERT_EQ (connections->getNumRows(), 1);
    EXPECT_TRUE (connections->getRow (0)->isShowing());
    EXPECT_EQ (editor->getModulationList().getBottom(), editor->getHeight()) << "the connections sit below the editor";
    auto* grid = dynamic_cast<MultiFXEditor*> (&editor->getEditor());
    ASSERT_NE (grid, nullptr);
    EXPECT_EQ (grid->getNumSliders(), view->at (1)->getParameters().size());
    EXPECT_TRUE (grid->getSlider (0)->isShowing());

    // the gear opens the settings over a dimmed editor, and closes them again
    desk.mouse->click (centreIn (window, editor->getSettingsButton()));
    pumpMessages (50);
    EXPECT_TRUE (view->at (1)->isExpanded());
    EXPECT_TRUE (editor->getPropertyPanel().isShowing());
    EXPECT_GT (editor->getPropertyPanel().getTotalContentHeight(), 0);

    // Painting happens here while the settings are open, so the dimmed editor and the panel above
    // it are drawn as well.
    const auto shot = window.createComponentSnapshot (window.contextArea);
    const auto plainEditor = editor->getEditor().createComponentSnapshot (editor->getEditor().getLocalBounds());
    EXPECT_EQ (shot.getWidth(), 600);

    desk.mouse->click (centreIn (window, editor->getSettingsButton()));
    pumpMessages (50);
    EXPECT_FALSE (view->at (1)->isExpanded());
    EXPECT_FALSE (editor->getPropertyPanel().isVisible());

    // another tile brings its own element forward in place of the first
    desk.mouse->click (centreIn (window, view->tiles[2]->getNameLabel()));
    // Waiting for any shown editor would end at once with the first element's editor still up, so
    // the condition names the element.
    ASSERT_TRUE (pumpUntil ([&] { auto* e = dynamic_cast<MultiFXEditorII*> (window.getShownEditor()); return e != nullptr && e->getElement() == view->at (2); }));

    window.removeFromDesktop();
}

TEST (ContextEditorWindow, ContextEditorClosesCleanlyWhenItsElementIsDeletedBehindIt)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    // The second round has the settings open, so the editor also holds a filled property panel
    // when its element is deleted.
    for (const bool expanded : { false, true })
    {
        ChainScope scope;
        TestSource lfo;
        ChainWindow window;
        auto view = std::make_unique<ChainView> (window, 2);
        ASSERT_NE (dynamic_cast<SimpleParameter*> (view->at (0)->getParameters()[0])->connectToSource (&lfo, 0, nullptr), nullptr);
        DesktopContainer desk (window, 600, 500);

        desk.mouse->click (centreIn (window, view->tiles[0]->getNameLabel()));
        ASSERT_TRUE (pumpUntil ([&window] { return window.getShownEditor() != nullptr; }));
        auto* editor = dynamic_cast<MultiFXEditorII*> (window.getShownEditor());
        ASSERT_NE (editor, nullptr);
        if (expanded)
        {
            desk.mouse->click (centreIn (window, editor->getSettingsButton()));
            pumpMessages (30);
            ASSERT_TRUE (editor->getPropertyPanel().isVisible());
        }
        // Follows the editor without owning it, and turns null when the window deletes it.
        juce::Component::SafePointer<juce::Component> shown (editor);
        // Both points are worked out while the element exists; once it is gone the slider may be
        // gone as well.
        const auto gear = centreIn (window, editor->getSettingsButton());
        const auto slider = centreIn (window, *dynamic_cast<MultiFXEditor&> (editor->getEditor()).getSlider (0));

        // change messages of the element and of its parameters are on their way when it goes
        auto* doomed = view->at (0);
        // The value change and sendChangeMessage leave their messages in the queue, unlike the
        // synchronous form, so they are still waiting when the element is deleted.
        doomed->getParameters()[0]->setValue (0.3, nullptr);
        doomed->sendChangeMessage();
        // The tile is deleted before its element, so that the context editor is the view left
        // without one. The other tile now has index 0.
        view->tiles.remove (0);
        delete doomed;

        // the editor is still up until the window hears of it: it paints and ignores the user
        ASSERT_NE (shown.getComponent(), nullptr);
        // The editor has noticed the loss by itself, before the window has closed it.
        EXPECT_EQ (editor->getElement(), nullptr);
        window.createComponentSnapshot (window.getLocalBounds());
        desk.mouse->click (gear);
        desk.mouse->click (slider);
        // This is the last use of the raw pointer. The wait below ends with the editor deleted,
        // and from then on only the SafePointer may be asked.
        editor->changeListenerCallback (nullptr);

        EXPECT_TRUE (pumpUntil ([&shown] { return shown.getComponent() == nullptr; }))
            << "the window closes the editor of an element that is gone";
        EXPECT_EQ (window.getShownEditor(), nullptr);
        // Deleting the element directly also took it out of its chain: 2 - 1 = 1.
        EXPECT_EQ (view->chain.getNumItems(), 1);
        window.removeFromDesktop();
    }
}

TEST (ContextEditorWindow, TileButtonsAndDragsThroughTheWindowReorderTheChainUndoably)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    ChainScope scope;
    ChainWindow window;
    auto view = std::make_unique<ChainView> (window, 3);
    DesktopContainer desk (window, 600, 500);

    // The tiles are not rebuilt in this test, so tiles[2] belongs to e2 throughout, whatever its
    // place in the chain.
    desk.mouse->click (centreIn (window, view->tiles[2]->getDownButton()));
    pumpMessages (30);
    EXPECT_EQ (chainNames (view->chain).joinIntoString (" "), "e2 e0 e1");
    EXPECT_EQ (window.history.getUndoDescription(), "move fx");
    window.history.undo();
    EXPECT_EQ (chainNames (view->chain).joinIntoString (" "), "e0 e1 e2");

    desk.mouse->click (centreIn (window, view->tiles[0]->getUpButton()));
    pumpMessages (30);
    EXPECT_EQ (chainNames (view->chain).joinIntoString (" "), "e1 e2 e0");
    window.history.undo();

    // the first tile dragged onto the lower half of the last one goes to the end
    auto& from = view->tiles[0]->getNameLabel();
    auto* onto = view->tiles[2];
    // For a tile 24 high this is y = 20, in the lower half, so e0 goes behind e2.
    const auto lower = window.getLocalPoint (onto, juce::Point<int> (150, onto->getHeight() - 4)).toFloat();
    desk.pressAndMove (centreIn (window, from), lower);
    desk.release (lower);
    // The drop takes effect through messages, so the order is read once the drag is over.
    ASSERT_TRUE (dragEnds (window));
    EXPECT_EQ (chainNames (view->chain).joinIntoString (" "), "e1 e2 e0");
    EXPECT_EQ (window.history.getUndoDescription(), "move item");
    window.history.undo();
    EXPECT_EQ (chainNames (view->chain).joinIntoString (" "), "e0 e1 e2");

    // onto the upper half: just before it
    const auto upper = window.getLocalPoint (onto, juce::Point<int> (150, 4)).toFloat();
    // Here y = 4 lies in the upper half. With e0 taken out, the place before e2 is index 1, which
    // gives "e1 e0 e2".
    desk.pressAndMove (centreIn (window, from), upper);
    desk.release (upper);
    ASSERT_TRUE (dragEnds (window));
    EXPECT_EQ (chainNames (view->chain).joinIntoString (" "), "e1 e0 e2");
    window.history.undo();

    // onto itself: nothing
    const int before = window.history.getNumActionsInCurrentTransaction();
    // The pointer has to travel for this to be a drag and not a click, yet stay on the tile: 150 +
    // 30 = 180 is well inside the width of 300.
    desk.pressAndMove (centreIn (window, from), centreIn (window, *view->tiles[0]) + juce::Point<float> (30.0f, 0.0f));
    desk.release (centreIn (window, *view->tiles[0]) + juce::Point<float> (30.0f, 0.0f));
    ASSERT_TRUE (dragEnds (window));
    EXPECT_EQ (chainNames (view->chain).joinIntoString (" "), "e0 e1 e2");
    // The order alone would not reveal a move to the same place, so the number of recorded actions
    // must not have grown either.
    EXPECT_EQ (window.history.getNumActionsInCurrentTransaction(), before);

    // the bypass reaches the element as one step
    desk.mouse->click (centreIn (window, view->tiles[1]->getMuteButton()));
    pumpMessages (30);
    EXPECT_TRUE (view->at (1)->isMuted());
    window.history.undo();
    EXPECT_FALSE (view->at (1)->isMuted());

    window.removeFromDesktop();
}

TEST (ContextEditorWindow, TileMenuGroupsTheSelectionAndUngroupsItThroughTheWindow)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    ChainScope scope;
    ChainWindow window;
    auto view = std::make_unique<ChainView> (window, 4);
    DesktopContainer desk (window, 600, 500);

    // the user answers each menu with the entry of that text
    juce::String answer;
    juce::StringArray offered;
    // Takes the place of the popup: it notes the entries offered and picks the one whose text
    // equals the answer. The strings are captured by reference, so a test step sets the answer
    // before it opens the menu.
    MenuSeam::setHandler ([&answer, &offered] (const juce::PopupMenu& menu, MenuSeam::ResultCallback onResult) {
        // 0 is what a menu reports when it is closed without a choice, so an answer that is not on
        // offer chooses nothing.
        int chosen = 0;
        offered.clear();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            offered.add (it.getItem().text);
            if (it.getItem().text == answer)
                chosen = it.getItem().itemID;
        }
        // The result is posted, so it arrives after the code that opened the menu has returned.
        // The callback and the id are copied into the message because the handler's own variables
        // are gone by then.
        juce::MessageManager::callAsync ([onResult, chosen] { onResult (chosen); });
    });

    // The pumping at the end lets the menu open and its posted answer be carried out, so the chain
    // can be checked right after the call.
    auto rightClick = [&] (juce::Component& c) {
        const auto at = centreIn (window, c);
        desk.mouse->move (at);
        desk.mouse->down (at, juce::ModifierKeys::rightButtonModifier);
        desk.mouse->up (at);
        pumpMessages (50);
    };

    // select 1 and 3 by clicks, Ctrl adding the second
    desk.mouse->click (centreIn (window, view->tiles[1]->getNameLabel()));
    pumpMessages (30);
    const auto third = centreIn (window, view->tiles[3]->getNameLabel());
    // the keys held are the framework's current modifiers, the buttons come with the event
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::ctrlModifier;
    // A press and then a release: the second event has no button down, but Ctrl is held in both.
    desk.mouse->send (third, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    desk.mouse->send (third, juce::ModifierKeys::ctrlModifier);
    // The modifiers are shared by the whole process. Left set, they would turn the later clicks
    // into Ctrl clicks.
    juce::ModifierKeys::currentModifiers = {};
    pumpMessages (30);
    ASSERT_EQ (view->chain.getSelection().getNumSelected(), 2);

    answer = "group selection into subChain";
    // The click lands on one of the two selected tiles and must leave both selected, or the group
    // below would not hold e1 and e3.
    rightClick (view->tiles[1]->getNameLabel());
    EXPECT_TRUE (offered.contains ("group selection into subChain")) << offered.joinIntoString (", ");
    EXPECT_FALSE (offered.contains ("un-group subChain"));
    ASSERT_EQ (view->chain.getNumItems(), 3);
    auto* sub = dynamic_cast<MultiFXSubChain*> (view->chain.getItem (1));
    ASSERT_NE (sub, nullptr);
    EXPECT_EQ (chainNames (sub->getChain()).joinIntoString (" "), "e1 e3");
    EXPECT_EQ (window.history.getUndoDescription(), "group selection into subChain");

    // Index 1 of the chain is now the sub-chain, which has no tile yet, so the tiles are made anew
    // before the next click.
    view->rebuild();
    answer = "un-group subChain";
    rightClick (view->tiles[1]->getNameLabel());
    pumpMessages (30);
    EXPECT_EQ (chainNames (view->chain).joinIntoString (" "), "e0 e1 e3 e2");
    EXPECT_EQ (window.history.getUndoDescription(), "un-group subChain");

    // The first undo puts the sub-chain back, the second dissolves the grouping and restores the
    // first order.
    window.history.undo();
    window.history.undo();
    EXPECT_EQ (chainNames (view->chain).joinIntoString (" "), "e0 e1 e2 e3");

    // The handler refers to local strings of this test, so it has to be taken out before they go
    // out of scope.
    MenuSeam::setHandler ({});
    window.removeFromDesktop();
}
