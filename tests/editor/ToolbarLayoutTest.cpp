/*
 * Checks the geometry of the toolbar and the preset bar from explicit sizes, with no window on the
 * desktop. A test attaches a product to the fixture's frame and then builds a toolbar from that
 * frame, so the product decides whether there is a preset bar. The toolbar picks one or two rows
 * from its parent's width, so the parent is sized before the toolbar gets its bounds. The preset
 * bar tests use a list directly, with one Owner both making its presets and receiving the chosen
 * ones.
 */
#include "common/TestSupport.h"
#include "editor/FrameToolbar.h"
#include "editor/PresetListGUI.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"
#include "object/PresetList.h"
#include "services/DialogSeam.h"
#include "ui/ToolbarSlider.h"

#include <gtest/gtest.h>

namespace pallvenor
{
namespace
{
using R = juce::Rectangle<int>;

/** A product with its own preset list, or with none. */
struct PlainProduct : public Product
{
    // Sets up no preset list, which is what leaves the toolbar without a preset bar.
    explicit PlainProduct (VEXOFrame& f) : Product (f, "Pallvenor") {}
};

struct ToolbarLayout : public ::testing::Test
{
    MultiFxFrame frame;
    juce::Component parent;
};

TEST_F (ToolbarLayout, RowsAndHeightFollowTheParentWidthOnlyWithAPresetBar)
{
    // The pointer is not kept: constructing the product with the frame is enough for the toolbar
    // built next to find its preset list.
    new SimpleProduct<Preset> (frame, "Pallvenor");
    FrameToolbar toolbar (frame);
    ASSERT_NE (toolbar.getPresetBar(), nullptr);
    EXPECT_EQ (toolbar.getGear().getComponentID(), "GlobalSettings");
    EXPECT_EQ (toolbar.getGear().getIconName(), "gear");
    EXPECT_TRUE (toolbar.getUndoStrip().isVisible());

    // no parent and, without a display, no screen: one row
    if (! test::hasDisplay())
    {
        EXPECT_EQ (toolbar.getPreferredHeight (0), 28);
    }

    // The fold lies between 383 and 384. Two rows are 57 high: 28 for the buttons and 29 for the
    // preset bar below them.
    const struct
    {
        int width, rows, height;
    } rows[] = { { 384, 1, 28 }, { 383, 2, 57 }, { 900, 1, 28 }, { 1, 2, 57 } };

    parent.addAndMakeVisible (toolbar);

    for (const auto& row : rows)
    {
        EXPECT_EQ (toolbar.getRowCount (row.width), row.rows) << row.width;
        EXPECT_EQ (toolbar.getPreferredHeight (row.width), row.height) << row.width;
        parent.setSize (row.width, 100);
        // Width 0 asks for the parent's width, just set to the same value, so both answers must
        // agree.
        EXPECT_EQ (toolbar.getRowCount (0), row.rows) << row.width;
    }

    parent.removeChildComponent (&toolbar);
}

TEST_F (ToolbarLayout, OneRowAndTwoRowBounds)
{
    new SimpleProduct<Preset> (frame, "Pallvenor");
    FrameToolbar toolbar (frame);
    parent.addAndMakeVisible (toolbar);

    parent.setSize (900, 100);
    toolbar.setBounds (0, 0, 900, 28);
    EXPECT_EQ (toolbar.getPowerToggle()->getBounds(), R (0, 0, 28, 28));
    EXPECT_EQ (toolbar.getGear().getBounds(), R (28, 0, 28, 28));
    EXPECT_EQ (toolbar.getPresetBar()->getBounds(), R (56, 0, 420, 28));
    // The strip fills what is left between the preset bar, ending at 476, and the 56 pixels kept
    // at the right: 368 wide, ending at 844 where the help toggle starts.
    EXPECT_EQ (toolbar.getUndoStrip().getBounds(), R (476, 0, 900 - 56 - 476, 28));
    EXPECT_EQ (toolbar.getHelpToggle()->getBounds(), R (844, 0, 28, 28));

    parent.setSize (383, 100);
    toolbar.setBounds (0, 0, 383, 57);
    EXPECT_EQ (toolbar.getPowerToggle()->getBounds(), R (0, 0, 28, 28));
    EXPECT_EQ (toolbar.getGear().getBounds(), R (28, 0, 28, 28));
    // In two rows only the help toggle's 28 pixels are kept at the right, so the strip is 299 wide
    // and ends at 355.
    EXPECT_EQ (toolbar.getUndoStrip().getBounds(), R (56, 0, 383 - 28 - 56, 28));
    EXPECT_EQ (toolbar.getHelpToggle()->getBounds(), R (355, 0, 28, 28));
    EXPECT_EQ (toolbar.getPresetBar()->getBounds(), R (0, 28, 383, 29));

    // and back
    parent.setSize (384, 100);
    toolbar.setBounds (0, 0, 384, 28);
    EXPECT_EQ (toolbar.getPresetBar()->getBounds(), R (56, 0, 420, 28));
    EXPECT_EQ (toolbar.getHelpToggle()->getBounds(), R (384 - 56, 0, 28, 28));

    parent.removeChildComponent (&toolbar);
}

TEST_F (ToolbarLayout, WithoutAPresetListTheToolbarKeepsOneRow)
{
    new PlainProduct (frame);
    FrameToolbar toolbar (frame);
    EXPECT_EQ (toolbar.getPresetBar(), nullptr);
    parent.addAndMakeVisible (toolbar);
    parent.setSize (200, 100);
    EXPECT_EQ (toolbar.getRowCount (0), 1);
    // 100 is far below the fold width of 384, yet there is no preset bar to move into a second
    // row.
    EXPECT_EQ (toolbar.getPreferredHeight (100), 28);

    toolbar.setBounds (0, 0, 200, 28);
    EXPECT_EQ (toolbar.getUndoStrip().getBounds(), R (56, 0, 200 - 56 - 56, 28));
    EXPECT_EQ (toolbar.getHelpToggle()->getBounds(), R (144, 0, 28, 28));
    parent.removeChildComponent (&toolbar);
}

/** A list whose owner's state is one number. */
struct Owner : public PresetSource, public PresetListListener
{
    // The preset carries the current value as an attribute; the owner keeps no pointer to it.
    Preset* createPreset (PresetListBase*, int) override
    {
        auto* p = new Preset ("Owner", 1.0);
        p->setAttribute ("value", value);
        return p;
    }

    void presetChosen (PresetListBase*, const juce::XmlElement& e, juce::UndoManager*, int) override
    {
        value = e.getIntAttribute ("value");
    }

    int value = 0;
};

TEST_F (ToolbarLayout, PresetBarLayoutGivesTheSnapshotsRoomAboveTwoHundredAndTwenty)
{
    Owner owner;
    PresetList<Preset> list ("Owner", "Owner/presets");
    list.setPresetSource (&owner);
    list.addListener (&owner);
    PresetListGUI bar (list);
    EXPECT_EQ (bar.getComponentID(), "PresetListGUI");
    EXPECT_EQ (bar.getNameButton().getButtonText(), "(select Owner preset)");

    // 221 is the first width that shows the strip: five buttons take 140 and two snapshots 56,
    // which leaves 25 for the name.
    bar.setSize (221, 28);
    list.takeSnapshot();
    list.takeSnapshot();
    // Change messages arrive through the message loop, so the strip is measured only after it has
    // run.
    test::pumpMessages (50);

    const int c = bar.getSnapshotStrip().getWidth();
    EXPECT_EQ (c, 56);
    EXPECT_EQ (bar.getLoadButton().getBounds(), R (0, 0, 28, 28));
    EXPECT_EQ (bar.getPreviousButton().getBounds(), R (28, 0, 28, 28));
    EXPECT_EQ (bar.getNameButton().getBounds(), R (56, 0, 221 - 5 * 28 - c, 28));
    EXPECT_EQ (bar.getNextButton().getX(), bar.getNameButton().getRight());
    EXPECT_EQ (bar.getSaveButton().getX(), bar.getNextButton().getRight());
    EXPECT_EQ (bar.getSnapshotStrip().getX(), bar.getSaveButton().getRight());
    EXPECT_EQ (bar.getSnapshotButton().getBounds(), R (bar.getSaveButton().getRight() + c, 0, 28, 28));
    EXPECT_EQ (bar.getSnapshotButton().getRight(), 221);

    bar.setSize (220, 28);
    // One pixel less hides the strip and gives its 56 pixels back, so the name grows from 25 to
    // 80.
    EXPECT_EQ (bar.getNameButton().getBounds(), R (56, 0, 220 - 5 * 28, 28));
    EXPECT_EQ (bar.getSnapshotButton().getX(), bar.getSaveButton().getRight());
    EXPECT_FALSE (bar.getSnapshotStrip().isVisible());

    // many snapshots never push the name to a negative width
    for (int i = 0; i < 30; ++i)
        list.takeSnapshot();

    test::pumpMessages (50);
    bar.setSize (400, 28);
    EXPECT_GE (bar.getNameButton().getWidth(), 0);
    EXPECT_LE (bar.getSnapshotButton().getRight(), 400);

    // without a preset source neither saving nor snapshots are offered
    list.removeListener (&owner);
    list.setPresetSource (nullptr);
    // Called directly so that the bar looks at the list again at once, without waiting for a
    // message.
    bar.changeListenerCallback (nullptr);
    EXPECT_FALSE (bar.getSaveButton().isVisible());
    EXPECT_FALSE (bar.getSnapshotButton().isVisible());
    // Load, previous and next remain, 84 pixels together, so the name gets 316.
    EXPECT_EQ (bar.getNameButton().getBounds(), R (56, 0, 400 - 3 * 28, 28));
}

TEST_F (ToolbarLayout, TheNameDimsWhenTheCurrentFileIsGoneAndADropOfAnotherKindChangesNothing)
{
    Owner owner;
    PresetList<Preset> list ("Owner", "Owner/presets");
    list.setPresetSource (&owner);
    list.addListener (&owner);
    PresetListGUI bar (list);
    DialogSeam::Handler quiet;
    quiet.inform = [] (const juce::String&, const juce::String&) {};
    DialogSeam::setHandler (quiet);

    owner.value = 7;
    const auto file = list.getPresetFolder().getChildFile ("seven.xml");
    ASSERT_NE (list.saveToFile (file), nullptr);
    test::pumpMessages (50);
    EXPECT_NEAR (bar.getNameButton().getAlpha(), 1.0f, 0.01f);

    ASSERT_TRUE (file.deleteFile());
    // Deleting the file tells the bar nothing; this call makes it look for the file again.
    bar.changeListenerCallback (nullptr);
    EXPECT_NEAR (bar.getNameButton().getAlpha(), 0.5f, 0.01f);

    // a desktop file that is no preset of this list, and one that does not exist
    const auto foreign = list.getPresetFolder().getChildFile ("foreign.xml");
    ASSERT_TRUE (foreign.replaceWithText ("<preset type=\"Other\" value=\"3\"/>"));
    // 1 differs from the 3 in the foreign file and from the 0 a missing attribute would read as,
    // so a drop that was wrongly accepted would show.
    owner.value = 1;

    for (const auto& path : { foreign.getFullPathName(), juce::String(), juce::String ("/nonexistent/x.xml") })
    {
        DrovankTreeItemDragAndDropComponent state;
        state.setDraggedFiles (juce::StringArray (path));
        bar.objectsDropped (0, 0, state);
        EXPECT_EQ (owner.value, 1) << path;
    }

    // The handler is static state that outlasts the test, so it is emptied again.
    DialogSeam::setHandler ({});
}
} // namespace
} // namespace pallvenor
