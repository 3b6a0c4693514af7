/*
 * Drives the undo, redo and clear buttons of a MiniHistoryGUI strip over a real VEXOHistory and
 * checks button state, locking, the confirm question, layout and commands. A change enters the
 * history as a SetValue action on the fixture's Value, which counts its runs and how many of them
 * had the lock held. Clicks arrive as messages, so the tests pump the message loop after a click
 * before they look at the result. The question is answered through DialogSeam, whose handler is
 * set for the whole program and removed after each test.
 */
#include "common/TestSupport.h"
#include "editor/MiniHistoryGUI.h"
#include "object/HistorySource.h"
#include "object/ListItem.h"
#include "object/LockSource.h"
#include "object/OwnedList.h"
#include "object/VEXOHistory.h"
#include "services/DialogSeam.h"
#include "ui/IconButton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace pallvenor
{
namespace
{
using test::pumpMessages;
using test::pumpUntil;

/** A value that changes through the history; while it runs it notes whether the host's lock
    was held by the thread that changed it. */
struct Value
{
    int value = 0;
    std::atomic<int> lockedRuns { 0 }, runs { 0 };
    // Null switches the lock check off.
    juce::CriticalSection* lock = nullptr;
};

// Perform and undo are the same swap, so the calls must alternate. With value 0 and next 5,
// perform leaves value 5 and next 0; undo brings back 0 and 5, ready for a redo.
struct SetValue : public juce::UndoableAction
{
    SetValue (Value& v, int to) : target (v), next (to) {}

    bool perform() override { return swap(); }
    bool undo() override { return swap(); }

    bool swap()
    {
        ++target.runs;

        // another thread cannot take a lock this thread holds
        if (target.lock != nullptr)
        {
            bool free = true;
            // A juce::CriticalSection can be entered again by the thread that holds it, so trying
            // it on this thread would prove nothing. The join comes before free is read, which
            // lets free be a plain bool.
            std::thread probe ([&] { free = target.lock->tryEnter(); if (free) target.lock->exit(); });
            probe.join();

            if (! free)
                ++target.lockedRuns;
        }

        std::swap (target.value, next);
        return true;
    }

    Value& target;
    int next;
};

/** Counts how often it is deleted, to see the trash emptied. */
struct Counted : public ListItem, public SimpleNamableObject
{
    // The counter is written in the destructor, so it must outlive the object.
    explicit Counted (int& d) : deaths (d) {}
    ~Counted() override { ++deaths; }
    int& deaths;
};

struct Host : public juce::Component, public HistorySource, public LockSource
{
    Host() { setSize (300, 40); }
    VEXOHistory* getHistory() override { return &history; }
    juce::CriticalSection& getLock() override { return lock; }

    // Declared before history, so it is destroyed after the object that was given its address.
    juce::CriticalSection lock;
    VEXOHistory history { &lock };
};

struct MiniHistory : public ::testing::Test
{
    MiniHistory()
    {
        host.addAndMakeVisible (strip);
        strip.setBounds (0, 0, 100, 20);
        value.lock = &host.lock;
    }

    // Handlers capture locals of a test by reference and must not stay set once it has ended.
    ~MiniHistory() override { DialogSeam::setHandler ({}); }

    // Opening a transaction first makes the change an undo step of its own, and its name is what
    // the buttons show after "undo: " or "redo: ".
    void change (const juce::String& name, int to)
    {
        host.history.beginNewTransaction (name);
        host.history.perform (new SetValue (value, to));
        pumpMessages (50);
    }

    // Members are destroyed in reverse order: the strip before the history it shows, and the
    // history before the value its actions refer to.
    Value value;
    Host host;
    MiniHistoryGUI strip { host.history };
};

TEST_F (MiniHistory, ButtonsFollowTheHistoryWithTheNamesOfTheNextSteps)
{
    auto& undo = strip.getUndoButton();
    auto& redo = strip.getRedoButton();

    EXPECT_EQ (undo.getComponentID(), "UndoButton");
    EXPECT_EQ (redo.getComponentID(), "RedoButton");
    EXPECT_EQ (undo.getIconName(), "leftComic");
    EXPECT_EQ (redo.getIconName(), "rightComic");
    EXPECT_EQ (strip.getClearButton().getName(), "clear");

    // The rows form one continuous run, each starting from the state the row before it left.
    const struct
    {
        const char* step;
        bool undoEnabled, redoEnabled;
        const char* undoText;
        const char* redoText;
    } rows[] = {
        { "fresh", false, false, "undo: ", "redo: " },
        { "change preset", true, false, "undo: change preset", "redo: " },
        { "move band", true, false, "undo: move band", "redo: " },
        { "undo", true, true, "undo: change preset", "redo: move band" },
        { "undo", false, true, "undo: ", "redo: change preset" },
        { "redo", true, true, "undo: change preset", "redo: move band" },
    };

    int next = 1;

    for (const auto& row : rows)
    {
        const juce::String step (row.step);

        if (step == "undo")
            undo.triggerClick();
        else if (step == "redo")
            redo.triggerClick();
        else if (step != "fresh")
            change (step, next++);

        pumpMessages (50);
        EXPECT_EQ (undo.isEnabled(), row.undoEnabled) << row.step;
        EXPECT_EQ (redo.isEnabled(), row.redoEnabled) << row.step;
        EXPECT_EQ (undo.getButtonText(), row.undoText) << row.step;
        EXPECT_EQ (undo.getTooltip(), row.undoText) << row.step;
        EXPECT_EQ (redo.getButtonText(), row.redoText) << row.step;
        EXPECT_EQ (redo.getTooltip(), row.redoText) << row.step;
    }

    // The changes set 1 and 2, the two undos go back to 1 and 0, and the redo returns to 1.
    EXPECT_EQ (value.value, 1);
}

TEST_F (MiniHistory, UndoAndRedoRunUnderTheLockOfTheWindow)
{
    change ("change preset", 5);
    // change() has already run the action once, so only the difference from here counts: one run
    // for the undo and one for the redo.
    const int before = value.runs.load(), lockedBefore = value.lockedRuns.load();

    strip.getUndoButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return value.value == 0; }));
    strip.getRedoButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return value.value == 5; }));

    EXPECT_EQ (value.runs.load() - before, 2);
    EXPECT_EQ (value.lockedRuns.load() - lockedBefore, 2);
}

TEST_F (MiniHistory, ClearingAsksFirstAndOnlyYesForgetsHistoryAndTrash)
{
    change ("change preset", 1);
    change ("move band", 2);

    int deaths = 0;
    host.history.getTrashList().insertItem (new Counted (deaths), -1);

    juce::StringArray asked;
    bool answer = false;
    DialogSeam::Handler handler;
    handler.confirm = [&] (const juce::String& title, const juce::String& message, DialogSeam::ConfirmCallback done)
    {
        // processing goes on while the question is open
        EXPECT_TRUE (host.lock.tryEnter());
        host.lock.exit();
        asked.add (title + "|" + message);
        done (answer);
    };
    DialogSeam::setHandler (handler);

    strip.getClearButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return asked.size() == 1; }));
    EXPECT_EQ (asked[0], "clear history|after this you can not undo or redo anything! procceed?");
    EXPECT_TRUE (host.history.canUndo());
    EXPECT_EQ (host.history.getTrashList().getNumItems(), 1);
    EXPECT_EQ (deaths, 0);

    // The handler captured answer by reference, so this alone turns its next reply into a yes.
    answer = true;
    strip.getClearButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return asked.size() == 2; }));
    pumpMessages (50);
    EXPECT_FALSE (host.history.canUndo());
    EXPECT_FALSE (host.history.canRedo());
    EXPECT_EQ (host.history.getTrashList().getNumItems(), 0);
    EXPECT_EQ (deaths, 1);
    EXPECT_FALSE (strip.getUndoButton().isEnabled());
    EXPECT_FALSE (strip.getRedoButton().isEnabled());
}

TEST_F (MiniHistory, AStripGoneBeforeTheAnswerClearsNothing)
{
    change ("change preset", 1);
    DialogSeam::ConfirmCallback later;
    DialogSeam::Handler handler;
    // Keeps the callback instead of calling it, so the answer can come after the strip is gone.
    handler.confirm = [&] (const juce::String&, const juce::String&, DialogSeam::ConfirmCallback done) { later = done; };
    DialogSeam::setHandler (handler);

    auto doomed = std::make_unique<MiniHistoryGUI> (host.history);
    host.addAndMakeVisible (*doomed);
    doomed->getClearButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return later != nullptr; }));
    doomed.reset();
    // The answer is yes, so a step still left to undo shows that the deleted strip did not act on
    // it.
    later (true);
    EXPECT_TRUE (host.history.canUndo());
}

TEST_F (MiniHistory, UndoAndRedoSideBySideWhenWideElseRedoOnTop)
{
    // Halves are rounded down: at width 101 each button gets 101 / 2 = 50 and one column stays
    // free, and at height 41 each gets 20. The square 28 x 28 counts as not wide, so redo takes
    // the top 14 rows and undo starts at y 14.
    const struct
    {
        int w, h;
        juce::Rectangle<int> undo, redo;
    } rows[] = {
        { 100, 20, { 0, 0, 50, 20 }, { 50, 0, 50, 20 } },
        { 101, 20, { 0, 0, 50, 20 }, { 50, 0, 50, 20 } },
        { 20, 41, { 0, 20, 20, 20 }, { 0, 0, 20, 20 } },
        { 28, 28, { 0, 14, 28, 14 }, { 0, 0, 28, 14 } },
    };

    for (const auto& row : rows)
    {
        strip.setSize (row.w, row.h);
        EXPECT_EQ (strip.getUndoButton().getBounds(), row.undo) << row.w << "x" << row.h;
        EXPECT_EQ (strip.getRedoButton().getBounds(), row.redo) << row.w << "x" << row.h;
        // the clear button stays inside the strip, in the corner
        EXPECT_TRUE (strip.getLocalBounds().contains (strip.getClearButton().getBounds())) << row.w;
        // An empty rectangle within the strip would pass the check above as well.
        EXPECT_FALSE (strip.getClearButton().getBounds().isEmpty());
    }
}

TEST_F (MiniHistory, CommandsClickTheButtonsAndAreAlwaysEnabled)
{
    juce::Array<juce::CommandID> ids;
    strip.getAllCommands (ids);
    EXPECT_EQ (ids, juce::Array<juce::CommandID> (200, 201));
    EXPECT_EQ (strip.getNextCommandTarget(), nullptr);

    const struct
    {
        juce::CommandID id;
        const char* name;
        const char* description;
        const char* key;
    } rows[] = { { 200, "undo", "undo last action", "CTRL + Z" }, { 201, "redo", "redo last action", "CTRL + Y" } };

    for (const auto& row : rows)
    {
        juce::ApplicationCommandInfo info (row.id);
        strip.getCommandInfo (row.id, info);
        EXPECT_EQ (info.shortName, row.name);
        EXPECT_EQ (info.description, row.description);
        EXPECT_EQ (info.categoryName, "edit");
        // Nothing has been changed yet, so the commands are enabled even while there is nothing to
        // undo or redo.
        EXPECT_EQ ((info.flags & juce::ApplicationCommandInfo::isDisabled), 0) << row.name;
        ASSERT_EQ (info.defaultKeypresses.size(), 1);
        EXPECT_EQ (info.defaultKeypresses[0], juce::KeyPress::createFromDescription (row.key));
    }

    change ("change preset", 3);
    EXPECT_TRUE (strip.perform (juce::ApplicationCommandTarget::InvocationInfo (200)));
    ASSERT_TRUE (pumpUntil ([&] { return value.value == 0; }));
    EXPECT_TRUE (strip.perform (juce::ApplicationCommandTarget::InvocationInfo (201)));
    ASSERT_TRUE (pumpUntil ([&] { return value.value == 3; }));
    // An ID other than the two commands is refused.
    EXPECT_FALSE (strip.perform (juce::ApplicationCommandTarget::InvocationInfo (9)));
}
} // namespace
} // namespace pallvenor
