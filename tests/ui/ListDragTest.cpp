/*
 * Drives drags between list panes, and file drops from the desktop, with simulated input on a real
 * window, and checks the resulting lists and undo history. TwoLists builds the scene: two lists of
 * the same item type, which accept each other's items, and a third of another type, which refuses
 * them. Each pane forwards interest and drops to its list, and the editor window supplies the
 * history in which a successful drop leaves one step. The seams replace the menu and message boxes
 * with handlers that answer or record at once.
 */
#include "DragTestSupport.h"
#include "UiTestSupport.h"
#include "object/AudioItemTestSupport.h"

#include "object/HistorySource.h"
#include "object/LockSource.h"
#include "services/DialogSeam.h"
#include "services/MenuSeam.h"
#include "ui/AudioItemComp.h"

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
/** An editor window: the drag container, with the history and lock its controls find. */
struct EditorWindow : EditorHost, AudioDragAndDropContainer
{
    // Large enough for the three panes that TwoLists lays out, which reach to x 400 and y 280.
    EditorWindow() { setSize (420, 300); }
};

/** A list shown as rows that hands drops to its model, as list editors do. */
struct ListPane : juce::Component, DrovankDragAndDropTarget, juce::ChangeListener
{
    // The cast selects the component base of this same object as the drop area. That base is
    // listed first, so it already exists when the target base is built.
    explicit ListPane (AudioItemList& l) : DrovankDragAndDropTarget (static_cast<juce::Component&> (*this)), list (l)
    {
        box.setModel (&list);
        box.setRowHeight (24);
        addAndMakeVisible (box);
        list.addChangeListener (this);
    }

    // The list keeps a plain pointer to its listener, so the pane must sign off, and the list must
    // still be alive when it does.
    ~ListPane() override { list.removeChangeListener (this); }

    void resized() override { box.setBounds (getLocalBounds()); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { box.updateContent(); }

    bool isInterestedInState (DrovankTreeItemDragAndDropComponent& state) override { return list.isInterestedInDrop (&state); }
    // The drop position is ignored, so a dropped item goes where the list itself puts it, which is
    // the end in these tests.
    void objectsDropped (int, int, DrovankTreeItemDragAndDropComponent& state) override { list.itemDropped (&state); }

    juce::Component* rowOf (int index)
    {
        // Change messages arrive later through the message loop, so the rows are brought up to
        // date here before one is looked up. The result can be null for a row that isn't on
        // screen.
        box.updateContent();
        return box.getComponentForRowNumber (index);
    }

    AudioItemList& list;
    juce::ListBox box;
};

// Holds a different item type, so that a drag of the other lists' items meets a target of the same
// kind that won't take them.
class ForeignItemList : public TypedAudioItemList<ForeignAudioItem>
{
public:
    AudioItem* createItem (const juce::XmlElement*) override { return new ForeignAudioItem(); }
};

struct TwoLists
{
    TwoLists()
    {
        addItems (left, { "a", "b" });
        addItems (right, { "x" });
        window.addAndMakeVisible (leftPane);
        window.addAndMakeVisible (rightPane);
        window.addAndMakeVisible (foreignPane);
        leftPane.setBounds (10, 10, 180, 120);
        rightPane.setBounds (220, 10, 180, 120);
        foreignPane.setBounds (220, 160, 180, 120);
    }

    ~TwoLists()
    {
        // the rows go before the lists they show
        window.deleteAllChildren();
    }

    CountingItemList left, right;
    ForeignItemList foreign;
    EditorWindow window;
    ListPane& leftPane = *new ListPane (left);
    ListPane& rightPane = *new ListPane (right);
    ListPane& foreignPane = *new ListPane (foreign);
};

// Records messages instead of showing them. The handler is shared by the whole program and
// captures this object, so the destructor has to remove it.
struct ToldUser
{
    ToldUser()
    {
        DialogSeam::Handler handler;
        handler.inform = [this] (const juce::String& title, const juce::String& message) { told.add (title + ": " + message); };
        DialogSeam::setHandler (handler);
    }

    ~ToldUser() { DialogSeam::setHandler ({}); }

    juce::StringArray told;
};
} // namespace

TEST (ListDrag, RowsMoveAndCopyBetweenListsAsOneUndoStepEach)
{
    PALLVENOR_NEEDS_DISPLAY();

    struct Case
    {
        const char* what;
        juce::ModifierKeys buttons;
        // The item names expected in each list after the drop, and the description of the undo
        // step.
        const char *left, *right, *step;
    };

    const Case cases[] = {
        { "a plain drag moves", juce::ModifierKeys::leftButtonModifier, "b", "x,a", "move" },
        { "Alt copies", juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier),
          "a,b", "x,a copy", "copy" },
    };

    for (const auto& c : cases)
    {
        // A fresh scene for each case, so the history starts empty and "one step only" can be
        // checked.
        TwoLists scene;
        DesktopContainer desk (scene.window);
        auto* row = scene.leftPane.rowOf (0);
        ASSERT_NE (dynamic_cast<AudioItemComp*> (row), nullptr) << c.what;

        // The button is still down after this call, which is what allows the checks on which panes
        // show interest in mid-drag.
        desk.pressAndMove (desk.centreOf (*row), desk.centreOf (scene.rightPane), c.buttons);
        EXPECT_TRUE (scene.rightPane.isInterested()) << c.what;
        EXPECT_FALSE (scene.foreignPane.isInterested()) << c.what;
        desk.release (desk.centreOf (scene.rightPane));
        // The drag may finish after the release, so this waits for its end before the lists are
        // read.
        EXPECT_TRUE (dragEnds (scene.window)) << c.what;

        EXPECT_EQ (itemNames (scene.left), c.left) << c.what;
        EXPECT_EQ (itemNames (scene.right), c.right) << c.what;
        EXPECT_EQ (scene.window.history.getUndoDescription(), c.step) << c.what;

        // A move changes two lists, yet a single undo has to restore both of them.
        ASSERT_TRUE (scene.window.history.undo()) << c.what;
        EXPECT_EQ (itemNames (scene.left), "a,b") << c.what;
        EXPECT_EQ (itemNames (scene.right), "x") << c.what;
        EXPECT_FALSE (scene.window.history.canUndo()) << c.what << ": one step only";
    }
}

TEST (ListDrag, ARightButtonDragAsksMoveOrCopy)
{
    PALLVENOR_NEEDS_DISPLAY();
    TwoLists scene;
    DesktopContainer desk (scene.window);
    int asked = 0;
    MenuSeam::setHandler ([&asked] (const juce::PopupMenu&, MenuSeam::ResultCallback done) {
        ++asked;
        // The handler answers at once in place of the user. Result 2 is the copy choice, as the
        // unchanged left list and "b copy" on the right show.
        done (2);
    });

    desk.drag (*scene.leftPane.rowOf (1), scene.rightPane, juce::ModifierKeys::rightButtonModifier);
    // The handler captures a local variable, so it is removed before the test can end.
    MenuSeam::setHandler ({});
    EXPECT_TRUE (dragEnds (scene.window));

    EXPECT_EQ (asked, 1);
    EXPECT_EQ (itemNames (scene.left), "a,b");
    EXPECT_EQ (itemNames (scene.right), "x,b copy");
}

TEST (ListDrag, ADropTheListRefusesChangesNothingAndRecordsNoStep)
{
    PALLVENOR_NEEDS_DISPLAY();
    TwoLists scene;
    DesktopContainer desk (scene.window);

    desk.drag (*scene.leftPane.rowOf (0), scene.foreignPane);
    EXPECT_TRUE (dragEnds (scene.window));

    EXPECT_EQ (itemNames (scene.left), "a,b");
    EXPECT_EQ (scene.foreign.getNumItems(), 0);
    // A refused drop must not leave an empty step behind, as the user would then undo without
    // seeing a change.
    EXPECT_FALSE (scene.window.history.canUndo());
}

TEST (ListDrag, ARowDeletedDuringItsDragEndsTheDragWithoutADrop)
{
    PALLVENOR_NEEDS_DISPLAY();
    TwoLists scene;
    DesktopContainer desk (scene.window);
    auto* row = scene.leftPane.rowOf (0);

    desk.pressAndMove (desk.centreOf (*row), desk.centreOf (scene.rightPane));
    ASSERT_TRUE (scene.window.isDragAndDropActive());

    // the item goes (an undo by key would do this), and its row with it
    delete scene.left.getItem (0);
    // Called for its side effect, not its result: it updates the list box now, so the dragged row
    // is gone before the next mouse event.
    scene.leftPane.rowOf (0);
    // A small further movement with the button held makes the drag carry on without its source
    // before the release is sent.
    desk.mouse->send (desk.centreOf (scene.rightPane) + juce::Point<float> (2, 2), juce::ModifierKeys::leftButtonModifier);
    desk.release (desk.centreOf (scene.rightPane));
    EXPECT_TRUE (dragEnds (scene.window));

    EXPECT_EQ (itemNames (scene.left), "b");
    EXPECT_EQ (itemNames (scene.right), "x");
    EXPECT_FALSE (scene.window.history.canUndo());
}

TEST (ListDrag, DesktopFilesLoadAsPresetsOrSayWhyNot)
{
    PALLVENOR_NEEDS_DISPLAY();
    // Removes what earlier tests left behind, so that the files below are the only ones in play.
    TemporaryDataFolders::clear();
    const auto folder = TemporaryDataFolders::userRoot();

    CountingAudioItem stored ("from file");
    juce::XmlElement holder ("h");
    stored.writeXml (holder, readmode::preset);
    const auto good = folder.getChildFile ("good.xml");
    // writeXml() adds the preset as a child of the holder, so the child alone is written out as
    // the file's root element.
    ASSERT_TRUE (good.replaceWithText (holder.getFirstChildElement()->toString()));
    const auto broken = folder.getChildFile ("broken.xml");
    ASSERT_TRUE (broken.replaceWithText ("\x01\x02 not xml at all"));
    const auto other = folder.getChildFile ("other.xml");
    // Well-formed XML with a foreign root tag, which tests the check of the content separately
    // from the check that it parses.
    ASSERT_TRUE (other.replaceWithText ("<eqscene name=\"x\"/>"));
    const auto subfolder = folder.getChildFile ("a folder.xml");
    // A directory whose name ends in .xml, so judging by the extension alone would let it through.
    ASSERT_TRUE (subfolder.createDirectory());
    const auto missing = folder.getChildFile ("missing.xml");

    struct Case
    {
        juce::File file;
        const char* told;
    };

    const Case refused[] = {
        { broken, "broken.xml is not a preset of" },
        { other, "other.xml is not a preset of" },
        { subfolder, "a folder.xml is a folder" },
        { missing, "missing.xml: no such file" },
    };

    TwoLists scene;
    DesktopContainer desk (scene.window);
    auto* peer = scene.window.getPeer();
    ASSERT_NE (peer, nullptr);

    // Sends the move and then the drop to the peer, as the system does for a file drag. JUCE
    // delivers the drop itself by a posted message, hence the pumping afterwards.
    auto dropOnRight = [&] (const juce::File& file) {
        juce::ComponentPeer::DragInfo info;
        info.files = { file.getFullPathName() };
        info.position = desk.centreOf (scene.rightPane).toInt();
        peer->handleDragMove (info);
        peer->handleDragDrop (info);
        pumpMessages (50);
    };

    for (const auto& c : refused)
    {
        // A new recorder for each case, so exactly one message is expected each time and none
        // carries over.
        ToldUser user;
        dropOnRight (c.file);
        EXPECT_EQ (itemNames (scene.right), "x") << c.told;
        EXPECT_FALSE (scene.window.history.canUndo()) << c.told;
        ASSERT_EQ (user.told.size(), 1) << c.told;
        EXPECT_TRUE (user.told[0].contains (c.told)) << user.told[0];
    }

    ToldUser user;
    // The preset joins the existing item instead of replacing the list, and it is undone like any
    // other edit.
    dropOnRight (good);
    EXPECT_EQ (itemNames (scene.right), "x,from file");
    EXPECT_TRUE (user.told.isEmpty());
    EXPECT_EQ (scene.window.history.getUndoDescription(), "load preset");
    ASSERT_TRUE (scene.window.history.undo());
    EXPECT_EQ (itemNames (scene.right), "x");
}
