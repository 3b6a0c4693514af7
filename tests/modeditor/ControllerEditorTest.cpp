/*
 * Checks two editors of modulation sources: the controller's mode button with its menu, and the
 * velocity map's tabs with the marks of its clients. Menus go through a replaceable handler, so a
 * test can read the items and answer with an item id at once, later or with zero for a dismissal.
 * The installer must run before an editor is requested, because sources and maps create theirs
 * through what it registers. Two tests delete the source or the editor early to check that the one
 * left behind copes.
 */
#include "editor/PresetListGUI.h"
#include "midi/MidiRemoteHub.h"
#include "modeditor/ControllerModulationSourceEditor.h"
#include "modeditor/MapEditor.h"
#include "modeditor/ModulationSourceEditors.h"
#include "modulation/VeloMap.h"
#include "services/MenuSeam.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
struct ControllerEditorTest : ::testing::Test
{
    // A constructor cannot stop the test, so a failed cast leaves the editor null and the tests
    // that use it begin by asserting that it is not.
    ControllerEditorTest()
    {
        installModulationSourceEditors();
        editor.reset (dynamic_cast<ControllerModulationSourceEditor*> (source->createEditor()));
        if (editor != nullptr)
            host.addAndMakeVisible (*editor);
    }

    // The menu handler is static and would otherwise stay in place for later tests. The editor is
    // destroyed while its source and the host that shows it still exist.
    ~ControllerEditorTest() override
    {
        MenuSeam::setHandler ({});
        editor.reset();
    }

    /** Clicks the button; the menu is answered with answer (0: dismissed). */
    juce::StringArray clickAndChoose (int answer)
    {
        juce::StringArray shown;
        // Stands in for showing the menu: it records the items and answers before returning. If no
        // menu is requested, the returned list stays empty.
        MenuSeam::setHandler ([&shown, answer] (const juce::PopupMenu& menu, MenuSeam::ResultCallback done)
        {
            // Each entry is the id, the text and a star if ticked, for example "1 absolute
            // controller *".
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                shown.add (juce::String (it.getItem().itemID) + " " + it.getItem().text + (it.getItem().isTicked ? " *" : ""));
            done (answer);
        });
        // The click is posted, so the loop runs for 20 ms to let it reach the button and the menu
        // handler.
        editor->getModeButton().triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        return shown;
    }

    EditorHost host;
    std::unique_ptr<ControllerModulationSource> source = std::make_unique<ControllerModulationSource> (7);
    std::unique_ptr<ControllerModulationSourceEditor> editor;
};
} // namespace

TEST_F (ControllerEditorTest, TheButtonFillsTheEditorAndNamesTheMode)
{
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 100);
    EXPECT_EQ (editor->getHeight(), 100);
    EXPECT_EQ (editor->getModeButton().getBounds(), editor->getLocalBounds());
    EXPECT_EQ (editor->getModeButton().getName(), "mode");
    EXPECT_EQ (editor->getModeButton().getButtonText(), "absolute controller");

    // a mode read from elsewhere shows at the source's next change message
    source->setEncoderMode (1);
    // The synchronous form calls the listeners before returning, so no message loop is needed
    // here.
    source->sendSynchronousChangeMessage();
    EXPECT_EQ (editor->getModeButton().getButtonText(), "encoder controller");
}

TEST_F (ControllerEditorTest, TheMenuChoosesTheModeAtOnceWithoutAnUndoStep)
{
    ASSERT_NE (editor, nullptr);
    host.history.clearHistory();

    // Item ids are one above the mode they set, since zero means dismissed: item 2 gives encoder
    // mode 1. The star shows the mode as it was when the menu opened.
    EXPECT_EQ (clickAndChoose (2), juce::StringArray ({ "1 absolute controller *", "2 encoder controller" }));
    EXPECT_EQ (source->getEncoderMode(), 1);
    EXPECT_EQ (editor->getModeButton().getButtonText(), "encoder controller");

    // dismissing changes nothing
    EXPECT_EQ (clickAndChoose (0), juce::StringArray ({ "1 absolute controller", "2 encoder controller *" }));
    EXPECT_EQ (source->getEncoderMode(), 1);

    clickAndChoose (1);
    EXPECT_EQ (source->getEncoderMode(), 0);
    EXPECT_EQ (editor->getModeButton().getButtonText(), "absolute controller");
    // Three menus have been answered since the history was cleared, two of them changing the mode,
    // and still there is nothing to undo.
    EXPECT_FALSE (host.history.canUndo());

    // the mode is stored with the source
    juce::XmlElement stored ("s");
    source->setEncoderMode (1);
    source->writeXmlContent (stored, 0);
    // The default of -1 tells a missing attribute from a stored mode of 0.
    EXPECT_EQ (stored.getIntAttribute ("encodermode", -1), 1);
}

TEST_F (ControllerEditorTest, ASourceDeletedBehindItsEditorLeavesTheButtonInert)
{
    ASSERT_NE (editor, nullptr);
    // The editor does not own its source and must notice that it has gone, giving null from here
    // on.
    source.reset();
    EXPECT_EQ (editor->getSource(), nullptr);
    EXPECT_TRUE (clickAndChoose (2).isEmpty()) << "no menu for a source that is gone";
    // Passes a menu result in directly, as if the menu had been open when the source was deleted.
    // The text must stay as it was.
    editor->applyModeMenuResult (2);
    EXPECT_EQ (editor->getModeButton().getButtonText(), "absolute controller");
    (void) paintedImage (*editor);
}

TEST_F (ControllerEditorTest, AMenuAnsweredAfterTheEditorWentChangesNothing)
{
    ASSERT_NE (editor, nullptr);
    // The answer callback is kept instead of called, which leaves the menu open while the editor
    // is destroyed.
    MenuSeam::ResultCallback later;
    MenuSeam::setHandler ([&later] (const juce::PopupMenu&, MenuSeam::ResultCallback done) { later = std::move (done); });
    editor->getModeButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_TRUE ((bool) later);

    editor.reset();
    // The callback still exists after its editor, so it has to find out that the editor is gone
    // before it touches anything. The source is alive here and shows that no mode was set.
    later (2);
    EXPECT_EQ (source->getEncoderMode(), 0);
}

TEST (MapEditorClients, TheMarkOfAClientFollowsItsIndexAcrossTheWidth)
{
    struct Case
    {
        int index, points, width, expected;
    };

    // Within range the mark is index * (width - 1) / (points - 1), so index 64 of 129 points
    // across 201 pixels gives 64 * 200 / 128 = 100. An index past the end is held at the last
    // pixel, a single point maps to 0, and a negative index or a width of zero gives -1 for no
    // mark.
    for (const auto& c : { Case { 127, 128, 200, 199 }, Case { 0, 128, 200, 0 }, Case { 64, 129, 201, 100 },
                           Case { -1, 128, 200, -1 }, Case { 5, 1, 200, 0 }, Case { 500, 128, 200, 199 },
                           Case { 3, 128, 0, -1 } })
        EXPECT_EQ (MapEditorII::clientMarkX (c.index, c.points, c.width), c.expected)
            << c.index << " of " << c.points << " across " << c.width;
}

namespace
{
/** A client reading the map at a fixed index. */
struct ReadingClient : VeloMapClient
{
    explicit ReadingClient (int i) : index (i) {}
    int getInputPosition() override { return index; }
    int index;
};
} // namespace

TEST (MapEditorII, TabsFollowAndSetTheMapsModeAndClientsAreMarkedWhereTheyRead)
{
    VeloMap map ("velocity");
    map.setMode (VeloMap::Mode::curve);
    // A copy of the table is taken before any tab is changed. The check that its ends differ makes
    // sure that the curve cannot be mistaken for the constant table of the third tab.
    const std::vector<double> curve (map.getTable(), map.getTable() + map.getTableSize());
    ASSERT_NE (curve.front(), curve.back());

    // One client reads the last index of a 128-point table, and the other gives -1 because it
    // reads nothing.
    ReadingClient top (127), none (-1);
    top.setMap (&map);
    none.setMap (&map);

    installModulationSourceEditors();
    std::unique_ptr<juce::Component> made (map.createContextEditor());
    auto* editor = dynamic_cast<MapEditorII*> (made.get());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getName(), "map");
    editor->setSize (200, 120);
    EXPECT_EQ (editor->getPresetBar().getBounds(), juce::Rectangle<int> (0, 0, 200, 24));
    // The preset bar takes the top 24 of 120 pixels and the tabs get the remaining 96.
    EXPECT_EQ (editor->getMapEditor().getBounds(), juce::Rectangle<int> (0, 24, 200, 96));

    auto& tabs = editor->getMapEditor();
    EXPECT_EQ (tabs.getCurrentTabIndex(), 0);
    EXPECT_EQ (map.getMode(), VeloMap::Mode::curve);
    EXPECT_NE (tabs.getTabContentComponent (0), nullptr);

    // Choosing this tab rewrites the table to a constant 1.0.
    tabs.setCurrentTabIndex (2);
    for (int i = 0; i < map.getTableSize(); ++i)
        ASSERT_EQ (map.getTable()[i], 1.0);
    tabs.setCurrentTabIndex (0);
    // Going back must restore the curve exactly, so passing through another mode loses nothing.
    EXPECT_EQ (std::vector<double> (map.getTable(), map.getTable() + map.getTableSize()), curve);

    // the reading client's mark runs down the right edge from below the tab bar
    juce::Image image (juce::Image::ARGB, 200, 120, true);
    {
        // Only the layer above the children is painted, onto a transparent image, so any pixel
        // with alpha comes from a mark.
        juce::Graphics g (image);
        editor->paintOverChildren (g);
    }
    const auto mark = image.getPixelAt (199, 80);
    EXPECT_EQ (mark.getAlpha(), 255);
    EXPECT_EQ (mark.getRed(), 0x6c);
    EXPECT_EQ (mark.getBlue(), 0xc4);
    // The tabs start at y = 24 and their bar is 15 high, so y = 38 is its last row and must stay
    // clear.
    EXPECT_EQ (image.getPixelAt (199, 24 + 15 - 1).getAlpha(), 0) << "not over the tab bar";
    EXPECT_EQ (image.getPixelAt (100, 80).getAlpha(), 0) << "a client reading nothing has no mark";

    // The clients let go of the map while both the map and its editor still exist.
    top.setMap (nullptr);
    none.setMap (nullptr);
}
