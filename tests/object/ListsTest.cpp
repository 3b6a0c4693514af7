/*
 * Exercises the list classes as a whole: items moving between owned lists with and without undo,
 * the listeners and selection that follow those moves, XML storage, the add and clear buttons, and
 * the readers that join, wrap or filter lists. Cases typically build lists with fill(), act on
 * them and compare the order as the comma-joined text from namesOf(). With a VEXOHistory, a
 * removed item goes to the history's trash list, so its pointer stays usable across undo and redo
 * until clearHistory(). Steps within a test build on one another, so moving or adding one changes
 * the strings expected further down. Declaration order matters too, because locals are destroyed
 * last first and a list deletes the items it still holds.
 */
#include "common/TestSupport.h"
#include "object/ListReaders.h"
#include "object/MoveListItem.h"
#include "object/ListTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace pallvenor
{
using test::fill;
using test::namesOf;
using test::NamedTestItem;
using test::NamedTestItemList;

namespace
{
// Turns notifications into text made of tag, sign and item name: "2-A" means that listener 2 was
// told of A's removal. Several listeners can share one log, which then also shows the order in
// which they were called.
struct RecordingListener : ListListener
{
    RecordingListener (juce::String tagToUse, juce::StringArray& logToUse) : tag (tagToUse), log (logToUse) {}

    void itemAdded (List*, ListItem* item) override
    {
        // The entry is written before onCall runs, so a listener that unregisters itself in its
        // callback has still left its trace.
        log.add (tag + "+" + (item != nullptr ? item->getName() : juce::String ("?")));
        if (onCall)
            onCall();
    }

    void itemRemoved (List*, ListItem* item) override
    {
        log.add (tag + "-" + (item != nullptr ? item->getName() : juce::String ("?")));
        if (onCall)
            onCall();
    }

    juce::String tag;
    // Held by reference, so the array has to outlive the listener.
    juce::StringArray& log;
    // Empty unless a test sets it; used to change the set of listeners in the middle of a
    // notification.
    std::function<void()> onCall;
};

using OnlyOthers = OwnedList<test::OtherTestItem>;

// Items that are not XmlAble are skipped, so positions in the result match list indices only when
// the whole list is stored items.
juce::StringArray idsOf (const ListReadInterface& list)
{
    juce::StringArray ids;

    for (int i = 0; i < list.getNumItems(); ++i)
        if (auto* stored = dynamic_cast<XmlAble*> (list.getItem (i)))
            ids.add (stored->getIdText());

    return ids;
}
} // namespace

//==============================================================================
// Undoable moves: each case moves one item, then undo must give back the exact earlier state
// (same objects, same ids, same owners) and redo the exact later one.
TEST (ListMoves, UndoAndRedoRestoreOrderOwnershipAndIds)
{
    struct Case
    {
        const char* what;
        // Receives the items in their starting order A to D, the first list, the second list and
        // the history. A false result stops the test; the two cases that move whole lists answer
        // true themselves.
        std::function<bool (std::vector<NamedTestItem*>&, SimpleOwnedList&, SimpleOwnedList&, VEXOHistory&)> move;
        const char* firstAfter;
        const char* secondAfter;
        const char* trashAfter;
    };

    // A target index counts places after the item has been taken out: B moved to 3 in A,B,C,D
    // first leaves A,C,D and then goes in at 3, giving A,C,D,B. Moving everything across keeps the
    // order, while deleting everything works from the end, so the trash reads D,C,B,A.
    const Case cases[] = {
        { "within, forwards", [] (auto& a, auto&, auto&, auto& h) { return a[1]->moveTo (3, &h); }, "A,C,D,B", "x,y", "" },
        { "within, backwards", [] (auto& a, auto&, auto&, auto& h) { return a[3]->moveTo (0, &h); }, "D,A,B,C", "x,y", "" },
        { "up", [] (auto& a, auto&, auto&, auto& h) { return a[2]->moveUp (&h); }, "A,C,B,D", "x,y", "" },
        { "down", [] (auto& a, auto&, auto&, auto& h) { return a[0]->moveDown (&h); }, "B,A,C,D", "x,y", "" },
        { "first up goes to the end", [] (auto& a, auto&, auto&, auto& h) { return a[0]->moveUp (&h); }, "B,C,D,A", "x,y", "" },
        { "across, at an index", [] (auto& a, auto&, auto& second, auto& h) { return a[2]->moveToList (&second, 1, &h); }, "A,B,D", "x,C,y", "" },
        { "across, appended", [] (auto& a, auto&, auto& second, auto& h) { return a[0]->moveToList (&second, -1, &h); }, "B,C,D", "x,y,A", "" },
        { "into the trash", [] (auto& a, auto&, auto&, auto& h) { return a[1]->moveToTrash (&h); }, "A,C,D", "x,y", "B" },
        { "all across", [] (auto&, auto& first, auto& second, auto& h) { first.moveAllItemsTo (&second, &h); return true; }, "", "x,y,A,B,C,D", "" },
        { "all deleted", [] (auto&, auto& first, auto&, auto& h) { first.deleteAllItems (&h); return true; }, "", "x,y", "D,C,B,A" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Declared before the lists and therefore destroyed after them, so the trash list still
        // exists while they go.
        VEXOHistory history;
        SimpleOwnedList first, second;
        auto items = fill (first, { "A", "B", "C", "D" });
        fill (second, { "x", "y" });
        const auto idsBefore = idsOf (first);

        // Groups whatever the case does into one transaction. The cases that move or delete all
        // four items need this, since a single undo() below has to bring every item back.
        history.beginNewTransaction ("move item");
        ASSERT_TRUE (c.move (items, first, second, history));
        EXPECT_EQ (namesOf (first), c.firstAfter);
        EXPECT_EQ (namesOf (second), c.secondAfter);
        EXPECT_EQ (namesOf (history.getTrashList()), c.trashAfter);

        // The second round shows that a redone move can be undone again, not just one that was
        // performed for the first time.
        for (int round = 0; round < 2; ++round)
        {
            ASSERT_TRUE (history.undo());
            EXPECT_EQ (namesOf (first), "A,B,C,D");
            EXPECT_EQ (namesOf (second), "x,y");
            EXPECT_EQ (history.getTrashList().getNumItems(), 0);
            EXPECT_EQ (idsOf (first), idsBefore);

            for (int i = 0; i < 4; ++i)
            {
                EXPECT_EQ (first.getItem (i), items[(size_t) i]) << "undo must bring back the same object";
                EXPECT_EQ (items[(size_t) i]->getOwnerList(), &first);
            }

            ASSERT_TRUE (history.redo());
            EXPECT_EQ (namesOf (first), c.firstAfter);
            EXPECT_EQ (namesOf (second), c.secondAfter);
            EXPECT_EQ (namesOf (history.getTrashList()), c.trashAfter);
        }

        // After the last redo the items are spread over the first list, the second list and the
        // trash. None may be without an owner; in the trash case B's owner is the trash list
        // itself.
        for (auto* item : items)
        {
            auto* owner = item->getOwnerList();
            ASSERT_NE (owner, nullptr);
            EXPECT_GE (owner->indexOf (item), 0) << "an item's owner holds it";
        }
    }
}

// Follows B from the list to the trash, back by undo and out again by redo. The deletion counter
// distinguishes an item that was merely moved away from one that was destroyed.
TEST (ListMoves, RemovalWithUndoKeepsTheSameObjectAliveInTheTrash)
{
    int deletions = 0;
    VEXOHistory history;
    SimpleOwnedList list;
    auto items = fill (list, { "A", "B", "C" }, &deletions);
    auto* b = items[1];
    const auto id = b->getIdText();
    juce::WeakReference<ListItem> watch (b);

    history.beginNewTransaction ("remove B");
    ASSERT_TRUE (b->moveToTrash (&history));
    EXPECT_EQ (b->trashWarnings, 1);
    EXPECT_EQ (b->getOwnerList(), &history.getTrashList());
    EXPECT_EQ (history.getTrashList().getItem (0), b);
    EXPECT_EQ (deletions, 0);
    // A size of one also shows that fill() left the active state alone, so the single entry comes
    // from the move to the trash.
    ASSERT_TRUE (b->activeStates.size() == 1 && ! b->activeStates.back()) << "a trashed item is deactivated";

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (watch.get(), b);
    EXPECT_EQ (list.getItem (1), b);
    EXPECT_EQ (b->getIdText(), id);
    EXPECT_EQ (b->getOwnerList(), &list);

    ASSERT_TRUE (history.redo());
    EXPECT_EQ (b->getOwnerList(), &history.getTrashList());

    // B sits in the trash after the redo, so clearing deletes it while A and C stay in their list.
    // From here b dangles, and only the weak reference and the counter can tell what became of it.
    history.clearHistory();
    EXPECT_EQ (deletions, 1);
    EXPECT_EQ (watch.get(), nullptr);
    EXPECT_EQ (history.getTrashList().getNumItems(), 0);
    EXPECT_FALSE (history.canUndo());
    EXPECT_EQ (namesOf (list), "A,C");
}

// Deleting runs from the end: C goes, locked B stays, A goes, so the trash reads C,A. Undo takes
// the moves back in reverse: A returns to index 0 in front of B, then C to index 2, which restores
// A,B,C.
TEST (ListMoves, DeleteAllWithHistoryLeavesLockedItemsAndOneUndoRestoresOrder)
{
    VEXOHistory history;
    SimpleOwnedList list;
    auto items = fill (list, { "A", "B", "C" });
    items[1]->locked = true;
    list.getSelection().addToSelection (items[0]);

    history.beginNewTransaction ("clear list");
    list.deleteAllItems (&history);
    EXPECT_EQ (namesOf (list), "B");
    EXPECT_EQ (namesOf (history.getTrashList()), "C,A") << "the last item goes first";
    EXPECT_EQ (list.getSelection().getNumSelected(), 0);

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (namesOf (list), "A,B,C");
    EXPECT_EQ (list.getItem (0), items[0]);
    EXPECT_EQ (list.getItem (2), items[2]);
}

// With no history there is no trash to keep the items, so B and C are destroyed at once and the
// counter reads 2. Their pointers in items dangle afterwards; only locked A may still be used.
TEST (ListMoves, DeleteAllWithoutHistoryDeletesWhatCanBeDeleted)
{
    int deletions = 0;
    SimpleOwnedList list;
    auto items = fill (list, { "A", "B", "C" }, &deletions);
    items[0]->locked = true;

    list.deleteAllItems (nullptr);
    EXPECT_EQ (deletions, 2);
    EXPECT_EQ (namesOf (list), "A");
    EXPECT_EQ (items[0]->getOwnerList(), &list);
}

// Undoing a creation moves the new item to the trash instead of deleting it, which is why made
// stays valid through undo and redo, and redo can put the very same object back.
TEST (ListMoves, CreatedItemUndoneSitsInTrashAndClearingDeletesIt)
{
    int deletions = 0;
    VEXOHistory history;
    NamedTestItemList list;
    list.deletions = &deletions;

    history.beginNewTransaction ("add item");
    auto* made = list.createNewItem (&history);
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (made->getOwnerList(), &list);

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (list.getNumItems(), 0);
    EXPECT_EQ (made->getOwnerList(), &history.getTrashList());

    ASSERT_TRUE (history.redo());
    EXPECT_EQ (list.getItem (0), made);

    // Clearing deletes only what is in the trash at that moment. The item has to be undone out of
    // the list first, or the counter would stay at 0.
    ASSERT_TRUE (history.undo());
    history.clearHistory();
    EXPECT_EQ (deletions, 1);
}

TEST (ListMoves, MovesWithoutHistory)
{
    SimpleOwnedList list;
    auto items = fill (list, { "A", "B", "C" });
    juce::StringArray log;
    RecordingListener listener ("L", log);
    list.addListListener (&listener);

    EXPECT_TRUE (items[1]->moveToList (&list, 1, nullptr));
    EXPECT_EQ (namesOf (list), "A,B,C");
    EXPECT_TRUE (log.isEmpty()) << "a move to the item's own place is no move";
    // The one entry stems from fill(), so the move to its own index did not call the hook again.
    EXPECT_TRUE (items[1]->reportedOwners.size() == 1);

    // Taking A out leaves B,C, and index 2 is then the end, hence B,C,A. Listeners see a move
    // within one list as a removal followed by an insertion.
    EXPECT_TRUE (items[0]->moveToList (&list, 2, nullptr));
    EXPECT_EQ (namesOf (list), "B,C,A");
    EXPECT_EQ (log.joinIntoString (" "), "L-A L+A");

    EXPECT_FALSE (items[0]->moveTo (0, nullptr)) << "moveTo needs a history";
    EXPECT_EQ (namesOf (list), "B,C,A");

    // A null destination detaches the item and leaves it without an owner, so the test has to
    // delete it at the end.
    EXPECT_TRUE (items[0]->moveToList (nullptr, -1, nullptr));
    EXPECT_EQ (items[0]->getOwnerList(), nullptr);
    EXPECT_EQ (namesOf (list), "B,C");
    // The listener was declared after the list and is destroyed before it, while the list still
    // holds B and C, so it is unregistered here.
    list.removeListListener (&listener);
    delete items[0];
}

// Moving the first item up wraps to the end, which in a list of one is index 0 again. Both calls
// still answer true, so staying put counts as success.
TEST (ListMoves, TheOnlyItemMovedUpOrDownStaysPut)
{
    VEXOHistory history;
    SimpleOwnedList list;
    auto items = fill (list, { "A" });

    EXPECT_TRUE (items[0]->moveUp (&history));
    EXPECT_TRUE (items[0]->moveDown (&history));
    EXPECT_EQ (namesOf (list), "A");
    EXPECT_EQ (items[0]->getIndex(), 0);
}

// OnlyOthers takes OtherTestItem, and these items are of its base class, so it refuses them. The
// refusal has to come before the item leaves its old list, both on the direct path and on the one
// through the history; otherwise the item would end up in no list.
TEST (ListMoves, ListThatRefusesTheItemLeavesItWhereItWas)
{
    VEXOHistory history;
    SimpleOwnedList list;
    OnlyOthers others;
    auto items = fill (list, { "A", "B" });

    EXPECT_FALSE (items[0]->moveToList (&others, -1, nullptr));
    EXPECT_EQ (items[0]->getOwnerList(), &list);
    EXPECT_EQ (namesOf (list), "A,B");

    history.beginNewTransaction ("move");
    EXPECT_FALSE (items[1]->moveToList (&others, -1, &history));
    EXPECT_EQ (items[1]->getOwnerList(), &list);
    EXPECT_FALSE (history.canUndo()) << "a refused move records nothing";
}

// Drives MoveListItem by hand instead of through the history, so that a target, an item or a
// source list can be destroyed between perform() and undo(). Each block expects false, not a
// crash, once the object it needs is gone.
TEST (ListMoves, ActionsHoldTheirTargetsWeaklyAndFailWhenTheyAreGone)
{
    VEXOHistory history;
    SimpleOwnedList list;
    auto items = fill (list, { "A", "B" });

    {
        // The destination vanished before the move could be redone.
        auto target = std::make_unique<SimpleOwnedList>();
        MoveListItem move (items[0], target.get(), &history, -1);
        ASSERT_TRUE (move.perform());
        // The undo must precede the reset: a list deletes what it holds, so A has to be back in
        // its first list before the target goes.
        ASSERT_TRUE (move.undo());
        target.reset();
        EXPECT_FALSE (move.perform());
        EXPECT_EQ (items[0]->getOwnerList(), &list);
    }

    {
        // The item itself vanished.
        SimpleOwnedList other;
        MoveListItem move (items[1], &other, &history, -1);
        ASSERT_TRUE (move.perform());
        delete items[1];
        EXPECT_EQ (other.getNumItems(), 0) << "a deleted item leaves its list";
        EXPECT_FALSE (move.undo());
        EXPECT_FALSE (move.perform());
    }

    {
        // The source list vanished: undo must not leave the item in no list.
        auto source = std::make_unique<SimpleOwnedList>();
        auto* item = fill (*source, { "C" })[0];
        MoveListItem move (item, &list, &history, -1);
        // C now belongs to list, so destroying the source leaves it alive. The failed undo must
        // keep it there, where list will delete it in the end.
        ASSERT_TRUE (move.perform());
        source.reset();
        EXPECT_FALSE (move.undo());
        EXPECT_EQ (item->getOwnerList(), &list);
    }
}

TEST (ListMoves, HooksAreCalledAroundUndoableMoves)
{
    VEXOHistory history;
    SimpleOwnedList list, other;
    auto* a = fill (list, { "A" })[0];

    a->moveToList (&other, -1, &history);
    // Exactly one announcement: the move without undo inside fill() made none. That move did
    // report its new owner, so reportedOwners is checked by its last entry rather than its size.
    ASSERT_EQ (a->announcedOwners.size(), 1u);
    EXPECT_EQ (a->announcedOwners[0], &other);
    EXPECT_EQ (a->reportedOwners.back(), &other);
    EXPECT_EQ (a->trashWarnings, 0);

    a->moveToTrash (&history);
    EXPECT_EQ (a->trashWarnings, 1);
    EXPECT_EQ (a->reportedOwners.back(), &history.getTrashList());

    juce::UndoManager plain;
    EXPECT_FALSE (a->moveToTrash (&plain)) << "an undo manager without a trash cannot keep the item";
    EXPECT_FALSE (a->moveToTrash (nullptr));
}

// The item inherits from both ListItem and SimpleNamableObject. Setting the name through one side
// and reading it through the other shows that they share one name, and the equal addresses at the
// end of both cast paths show a single ChangeBroadcaster. With two of them, a listener registered
// through one side would miss changes sent through the other.
TEST (ListItemTest, AnItemNamedThroughSimpleNamableObjectHasOneNameAndOneBroadcaster)
{
    struct Named : ListItem, SimpleNamableObject
    {
    };

    Named item;
    item.setName ("Band 1", false);
    NamableObject& asItem = static_cast<ListItem&> (item);
    EXPECT_EQ (asItem.getName(), "Band 1");
    asItem.setName ("Band 2");
    EXPECT_EQ (item.getName(), "Band 2");
    EXPECT_EQ (static_cast<juce::ChangeBroadcaster*> (static_cast<ListItem*> (&item)),
               static_cast<juce::ChangeBroadcaster*> (static_cast<SimpleNamableObject*> (&item)));

    SimpleOwnedList list;
    auto* owned = new Named();
    owned->setName ("x", false);
    owned->moveToList (&list, -1, nullptr);
    EXPECT_EQ (namesOf (list), "x");
}

//==============================================================================
TEST (OwnedListTest, InsertAndRemoveNotifyListenersLastToFirst)
{
    SimpleOwnedList list;
    OnlyOthers others;
    juce::StringArray log;
    // The same three listeners are added to both lists and share one log, which does not say which
    // list called. It is therefore cleared between the steps.
    RecordingListener first ("1", log), second ("2", log), third ("3", log);

    for (auto* l : { &first, &second, &third })
    {
        list.addListListener (l);
        others.addListListener (l);
    }

    // This item lives on the stack, so no list may be left to delete it; it is put in and taken
    // out directly instead of being handed over with moveToList().
    NamedTestItem a ("A");
    list.insertItem (&a, -1);
    list.insertItem (&a, 0);
    EXPECT_EQ (list.getNumItems(), 1) << "an item already present is not inserted again";
    // Two calls give six entries: listeners are told of an insertion even if the item was already
    // there. The list of another kind below reports likewise, though it took nothing, so
    // itemAdded() is no proof that a list grew.
    EXPECT_EQ (log.joinIntoString (" "), "3+A 2+A 1+A 3+A 2+A 1+A");

    log.clear();
    others.insertItem (&a, -1);
    EXPECT_EQ (others.getNumItems(), 0) << "a list of another kind takes nothing";
    EXPECT_EQ (log.joinIntoString (" "), "3+A 2+A 1+A");

    log.clear();
    list.removeItem (&a);
    EXPECT_EQ (list.getNumItems(), 0);
    EXPECT_EQ (log.joinIntoString (" "), "3-A 2-A 1-A");

    EXPECT_EQ (list.indexOf (&a), -1);
    EXPECT_EQ (others.indexOf (&a), -1);
    EXPECT_EQ (list.indexOf (nullptr), -1);
    EXPECT_EQ (list.getItem (-1), nullptr);
    EXPECT_EQ (list.getItem (0), nullptr);
}

TEST (OwnedListTest, ListenersMayRemoveThemselvesAndOthersDuringTheCall)
{
    SimpleOwnedList list;
    juce::StringArray log;
    RecordingListener first ("1", log), second ("2", log), third ("3", log);
    list.addListListener (&first);
    list.addListListener (&second);
    list.addListListener (&third);

    // Calls run 3, 2, 1. The third listener logs its entry, then removes itself and the first, so
    // the second must still be reached and the first must not. The later removal of A is heard by
    // the second alone.
    third.onCall = [&] { list.removeListListener (&third); list.removeListListener (&first); };

    auto* a = fill (list, { "A" })[0];
    EXPECT_EQ (log.joinIntoString (" "), "3+A 2+A");

    log.clear();
    a->moveToList (nullptr, -1, nullptr);
    EXPECT_EQ (log.joinIntoString (" "), "2-A");
    delete a;
}

TEST (OwnedListTest, RemovedItemLeavesTheSelectionButAMoveInPlaceKeepsIt)
{
    VEXOHistory history;
    SimpleOwnedList list;
    auto items = fill (list, { "A", "B", "C" });
    list.getSelection().addToSelection (items[0]);
    list.getSelection().addToSelection (items[2]);

    // A goes from index 0 to 2 but keeps its owner, so it stays selected. C really leaves the list
    // below and must drop out, which leaves one selected item at the end.
    items[0]->moveTo (2, &history);
    EXPECT_TRUE (items[0]->isSelected());

    items[2]->moveToTrash (&history);
    EXPECT_FALSE (list.getSelection().isSelected (items[2]));
    EXPECT_FALSE (items[2]->isSelected());

    history.clearHistory(); // deletes C; the selection must not hold it
    EXPECT_EQ (list.getSelection().getNumSelected(), 1);
}

TEST (OwnedListTest, DestroyingAListDeletesItsItemsLastFirst)
{
    juce::StringArray order;

    // The name lives in the base class, which is still intact while this destructor runs, so
    // getName() can be logged here. The log is declared outside the inner block because it has to
    // survive the list.
    struct Tracking : NamedTestItem
    {
        Tracking (const juce::String& n, juce::StringArray& log) : NamedTestItem (n), deaths (log) {}
        ~Tracking() override { deaths.add (getName()); }
        juce::StringArray& deaths;
    };

    juce::WeakReference<ListItem> watch;
    {
        SimpleOwnedList list;

        for (auto n : { "A", "B", "C" })
            (new Tracking (n, order))->moveToList (&list, -1, nullptr);

        watch = list.getItem (1);
    }

    EXPECT_EQ (order.joinIntoString (","), "C,B,A");
    EXPECT_EQ (watch.get(), nullptr);
}

TEST (OwnedListTest, NeighboursAndPositions)
{
    SimpleOwnedList list;
    auto items = fill (list, { "A", "B", "C" });
    // Belongs to no list: its neighbours are null even with wrapping, its index is -1 and it
    // counts as not selected.
    NamedTestItem loose ("loose");

    EXPECT_EQ (items[0]->getNext(), items[1]);
    EXPECT_EQ (items[2]->getNext(), nullptr);
    EXPECT_EQ (items[2]->getNextWrapped(), items[0]);
    EXPECT_EQ (items[0]->getPreviousWrapped(), items[2]);
    EXPECT_EQ (loose.getNext(), nullptr);
    EXPECT_EQ (loose.getNextWrapped(), nullptr);
    EXPECT_EQ (loose.getPreviousWrapped(), nullptr);
    EXPECT_EQ (loose.getIndex(), -1);
    EXPECT_FALSE (loose.isSelected());

    EXPECT_LT (items[0]->comparePosition (*items[2]), 0);
    EXPECT_GT (items[2]->comparePosition (*items[1]), 0);
    // Agrees with the difference of the two indices: 1 for B minus -1 for the item without a list
    // gives 2.
    EXPECT_EQ (items[1]->comparePosition (loose), 2);
    EXPECT_EQ (list.getLastItem(), items[2]);
    EXPECT_EQ (list.getAllItems().size(), 3);
    EXPECT_EQ (list.createItemComponent (7), nullptr);
}

TEST (OwnedListTest, RowsPaintRedWhenSelectedWithABlackBottomLine)
{
    // The list stays empty, so painting row 0 has to work without an item behind it.
    SimpleOwnedList list;
    juce::Image image (juce::Image::ARGB, 10, 4, true);

    {
        juce::Graphics g (image);
        list.paintListBoxItem (0, g, 10, 4, true);
    }

    // The row is 4 pixels high, so y = 0 shows the background and y = 3 the bottom line. The
    // Graphics object ended with its block, so drawing is finished before pixels are read.
    EXPECT_EQ (image.getPixelAt (5, 0).getARGB(), 0xffff0000u);
    EXPECT_EQ (image.getPixelAt (5, 3).getARGB(), 0xff000000u);

    // Makes the image transparent again, so that the alpha of 0 checked below proves an unselected
    // row paints no background; leftover red would hide that.
    image.clear (image.getBounds());
    {
        juce::Graphics g (image);
        list.paintListBoxItem (0, g, 10, 4, false);
    }

    EXPECT_EQ (image.getPixelAt (5, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (0, 3).getARGB(), 0xff000000u);
    EXPECT_EQ (image.getPixelAt (9, 3).getARGB(), 0xff000000u);
}

//==============================================================================
TEST (XmlAbleListTest, WritesOneChildPerItemAndReadsThemBackInModeZero)
{
    NamedTestItemList list;
    fill (list, { "A", "B", "C" });

    juce::XmlElement root ("root");
    list.writeXml (root, 1);

    auto* element = root.getChildElement (0);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), "namedtestitemlist");
    EXPECT_EQ (element->getNumChildElements(), 3);

    for (int i = 0; i < 3; ++i)
    {
        auto* child = element->getChildElement (i);
        EXPECT_EQ (child->getTagName(), "namedtestitem");
        EXPECT_EQ (child->getStringAttribute ("type"), "namedtestitem");
        EXPECT_EQ (child->getStringAttribute ("id"), dynamic_cast<XmlAble*> (list.getItem (i))->getIdText());
        EXPECT_EQ (child->getStringAttribute ("name"), list.getItem (i)->getName());
    }

    // The root owns the added child. When the copy is read, createItem() answers null for this tag
    // and the list has to carry on without an item.
    element->addChildElement (new juce::XmlElement ("foreign"));

    NamedTestItemList copy;
    // The list is read in mode 1, yet its items are to be read in mode 0. Their lastReadMode
    // starts at -1, so the 0 checked below can only come from an actual read.
    copy.readXml (root, 1, nullptr);
    EXPECT_EQ (namesOf (copy), "A,B,C") << "foreign children make no item";

    for (int i = 0; i < copy.getNumItems(); ++i)
        EXPECT_EQ (dynamic_cast<NamedTestItem*> (copy.getItem (i))->lastReadMode, 0);
}

TEST (XmlAbleListTest, ItemsReadWithAHistoryCanBeUndone)
{
    VEXOHistory history;
    NamedTestItemList list;
    auto xml = test::parseXml (R"(<namedtestitem type="namedtestitem" name="Z"/>)");

    history.beginNewTransaction ("paste");
    // Called directly, this passes the given mode on to the item, so lastReadMode is 1 here,
    // unlike the 0 that items get when a whole list is read.
    auto* item = list.createItemFromXml (&history, xml.get(), 1);
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->getName(), "Z");
    EXPECT_EQ (item->lastReadMode, 1);

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (list.getNumItems(), 0);
    EXPECT_EQ (item->getOwnerList(), &history.getTrashList());
    ASSERT_TRUE (history.redo());
    EXPECT_EQ (list.getItem (0), item);

    auto foreign = test::parseXml ("<other/>");
    EXPECT_EQ (list.createItemFromXml (&history, foreign.get(), 0), nullptr);
}

TEST (XmlAbleListTest, DroppedItemMovedOrCopiedIntoAnotherListUndoesExactly)
{
    VEXOHistory history;
    NamedTestItemList from, to;
    auto items = fill (from, { "A", "B" });
    fill (to, { "x" });
    const auto movedId = items[0]->getIdText();

    // A drop that moves: the same object goes to the end of the target.
    history.beginNewTransaction ("move");
    ASSERT_TRUE (items[0]->moveToList (&to, -1, &history));
    EXPECT_EQ (namesOf (to), "x,A");
    EXPECT_EQ (items[0]->getIdText(), movedId);

    // A drop that copies: a new item made from the dragged one's stored content.
    juce::XmlElement dragged ("drag");
    // The item is written as a child of a wrapper element, so child 0 is the item itself. That XML
    // carries B's id, but the item made from it has to get an id of its own, as B still exists.
    items[1]->writeXml (dragged, 1);
    // A second transaction keeps the copy apart from the move: the first undo takes away only the
    // copy, the next one returns A to index 0 of its old list.
    history.beginNewTransaction ("copy");
    auto* copy = to.createItemFromXml (&history, dragged.getChildElement (0), 1);
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (namesOf (to), "x,A,B");
    EXPECT_EQ (namesOf (from), "B");
    EXPECT_NE (copy->getIdText(), items[1]->getIdText()) << "a copy is a new object with its own id";

    EXPECT_EQ (history.getUndoDescription(), "copy");
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (namesOf (to), "x,A");
    EXPECT_EQ (history.getUndoDescription(), "move");
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (namesOf (to), "x");
    EXPECT_EQ (namesOf (from), "A,B");
    EXPECT_EQ (from.getItem (0), items[0]);
    EXPECT_EQ (items[0]->getIdText(), movedId);
}

//==============================================================================
TEST (ListButtons, AddAndClearNameTheirTransactions)
{
    VEXOHistory history;
    // The button listeners receive nothing but the clicked button, so the history has to be found
    // from there. The buttons are therefore children of a component that answers one.
    test::HistoryHolder holder (&history);
    juce::TextButton add, clear;
    holder.addAndMakeVisible (add);
    holder.addAndMakeVisible (clear);

    NamedTestItemList list;
    list.getAddButtonListener().buttonClicked (&add);
    list.getAddButtonListener().buttonClicked (&add);
    EXPECT_EQ (list.getNumItems(), 2);
    EXPECT_EQ (history.getUndoDescription(), "add item");

    list.getClearButtonListener().buttonClicked (&clear);
    EXPECT_EQ (list.getNumItems(), 0);
    EXPECT_EQ (history.getUndoDescription(), "clear list");
    EXPECT_EQ (history.getTrashList().getNumItems(), 2);

    // The first undo reverts the clearing and brings back both items; the second reverts only the
    // later of the two additions, leaving one.
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (list.getNumItems(), 2);
    EXPECT_EQ (history.getUndoDescription(), "add item");
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (list.getNumItems(), 1) << "each click is its own transaction";

    // Outside an editor with a history the buttons still work, without undo.
    juce::TextButton loose;
    list.getAddButtonListener().buttonClicked (&loose);
    EXPECT_EQ (list.getNumItems(), 2);
}

//==============================================================================
TEST (ListReaders, AggregatedReaderConcatenatesLastAddedMemberFirst)
{
    SimpleOwnedList first, second;
    fill (first, { "A", "B" });
    fill (second, { "x", "y", "z" });
    NamedTestItem absent ("absent");

    // The list added last comes first: x,y,z take indices 0 to 2 and A,B take 3 and 4. B is
    // therefore found at 4, and index 5 is past the end.
    AggregatedListReader reader;
    reader.addList (&first);
    reader.addList (&second);
    EXPECT_EQ (reader.getNumLists(), 2);
    EXPECT_EQ (reader.getNumItems(), 5);
    EXPECT_EQ (namesOf (reader), "x,y,z,A,B");
    EXPECT_EQ (reader.indexOf (first.getItem (1)), 4);
    EXPECT_EQ (reader.indexOf (&absent), -1);
    EXPECT_EQ (reader.getItem (5), nullptr);
    EXPECT_EQ (reader.getItem (-1), nullptr);

    reader.removeList (&second);
    EXPECT_EQ (namesOf (reader), "A,B");
}

TEST (ListReaders, AggregatedOwnedReaderFollowsItsLists)
{
    auto first = std::make_unique<SimpleOwnedList>();
    SimpleOwnedList second;
    // The first list and the reader are held by pointers so that the test can destroy each while
    // the other lists live on.
    auto reader = std::make_unique<AggregatedOwnedListReader>();
    reader->addOwnedList (first.get());
    reader->addOwnedList (&second);

    auto* a = fill (*first, { "A" })[0];
    auto* b = fill (second, { "B" })[0];
    EXPECT_TRUE (reader->getSelection().isSelected (b));
    EXPECT_FALSE (reader->getSelection().isSelected (a)) << "a new item becomes the only selected one";

    // B leaves one member list and enters another. Whatever the removal does to the selection, the
    // arrival must leave B selected. The reader lists the second, now empty, list first, so A,B
    // comes entirely from the first.
    b->moveToList (first.get(), -1, nullptr);
    EXPECT_TRUE (reader->getSelection().isSelected (b));
    EXPECT_EQ (namesOf (*reader), "A,B");

    a->moveToList (&second, -1, nullptr);
    a->moveToList (nullptr, -1, nullptr);
    EXPECT_FALSE (reader->getSelection().isSelected (a)) << "a removed item is deselected";
    delete a;

    // B moved into this list earlier and is deleted with it. As A was already taken out of the
    // second list, the reader has nothing left.
    first.reset(); // a member destroyed before the reader drops out
    EXPECT_EQ (reader->getNumItems(), 0);
    EXPECT_EQ (reader->getItem (0), nullptr);

    reader.reset(); // and the reader destroyed before a member unregisters from it
    // Adding an item notifies the list's listeners, so this would call into the destroyed reader
    // if it were still registered.
    fill (second, { "C" });
    EXPECT_EQ (namesOf (second), "C");
}

TEST (ListReaders, RemovingAllListsStopsListening)
{
    SimpleOwnedList list;
    AggregatedOwnedListReader reader;
    AggregatedListReader plainMember;
    reader.addOwnedList (&list);
    // A member that is not an owned list, so removeAllLists() has to cope with both kinds.
    reader.addList (&plainMember);

    reader.removeAllLists();
    EXPECT_EQ (reader.getNumLists(), 0);

    // A reader that still listened would select the new item, so an empty selection shows that it
    // has stopped.
    fill (list, { "A" });
    EXPECT_EQ (reader.getSelection().getNumSelected(), 0);
}

TEST (ListReaders, ArrayWrapperAnswersNullOutOfRangeAndBorrowsTheSourceSelection)
{
    auto source = std::make_unique<SimpleOwnedList>();
    auto items = fill (*source, { "A", "B" });
    ListReadInterfaceArrayWrapper wrapper (source.get());

    wrapper.setItems ({ items[1], items[0] });
    EXPECT_EQ (namesOf (wrapper), "B,A");
    EXPECT_EQ (wrapper.getItem (2), nullptr);
    EXPECT_EQ (wrapper.getItem (-1), nullptr);
    EXPECT_EQ (wrapper.indexOf (items[0]), 1);
    auto* sourceSelection = &source->getSelection();
    EXPECT_EQ (&wrapper.getSelection(), sourceSelection);

    // The source deletes A and B when it goes, so the wrapper gives them up first. The selection
    // address saved above is only compared afterwards, never followed.
    wrapper.setItems ({});
    source.reset();
    EXPECT_NE (&wrapper.getSelection(), sourceSelection) << "without its source the wrapper uses its own selection";
    EXPECT_EQ (wrapper.getSelection().getNumSelected(), 0);
}

TEST (ListReaders, TextFilterMatchesByFilterTextIgnoringCase)
{
    // Its filter text differs from its name, so a match on "bus" can only come from
    // getFilterText().
    struct Reference : NamedTestItem, TextFilterableItem
    {
        using NamedTestItem::NamedTestItem;
        juce::String getFilterText() const override { return instanceName; }
        juce::String instanceName;
    };

    Reference r ("ref");
    r.instanceName = "Mix Bus EQ";
    NamedTestItem plain ("Mix Bus EQ");

    juce::TextEditor editor;
    TextEditorListItemFilter filter;
    // An empty filter lets everything through, even null and items without filter text; both are
    // rejected as soon as there is text to look for.
    EXPECT_TRUE (filter.matches (&r));
    EXPECT_TRUE (filter.matches (&plain));
    EXPECT_TRUE (filter.matches (nullptr));

    // The false argument suppresses the editor's change message, so the filter is told by calling
    // its callback directly.
    editor.setText ("bus", false);
    filter.textEditorTextChanged (editor);
    EXPECT_EQ (filter.getFilterText(), "bus");
    EXPECT_TRUE (filter.matches (&r));
    EXPECT_FALSE (filter.matches (&plain)) << "an item without filter text never matches";
    EXPECT_FALSE (filter.matches (nullptr));

    editor.setText ("drums", false);
    filter.textEditorTextChanged (editor);
    EXPECT_FALSE (filter.matches (&r));
}

} // namespace pallvenor
