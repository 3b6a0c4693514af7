/*
 * Drives audio item lists through adding, muting, moving, trashing, reading, dropping and
 * destroying, and compares the outcome mostly as comma-joined names. Two name lists recur: one of
 * the items the list holds, one of its processing array, which leaves out items that are inactive,
 * muted or silenced by another's solo. Where a history is passed in, a change can be undone, and
 * trashed items stay alive in the history's trash list until it is cleared. Menus do not appear on
 * screen: a scripted handler answers them inside the call that opens them. The last test runs a
 * second thread over the processing array, under the list's lock, while the main thread edits the
 * list.
 */
#include "AudioItemTestSupport.h"
#include "common/TestSupport.h"
#include "object/Preset.h"
#include "services/MenuSeam.h"

#include <gtest/gtest.h>

#include <set>

#include <functional>
#include <random>
#include <thread>

namespace pallvenor
{
using namespace test;

namespace
{
// Holds copies of the values, so a test can look at them after the menu itself is gone.
struct MenuEntry
{
    int id;
    juce::String text;
    bool ticked;
};

// Flattens a menu into its top-level entries in display order. Separators are dropped, so the
// indexes and counts used in the tests refer to real entries only.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            entries.push_back ({ it.getItem().itemID, it.getItem().text, it.getItem().isTicked });

    return entries;
}

/** Answers every menu with one id and remembers the menu. */
struct ScriptedMenus
{
    // The handler captures this object, so it has to stay in scope for as long as a menu may open.
    // The answer is given synchronously, which lets a test check the result right after the call
    // that asked.
    explicit ScriptedMenus (int answer)
    {
        MenuSeam::setHandler ([this, answer] (const juce::PopupMenu& menu, MenuSeam::ResultCallback done) {
            // The menu is recorded before the callback runs, because the callback may change the
            // list the menu was built from.
            shown = entriesOf (menu);
            ++count;
            done (answer);
        });
    }

    // Replaces the handler with an empty one, since the old one would go on pointing at a
    // destroyed object.
    ~ScriptedMenus() { MenuSeam::setHandler ({}); }

    std::vector<MenuEntry> shown;
    int count = 0;
};
} // namespace

// Each row gives the flags of a, b and c by position, and the names that should remain. Solo beats
// mute: with a both muted and soloed the result is "a", not an empty array.
TEST (AudioItemLists, ProcessingArrayFollowsMuteSoloAndActivationInListOrder)
{
    struct Case
    {
        const char* what;
        std::vector<bool> muted, soloed, active;
        const char* expected;
    };

    // An inactive item's solo still silences the others: with b soloed but inactive, a and c are
    // dropped for not being soloed and b for being inactive, which leaves nothing.
    const Case cases[] = {
        { "all plain", { 0, 0, 0 }, { 0, 0, 0 }, { 1, 1, 1 }, "a,b,c" },
        { "middle muted", { 0, 1, 0 }, { 0, 0, 0 }, { 1, 1, 1 }, "a,c" },
        { "all muted", { 1, 1, 1 }, { 0, 0, 0 }, { 1, 1, 1 }, "" },
        { "soloed and muted is heard", { 1, 0, 0 }, { 1, 0, 0 }, { 1, 1, 1 }, "a" },
        { "two soloed", { 0, 0, 0 }, { 1, 0, 1 }, { 1, 1, 1 }, "a,c" },
        { "inactive left out", { 0, 0, 0 }, { 0, 0, 0 }, { 1, 0, 1 }, "a,c" },
        { "inactive soloed", { 0, 0, 0 }, { 0, 1, 0 }, { 1, 0, 1 }, "" },
        { "muted and inactive", { 1, 0, 0 }, { 0, 0, 0 }, { 1, 1, 0 }, "b" },
    };

    for (const auto& c : cases)
    {
        // A fresh list for each row, so that no flag or solo state carries over from the row
        // before.
        CountingItemList list;
        auto items = addItems (list, { "a", "b", "c" });

        // The flags go in one call at a time, so the array passes through intermediate states.
        // Only the state after the last call is compared.
        for (size_t i = 0; i < items.size(); ++i)
        {
            items[i]->setMuted (c.muted[i]);
            items[i]->setSoloed (c.soloed[i]);
            items[i]->setActive (c.active[i]);
        }

        EXPECT_EQ (processingNames (list), c.expected) << c.what;
    }
}

TEST (AudioItemLists, ExclusiveSoloLeavesOnlyThatItem)
{
    CountingItemList list;
    // With the exclusive flag on, soloing c takes the solo away from a, so one name is left
    // instead of "a,c".
    list.getMuteSoloSet().setExclusive (true);
    auto items = addItems (list, { "a", "b", "c" });

    items[0]->setSoloed (true);
    items[2]->setSoloed (true);
    EXPECT_FALSE (items[0]->isSoloed());
    EXPECT_EQ (processingNames (list), "c");

    // The solo is cleared before everything is muted. A soloed item is heard even when muted, so c
    // would otherwise stay in the array and the empty result below would not hold.
    list.setAllSoloed (false);
    list.setAllMuted (true);
    EXPECT_EQ (processingNames (list), "");
    list.setAllMuted (false);
    EXPECT_EQ (processingNames (list), "a,b,c");
}

TEST (AudioItemLists, ReactivatedItemTakesItsListPlaceAtOnce)
{
    CountingItemList list;
    auto items = addItems (list, { "a", "b", "c" });

    items[0]->setActive (false);
    EXPECT_EQ (processingNames (list), "b,c");
    items[0]->setActive (true);
    EXPECT_EQ (processingNames (list), "a,b,c") << "the audio order is the list order, not the order of changes";

    // Insertion in the middle and moves keep the list order too.
    auto* mid = new CountingAudioItem ("m");
    // Index 1 is the place the new item takes, so a stays in front of it and b and c shift back by
    // one. The list owns the item from here on.
    mid->moveToList (&list, 1, nullptr);
    EXPECT_EQ (processingNames (list), "a,m,b,c");
    items[2]->moveToList (&list, 0, nullptr);
    EXPECT_EQ (processingNames (list), "c,a,m,b");
}

// A trashed item is still a living object whose flags can be changed, so each of those changes has
// to leave the array of its former list alone.
TEST (AudioItemLists, TrashedItemNeverReentersTheProcessingArray)
{
    VEXOHistory history;
    int deletions = 0;
    CountingItemList list;
    auto items = addItems (list, { "a", "b" }, &deletions);

    history.beginNewTransaction ("remove");
    items[0]->moveToTrash (&history);
    // Both pairs of calls end on active and unmuted, the state that would put the item into the
    // array if it were still in the list.
    items[0]->setActive (false);
    items[0]->setActive (true);
    items[0]->setMuted (true);
    items[0]->setMuted (false);
    EXPECT_EQ (processingNames (list), "b");

    // Clearing the history is what frees the trashed item, as the deletion counter shows. items[0]
    // is dangling from here on and must not be used.
    history.clearHistory();
    EXPECT_EQ (deletions, 1);
    EXPECT_EQ (processingNames (list), "b");
}

TEST (AudioItemLists, InsertTakesOnlyItsClassAndPreparesWithTheListSettings)
{
    CountingItemList list;
    // The list is prepared while still empty, so the rate and block size found on the items later
    // can only have reached them through insertion.
    list.prepareToPlay (96000.0, 64);

    // This item lives on the stack, so the refused move must leave it without an owner. A list
    // that took it in would try to delete it.
    ForeignAudioItem foreign;
    EXPECT_FALSE (foreign.moveToList (&list, -1, nullptr));
    EXPECT_EQ (foreign.getOwnerList(), nullptr);
    EXPECT_EQ (list.getNumItems(), 0);

    auto items = addItems (list, { "a", "b" });
    EXPECT_EQ (items[1]->preparedRate, 96000.0);
    EXPECT_EQ (items[1]->preparedBlock, 64);
    EXPECT_EQ (items[1]->getMuteSoloSet(), &list.getMuteSoloSet());

    list.releaseResources();
    EXPECT_EQ (items[0]->releases, 1);
    list.prepareToPlay (44100.0, 512);
    EXPECT_EQ (items[0]->preparedRate, 44100.0);
    // Two prepares: the first on insertion at 96000, the second when the list is prepared again at
    // 44100.
    EXPECT_EQ (items[0]->prepares, 2);

    // Leaving the list leaves its set.
    CountingItemList other;
    items[0]->moveToList (&other, -1, nullptr);
    EXPECT_EQ (items[0]->getMuteSoloSet(), &other.getMuteSoloSet());
    EXPECT_EQ (items[0]->getOwnerAudioItemList(), &other);
}

TEST (AudioItemLists, FindByIdDefaultItemAndTypeName)
{
    CountingItemList list;
    // There is no default item while the list is empty, and still none once it has items. The
    // first item becomes the default only after the list is told that an item is required.
    EXPECT_EQ (list.getDefaultItem(), nullptr);
    auto items = addItems (list, { "a", "b" });

    EXPECT_EQ (list.findItemById (items[1]->getId()), items[1]);
    // A default-constructed juce::Uuid is a new random id, so it matches no item in the list.
    EXPECT_EQ (list.findItemById (juce::Uuid()), nullptr);
    EXPECT_EQ (list.getDefaultItem(), nullptr);
    list.setItemRequired (true);
    EXPECT_EQ (list.getDefaultItem(), items[0]);
    EXPECT_EQ (list.getItemTypeName(), "audioitem");
}

TEST (AudioItemLists, ReadingContentReplacesItemsAndRestoresSelectionOnlyFromState)
{
    // Both modes must restore the same items. They differ only in the selection, which a host
    // state brings back and a preset leaves empty.
    for (const int mode : { readmode::hostState, readmode::preset })
    {
        VEXOHistory history;
        CountingItemList source;
        auto made = addItems (source, { "x", "y", "z" });
        // The mute has to survive the round trip: z comes back in the list but stays out of the
        // processing array.
        made[2]->setMuted (true);

        juce::XmlElement parent ("state");
        source.writeXml (parent, mode);
        auto* element = parent.getFirstChildElement();
        ASSERT_NE (element, nullptr);
        EXPECT_EQ (element->getTagName(), "audioitemlist");
        EXPECT_EQ (element->getNumChildElements(), 3);

        // A stored selection with an index beyond the end.
        auto* selected = element->createNewChildElement ("selecteditems");
        selected->createNewChildElement ("i")->setAttribute ("value", 1);
        selected->createNewChildElement ("i")->setAttribute ("value", 7);

        CountingItemList target;
        auto old = addItems (target, { "old", "kept" });
        // The locked item survives the read and stays in front of the items read in. The unlocked
        // one goes to the trash, which is why the trash holds one item afterwards.
        old[1]->getLockedParameter().setValue (1.0);
        target.readXml (parent, mode, &history);

        EXPECT_EQ (itemNames (target), "kept,x,y,z") << mode;
        EXPECT_EQ (target.getAudioItem (1)->getId(), made[0]->getId()) << "stored ids come back";
        EXPECT_EQ (processingNames (target), "kept,x,y");
        EXPECT_EQ (history.getTrashList().getNumItems(), 1);

        if (mode == readmode::hostState)
        {
            EXPECT_EQ (target.getSelection().getNumSelected(), 1);
            EXPECT_EQ (target.getFirstSelectedItem(), target.getAudioItem (1));
        }
        else
        {
            EXPECT_EQ (target.getSelection().getNumSelected(), 0);
        }
    }
}

TEST (AudioItemLists, ChooseMenuListsEntriesLastFirstWithNoneAndNew)
{
    CountingItemList list;
    auto items = addItems (list, { "a", "b" });

    // Item ids start at 3, after 1 for "new" and 2 for "none", so an id is the list index plus 3:
    // a is 3 and b is 4. The entries run from last to first, and the current item is ticked.
    auto entries = entriesOf (list.createChooseMenu (items[0]));
    ASSERT_EQ (entries.size(), 4u);
    EXPECT_EQ (entries[0].id, 4);
    EXPECT_EQ (entries[0].text, "b");
    EXPECT_EQ (entries[1].id, 3);
    EXPECT_TRUE (entries[1].ticked);
    EXPECT_EQ (entries[2].text, "none");
    EXPECT_EQ (entries[2].id, 2);
    EXPECT_EQ (entries[3].text, "new");
    EXPECT_EQ (entries[3].id, 1);

    list.setItemRequired (true);
    entries = entriesOf (list.createChooseMenu (nullptr));
    ASSERT_EQ (entries.size(), 3u);
    for (auto& e : entries)
        EXPECT_NE (e.text, "none");

    // Answer 0 is a dismissed menu and keeps the current item. Answer 9 would be index 6, which
    // does not exist, and gives null. The list still requires an item here, so "none" is not on
    // the menu, yet answer 2 maps to null all the same.
    const struct
    {
        int answer;
        int expectedIndex; // -1 none, -2 the current one, -3 a new one
    } results[] = { { 0, -2 }, { 2, -1 }, { 3, 0 }, { 4, 1 }, { 9, -1 }, { 1, -3 } };

    for (auto r : results)
    {
        ScriptedMenus menus (r.answer);
        // The variable starts out as the current item, so an unchanged value alone would not prove
        // that the callback ran. The separate flag does.
        AudioItem* chosen = items[1];
        bool called = false;
        list.chooseItem (items[1], [&] (AudioItem* c) { chosen = c, called = true; });
        ASSERT_TRUE (called);

        if (r.expectedIndex == -2)
            EXPECT_EQ (chosen, items[1]);
        else if (r.expectedIndex == -1)
            EXPECT_EQ (chosen, nullptr) << r.answer;
        else if (r.expectedIndex == -3)
        {
            ASSERT_NE (chosen, nullptr);
            // Two items plus the one just made. This count relies on a single row of the table
            // answering "new".
            EXPECT_EQ (list.getNumItems(), 3);
            EXPECT_EQ (list.getAudioItem (2), chosen);
        }
        else
            EXPECT_EQ (chosen, items[(size_t) r.expectedIndex]);
    }
}

TEST (AudioItemLists, NewItemIsSelectedAndAFailedOneUndoesNothing)
{
    VEXOHistory history;
    CountingItemList list;
    auto items = addItems (list, { "a" });

    // Puts a real edit on the history first, so that a wrong undo after the failed creation would
    // show as a lost "rename".
    history.beginNewTransaction ("rename");
    history.perform (new XmlAbleUndoableAction (*items[0], juce::XmlElement ("a"), readmode::hostState));
    items[0]->setName ("renamed");

    // The list now refuses the new item, so creation fails after it has started. The failure must
    // come back as null without an undo of whatever transaction came last.
    list.refuseAll = true;
    EXPECT_EQ (list.createNewItem (&history), nullptr);
    EXPECT_TRUE (history.canUndo()) << "the user's previous edit is still there to undo";
    EXPECT_EQ (history.getUndoDescription(), "rename");

    list.refuseAll = false;
    // Starts a transaction of its own, so the undo below takes back the added item and not the
    // rename.
    history.beginNewTransaction ("add item");
    auto* made = dynamic_cast<AudioItem*> (list.createNewItem (&history));
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (list.getFirstSelectedItem(), made);
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (list.getNumItems(), 1);
}

TEST (AudioItemLists, DroppedItemMovesWithoutAltCopiesWithAltAndAsksWithTheRightButton)
{
    struct Case
    {
        const char* what;
        juce::ModifierKeys modifiers;
        // -1 means that no menu may open. Otherwise it is the id to answer with: 1 moves, 2 copies
        // and 0 dismisses.
        int menuAnswer;
        const char* from;
        const char* to;
        const char* transaction;
    };

    const Case cases[] = {
        { "plain drop moves", {}, -1, "b", "x,a", "move" },
        { "alt copies", juce::ModifierKeys (juce::ModifierKeys::altModifier), -1, "a,b", "x,a copy", "copy" },
        { "right button, move", juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 1, "b", "x,a", "move" },
        { "right button, copy", juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 2, "a,b", "x,a copy", "copy" },
        { "right button, dismissed", juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 0, "a,b", "x", "" },
    };

    for (const auto& c : cases)
    {
        // A new history for each row, so that the empty description expected for a dismissed menu
        // cannot be hidden by an earlier transaction.
        VEXOHistory history;
        CountingItemList from, to;
        auto items = addItems (from, { "a", "b" });
        addItems (to, { "x" });

        DrovankTreeItemDragAndDropComponent drag;
        drag.addDraggedItem (items[0]);
        drag.setHistory (&history);
        drag.setModifiers (c.modifiers);
        ASSERT_TRUE (to.isInterestedInDrop (&drag));

        ScriptedMenus menus (c.menuAnswer);
        to.itemDropped (&drag);

        // The handler is installed in each row, including those that expect no menu, so an
        // unexpected menu shows up as a count of 1.
        EXPECT_EQ (menus.count, c.menuAnswer >= 0 ? 1 : 0) << c.what;
        EXPECT_EQ (itemNames (from), c.from) << c.what;
        EXPECT_EQ (itemNames (to), c.to) << c.what;
        EXPECT_EQ (processingNames (to), c.to) << c.what;
        EXPECT_EQ (history.getUndoDescription(), c.transaction) << c.what;

        // A dismissed menu leaves nothing to undo. In the other rows a single undo must restore
        // both lists, although the move changed both of them.
        if (history.canUndo())
        {
            ASSERT_TRUE (history.undo());
            EXPECT_EQ (itemNames (from), "a,b") << c.what;
            EXPECT_EQ (itemNames (to), "x") << c.what;
        }
    }

    // A foreign item is not a drop of an item of this list.
    CountingItemList to;
    ForeignAudioItem foreign;
    DrovankTreeItemDragAndDropComponent drag;
    drag.addDraggedItem (&foreign);
    EXPECT_FALSE (to.isInterestedInDrop (&drag));
}

TEST (AudioItemLists, DroppedPresetFilesAppendItemsUndoably)
{
    TemporaryDataFolders::clear();
    const auto folder = TemporaryDataFolders::userRoot();

    CountingAudioItem stored ("from file");
    juce::XmlElement holder ("h");
    stored.writeXml (holder, readmode::preset);
    const auto good = folder.getChildFile ("good.xml");
    // The file holds the item's own element. The holder is only there because writing needs a
    // parent, and it is left out.
    ASSERT_TRUE (good.replaceWithText (holder.getFirstChildElement()->toString()));
    const auto broken = folder.getChildFile ("broken.xml");
    ASSERT_TRUE (broken.replaceWithText ("no element here"));
    const auto foreign = folder.getChildFile ("foreign.xml");
    ASSERT_TRUE (foreign.replaceWithText ("<eqscene name=\"x\"/>"));

    VEXOHistory history;
    CountingItemList list;
    addItems (list, { "a" });

    // One tag should load and five should not: text that is not XML, another type's element, a
    // missing file, a path that is not absolute, and a good file under the wrong category.
    SimpleTaggedItem goodTag ("audioitem", good.getFullPathName());
    SimpleTaggedItem brokenTag ("audioitem", broken.getFullPathName());
    SimpleTaggedItem foreignTag ("audioitem", foreign.getFullPathName());
    SimpleTaggedItem missingTag ("audioitem", folder.getChildFile ("missing.xml").getFullPathName());
    SimpleTaggedItem relativeTag ("audioitem", "good.xml");
    SimpleTaggedItem otherCategory ("eqscene", good.getFullPathName());

    DrovankTreeItemDragAndDropComponent drag;
    for (auto* t : { &goodTag, &brokenTag, &foreignTag, &missingTag, &relativeTag, &otherCategory })
        drag.addDraggedItem (t);
    drag.setHistory (&history);

    // One usable tag among the six is enough for the drop to be accepted. The others are passed
    // over one by one and do not stop the good file from loading.
    ASSERT_TRUE (list.isInterestedInDrop (&drag));
    list.itemDropped (&drag);

    EXPECT_EQ (itemNames (list), "a,from file");
    EXPECT_EQ (history.getUndoDescription(), "load preset");
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (itemNames (list), "a");
}

TEST (AudioItemLists, RowsShowTheItemsOwnComponent)
{
    CountingItemList list;
    addItems (list, { "a" });
    EXPECT_EQ (list.getNumRows(), 1);
    std::unique_ptr<juce::Component> row (list.refreshComponentForRow (0, false, nullptr));
    ASSERT_NE (row, nullptr);
    // Releasing the pointer hands the old component back to the list, as the JUCE list box model
    // requires. Row 3 does not exist, so nothing comes back for it.
    EXPECT_EQ (list.refreshComponentForRow (3, false, row.release()), nullptr);

    list.selectedRowsChanged (0);
    EXPECT_EQ (list.getFirstSelectedItem(), list.getAudioItem (0));

    juce::Image image (juce::Image::ARGB, 100, 20, true);
    juce::Graphics g (image);
    // Nothing is compared here. Both calls just have to return, including the one for row 5, which
    // is past the end.
    list.paintListBoxItem (0, g, 100, 20, true);
    list.paintListBoxItem (5, g, 100, 20, true);
}

TEST (AudioItemLists, DestroyingAListWithClientsAndSoloedItemsIsClean)
{
    int deletions = 0;
    auto list = std::make_unique<CountingItemList>();
    auto items = addItems (*list, { "a", "b", "c" }, &deletions);
    items[1]->setSoloed (true);
    // The client outlives the list and refers both to it and to one of its items, so destroying
    // the list has to clear the client's item. Otherwise the client would keep a pointer to a
    // deleted object.
    AudioItemClient client (list.get());
    client.setItem (items[2], nullptr);

    list.reset();
    EXPECT_EQ (deletions, 3);
    EXPECT_EQ (client.getItem(), nullptr);
}

TEST (AudioItemLists, ItemsArePreparedWhileTheAudioLockIsFree)
{
    // Sets the flag through a scoped object, so it is reset even when a failed assertion leaves
    // the test early. It must exist before the items are made, since it is the default for them.
    struct Probe
    {
        Probe() { CountingAudioItem::probeByDefault = true; }
        ~Probe() { CountingAudioItem::probeByDefault = false; }
    } probe;

    VEXOHistory history;
    CountingItemList list, other;
    list.prepareToPlay (48000.0, 64);
    other.prepareToPlay (48000.0, 64);

    // Every item of both lists and of the trash: how often it was prepared, and how often under the lock.
    auto counts = [&] {
        int prepares = 0, underLock = 0;
        // The trash and both lists are summed together because the steps move items between them.
        // With one left out, a move would change the total without any prepare having happened.
        for (auto* l : { (ListReadInterface*) &list, (ListReadInterface*) &other, (ListReadInterface*) &history.getTrashList() })
            for (int i = 0; i < l->getNumItems(); ++i)
                if (auto* item = dynamic_cast<CountingAudioItem*> (l->getItem (i)))
                    prepares += item->prepares, underLock += item->preparesUnderLock;
        return std::make_pair (prepares, underLock);
    };

    auto items = addItems (list, { "a", "b" });
    auto outsider = addItem (other, "o");

    // The order matters: each undo or redo acts on the transaction of the step before. An item
    // coming into the list from outside, from the trash included, is prepared again, while leaving
    // it or moving within it prepares nothing.
    const struct
    {
        const char* what;
        std::function<void()> step;
        bool prepares;
    } steps[] = {
        { "add with history", [&] { history.beginNewTransaction ("add"); (new CountingAudioItem ("h"))->moveToList (&list, 0, &history); }, true },
        { "undo the add", [&] { history.undo(); }, false },
        { "redo the add", [&] { history.redo(); }, true },
        { "move from another list", [&] { history.beginNewTransaction ("move"); outsider->moveToList (&list, 1, &history); }, true },
        { "trash", [&] { history.beginNewTransaction ("remove"); items[0]->moveToTrash (&history); }, false },
        { "undo the trash", [&] { history.undo(); }, true },
        { "reorder", [&] { history.beginNewTransaction ("reorder"); items[1]->moveTo (0, &history); }, false },
        { "copy", [&] { history.beginNewTransaction ("copy"); items[1]->duplicateInto (nullptr, &history); }, true },
        { "new item", [&] { history.beginNewTransaction ("new"); list.createNewItem (&history); }, true },
        { "prepare the list", [&] { list.prepareToPlay (44100.0, 128); }, true },
    };

    for (const auto& s : steps)
    {
        const auto before = counts();
        s.step();
        const auto after = counts();
        // The count under the lock is a running total, so a single prepare under the lock also
        // fails each later step that still counts that item. The first step named is the one that
        // caused it.
        EXPECT_EQ (after.second, 0) << s.what;
        EXPECT_EQ (after.first > before.first, s.prepares) << s.what;
    }

    // A released list stays released through a reorder, and is prepared again by its owner.
    list.releaseResources();
    history.beginNewTransaction ("reorder");
    ASSERT_TRUE (items[0]->moveTo (list.getNumItems() - 1, &history));
    EXPECT_FALSE (items[0]->isPrepared());
    list.prepareToPlay (48000.0, 64);
    EXPECT_TRUE (items[0]->isPrepared());
    EXPECT_EQ (counts().second, 0);
}

TEST (AudioItemLists, OnlyPresetFilesOfTheItemTypeAreLoaded)
{
    TemporaryDataFolders::clear();
    const auto folder = TemporaryDataFolders::userRoot();

    VEXOHistory history;
    CountingItemList list;
    // With the factory this lenient, a file of the wrong type can be stopped only by the check
    // made when it is loaded.
    list.checkTags = false; // the factory would make an item of anything
    auto* saved = addItem (list, "saved");
    saved->setMuted (true);

    // A preset of an item is its element: tag, "type", content.
    std::unique_ptr<Preset> preset (saved->createPreset (nullptr, readmode::preset));
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->getTagName(), "audioitem");
    EXPECT_EQ (preset->getStringAttribute ("type"), "audioitem");
    EXPECT_EQ (preset->getStringAttribute ("name"), "saved");
    EXPECT_EQ (preset->getStringAttribute ("muted"), "1");

    const auto good = folder.getChildFile ("good.xml");
    ASSERT_TRUE (preset->writeTo (good));

    // A different tag, a tag that differs only in case, XML cut off in the middle, an empty file,
    // and a path that exists but is a folder. None of them may add an item.
    const struct
    {
        const char* name;
        const char* text; // null: a folder of that name
    } hostile[] = {
        { "scene.xml", "<eqscene name=\"foreign\"/>" },
        { "upper.xml", "<AudioItem name=\"case\"/>" },
        { "cut.xml", "<audioitem name=\"cut\"" },
        { "empty.xml", "" },
        { "folder.xml", nullptr },
    };

    std::vector<std::unique_ptr<SimpleTaggedItem>> tags;
    tags.push_back (std::make_unique<SimpleTaggedItem> ("audioitem", good.getFullPathName()));
    tags.push_back (std::make_unique<SimpleTaggedItem> ("audioitem", good.getFullPathName()));

    for (const auto& h : hostile)
    {
        const auto file = folder.getChildFile (h.name);
        if (h.text != nullptr)
            ASSERT_TRUE (file.replaceWithText (h.text));
        else
            ASSERT_TRUE (file.createDirectory());
        tags.push_back (std::make_unique<SimpleTaggedItem> ("audioitem", file.getFullPathName()));
    }

    DrovankTreeItemDragAndDropComponent drag;
    for (auto& t : tags)
        drag.addDraggedItem (t.get());
    drag.setHistory (&history);
    list.itemDropped (&drag);

    // The same preset twice: two items of equal content, and three distinct ids in the list.
    EXPECT_EQ (itemNames (list), "saved,saved,saved");
    EXPECT_TRUE (list.getAudioItem (1)->isMuted() && list.getAudioItem (2)->isMuted());
    EXPECT_NE (list.getAudioItem (1)->getId(), saved->getId());
    EXPECT_NE (list.getAudioItem (2)->getId(), saved->getId());
    EXPECT_NE (list.getAudioItem (1)->getId(), list.getAudioItem (2)->getId());

    // Each of the two loaded files is undone separately, so it takes two undos to get back to the
    // single saved item.
    ASSERT_TRUE (history.undo());
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (itemNames (list), "saved");
}

TEST (AudioItemLists, StateReadBesideALockedItemKeepsIdsDistinct)
{
    CountingItemList source;
    auto stored = addItems (source, { "x", "y" });
    juce::XmlElement state ("state");
    source.writeXml (state, readmode::hostState);

    VEXOHistory history;
    CountingItemList target;
    auto* kept = addItem (target, "kept");
    // Gives the locked item the id of the stored x, so that reading the state meets an id already
    // in use.
    kept->setId (stored[0]->getId());
    kept->getLockedParameter().setValue (1.0);

    // the stored item of the locked one's id is that item: read into it from a host state,
    // passed over by a preset; never a second item beside it
    target.readXml (state, readmode::hostState, &history);
    ASSERT_EQ (itemNames (target), "x,y");
    // Same object, new content: its name has become "x", yet the pointer is unchanged, so it was
    // read into and not replaced.
    EXPECT_EQ (target.getAudioItem (0), kept);
    EXPECT_EQ (target.getAudioItem (0)->getId(), stored[0]->getId()) << "the locked item keeps its id";
    EXPECT_EQ (target.getAudioItem (1)->getId(), stored[1]->getId()) << "an id nobody uses comes back";

    // The name is changed back first. If the preset read wrote into the locked item, the name
    // would turn into "x" again.
    kept->setName ("kept");
    target.readXml (state, readmode::preset, &history);
    EXPECT_EQ (itemNames (target), "kept,y");
    EXPECT_EQ (target.getAudioItem (0), kept);
}

TEST (AudioItemLists, ALockedItemReadFromItsOwnStateKeepsTheCount)
{
    for (const int mode : { readmode::hostState, readmode::preset })
    {
        for (const bool withHistory : { true, false })
        {
            SCOPED_TRACE (juce::String (mode) + (withHistory ? " with history" : " without"));
            VEXOHistory history;
            CountingItemList list;
            auto made = addItems (list, { "a", "b" });
            made[0]->getLockedParameter().setValue (1.0);

            juce::XmlElement state ("state");
            list.writeXml (state, mode);

            // The second round reads over the result of the first, so a locked item duplicated by
            // a read would show up as a growing count.
            for (int round = 0; round < 2; ++round)
            {
                list.readXml (state, mode, withHistory ? &history : nullptr);
                ASSERT_EQ (list.getNumItems(), 2) << itemNames (list);
                EXPECT_EQ (itemNames (list), "a,b");
                // Only the locked item is compared by pointer. The unlocked one may be replaced by
                // each read, so the old pointer to it must not be used.
                EXPECT_EQ (list.getAudioItem (0), made[0]);
                EXPECT_TRUE (list.getAudioItem (0)->isLocked());
            }

            // the undo of a read gives the list back as it was
            if (withHistory)
            {
                // A transaction of its own keeps the two earlier reads out of this undo.
                history.beginNewTransaction ("read");
                list.readXml (state, mode, &history);
                ASSERT_TRUE (history.undo());
                EXPECT_EQ (itemNames (list), "a,b");
            }
        }
    }
}

TEST (AudioItemLists, AHugeStoredListIsReadUpToTheCapInBoundedTime)
{
    juce::XmlElement state ("state");

    {
        CountingItemList one;
        addItem (one, "n");
        one.writeXml (state, readmode::hostState);
        auto* stored = state.getFirstChildElement();
        ASSERT_NE (stored, nullptr);
        auto* item = stored->getFirstChildElement();
        ASSERT_NE (item, nullptr);

        // the same id over and over, as a hostile state would have it
        for (int i = 1; i < 100000; ++i)
            stored->prependChildElement (new juce::XmlElement (*item));
    }

    for (const bool withHistory : { false, true })
    {
        VEXOHistory history;
        CountingItemList list;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        list.readXml (state, readmode::hostState, withHistory ? &history : nullptr);
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

        // Reading stops at the list's own cap, with or without a history.
        EXPECT_EQ (list.getNumItems(), list.getMaxNumItemsRead());
        EXPECT_LT (elapsed, 20000.0) << "a generous limit for a sanitized build";

        // A set drops duplicates, so its size equals the item count only if each repeated id was
        // replaced by a different one.
        std::set<juce::Uuid> ids;
        for (int i = 0; i < list.getNumItems(); ++i)
            ids.insert (list.getAudioItem (i)->getId());
        EXPECT_EQ ((int) ids.size(), list.getNumItems()) << "every item has its own id";
    }
}

//==============================================================================
TEST (AudioItemLists, AudioThreadNeverWalksAFreedOrTrashedItem)
{
    VEXOHistory history;
    CountingItemList list;
    list.prepareToPlay (48000.0, 64);
    addItems (list, { "a", "b", "c" });

    // Both are shared between the two threads and used outside the list's lock, so they have to be
    // atomic.
    std::atomic<bool> stop { false };
    std::atomic<long> walks { 0 };

    std::thread audio ([&] {
        while (! stop.load())
        {
            // The lock is held for the whole walk. An edit therefore has to take an item out of
            // the array under this same lock before the item can be freed.
            const juce::ScopedLock sl (list.getLock());

            for (auto* item : list.getProcessingArray())
                item->process();

            ++walks;
        }
    });

    // The fixed seed repeats the same sequence of random numbers in each run. How the two threads
    // interleave still varies.
    std::mt19937 random (1234);
    int made = 0;

    for (int step = 0; step < 3000; ++step)
    {
        const int count = list.getNumItems();
        // Uses the count taken at the start of the step, so it must be called before the step
        // changes the list. An empty list gives null, which also avoids a modulo by zero.
        auto pick = [&]() -> CountingAudioItem* {
            return count > 0 ? list.getTypedItem ((int) (random() % (unsigned) count)) : nullptr;
        };

        switch (random() % 11)
        {
            case 0:
                // The index runs from -1 to 2, where -1 appends, so items are added at the end as
                // well as near the front.
                history.beginNewTransaction ("add");
                (new CountingAudioItem ("n" + juce::String (made++)))->moveToList (&list, (int) (random() % 4) - 1, &history);
                break;
            case 1:
                if (auto* item = pick())
                {
                    history.beginNewTransaction ("remove");
                    item->moveToTrash (&history);
                }
                break;
            // There may be nothing to undo or redo at this point, so the result is ignored.
            case 2: history.undo(); break;
            case 3: history.redo(); break;
            case 4: if (auto* item = pick()) item->setMuted (! item->isMuted()); break;
            case 5: if (auto* item = pick()) item->setActive (! item->isActive()); break;
            case 6:
                if (auto* item = pick())
                {
                    history.beginNewTransaction ("move");
                    // The target runs from 0 to 3 and may lie past the end of a short list.
                    item->moveTo ((int) (random() % 4), &history);
                }
                break;
            case 7:
                if (auto* item = pick())
                {
                    history.beginNewTransaction ("copy");
                    item->duplicateInto (nullptr, &history);
                }
                break;
            case 8:
                // One time in eight this clears the history, which frees trashed items while the
                // other thread is walking. Otherwise it toggles a solo.
                if (random() % 8 == 0)
                    history.clearHistory();
                else if (auto* item = pick())
                    item->setSoloed (! item->isSoloed());
                break;
            case 9:
                // Flags of an item in the trash must not bring it back into the array.
                if (auto& trash = history.getTrashList(); trash.getNumItems() > 0)
                    if (auto* item = dynamic_cast<CountingAudioItem*> (trash.getItem ((int) (random() % (unsigned) trash.getNumItems()))))
                    {
                        item->setActive (! item->isActive());
                        item->setMuted (! item->isMuted());
                    }
                break;
            case 10:
                // Two separate picks can give the same item, in which case the step does nothing.
                // At least two items are needed for them to differ.
                if (auto* target = pick(); target != nullptr && count > 1)
                    if (auto* dragged = pick(); dragged != target)
                    {
                        // Declared before the drag component, so the tag outlives the component
                        // that refers to it. The same item is then dropped both directly and
                        // through its tag.
                        auto tag = tagFor (*dragged);
                        DrovankTreeItemDragAndDropComponent drag;
                        drag.addDraggedItem (dragged);
                        drag.addDraggedItem (tag.get());
                        drag.setHistory (&history);
                        target->itemDropped (&drag);
                    }
                break;
            default: break;
        }

        // Keeps the list short, so the walks stay quick, and also covers deletion without a
        // history while the other thread runs.
        if (list.getNumItems() > 40)
            list.deleteAllItems (nullptr);
    }

    // The flag has to be set before joining, or the loop would not end. Joining here also ensures
    // that the thread is gone before the list and the history it uses are destroyed.
    stop.store (true);
    audio.join();
    // Without at least one finished walk the test would have shown nothing about the two threads
    // together.
    EXPECT_GT (walks.load(), 0);

    // The processing array ends consistent with the flags.
    juce::StringArray expected;
    // Works out the expected names afresh from the flags, in list order, so an array that drifted
    // during the random edits would differ.
    for (auto* item : list.getTypedItems())
        if (item->isAudible() && item->isActive())
            expected.add (item->getName());
    EXPECT_EQ (processingNames (list), expected.joinIntoString (","));
}
} // namespace pallvenor
