/*
 * Checks what a parameter does when its value changes: who is told, in which order and on which
 * thread, and what undo records. Small logging helpers write into one shared list, so the order of
 * calls across different kinds of observer can be compared as a whole. Parameter listeners run
 * inside setValue, while change listeners and changes from the audio thread need the message queue
 * to be pumped first. Several cases destroy a parameter while an undo action or an open menu still
 * refers to it, and expect that to have no effect.
 */
#include "common/TestSupport.h"
#include "parameters/ParameterKinds.h"
#include "parameters/ParameterUndo.h"
#include "services/MenuSeam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace pallvenor;

namespace
{
using Log = std::vector<std::string>;

// Logs through a reference that is bound after the base constructor has finished. A valueChanged
// call made during that constructor reaches the base version, not this override, so construction
// leaves the log untouched.
struct LoggingParameter : public SimpleParameter
{
    LoggingParameter (Log& l, double min = 0.0, double max = 10.0, double def = 0.0)
        : SimpleParameter ("gain", min, max, def), log (l) {}

    void valueChanged (double x) override
    {
        // The base version must still run, since it keeps the float copy up to date, and the audio
        // thread test reads that copy through this class.
        SimpleParameter::valueChanged (x);
        log.push_back ("valueChanged");
    }

    Log& log;
};

// Besides its place in the order, it keeps the value and undo manager seen at the last call, so a
// test can tell that the new value was already stored when the listener ran.
struct LoggingListener : public ParameterListener
{
    LoggingListener (Log& l, std::string n) : log (l), name (std::move (n)) {}
    void parameterChanged (Parameter* p, juce::UndoManager* um) override
    {
        log.push_back ("listener " + name);
        lastValue = p->getValue();
        lastHistory = um;
        ++calls;
    }
    Log& log;
    std::string name;
    double lastValue = 0;
    juce::UndoManager* lastHistory = nullptr;
    int calls = 0;
};

struct LoggingWatcher : public ModulationValueWatcher
{
    LoggingWatcher (Log& l, std::string n) : log (l), name (std::move (n)) {}
    void targetValueChanged (ModulationTarget&) override { log.push_back ("watcher " + name); }
    Log& log;
    std::string name;
};

struct LoggingRecalculator : public ParamaterRecalculator
{
    explicit LoggingRecalculator (Log& l) : log (l) {}
    void recalculate (Parameter*) override { log.push_back ("recalculate"); }
    Log& log;
};

struct CountingChangeListener : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};
} // namespace

TEST (Parameter, FreshParameterHoldsItsDefaultAndItsFloatCopy)
{
    SimpleParameter p ("x", -5.0, 5.0, 2.5);
    EXPECT_EQ (p.getValue(), 2.5);
    EXPECT_EQ (p.getFloatValue(), 2.5f) << "construction must run valueChanged once";

    SimpleParameter zero ("z", 0.0, 1.0, 0.0);
    EXPECT_EQ (zero.getValue(), 0.0);
    EXPECT_EQ (zero.getFloatValue(), 0.0f);
    EXPECT_EQ (zero.getName(), "z");
}

TEST (Parameter, NotificationRoadRunsInItsOrder)
{
    Log log;
    LoggingParameter p (log);
    LoggingRecalculator recalculator (log);
    LoggingWatcher w1 (log, "1"), w2 (log, "2");
    LoggingListener l1 (log, "1"), l2 (log, "2"), l3 (log, "3");
    CountingChangeListener changes;

    p.setRecalculator (&recalculator);
    p.addValueWatcher (&w1);
    p.addValueWatcher (&w2);
    p.addParameterListener (&l1);
    p.addParameterListener (&l2);
    p.addParameterListener (&l3);
    p.addChangeListener (&changes);
    // Registration may already call listeners or post messages. Draining the queue and then
    // clearing both records leaves just the effects of the setValue below.
    test::pumpMessages();
    changes.count = 0;
    log.clear();

    p.setValue (3.0);

    // Parameter listeners go first to last; the watchers (connections) last to first.
    const Log expected { "valueChanged", "recalculate", "watcher 2", "watcher 1",
                         "listener 1", "listener 2", "listener 3" };
    EXPECT_EQ (log, expected);
    EXPECT_EQ (l3.lastValue, 3.0);

    // The change message is not part of the log above because it is posted, not called; it arrives
    // once the queue runs.
    test::pumpMessages();
    EXPECT_EQ (changes.count, 1);

    // An equal value runs nothing.
    log.clear();
    p.setValue (3.0);
    test::pumpMessages();
    EXPECT_TRUE (log.empty());
    EXPECT_EQ (changes.count, 1);

    p.removeChangeListener (&changes);
}

TEST (Parameter, ListenerMayRemoveItselfDuringTheCall)
{
    Log log;
    SimpleParameter p ("x", 0.0, 1.0, 0.0);

    struct SelfRemover : public LoggingListener
    {
        using LoggingListener::LoggingListener;
        void parameterChanged (Parameter* param, juce::UndoManager* um) override
        {
            LoggingListener::parameterChanged (param, um);
            // Removal shifts the entries behind this one while the parameter is still going
            // through its list. A plain forward index would then skip the second listener, which
            // the test expects to be called all the same.
            param->removeParameterListener (this);
        }
    };

    SelfRemover first (log, "1");
    LoggingListener second (log, "2");
    p.addParameterListener (&first);
    p.addParameterListener (&second);

    p.setValue (0.5);
    EXPECT_EQ (log, (Log { "listener 1", "listener 2" }));
    p.setValue (0.7);
    EXPECT_EQ (log, (Log { "listener 1", "listener 2", "listener 2" }));
}

TEST (Parameter, ClampsRoundsWithOptionsAndIgnoresNonFiniteValues)
{
    struct Case { double in; double out; };

    SimpleParameter plain ("p", -1.0, 1.0, 0.0);
    for (auto c : { Case { 0.25, 0.25 }, Case { 7.0, 1.0 }, Case { -7.0, -1.0 }, Case { 1.0e308, 1.0 } })
    {
        plain.setValue (c.in);
        EXPECT_EQ (plain.getValue(), c.out) << c.in;
    }

    SimpleParameter withOptions ("o", 0.0, 10.0, 0.0);
    // Having an option turns on rounding to whole numbers, not snapping to option values: 9.7
    // becomes 10 although the one option sits at 0. Halves go to even, so 1.5 and 2.5 both give 2.
    withOptions.addOption (new ParameterOption ("a", 0.0));
    for (auto c : { Case { 1.5, 2.0 }, Case { 2.5, 2.0 }, Case { 3.5, 4.0 }, Case { 0.4, 0.0 }, Case { 9.7, 10.0 } })
    {
        withOptions.setValue (c.in);
        EXPECT_EQ (withOptions.getValue(), c.out) << c.in;
    }

    plain.setValue (0.5);
    // Infinity is ignored, not clamped to the nearer end, so the old 0.5 must survive. The audio
    // thread route is checked too, since it is a separate entry point.
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity() })
    {
        plain.setValue (bad);
        EXPECT_EQ (plain.getValue(), 0.5);
        EXPECT_EQ (plain.getFloatValue(), 0.5f);
        plain.setValueFromAudioThread (bad);
        EXPECT_EQ (plain.getValue(), 0.5);
    }

    plain.disableRangeLimit();
    plain.setValue (7.0);
    EXPECT_EQ (plain.getValue(), 7.0) << "without range limiting the value is kept as given";
}

TEST (Parameter, NormalisedMappingRoundTrips)
{
    SimpleParameter p ("f", 20.0, 20000.0, 1000.0);
    EXPECT_DOUBLE_EQ (p.getDefaultNormalisedValue(), (1000.0 - 20.0) / 19980.0);

    for (double x : { 0.0, 0.001, 0.25, 0.5, 0.9999, 1.0 })
    {
        p.setNormalisedValue (x);
        EXPECT_NEAR (p.getValue(), 20.0 + x * 19980.0, 1e-9);
        EXPECT_NEAR (p.getNormalisedValue(), x, 1e-12);
    }

    for (double v : { 20.0, 440.0, 12345.678, 20000.0 })
    {
        p.setValue (v);
        const double n = p.getNormalisedValue();
        // Parks the value in the middle, at 10010, so that the normalised number alone has to
        // bring it back.
        p.setValue (0.5 * (20.0 + 20000.0));
        p.setNormalisedValue (n);
        EXPECT_NEAR (p.getValue(), v, 1e-9);
    }

    // Outside 0..1 the range clamps.
    p.setNormalisedValue (1.5);
    EXPECT_EQ (p.getValue(), 20000.0);
    p.setNormalisedValue (-0.5);
    EXPECT_EQ (p.getValue(), 20.0);
}

TEST (Parameter, EmptyRangeHasNormalisedZero)
{
    // With a width of zero the usual formula would be 0 / 0, which is NaN. Zero is the agreed
    // answer, and mapping it back gives 3 again.
    SimpleParameter p ("m", 3.0, 3.0, 3.0);
    EXPECT_EQ (p.getValue(), 3.0);
    EXPECT_EQ (p.getNormalisedValue(), 0.0);
    EXPECT_EQ (p.getDefaultNormalisedValue(), 0.0);
    p.setNormalisedValue (p.getNormalisedValue());
    EXPECT_EQ (p.getValue(), 3.0);
    // An empty range has zero wheel steps, so a plain reciprocal would be infinite. The result is
    // 0 instead, meaning no movement.
    EXPECT_EQ (p.getStepSize (0, true), 0.0);
    EXPECT_TRUE (std::isfinite (p.getStepSize (0, false)));
}

TEST (Parameter, GestureIsOneUndoableStep)
{
    juce::UndoManager history;
    SimpleParameter p ("x", 0.0, 1.0, 0.2);

    // Stores 0.2 as the start. The values set in the loop pass no undo manager and record nothing;
    // the commit then adds a single action from 0.2 to 0.7.
    p.beginUndoableChange();
    EXPECT_DOUBLE_EQ (p.getGestureStart(), 0.2);
    for (double v : { 0.3, 0.5, 0.7 })
        p.setValue (v);
    // Opens the transaction before the commit, so the action and its name land in a step of their
    // own.
    history.beginNewTransaction();
    p.commitUndoableChange (&history, "x");

    // UndoManager performs an action when it is added, although the value is already 0.7 by then.
    EXPECT_EQ (p.getValue(), 0.7) << "the first perform changes nothing";
    EXPECT_EQ (history.getNumActionsInCurrentTransaction(), 1);
    EXPECT_EQ (history.getCurrentTransactionName(), "change \"x\"");

    ASSERT_TRUE (history.undo());
    EXPECT_DOUBLE_EQ (p.getValue(), 0.2);
    ASSERT_TRUE (history.redo());
    EXPECT_DOUBLE_EQ (p.getValue(), 0.7);
}

TEST (Parameter, GesturesThatRecordNothing)
{
    juce::UndoManager history;
    SimpleParameter p ("x", 0.0, 1.0, 0.2);

    // Back where it started.
    p.beginUndoableChange();
    p.setValue (0.6);
    // The commit compares the start with the end, so the detour through 0.6 leaves no trace in the
    // history.
    p.setValue (0.2);
    p.commitUndoableChange (&history);
    EXPECT_FALSE (history.canUndo());

    // Not undoable, also through setValue with a manager.
    p.disableUndo();
    // Switching undo off stops the recording and not the change: the value does move, with or
    // without a manager.
    p.setValue (0.9, &history);
    p.beginUndoableChange();
    p.setValue (0.1);
    p.commitUndoableChange (&history);
    EXPECT_FALSE (history.canUndo());
    EXPECT_EQ (p.getValue(), 0.1);

    // An equal value records nothing.
    SimpleParameter q ("q", 0.0, 1.0, 0.5);
    q.setValue (0.5, &history);
    EXPECT_FALSE (history.canUndo());
}

TEST (Parameter, SetValueWithHistoryUndoesAndFailsOnceTheParameterIsGone)
{
    juce::UndoManager history;
    auto p = std::make_unique<SimpleParameter> ("x", 0.0, 10.0, 3.0);

    history.beginNewTransaction();
    p->setValue (5.0, &history);
    ASSERT_TRUE (history.canUndo());
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (p->getValue(), 3.0);
    ASSERT_TRUE (history.redo());
    EXPECT_EQ (p->getValue(), 5.0);

    SimpleParameter other ("o", 0.0, 1.0, 0.0);
    // Both actions are built while the parameter lives and used after it is gone, so they must
    // notice its destruction instead of keeping a bare pointer.
    ParameterChangeHistoryItem gesture (p.get(), 0.5);
    UndoableParameterChange change (p.get(), 1.0);
    p.reset();
    EXPECT_FALSE (gesture.perform()) << "an action whose parameter is gone reports failure";
    EXPECT_FALSE (gesture.undo());
    EXPECT_FALSE (change.perform());
    EXPECT_FALSE (change.undo());
    // The history still holds the earlier change. UndoManager clears itself when an action reports
    // failure, which is why nothing is left to undo.
    history.undo(); // must not touch freed memory
    EXPECT_FALSE (history.canUndo());
}

TEST (Parameter, ParameterFollowsParameter)
{
    SimpleParameter leader ("a", 0.0, 10.0, 4.0);
    SimpleParameter follower ("b", 0.0, 10.0, 0.0);

    leader.addParameterListener (&follower);
    EXPECT_EQ (follower.getValue(), 4.0) << "registration copies the value at once";

    leader.addParameterListener (&follower);
    // Adding the same listener twice keeps one entry, so it would not be called twice per change.
    EXPECT_EQ (leader.getNumParameterListeners(), 1);

    leader.setValue (6.0);
    EXPECT_EQ (follower.getValue(), 6.0);

    // Two parameters following each other settle.
    follower.addParameterListener (&leader);
    // The circle ends because an equal value notifies nobody: the follower sets the leader to 2,
    // the leader turns back to the follower, and that one already holds 2.
    follower.setValue (2.0);
    EXPECT_EQ (leader.getValue(), 2.0);
    leader.setValue (8.0);
    EXPECT_EQ (follower.getValue(), 8.0);

    // Both links are cut while both objects exist, so neither is left pointing at a destroyed one.
    follower.removeParameterListener (&leader);
    leader.removeParameterListener (&follower);
}

TEST (Parameter, OptionsByValueByTagAndByHandler)
{
    SimpleParameter p ("mode", 0.0, 5.0, 0.0);
    auto* a = new ParameterOption ("a", 0.0, "pk");
    auto* b = new ParameterOption ("b", 1.0, "ls");
    auto* c = new ParameterOption ("c", 1.0);
    int tagObject = 0;
    // The tag serves purely as an identity; the address of any local will do.
    c->tag = &tagObject;
    p.addOption (a);
    p.addOption (b);
    p.addOption (c);

    EXPECT_EQ (p.getCurrentOption(), a);
    EXPECT_EQ (p.getIconName(), "pk");
    p.setValue (1.0);
    EXPECT_EQ (p.getCurrentOption(), b) << "the first option from the start whose value matches";
    p.setOptionTag (&tagObject);
    // No option has the value 4, so the tag alone decides. It also tells c from b, which share the
    // value 1.
    p.setValue (4.0);
    EXPECT_EQ (p.getCurrentOption(), c) << "a matching tag counts also when the value differs";

    juce::PopupMenu menu;
    // Item ids begin one above the given base, here 11 to 13 for three options, and the return
    // value 14 is the next free id. Id 0 stays unused, as JUCE reports a dismissed menu with it.
    EXPECT_EQ (p.addOptionsToMenu (menu, 10), 14);
    juce::PopupMenu::MenuItemIterator it (menu);
    std::vector<int> ids;
    std::vector<bool> ticks;
    while (it.next())
    {
        ids.push_back (it.getItem().itemID);
        ticks.push_back (it.getItem().isTicked);
    }
    EXPECT_EQ (ids, (std::vector<int> { 11, 12, 13 }));
    EXPECT_EQ (ticks, (std::vector<bool> { false, false, true }));

    juce::UndoManager history;
    p.setOptionTag (nullptr);
    history.beginNewTransaction();
    // Id 12 less the base 10 means the second option, whose value is 1.
    p.selectOption (12, 10, &history);
    EXPECT_EQ (p.getValue(), 1.0);
    EXPECT_EQ (history.getNumActionsInCurrentTransaction(), 1);
    // A dismissed menu gives 0, and 99 lies past the last option; both must leave the value alone.
    p.selectOption (0, 10, &history);
    EXPECT_EQ (p.getValue(), 1.0);
    p.selectOption (99, 10, &history);
    EXPECT_EQ (p.getValue(), 1.0);

    struct TakeOver : public ParameterOptionHandler
    {
        bool handleOption (Parameter*, ParameterOption*) override { ++calls; return true; }
        int calls = 0;
    } handler;
    // Option a would set 0. The handler is asked first, and returning true stops that, so the
    // value remains 1.
    a->handler = &handler;
    p.selectOption (1, 0, nullptr);
    EXPECT_EQ (handler.calls, 1);
    EXPECT_EQ (p.getValue(), 1.0) << "a handler that takes over keeps the value";
}

TEST (Parameter, NamesAndIcons)
{
    SimpleParameter p ("frequency", 0.0, 1.0, 0.0);
    // With no display name set, it is derived from the name by raising the first letter. The empty
    // name further down checks that this copes with having no first letter.
    EXPECT_EQ (p.getDisplayName(), "Frequency");
    EXPECT_EQ (p.getLongName(), "frequency");
    p.setLongName ("band frequency");
    EXPECT_EQ (p.getLongName(), "band frequency");
    p.setDisplayName ("Freq");
    EXPECT_EQ (p.getDisplayName(), "Freq");

    SimpleParameter empty ("", 0.0, 1.0, 0.0);
    EXPECT_EQ (empty.getDisplayName(), "");

    EXPECT_EQ (p.getIconName(), "");
    p.setIconName ("eqFreq");
    EXPECT_EQ (p.getIconName(), "eqFreq");
}

TEST (Parameter, AudioThreadChangeStoresAtOnceAndNotifiesOnTheMessageThread)
{
    Log log;
    LoggingParameter p (log);
    LoggingListener listener (log, "1");
    LoggingRecalculator recalculator (log);
    p.addParameterListener (&listener);
    p.setRecalculator (&recalculator);
    log.clear();

    p.setValueFromAudioThread (12.0);
    // Clamping and the float copy happen at once on the calling thread, so 12 already reads as 10
    // before any message is handled.
    EXPECT_EQ (p.getValue(), 10.0);
    EXPECT_EQ (p.getFloatValue(), 10.0f);
    EXPECT_EQ (log, (Log { "valueChanged" })) << "nothing but the store runs on the calling thread";

    // A second change before the queue runs. Both share one delivery, which reports the latest
    // value, 4.
    p.setValueFromAudioThread (4.0);
    EXPECT_TRUE (test::pumpUntil ([&] { return listener.calls > 0; }));
    // Pumping again after the first delivery gives a surplus second one the chance to show up in
    // the count.
    test::pumpMessages();
    EXPECT_EQ (listener.calls, 1) << "changes before delivery are told once";
    EXPECT_EQ (listener.lastValue, 4.0);
    EXPECT_EQ (listener.lastHistory, nullptr);
}

TEST (Parameter, AuxiliaryValueAndEnablement)
{
    SimpleParameter p ("x", 0.0, 1.0, 0.0);
    CountingChangeListener changes;
    p.addChangeListener (&changes);

    // These calls repeat the initial state, auxiliary value 0 and enabled, so no message may go
    // out.
    p.setAuxiliaryValue (0.0);
    p.setEnabled (true);
    test::pumpMessages();
    EXPECT_EQ (changes.count, 0);

    p.setAuxiliaryValue (2.5);
    test::pumpMessages();
    EXPECT_EQ (changes.count, 1);
    EXPECT_EQ (p.getAuxiliaryValue(), 2.5);

    juce::UndoManager history;
    // UndoManager takes ownership of the action and performs it straight away, so no separate call
    // is needed to disable the parameter.
    history.perform (new UndoableEnablement (&p, false));
    EXPECT_FALSE (p.isEnabled());
    history.undo();
    EXPECT_TRUE (p.isEnabled());
    history.redo();
    EXPECT_FALSE (p.isEnabled());

    p.removeChangeListener (&changes);

    auto gone = std::make_unique<SimpleParameter> ("y", 0.0, 1.0, 0.0);
    UndoableEnablement action (gone.get(), false);
    gone.reset();
    EXPECT_FALSE (action.perform());
    EXPECT_FALSE (action.undo());
}

TEST (Parameter, OptionsMenuAppliesTheChoiceAndSurvivesTheParameter)
{
    int shown = 0;
    MenuSeam::ResultCallback pending;
    // Takes the place of a visible menu: it counts the items and keeps the callback, so the test
    // can choose an item later, as a user would.
    MenuSeam::setHandler ([&] (const juce::PopupMenu& menu, MenuSeam::ResultCallback onResult)
    {
        juce::PopupMenu::MenuItemIterator it (menu);
        while (it.next())
            ++shown;
        pending = std::move (onResult);
    });

    TargetChannelParameter chan;
    chan.showOptionsMenu();
    EXPECT_EQ (shown, 5);
    ASSERT_TRUE (pending != nullptr);
    // Ids start at 1, so 4 is the fourth option, "mid", whose value is 3.
    pending (4);
    EXPECT_EQ (chan.getValue(), 3.0);
    EXPECT_EQ (chan.getValueText(), "mid");

    {
        OnOffParameter gone ("x", false);
        // Replaces the pending callback with one that belongs to this parameter, which is
        // destroyed at the end of the block.
        gone.showOptionsMenu();
    }
    pending (2); // the parameter is gone: nothing happens

    SimpleParameter none ("n", 0.0, 1.0, 0.0);
    shown = 0;
    // Without options no menu is requested, so the handler is not called and the count stays at
    // zero.
    none.showOptionsMenu();
    EXPECT_EQ (shown, 0);

    // The handler captures locals by reference and is held outside the test, so it has to be
    // removed before they go out of scope.
    MenuSeam::setHandler ({});
}
