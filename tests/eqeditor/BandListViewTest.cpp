/*
 * Drives a horizontal list of one scene's bands, checking the row layout without a window, and
 * selection, key walking and undo through a real peer. SetUp() fills the scene with four bands and
 * lays the view out in a 400 x 200 host. A test that needs input calls show() first, because
 * clickOn() works with the mouse made there. Clicks enter at the host and are judged by the
 * scene's selection; the removal is judged by the counts of both scene and list.
 */
#include "GraphTestSupport.h"
#include "eqeditor/EQBandListGUI.h"
#include "eqeditor/EQEditorsInstall.h"
#include "ui/ListCompViewPort.h"
#include "ui/UiTestSupport.h"

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
/** The bands of a scene in a list view, on the desktop, driven through the peer. */
class BandListView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TemporaryDataFolders::clear();
        installEQEditors();

        for (int i = 0; i < 4; ++i)
            bands.add (plugin.add (bandtype::peak, 0.2 + 0.15 * i, 0.2));

        view = std::make_unique<ListCompViewPort> (&plugin.scene(), ListComp::horizontal);
        host.setSize (400, 200);
        host.addAndMakeVisible (*view);
        view->setBounds (host.getLocalBounds());
    }

    void TearDown() override
    {
        // The mouse was built on the shown host, so it is released before the host leaves the
        // desktop. A test that never called show() arrives here with a null mouse and no peer.
        mouse.reset();
        if (host.isOnDesktop())
            host.removeFromDesktop();
        view.reset();
        TemporaryDataFolders::clear();
    }

    void show()
    {
        host.setTopLeftPosition ({ 20, 20 });
        host.addToDesktop (0);
        host.setVisible (true);
        ASSERT_TRUE (pumpUntil ([this] { return host.getPeer() != nullptr && host.isShowing(); }));
        mouse = std::make_unique<PeerMouse> (host);
        pumpMessages (30);
    }

    // The cast turns a missing row, or a row of another class, into null.
    EQBandListGUI* row (int shownIndex) { return dynamic_cast<EQBandListGUI*> (view->getListComp()->getRow (shownIndex)); }

    void clickOn (juce::Component& c, juce::ModifierKeys keys = {})
    {
        const auto at = host.getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
        mouse->time += 1000;
        // JUCE keeps this state in a static, so it is set beside the event's own flags and cleared
        // at the end; otherwise Ctrl or the button would leak into later tests.
        juce::ModifierKeys::currentModifiers = keys.withFlags (juce::ModifierKeys::leftButtonModifier);
        mouse->move (at);
        mouse->down (at, keys.withFlags (juce::ModifierKeys::leftButtonModifier));
        juce::ModifierKeys::currentModifiers = keys;
        mouse->up (at);
        juce::ModifierKeys::currentModifiers = {};
        pumpMessages (30);
    }

    GraphPlugin plugin;
    juce::Array<EQSceneBand*> bands;
    EditorHost host;
    std::unique_ptr<ListCompViewPort> view;
    std::unique_ptr<PeerMouse> mouse;
};
} // namespace

TEST_F (BandListView, TheBandsOfASceneAreRowsSideBySideAtTheSizeTheyAskFor)
{
    auto* comp = view->getListComp();
    ASSERT_EQ (comp->getNumShownItems(), 4);
    ASSERT_NE (row (0), nullptr) << "the band makes its own row";
    EXPECT_EQ (comp->getRowExtent(), row (0)->getWidth()) << "the band row's own width";
    EXPECT_EQ (row (0)->getBand(), bands[0]);
    EXPECT_EQ (row (1)->getX(), comp->getRowExtent());
    EXPECT_LE (comp->getNumLiveRows(), 400 / comp->getRowExtent() + 3);
}

TEST_F (BandListView, ClicksSelectBandsAndTheTrashStepUndoes)
{
    PALLVENOR_NEEDS_DISPLAY();
    show();
    auto& selection = plugin.scene().getSelection();

    clickOn (row (1)->getNameLabel());
    EXPECT_EQ (selection.getItemArray().getLast(), bands[1]);
    EXPECT_EQ (selection.getNumSelected(), 1);

    clickOn (row (0)->getNameLabel(), juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (selection.getNumSelected(), 2) << "Ctrl adds";
    EXPECT_EQ (selection.getItemArray().getLast(), bands[0]);

    host.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::rightKey));
    pumpMessages (30);
    EXPECT_EQ (selection.getItemArray().getLast(), bands[1]) << "a horizontal list walks with left and right";

    // the band moves to the trash through the row menu of the full row
    auto* bandRow = row (1);
    bandRow->handleItemMenuResult (1);
    EXPECT_EQ (plugin.scene().getNumItems(), 3);
    // The scene's count drops at once, but the list follows through messages and has to be waited
    // for.
    ASSERT_TRUE (pumpUntil ([this] { return view->getListComp()->getNumShownItems() == 3; }));
    ASSERT_TRUE (host.history.undo());
    EXPECT_EQ (plugin.scene().getNumItems(), 4);
    // Undo restores the same object, not a copy, at index 1 between its old neighbours.
    EXPECT_EQ (plugin.scene().getItem (1), bands[1]) << "back at its place";
}
