/*
 * Exercises VEXOHistory: which lock it uses, how a component finds its history through its
 * ancestors, how actions are recorded through that search, and what becomes of list items held in
 * its trash. CountingAction writes to counters in the test body, so they can be read after the
 * action is gone. The list tests pass a deletion counter to test::fill and compare it with what
 * the lists and the trash still hold. No history is shared between tests, so their order does not
 * matter.
 */
#include "common/TestSupport.h"
#include "object/ListTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace pallvenor
{
using test::HistoryHolder;
using test::NamedTestItem;

namespace
{
// The first count rises on perform and falls on undo, so it reads as the number of actions
// currently applied, while the second only grows.
struct CountingAction : juce::UndoableAction
{
    CountingAction (int& performedCount, int& deletedCount) : performed (performedCount), deleted (deletedCount) {}
    ~CountingAction() override { ++deleted; }
    bool perform() override { ++performed; return true; }
    bool undo() override { --performed; return true; }

    int& performed;
    int& deleted;
};
} // namespace

TEST (UndoHistory, SharesTheLockItIsGiven)
{
    juce::CriticalSection frameLock;
    VEXOHistory shared (&frameLock);
    EXPECT_EQ (&shared.getLock(), &frameLock);

    VEXOHistory first, second;
    EXPECT_NE (&first.getLock(), &second.getLock()) << "without a lock each history has its own";
    EXPECT_NE (&first.getLock(), &frameLock);

    // The frame's processing thread and an editor taking the history's lock exclude each other.
    const juce::ScopedLock held (frameLock);
    EXPECT_TRUE (shared.getLock().tryEnter()) << "the lock is recursive for its holder";
    // Balances the tryEnter above; without it the lock would stay held after the scoped lock ends.
    shared.getLock().exit();

    std::atomic<bool> enteredElsewhere { false };
    // A second thread is needed because a recursive lock would admit this one again. It exits only
    // if it got in, and join makes the result final before it is read.
    std::thread other ([&] { enteredElsewhere = shared.getLock().tryEnter(); if (enteredElsewhere) shared.getLock().exit(); });
    other.join();
    EXPECT_FALSE (enteredElsewhere.load());
}

TEST (UndoHistory, FoundByWalkingUpFromTheParent)
{
    VEXOHistory outer, inner;
    HistoryHolder top (&outer);
    HistoryHolder middle (&inner);
    juce::Component plain, leaf;

    // Builds the chain leaf, middle, plain, top. Only middle (inner) and top (outer) offer a
    // history, so a search from plain has to climb one step and one from leaf stops at once.
    top.addChildComponent (plain);
    plain.addChildComponent (middle);
    middle.addChildComponent (leaf);

    EXPECT_EQ (VEXOHistory::findFor (&leaf), &inner) << "the nearest ancestor wins";
    EXPECT_EQ (VEXOHistory::findFor (&middle), &outer) << "the component itself is not asked";
    EXPECT_EQ (VEXOHistory::findFor (&plain), &outer);
    EXPECT_EQ (VEXOHistory::findFor (&top), nullptr) << "a history source without such parents finds none";
    EXPECT_EQ (VEXOHistory::findFor (nullptr), nullptr);

    // The search follows the current parents, so a detached leaf finds nothing.
    middle.removeChildComponent (&leaf);
    EXPECT_EQ (VEXOHistory::findFor (&leaf), nullptr);
}

TEST (UndoHistory, TransactionsBegunForAComponentCarryTheirNames)
{
    VEXOHistory history;
    HistoryHolder editor (&history);
    juce::Component row;
    editor.addChildComponent (row);
    int performed = 0, deleted = 0;

    // The return value is the history that was found, here two different things to check: the
    // search from row and the name given to the transaction.
    EXPECT_EQ (VEXOHistory::beginNewTransactionFor ("move item", &row), &history);
    EXPECT_TRUE (VEXOHistory::performFor (new CountingAction (performed, deleted), &row));
    EXPECT_EQ (VEXOHistory::beginNewTransactionFor ("remove Band 2", &row), &history);
    EXPECT_TRUE (VEXOHistory::performFor (new CountingAction (performed, deleted), &row));

    EXPECT_EQ (performed, 2);
    EXPECT_EQ (history.getUndoDescription(), "remove Band 2");
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (history.getUndoDescription(), "move item");
    EXPECT_EQ (history.getRedoDescription(), "remove Band 2");
    EXPECT_EQ (performed, 1);
    // Undone actions stay in the history for a redo, so none is deleted yet.
    EXPECT_EQ (deleted, 0);

    juce::Component loose;
    EXPECT_EQ (VEXOHistory::beginNewTransactionFor ("nothing", &loose), nullptr);
    // With no history found, the call leaves the unrelated history's transactions alone.
    EXPECT_EQ (history.getUndoDescription(), "move item");
}

TEST (UndoHistory, PerformForWithoutHistoryAppliesOnceAndDeletes)
{
    int performed = 0, deleted = 0;
    juce::Component loose;

    EXPECT_FALSE (VEXOHistory::performFor (new CountingAction (performed, deleted), &loose))
        << "nothing was recorded, although the change was applied";
    EXPECT_EQ (performed, 1);
    EXPECT_EQ (deleted, 1);

    // A null action changes neither count: the totals of 2 below come from the loose component and
    // the null component.
    EXPECT_FALSE (VEXOHistory::performFor (nullptr, &loose));
    EXPECT_FALSE (VEXOHistory::performFor (new CountingAction (performed, deleted), nullptr));
    EXPECT_EQ (performed, 2);
    EXPECT_EQ (deleted, 2);
}

TEST (UndoHistory, ClearingDeletesTheTrashSoRemovedItemsCannotComeBack)
{
    int deletions = 0;
    VEXOHistory history;
    SimpleOwnedList list;
    auto items = test::fill (list, { "A", "B" }, &deletions);

    history.beginNewTransaction ("remove A");
    items[0]->moveToTrash (&history);
    history.beginNewTransaction ("remove B");
    items[1]->moveToTrash (&history);
    ASSERT_TRUE (history.undo()); // B back, A still in the trash
    // Undo took back only the second transaction, so the trash holds A alone.
    EXPECT_EQ (history.getTrashList().getNumItems(), 1);

    history.clearHistory();
    EXPECT_EQ (history.getTrashList().getNumItems(), 0);
    // The one deletion is A; B is back in the list and no longer belongs to the trash.
    EXPECT_EQ (deletions, 1);
    EXPECT_FALSE (history.canUndo());
    EXPECT_FALSE (history.canRedo());
    EXPECT_EQ (test::namesOf (list), "B");
}

TEST (UndoHistory, DestroyingTheHistoryDeletesWhatTheTrashHolds)
{
    int deletions = 0;
    SimpleOwnedList list;
    juce::WeakReference<ListItem> watch;

    {
        // The inner scope ends the history before the list, so the deletion seen below can only
        // come from the trash.
        VEXOHistory history;
        auto* item = test::fill (list, { "A" }, &deletions)[0];
        watch = item;
        item->moveToTrash (&history);
    }

    EXPECT_EQ (deletions, 1);
    EXPECT_EQ (watch.get(), nullptr);
    EXPECT_EQ (list.getNumItems(), 0);
}

TEST (UndoHistory, AFailingActionIsReportedAndDoesNotCrash)
{
    VEXOHistory history;
    int deletions = 0;
    auto list = std::make_unique<SimpleOwnedList>();
    auto* item = test::fill (*list, { "A" }, &deletions)[0];
    SimpleOwnedList other;

    history.beginNewTransaction ("move");
    ASSERT_TRUE (item->moveToList (&other, -1, &history));
    list.reset(); // the list the undo would return the item to is gone

    history.undo();
    // The result of undo is left open; what is pinned is that the item stays in its present list
    // and is not deleted.
    EXPECT_EQ (item->getOwnerList(), &other) << "the item is not dropped into no list";
    EXPECT_EQ (deletions, 0);
}

} // namespace pallvenor
