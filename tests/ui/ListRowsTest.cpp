/*
 * Tests the rows of a list component through clicks, keys, menus and drags, and checks the
 * selection, the order of the items and the undo history. RowsScene builds list, component and
 * window, puts them on the desktop, and offers helpers that send input through the peer and then
 * pump messages, since focus and rows are updated on the loop. The selection is ordered and its
 * last item is the current one, so the expected strings check both membership and order. Tests
 * that need no input work on a row or list component directly, without a window.
 */
#include "DragTestSupport.h"
#include "UiTestSupport.h"
#include "object/AudioItemTestSupport.h"

#include "object/HistorySource.h"
#include "object/LockSource.h"
#include "services/MenuSeam.h"
#include "ui/AudioItemComp.h"
#include "ui/ListComp.h"
#include "ui/TarvilLook.h"

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
/** The editor window: drag container, history and lock for the rows below it. */
struct Window : EditorHost, AudioDragAndDropContainer
{
    // Wide enough for a vertical list of 300 and for three horizontal rows of 100 each.
    Window() { setSize (320, 260); }
};

/** A list of named items shown by a list component, on the desktop and driven through its peer. */
struct RowsScene
{
    explicit RowsScene (const juce::StringArray& names, int orientation = ListComp::vertical)
    {
        addItems (list, names);
        comp = std::make_unique<ListComp> (&list, orientation);
        window.addAndMakeVisible (*comp);

        if (orientation == ListComp::vertical)
        {
            // The component has already set its own height from its rows, so only the width is
            // chosen here.
            comp->setBounds (0, 0, 300, comp->getHeight());
        }
        else
        {
            // Must come before the width is read in the next line, because the width is derived
            // from it: three rows of 100 make 300.
            comp->setRowExtent (100);
            comp->setBounds (0, 0, comp->getWidth(), 24);
        }

        desk = std::make_unique<DesktopContainer> (window);
    }

    ~RowsScene()
    {
        // The modifiers are global in JUCE, so keys left held by a test that stopped halfway would
        // leak into the next one.
        juce::ModifierKeys::currentModifiers = {};
        // The window leaves the desktop and the list component goes while the list it shows still
        // exists.
        desk.reset();
        comp.reset();
    }

    AudioItemComp& row (int index)
    {
        auto* r = dynamic_cast<AudioItemComp*> (comp->getRow (index));
        EXPECT_NE (r, nullptr) << "no row " << index;
        return *r;
    }

    // Aims at the name label, which keeps clicks and drags off the delete, mute and solo buttons
    // of the row.
    juce::Point<float> nameOf (int index) { return desk->centreOf (row (index).getNameLabel()); }

    /** A click as the user makes it: keys held through press and release. */
    void click (juce::Point<float> at, juce::ModifierKeys keys = {},
                juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        // far apart in time, so no two clicks make a double click
        desk->mouse->time += 1000;
        // The keys are set both globally and in the event, so code that reads either source sees
        // the same state.
        juce::ModifierKeys::currentModifiers = keys.withFlags (button.getRawFlags());
        desk->mouse->move (at);
        desk->mouse->down (at, keys.withFlags (button.getRawFlags()));
        // On release the button is no longer down, but the keys still are. Ctrl on a selected item
        // acts at this point, so the keys must not be cleared before it.
        juce::ModifierKeys::currentModifiers = keys;
        desk->mouse->up (at);
        juce::ModifierKeys::currentModifiers = {};
        pumpMessages (20);
    }

    void clickRow (int index, juce::ModifierKeys keys = {}) { click (nameOf (index), keys); }

    // Goes through the peer, so the key travels to whatever has the focus. Returns whether
    // anything used it.
    bool press (int keyCode, juce::ModifierKeys keys = {})
    {
        const bool used = window.getPeer()->handleKeyPress (juce::KeyPress (keyCode, keys, 0));
        pumpMessages (20);
        return used;
    }

    // Sets the selection without clicks. The order of the indices matters, because the last one
    // added becomes the current item.
    void select (const std::vector<int>& indices)
    {
        auto& selection = list.getSelection();
        selection.deselectAll();

        for (int i : indices)
            selection.addToSelection (list.getItem (i));

        pumpMessages (20);
    }

    /** The selected items' names in selection order; the last is the current one. */
    juce::String selected()
    {
        juce::StringArray names;

        for (auto* item : list.getSelection().getItemArray())
            names.add (item->getName());

        return names.joinIntoString (",");
    }

    CountingItemList list;
    Window window;
    std::unique_ptr<ListComp> comp;
    std::unique_ptr<DesktopContainer> desk;
};

const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
} // namespace

TEST (ListRows, ClicksSelectAsTheModifiersSay)
{
    PALLVENOR_NEEDS_DISPLAY();

    struct Case
    {
        const char* what;
        // Indices to select beforehand, in selection order, so the last one is the current item
        // when the click arrives.
        std::vector<int> before;
        int clicked;
        juce::ModifierKeys keys;
        const char* after;
    };

    // Two cases show the order. With b selected, Shift and a click on e give b,c,d,e. With e
    // selected, Shift and a click on c select the same kind of range, but c is moved to the end to
    // become current, which gives d,e,c.
    const Case cases[] = {
        { "a plain click selects the item alone", { 0, 1 }, 3, {}, "d" },
        { "clicking the only selected item keeps it", { 1 }, 1, {}, "b" },
        { "Ctrl adds an unselected item as the current one", { 0 }, 2, ctrl, "a,c" },
        { "Ctrl on a selected item takes it out on release", { 0, 1 }, 1, ctrl, "a" },
        { "Shift selects the range, the clicked item current", { 1 }, 4, shift, "b,c,d,e" },
        { "Shift upwards ends on the clicked item too", { 4 }, 2, shift, "d,e,c" },
        { "a plain click on a selected one of several selects it alone", { 0, 2 }, 0, {}, "a" },
    };

    for (const auto& c : cases)
    {
        RowsScene scene ({ "a", "b", "c", "d", "e", "f" });
        scene.select (c.before);
        scene.clickRow (c.clicked, c.keys);
        EXPECT_EQ (scene.selected(), c.after) << c.what;
    }
}

TEST (ListRows, ArrowKeysMoveTheCurrentItemAndWrap)
{
    PALLVENOR_NEEDS_DISPLAY();
    RowsScene scene ({ "a", "b", "c" });

    // Selects b and also gives its row the keyboard focus, without which the arrow keys below
    // would not reach the list.
    scene.clickRow (1);
    ASSERT_TRUE (scene.row (1).hasKeyboardFocus (true)) << "the clicked row takes the keys";

    EXPECT_TRUE (scene.press (juce::KeyPress::downKey));
    EXPECT_EQ (scene.selected(), "c");
    // The next key goes to the focused row, so if the focus stayed behind, repeated presses would
    // not walk through the list.
    EXPECT_TRUE (scene.row (2).hasKeyboardFocus (true)) << "the focus follows the current item";

    EXPECT_TRUE (scene.press (juce::KeyPress::downKey));
    EXPECT_EQ (scene.selected(), "a") << "down from the last item wraps to the first";

    EXPECT_TRUE (scene.press (juce::KeyPress::upKey));
    EXPECT_EQ (scene.selected(), "c") << "up from the first wraps to the last";

    scene.press (juce::KeyPress::leftKey);
    scene.press (juce::KeyPress::rightKey);
    EXPECT_EQ (scene.selected(), "c") << "a vertical list ignores left and right";

    EXPECT_TRUE (scene.press (juce::KeyPress::upKey, ctrl));
    EXPECT_EQ (scene.selected(), "c,b") << "Ctrl and an arrow add";
    EXPECT_TRUE (scene.press (juce::KeyPress::downKey, ctrl));
    // From c,b the arrow moves on to c, which is already selected. It is moved to the end instead
    // of being toggled off, giving b,c.
    EXPECT_EQ (scene.selected(), "b,c") << "moving onto a selected item with Ctrl never unselects it";
}

TEST (ListRows, AHorizontalListUsesLeftAndRight)
{
    PALLVENOR_NEEDS_DISPLAY();
    RowsScene scene ({ "a", "b", "c" }, ListComp::horizontal);

    // The length of the list is its row count times the extent per row, here 3 * 100 = 300.
    EXPECT_EQ (scene.comp->getWidth(), 3 * scene.comp->getRowExtent());
    EXPECT_LT (scene.row (0).getX(), scene.row (1).getX()) << "item 0 at the left";

    scene.clickRow (0);
    // Down has no effect on a horizontal list, so a stays selected.
    scene.press (juce::KeyPress::downKey);
    EXPECT_EQ (scene.selected(), "a");
    scene.press (juce::KeyPress::rightKey);
    EXPECT_EQ (scene.selected(), "b");
    // The first press goes from b back to a, the second wraps from the first item to the last.
    scene.press (juce::KeyPress::leftKey);
    scene.press (juce::KeyPress::leftKey);
    EXPECT_EQ (scene.selected(), "c");
}

TEST (ListRows, TheDeleteButtonTrashesTheItemAsOneUndoableStep)
{
    PALLVENOR_NEEDS_DISPLAY();
    RowsScene scene ({ "a", "b", "c" });

    scene.click (scene.desk->centreOf (scene.row (1).getDeleteButton()));
    EXPECT_EQ (itemNames (scene.list), "a,c");
    EXPECT_EQ (scene.window.history.getUndoDescription(), "remove");
    // The list has changed already, but its rows follow later on the message loop, so the count is
    // polled.
    ASSERT_TRUE (pumpUntil ([&] { return scene.comp->getNumLiveRows() == 2; }));

    ASSERT_TRUE (scene.window.history.undo());
    EXPECT_EQ (itemNames (scene.list), "a,b,c") << "undo brings the item back at its place";
    // The restored item needs a row again before row (1) can be asked for it.
    ASSERT_TRUE (pumpUntil ([&] { return scene.comp->getNumLiveRows() == 3; }));
    EXPECT_EQ (scene.row (1).getItem()->getName(), "b");
}

TEST (ListRows, ALockedItemIsNotDeletedByItsDeleteButton)
{
    PALLVENOR_NEEDS_DISPLAY();
    RowsScene scene ({ "a", "b" });
    scene.list.getAudioItem (0)->getLockedParameter().setValue (1.0);
    // Confirms that the parameter really locks the item, so the unchanged list below is due to the
    // lock.
    ASSERT_FALSE (scene.list.getAudioItem (0)->canBeDeleted());

    scene.click (scene.desk->centreOf (scene.row (0).getDeleteButton()));
    EXPECT_EQ (itemNames (scene.list), "a,b");
    EXPECT_FALSE (scene.window.history.canUndo());
}

TEST (ListRows, TheRowMenuRemovesDuplicatesAndInserts)
{
    PALLVENOR_NEEDS_DISPLAY();

    struct Case
    {
        const char* entry;
        const char* after;
        const char* step;
    };

    // A duplicate goes to the end of the list, while the two insert entries place the new item
    // directly before or after the clicked row b.
    const Case cases[] = {
        { "remove", "a,c", "remove b" },
        { "duplicate", "a,b,c,b copy", "duplicate b" },
        { "before", "a,new,b,c", "insert item" },
        { "after", "a,b,new,c", "insert item" },
    };

    for (const auto& c : cases)
    {
        RowsScene scene ({ "a", "b", "c" });
        juce::StringArray offered;

        // Takes the place of showing the menu: it lists every entry offered, with section headers
        // in brackets, and then answers with the id of the entry the case names.
        MenuSeam::setHandler ([&] (const juce::PopupMenu& menu, MenuSeam::ResultCallback done) {
            // Zero is JUCE's result for a menu dismissed without a choice, so an entry that is
            // missing from the menu would change nothing and fail the checks below.
            int chosen = 0;

            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            {
                auto& item = it.getItem();
                offered.add (item.isSectionHeader ? "[" + item.text + "]" : item.text);

                if (item.text == c.entry)
                    chosen = item.itemID;
            }

            done (chosen);
        });

        // A right click on the name of b, the row that all four cases act on.
        scene.click (scene.nameOf (1), {}, juce::ModifierKeys::rightButtonModifier);
        // The handler captures variables of this loop pass by reference, so it must be gone before
        // they are.
        MenuSeam::setHandler ({});

        EXPECT_EQ (offered.joinIntoString (","), "remove,duplicate,[insert new],before,after") << c.entry;
        EXPECT_EQ (itemNames (scene.list), c.after) << c.entry;
        EXPECT_EQ (scene.window.history.getUndoDescription(), c.step) << c.entry;

        ASSERT_TRUE (scene.window.history.undo()) << c.entry;
        EXPECT_EQ (itemNames (scene.list), "a,b,c") << c.entry << ": one step";
    }
}

TEST (ListRows, TheMenuLeavesRemoveOutForALockedItem)
{
    // The menu is filled directly and not shown, so this test needs neither a window nor a
    // handler.
    CountingItemList list;
    auto* item = addItem (list, "kept");
    item->getLockedParameter().setValue (1.0);
    AudioItemComp row (*item);

    juce::PopupMenu menu;
    row.fillItemMenu (menu, 10);
    juce::StringArray texts;
    juce::Array<int> ids;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        // Header texts are added without brackets here, so "insert new" appears as plain text in
        // the expected string.
        texts.add (it.getItem().text);
        ids.add (it.getItem().itemID);
    }

    EXPECT_EQ (texts.joinIntoString (","), "duplicate,insert new,before,after");
    // With a first id of 10, these are the offsets 4, 5 and 6. A caller can thus place the row's
    // entries after its own without the ids clashing.
    EXPECT_TRUE (ids.contains (14) && ids.contains (15) && ids.contains (16)) << "ids count from the first id";
}

TEST (ListRows, DraggingARowOntoADropZoneReordersAsOneUndoStep)
{
    PALLVENOR_NEEDS_DISPLAY();

    struct Case
    {
        const char* what;
        int from, onto;
        // Chooses the zone to drop on: the lower one places the item after the target, the upper
        // one before it.
        bool lowerHalf;
        juce::ModifierKeys keys;
        const char* after;
        const char* step;
    };

    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    // Places are relative to the target, not to an index before the move. Dragging a after c gives
    // b,c,a,d, because a's old place closes up. Dropping d before b or after a describes the same
    // gap, so both cases end in a,d,b,c.
    const Case cases[] = {
        { "down, after the target", 0, 2, true, {}, "b,c,a,d", "move" },
        { "down, before the target", 0, 2, false, {}, "b,a,c,d", "move" },
        { "up, before the target", 3, 1, false, {}, "a,d,b,c", "move" },
        { "up, after the target", 3, 0, true, {}, "a,d,b,c", "move" },
        { "Alt copies to the place", 0, 2, true, alt, "a,b,c,a copy,d", "copy" },
    };

    for (const auto& c : cases)
    {
        RowsScene scene ({ "a", "b", "c", "d" });
        auto& target = scene.row (c.onto);
        const auto zone = c.lowerHalf ? target.getDropAfterZone().bounds : target.getDropBeforeZone().bounds;
        // Zone bounds are in the target row's coordinates, while the mouse works in those of the
        // window.
        const auto to = scene.window.getLocalPoint (&target, zone.getCentre()).toFloat();
        const auto buttons = c.keys.withFlags (juce::ModifierKeys::leftButtonModifier);

        juce::ModifierKeys::currentModifiers = buttons;
        scene.desk->pressAndMove (scene.nameOf (c.from), to, buttons);
        EXPECT_TRUE (target.isInterested()) << c.what;
        // Compares addresses, so the hovered zone has to be the target's own object and not merely
        // one with equal bounds.
        EXPECT_EQ (target.getHoveredZone(), c.lowerHalf ? &target.getDropAfterZone() : &target.getDropBeforeZone())
            << c.what;
        // The button is released but Alt is still held, so a copy that reads the keys at the
        // moment of the drop still sees it.
        juce::ModifierKeys::currentModifiers = c.keys;
        scene.desk->mouse->up (to);
        juce::ModifierKeys::currentModifiers = {};
        EXPECT_TRUE (dragEnds (scene.window)) << c.what;

        EXPECT_EQ (itemNames (scene.list), c.after) << c.what;
        EXPECT_EQ (scene.window.history.getUndoDescription(), c.step) << c.what;
        ASSERT_TRUE (scene.window.history.undo()) << c.what;
        // Moving within one list takes an item out and puts it in elsewhere, and a single undo has
        // to reverse both.
        EXPECT_EQ (itemNames (scene.list), "a,b,c,d") << c.what << ": one step";
        EXPECT_FALSE (scene.window.history.canUndo()) << c.what;
    }
}

TEST (ListRows, MuteOnASelectedRowMutesEverySelectedItem)
{
    PALLVENOR_NEEDS_DISPLAY();
    RowsScene scene ({ "a", "b", "c" });
    scene.select ({ 0, 2 });

    // Clicks the button of row 2 alone; item 0 changes with it because both are selected.
    scene.click (scene.desk->centreOf (scene.row (2).getMuteButton()));
    EXPECT_TRUE (scene.list.getAudioItem (0)->isMuted());
    EXPECT_FALSE (scene.list.getAudioItem (1)->isMuted()) << "an unselected item keeps its state";
    EXPECT_TRUE (scene.list.getAudioItem (2)->isMuted());

    ASSERT_TRUE (scene.window.history.undo());
    EXPECT_FALSE (scene.list.getAudioItem (0)->isMuted()) << "one step for all";
    EXPECT_FALSE (scene.list.getAudioItem (2)->isMuted());

    // Item 1 isn't part of the selection, so its button must not reach beyond its own item.
    scene.click (scene.desk->centreOf (scene.row (1).getSoloButton()));
    EXPECT_TRUE (scene.list.getAudioItem (1)->isSoloed());
    EXPECT_FALSE (scene.list.getAudioItem (0)->isSoloed()) << "an unselected row switches only its own item";
}

TEST (ListRows, SelectedRowsAreTintedTheCurrentOneMore)
{
    CountingItemList list;
    addItems (list, { "a", "b" });
    ListComp comp (&list);
    comp.setBounds (0, 0, 200, comp.getHeight());
    list.getSelection().addToSelection (list.getItem (0));
    // Added last, which makes the second item the current one and so the one with the stronger
    // tint.
    list.getSelection().addToSelection (list.getItem (1));

    auto* look = TarvilLook::getInstance();
    const auto image = paintedImage (comp);
    const auto accent = look->accentColour;
    // the middle of the delete button's left neighbour: the name area, free of icons
    EXPECT_TRUE (closeTo (image.getPixelAt (60, 12), accent.withAlpha (0.25f))) << "selected";
    // Rows are 24 high, so y 12 is the middle of the first row and y 36 the middle of the second.
    EXPECT_TRUE (closeTo (image.getPixelAt (60, 36), accent.withAlpha (0.5f))) << "current";
}

TEST (ListRows, BackgroundClicksClearTheSelectionAndADoubleClickAddsAnItem)
{
    PALLVENOR_NEEDS_DISPLAY();
    RowsScene scene ({ "a", "b" });
    EXPECT_EQ (scene.comp->getHeight(), 48) << "the list takes the size of its rows";
    // Leaves free background below the two rows, which end at y 48, for the clicks at y 120.
    scene.comp->setMinimumExtent (200);
    EXPECT_EQ (scene.comp->getHeight(), 200) << "and at least the space it is given";

    scene.select ({ 1 });
    const auto below = juce::Point<float> (150.0f, 120.0f);
    scene.click (below);
    EXPECT_EQ (scene.selected(), "");

    auto& mouse = *scene.desk->mouse;
    // Moves the clock on so that the click above doesn't count towards the double click. The two
    // clicks that follow share nearly the same time and place and therefore form one.
    mouse.time += 1000;
    mouse.click (below);
    mouse.click (below);
    pumpMessages (20);
    EXPECT_EQ (itemNames (scene.list), "a,b,new");
    EXPECT_EQ (scene.window.history.getUndoDescription(), "add item");
}

TEST (ListRows, ARowOutlivesItsItemAndItsList)
{
    auto list = std::make_unique<CountingItemList>();
    auto* item = addItem (*list, "a");
    auto row = std::make_unique<AudioItemComp> (*item);
    row->setSize (200, 24);
    // Deletes the item together with its list, while the row that shows it is still there.
    list.reset();
    pumpMessages (20);

    // The row notices that its item has gone and reports null instead of keeping an old pointer.
    EXPECT_EQ (row->getItem(), nullptr);
    (void) paintedImage (*row);
    // Key, button and menu result each reach the row without an item. Nothing is checked
    // afterwards: the test passes if painting, these calls and the row's destruction all come
    // through.
    row->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    row->rowButtonClicked (&row->getDeleteButton());
    row->handleItemMenuResult (4);
    row.reset();
}
