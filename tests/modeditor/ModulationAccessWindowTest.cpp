// Modulation reached from an empty product's editor window through the peer: the toolbar's
// modulation button shows the row, its add button makes the first LFO in one undo step, the LFO's
// icon opens its editor beside the rows, and the row keeps its state when the window is closed and
// opened again.
#include "../scene/SceneTestSupport.h"
#include "LFORendering.h"
#include "EditorWindowOnDesktop.h"
#include "eq/EQPluginSupport.h"

#include "editor/VEXOFrameGUI.h"
#include "eqeditor/EQEditorsInstall.h"
#include "modeditor/ModulationSourceEditors.h"
#include "eqeditor/EQScenesGUI.h"
#include "eqeditor/EQToolbar.h"
#include "modeditor/ContextEditorView.h"
#include "modeditor/LFOGUI.h"
#include "modeditor/ModulationConnectionGUI.h"
#include "modeditor/ModulationPane.h"
#include "modeditor/ModulationRowsInstall.h"
#include "modeditor/ModulationSourceGUI.h"
#include "modulation/ClassicModulationSources.h"
#include "modulation/LFO.h"
#include "object/VEXOHistory.h"
#include "services/MenuSeam.h"
#include "ui/UIController.h"

#include <cmath>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
// Gives each test its own EQPlugin and, where there is a display, an open editor window on it.
// Without a display open() is not called and toolbar stays null, which is why each test names
// PALLVENOR_NEEDS_DISPLAY before it dereferences anything of the window.
class ModulationAccess : public ::testing::Test, protected EditorWindowOnDesktop
{
protected:
    void SetUp() override
    {
        // The installers run before open(), because the window is built from what they have
        // registered by then.
        VEXOFrameGUI::install();
        installEQEditors();
        installModulationRows();
        installModulationSourceEditors();
        TemporaryDataFolders::clear();
        plugin.frame->prepareToPlay (48000.0, 480);
        if (hasDisplay())
            open();
    }

    void TearDown() override
    {
        // The menu handler and the editor maker are set through static calls, so they would
        // outlast this fixture and reach the next test if they were not reset. The window has to
        // close here as well: plugin is a member and is destroyed before the base class that holds
        // the window.
        MenuSeam::setHandler ({});
        close();
        plugin.frame->releaseResources();
        VEXOFrame::setEditorMaker (nullptr);
    }

    void open()
    {
        // The qualified name is needed because this open() hides the base class's. A failed ASSERT
        // returns from open() alone, not from the test that called it, so tests that reopen the
        // window check screen again themselves.
        EditorWindowOnDesktop::open (*plugin.frame);
        ASSERT_NE (window, nullptr);
        toolbar = dynamic_cast<EQToolbar*> (window->getToolbar());
        ASSERT_NE (toolbar, nullptr);
    }

    void close()
    {
        EditorWindowOnDesktop::close();
        // The toolbar belonged to the closed window. open() looks it up afresh, and so must a test
        // with any pointer it took from the old window.
        toolbar = nullptr;
    }

    ClassicModulationSources& sources() { return plugin.product->getModulationSources(); }
    // Looked up on each call, so it follows the window that is open now. Both screen and its
    // modulation row must exist.
    ModulationPane& pane() { return *screen->getModulationRow(); }

    // The result is in the window's coordinates, the ones the mouse calls here take.
    juce::Point<float> centreOf (juce::Component& c) const
    {
        return window->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    // The point is worked out once and c is not touched after the press, so a click may destroy or
    // move the component it lands on. The pump at the end lets work the click has posted run
    // before the test looks at the result.
    void click (juce::Component& c)
    {
        const auto at = centreOf (c);
        mouse->move (at);
        mouse->down (at);
        mouse->up (at);
        pumpMessages (50);
    }

    /** Answers every menu with the item of that text. */
    void answerMenusWith (const juce::String& text)
    {
        // The text is captured by copy because the handler outlives this call: it answers each
        // later menu until it is replaced or TearDown clears it.
        MenuSeam::setHandler ([text] (const juce::PopupMenu& menu, MenuSeam::ResultCallback answer)
        {
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                if (it.getItem().text == text)
                    return answer (it.getItem().itemID);
            // Zero is the result JUCE gives for a menu dismissed without a choice, so a menu
            // lacking the text changes nothing and the test's own checks then fail.
            answer (0);
        });
    }

    void addLFOWithTheAddButton()
    {
        // The LFO list is also the factory whose name the add menu shows, so the text is asked of
        // it rather than written out here.
        answerMenusWith (dynamic_cast<ModulationSourceFactory&> (sources().getLFOs()).getName());
        ASSERT_TRUE (pane().getAddButton().isShowing());
        click (pane().getAddButton());
    }

    // Moves in ten equal steps, the fifth halfway and the tenth exactly on the end point, pumping
    // between them so the component sees a gradual drag and not one jump.
    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        mouse->move (from);
        // Code that asks JUCE for the current modifiers, instead of reading the event's, must also
        // see the left button held. The value is global, so it is cleared again before the
        // release.
        juce::ModifierKeys::currentModifiers = left;
        mouse->down (from, left);
        for (int i = 1; i <= 10; ++i)
        {
            mouse->send (from + (to - from) * ((float) i / 10.0f), left);
            pumpMessages (5);
        }
        juce::ModifierKeys::currentModifiers = {};
        mouse->up (to);
        pumpMessages (30);
    }

    EQPlugin plugin;
    EQToolbar* toolbar = nullptr;
};
} // namespace

TEST_F (ModulationAccess, TheToolbarButtonShowsTheEmptyRowAndItsAddButtonMakesTheFirstLFO)
{
    PALLVENOR_NEEDS_DISPLAY();
    ASSERT_NE (screen->getModulationRow(), nullptr);
    EXPECT_FALSE (pane().isVisible()) << "an empty product's layout stays as it was";
    auto& button = toolbar->getModulationButton();
    ASSERT_TRUE (button.isShowing());
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (UIController::findByID (*window, "ModulationList"), &pane());


    click (button);
    EXPECT_TRUE (button.getToggleState());
    ASSERT_TRUE (pane().isShowing()) << "the button shows the row with nothing in it";
    EXPECT_GT (pane().getHeight(), 0);
    EXPECT_TRUE (pane().getBounds().intersects (screen->getLocalBounds()));

    auto& history = *VEXOHistory::findFor (screen);
    // With the history emptied first, the add is the only step in it, which the canUndo() check
    // after the undo depends on.
    history.clearUndoHistory();
    addLFOWithTheAddButton();
    ASSERT_EQ (sources().getLFOs().getNumSources(), 1);
    EXPECT_EQ (history.getUndoDescription(), "add modulation source");
    ASSERT_EQ (pane().getSourcesList().getNumRows(), 1);
    EXPECT_NE (dynamic_cast<LFOInlineGUI*> (pane().getSourcesList().getRow (0)), nullptr);

    // with a source in it the row stays: the button follows what is shown
    click (button);
    // This click still counts as the user hiding the row, though the source keeps it in view. The
    // effect shows after the undo below: the row is empty, no longer asked for, and goes.
    EXPECT_TRUE (pane().isVisible());
    EXPECT_TRUE (button.getToggleState());

    ASSERT_TRUE (history.undo());
    EXPECT_FALSE (history.canUndo()) << "the source was one step";
    EXPECT_EQ (sources().getLFOs().getNumSources(), 0);
    pumpMessages (50);
    EXPECT_FALSE (pane().isVisible()) << "hidden by the user and nothing left to show";
    EXPECT_FALSE (button.getToggleState());

    click (button);
    EXPECT_TRUE (pane().isVisible());
    click (button);
    EXPECT_FALSE (pane().isVisible());
    EXPECT_FALSE (button.getToggleState());
}

TEST_F (ModulationAccess, TheRowKeepsItsStateWhenTheWindowIsClosedAndOpenedAgain)
{
    PALLVENOR_NEEDS_DISPLAY();
    click (toolbar->getModulationButton());
    ASSERT_TRUE (pane().isVisible());

    // Closing destroys the window but not the plugin, so whatever is still true after open() was
    // kept outside the window.
    close();
    open();
    ASSERT_NE (screen, nullptr);
    EXPECT_TRUE (pane().isVisible()) << "the empty row asked for stays asked for";
    EXPECT_TRUE (toolbar->getModulationButton().getToggleState());

    addLFOWithTheAddButton();
    ASSERT_EQ (sources().getLFOs().getNumSources(), 1);
    // Takes back the request for the row while the LFO holds it open. The last reopening in this
    // test finds it hidden only because of this click.
    click (toolbar->getModulationButton());
    EXPECT_TRUE (pane().isVisible());

    close();
    open();
    ASSERT_NE (screen, nullptr);
    EXPECT_TRUE (pane().isVisible()) << "a product with a source shows its row";
    EXPECT_TRUE (toolbar->getModulationButton().getToggleState());
    EXPECT_EQ (pane().getSourcesList().getNumRows(), 1);

    // The LFO was added before the window was reopened, so this also shows that the undo history
    // outlives the window.
    ASSERT_TRUE (VEXOHistory::findFor (screen)->undo());
    ASSERT_EQ (sources().getLFOs().getNumSources(), 0);
    pumpMessages (50);
    close();
    open();
    ASSERT_NE (screen, nullptr);
    EXPECT_FALSE (pane().isVisible()) << "hidden by the user and empty again";
    EXPECT_FALSE (toolbar->getModulationButton().getToggleState());
}

TEST_F (ModulationAccess, TheLFOsIconOpensItsEditorBesideTheRowsWhichShapesTheLFOAndGoesWithIt)
{
    PALLVENOR_NEEDS_DISPLAY();
    click (toolbar->getModulationButton());
    addLFOWithTheAddButton();
    ASSERT_EQ (sources().getLFOs().getNumSources(), 1);
    auto* lfo = dynamic_cast<LFO*> (sources().getLFOs().getSource (0));
    ASSERT_NE (lfo, nullptr);
    auto& view = pane().getEditorView();
    EXPECT_EQ (view.getEditor(), nullptr) << "nothing is in front yet";
    EXPECT_FALSE (view.isVisible());

    auto* row = dynamic_cast<LFOInlineGUI*> (pane().getSourcesList().getRow (0));
    ASSERT_NE (row, nullptr);
    ASSERT_TRUE (row->getIconButton().isShowing());
    click (row->getIconButton());
    // The editor may arrive through a later message, so the test waits up to two seconds for it
    // instead of looking once.
    ASSERT_TRUE (pumpUntil ([&view] { return view.getEditor() != nullptr; }, 2000));
    auto* lfoEditor = dynamic_cast<LFOGUI*> (view.getEditor());
    ASSERT_NE (lfoEditor, nullptr);
    EXPECT_EQ (lfoEditor->getLFO(), lfo);
    ASSERT_TRUE (view.isShowing());
    EXPECT_GT (view.getWidth(), 0);
    EXPECT_GT (view.getHeight(), 0);
    EXPECT_GE (view.getX(), pane().getConnectionsList().getParentComponent()->getRight() - 1)
        << "right of the connection rows";
    EXPECT_TRUE (pane().getLocalBounds().contains (view.getBounds()));
    EXPECT_GE (lfoEditor->getHeight(), 200) << "the row leaves the editor its own height";

    // clicking again keeps the same editor
    click (row->getIconButton());
    EXPECT_EQ (view.getEditor(), lfoEditor);

    // the rate dragged up in the window speeds up what the LFO renders
    lfo->prepareToPlay (48000.0, 1000);
    const double before = measuredPeriod (renderLFO (*lfo, 96000));
    ASSERT_GT (before, 0.0);
    auto& history = *VEXOHistory::findFor (screen);
    history.clearUndoHistory();
    auto& rate = lfoEditor->getFreqSlider();
    ASSERT_TRUE (rate.isShowing());
    const auto at = centreOf (rate);
    // Up is negative y. The distance is three slider heights but at least 40 pixels: a slider 24
    // high is dragged 72.
    drag (at, at + juce::Point<float> (0.0f, -juce::jmax (40.0f, (float) rate.getHeight() * 3.0f)));
    const double freq = lfo->getFreq().getValue();
    ASSERT_GT (freq, 0.05) << "the drag up did not raise the rate";
    EXPECT_TRUE (history.canUndo());
    const double after = measuredPeriod (renderLFO (*lfo, 96000));
    // The rate is an exponent of ten that divides the period: a value of 0.3 gives 10^0.3, about
    // 2, and so half the period. The one percent of slack is for a period measured from samples.
    EXPECT_NEAR (after, before / std::pow (10.0, freq), before * 0.01);

    // removed from its row's menu: the editor goes, the window lives, and undo brings the LFO back
    answerMenusWith ("remove");
    const auto name = centreOf (row->getNameLabel());
    mouse->move (name);
    mouse->down (name, juce::ModifierKeys::rightButtonModifier);
    mouse->up (name);
    pumpMessages (50);
    EXPECT_EQ (sources().getLFOs().getNumSources(), 0);
    EXPECT_EQ (history.getUndoDescription(), "remove modulation source");
    ASSERT_TRUE (pumpUntil ([&view] { return view.getEditor() == nullptr; }, 2000));
    EXPECT_FALSE (view.isVisible());
    window->repaint();
    pumpMessages (30);

    ASSERT_TRUE (history.undo());
    ASSERT_EQ (sources().getLFOs().getNumSources(), 1);
    // The very same object returns, so the history keeps a removed LFO alive rather than building
    // a copy. Its row is looked up again below, since the old row pointer may be stale.
    EXPECT_EQ (sources().getLFOs().getSource (0), lfo);
    pumpMessages (50);
    EXPECT_EQ (pane().getSourcesList().getNumRows(), 1);
    EXPECT_EQ (view.getEditor(), nullptr) << "the editor comes back when asked for";

    auto* again = dynamic_cast<LFOInlineGUI*> (pane().getSourcesList().getRow (0));
    ASSERT_NE (again, nullptr);
    click (again->getIconButton());
    ASSERT_TRUE (pumpUntil ([&view] { return view.getEditor() != nullptr; }, 2000));
    EXPECT_NE (dynamic_cast<LFOGUI*> (view.getEditor()), nullptr);

    // the source destroyed outright (its history cleared): the editor goes first
    answerMenusWith ("remove");
    const auto name2 = centreOf (again->getNameLabel());
    mouse->move (name2);
    mouse->down (name2, juce::ModifierKeys::rightButtonModifier);
    mouse->up (name2);
    // Nothing is pumped between the release and this line, so the editor cannot count on a message
    // to close it before the history lets go of the LFO. The pointer lfo must not be used from
    // here on.
    history.clearUndoHistory();
    pumpMessages (50);
    EXPECT_EQ (view.getEditor(), nullptr);
    window->repaint();
    pumpMessages (30);
}
