/*
 * Tests the equaliser's main screen as a whole: how its rows stack, the commands that reach
 * several instances, and listening to the monitor band while Alt is held, by direct calls and
 * through a window's peer. Tests of layout and undoable commands put the screen into a ScreenHost,
 * which supplies the history and the view state, and take it out again at the end. Where a second
 * plugin matters, reconcile() is called on the first one's references before the test relies on
 * them.
 */
#include "eqeditor/GraphTestSupport.h"

#include "eq/EQScenesChildren.h"
#include "eqeditor/EQEditorsInstall.h"
#include "eqeditor/EQMasterGUI.h"
#include "eqeditor/EQScenesGUI.h"
#include "eqeditor/ReferenceGUI.h"
#include "object/UIStateSource.h"
#include "services/MenuSeam.h"
#include "ui/IconButton.h"
#include "ui/UiTestSupport.h"

namespace pallvenor::test
{
namespace
{
/** The editor window's services for a screen: history, lock and a saved view state. */
struct ScreenHost : EditorHost, UIStateSource
{
    // Hands out the address of a member, so the caller must not delete it, and it is valid only as
    // long as the host lives.
    juce::XmlElement* getUIState() override { return &state; }
    juce::XmlElement state { "uistate" };
};

// The result is the number of bands in the scene, not a size in pixels.
int heightOfBandsAdded (EQScene& scene) { return scene.getNumItems(); }
} // namespace

TEST (EQScreen, RowsStackFromTheOwnStripToTheBandListAndHiddenRowsResizeTheScreen)
{
    GraphPlugin p;
    ScreenHost host;
    EQScenesGUI screen (p.eq());
    host.addAndMakeVisible (screen);
    screen.setSize (900, 500);

    ASSERT_NE (screen.getOwnStrip(), nullptr);
    EXPECT_EQ (screen.getComponentID(), "EQMainLayout");
    EXPECT_EQ (screen.getOwnStrip()->getComponentID(), "EQMasterUI");
    EXPECT_EQ (screen.getOwnStrip()->getBounds(), juce::Rectangle<int> (0, 0, 900, 48));
    EXPECT_EQ (screen.getSelectedBandRow()->getComponentID(), "SelectedBand");
    // Rows of 48 are parted by gaps of 6: 48 + 6 = 54 here, and 54 + 48 + 6 = 108 for the master
    // view. The hidden rows take up neither height nor a gap.
    EXPECT_EQ (screen.getSelectedBandRow()->getBounds(), juce::Rectangle<int> (0, 54, 900, 48));
    EXPECT_EQ (screen.getMasterView()->getY(), 108);
    EXPECT_EQ (screen.getMasterView()->getBottom(), 500) << "the master view takes the rest";
    EXPECT_FALSE (screen.getReferencesRow()->isVisible());
    EXPECT_FALSE (screen.getBandListRow()->isVisible());
    EXPECT_FALSE (screen.getBorder().isVisible());

    auto* referencesRow = screen.findRow (screen.getReferencesRow());
    ASSERT_NE (referencesRow, nullptr);
    // The row keeps a preferred height even while hidden. In the message's terms a is 24, so 2 x
    // 24 + 24 = 72.
    EXPECT_DOUBLE_EQ (referencesRow->preferred, 72.0) << "only the own reference: 2a + a";

    screen.getBandListRow()->setVisible (true);
    // The band list's 168 and one gap of 6 make 174. The screen itself grows by that much instead
    // of squeezing the master view, and hiding the row gives back exactly the same.
    EXPECT_EQ (screen.getHeight(), 500 + 174);
    EXPECT_EQ (screen.getBandListRow()->getHeight(), 168);
    screen.getBandListRow()->setVisible (false);
    EXPECT_EQ (screen.getHeight(), 500);
    host.removeChildComponent (&screen);
}

TEST (EQScreen, ClearMixEmptiesEveryReferencedInstanceAsOneStep)
{
    GraphPlugin a, b;
    a.plugin.frame->prepareToPlay (48000.0, 512);
    b.plugin.frame->prepareToPlay (48000.0, 512);
    for (auto* plugin : { &a, &b })
        for (double x : { 0.2, 0.5, 0.8 })
            plugin->add (bandtype::peak, x, 0.3);

    ScreenHost host;
    EQScenesGUI screen (a.eq());
    host.addAndMakeVisible (screen);
    // The clear is asked of the screen of a alone and has to empty b as well, so the references
    // are brought up to date first.
    a.eq().getReferences().reconcile();

    screen.getReferencesRow()->clearMix();
    EXPECT_EQ (heightOfBandsAdded (a.scene()), 0);
    EXPECT_EQ (heightOfBandsAdded (b.scene()), 0);
    EXPECT_EQ (host.history.getUndoDescription(), "clear mix");
    // A single undo has to refill both scenes, three bands each.
    host.history.undo();
    EXPECT_EQ (a.scene().getNumItems(), 3);
    EXPECT_EQ (b.scene().getNumItems(), 3);
    host.removeChildComponent (&screen);
}

TEST (EQScreen, PurgeMovesReferencesToClosedInstancesToTheTrashUndoably)
{
    GraphPlugin a;
    // Held by pointer so that the test can close this instance midway while a and its screen live
    // on.
    auto b = std::make_unique<GraphPlugin>();
    ScreenHost host;
    EQScenesGUI screen (a.eq());
    host.addAndMakeVisible (screen);
    auto& list = a.eq().getReferences();
    list.reconcile();
    // Remembered instead of fixed at 2, so that the checks below depend only on the change.
    const int before = list.getNumItems();
    ASSERT_GE (before, 2);

    int menus = 0;
    // Takes the place of the menu on screen and answers before it returns, so the purge has
    // already run when mouseUp() comes back.
    MenuSeam::setHandler ([&] (const juce::PopupMenu& menu, MenuSeam::ResultCallback answer) {
        ++menus;
        juce::PopupMenu::MenuItemIterator it (menu);
        ASSERT_TRUE (it.next());
        EXPECT_EQ (it.getItem().text, "purge stored references");
        answer (EQScenesGUI::purgeItem);
    });

    screen.mouseUp (mouseOn (screen, { 10, 10 }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (menus, 0) << "a left click opens no menu";

    // Closing the instance leaves its reference stored; it is the purge that takes the list from
    // before to before - 1.
    b.reset();
    screen.mouseUp (mouseOn (screen, { 10, 10 }, juce::ModifierKeys::rightButtonModifier));
    // The handler captures locals by reference and outlives this scope unless it is taken off.
    MenuSeam::setHandler ({});
    EXPECT_EQ (menus, 1);
    EXPECT_EQ (list.getNumItems(), before - 1);
    EXPECT_EQ (host.history.getUndoDescription(), "purge items");
    host.history.undo();
    // The reference comes back although its instance stays closed.
    EXPECT_EQ (list.getNumItems(), before);
    host.removeChildComponent (&screen);
}

TEST (EQScreen, AltListensToTheMonitorBandOnlyWhileHeld)
{
    GraphPlugin p;
    EQScenesGUI screen (p.eq());
    auto& monitor = p.scene().getOutputBand();
    ASSERT_TRUE (monitor.isMuted()) << "muted at rest";

    // Called directly, so neither a host nor a window is needed.
    screen.modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::altModifier));
    EXPECT_FALSE (monitor.isMuted());
    EXPECT_TRUE (p.eq().getEqScreenFlag());

    // other key changes while Alt stays down change nothing; letting go mutes again
    monitor.setMuted (true);
    // The band was muted by hand just before, so a reaction to Alt still being down would show as
    // an unmute. Only the change from released to held may unmute it.
    screen.modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE (monitor.isMuted());
    screen.modifierKeysChanged (juce::ModifierKeys());
    EXPECT_TRUE (monitor.isMuted());
    // The band was already muted before the release, so it is this flag that shows the release was
    // noticed.
    EXPECT_FALSE (p.eq().getEqScreenFlag());
    screen.modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE (monitor.isMuted()) << "a key change without Alt never unmutes the monitor";
}

TEST (EQScreen, TheElementMakesTheScreenOnceTheEditorsAreInstalled)
{
    installEQEditors();
    GraphPlugin p;
    // The caller owns the component it gets, hence the unique_ptr; being declared after the
    // plugin, it is destroyed before it.
    std::unique_ptr<juce::Component> editor (p.eq().createMainEditor());
    ASSERT_NE (dynamic_cast<EQScenesGUI*> (editor.get()), nullptr);
    std::unique_ptr<juce::Component> row (p.eq().getReferences().getOrCreateReference (&p.eq())->createItemComponent());
    EXPECT_NE (dynamic_cast<ReferenceGUI*> (row.get()), nullptr);
    EXPECT_EQ (MultiFxProduct::findProductOf (p.eq()), p.plugin.product) << "the element finds the product it serves";
    // An element outside any plugin serves no product, and the lookup answers with null.
    EQScenes alone;
    EXPECT_EQ (MultiFxProduct::findProductOf (alone), nullptr);
}
} // namespace pallvenor::test

namespace pallvenor::test
{
TEST (EQScreenWindow, AltThroughTheWindowListensToTheMonitorBand)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    GraphPlugin p;
    EQScenesGUI screen (p.eq());
    screen.setBounds (50, 50, 900, 500);
    screen.addToDesktop (0);
    screen.setVisible (true);
    auto* peer = screen.getPeer();
    ASSERT_NE (peer, nullptr);
    auto& monitor = p.scene().getOutputBand();

    // The peer's call takes no argument and passes on JUCE's static modifier state, so that has to
    // be set before each call. The saved value is put back at the end so that later tests don't
    // inherit this one's keys.
    const auto saved = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    peer->handleModifierKeysChange();
    EXPECT_FALSE (monitor.isMuted()) << "Alt pressed alone listens";
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    peer->handleModifierKeysChange();
    EXPECT_TRUE (monitor.isMuted()) << "letting go mutes again";
    juce::ModifierKeys::currentModifiers = saved;
    screen.removeFromDesktop();
}
} // namespace pallvenor::test

#include "eqeditor/EQBandEditorGUI.h"
#include "eqeditor/EQBandListGUI.h"
#include "ui/AudioItemEditor.h"
#include "ui/ListComp.h"
#include "ui/ListCompViewPort.h"
#include "ui/SearchBox.h"

namespace pallvenor::test
{
TEST (EQScreen, ShowsTheBandListTheSelectedBandsEditorAndTheOtherInstancesStrips)
{
    installEQEditors();
    GraphPlugin a, b;
    // The two names differ so that the search further down can match one strip and not the other.
    a.eq().setName ("Drums", true);
    b.eq().setName ("Bass", true);
    auto* first = a.add (bandtype::peak, 0.3, 0.4);
    a.add (bandtype::peak, 0.6, 0.2);
    ScreenHost host;
    host.setSize (900, 1200);
    EQScenesGUI screen (a.eq());
    host.addAndMakeVisible (screen);
    screen.setSize (900, 700);
    screen.getBandListRow()->setVisible (true);
    screen.getReferencesRow()->setVisible (true);
    // Showing a row changes the screen's height, so the size is set once more to give the layout a
    // known 900 x 900.
    screen.setSize (900, 900);
    pumpMessages (50);

    auto* rows = dynamic_cast<ListCompViewPort*> (screen.getBandListRow()->getChild());
    ASSERT_NE (rows, nullptr) << "the band list row holds the bands from left to right";
    ASSERT_NE (rows->getListComp(), nullptr);
    EXPECT_TRUE (rows->getListComp()->isHorizontal());

    auto* editor = dynamic_cast<AudioItemListEditorComp*> (screen.getSelectedBandRow()->getChild());
    ASSERT_NE (editor, nullptr);
    // The selection is the one of the references' band reader, and the editor row follows it
    // through messages, so they have to run before the editor is looked at.
    a.eq().getReferences().getBandReader().getSelection().selectOnly (first);
    pumpMessages (50);
    EXPECT_EQ (editor->getEditedItem(), first);
    EXPECT_NE (dynamic_cast<EQBandEditorGUI*> (editor->getEditor()), nullptr) << "the selected band's editor";

    // the references pane: one strip per instance, filtered by the search box
    auto* pane = screen.getReferencesRow();
    auto* strips = dynamic_cast<ListCompViewPort*> (pane->getList());
    ASSERT_NE (strips, nullptr);
    a.eq().getReferences().reconcile();
    pumpMessages (50);
    auto* comp = strips->getListComp();
    ASSERT_NE (comp, nullptr);
    int shown = 0;
    bool bassShown = false;
    // getRow() answers null past the last row, which ends the loop. Rows of any class count
    // towards shown, but only a ReferenceGUI can be asked for its instance.
    for (int i = 0; comp->getRow (i) != nullptr; ++i, ++shown)
        if (auto* strip = dynamic_cast<ReferenceGUI*> (comp->getRow (i)))
            bassShown = bassShown || strip->getInstance() == &b.eq();
    EXPECT_GE (shown, 2);
    EXPECT_TRUE (bassShown) << "the other instance's strip";

    auto* search = dynamic_cast<SearchBox*> (pane->findChildWithID ("ReferencesFilterBox"));
    ASSERT_NE (search, nullptr);
    search->getTextField().setText ("Bass", true);
    // The filter takes effect through messages, so counting the rows without this pump could still
    // find the unfiltered list.
    pumpMessages (50);
    int filtered = 0;
    for (int i = 0; comp->getRow (i) != nullptr; ++i)
        ++filtered;
    EXPECT_EQ (filtered, 1);
    search->getTextField().setText ({}, true);
    pumpMessages (50);
    int all = 0;
    for (int i = 0; comp->getRow (i) != nullptr; ++i)
        ++all;
    // Clearing the search has to bring back the full number of rows from before, not merely more
    // than one.
    EXPECT_EQ (all, shown);
    host.removeChildComponent (&screen);
}
} // namespace pallvenor::test
