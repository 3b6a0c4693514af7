/*
 * Checks the list of modulation connection rows against a small graph of two parameters and two
 * sources. A context object gathers the connections of its targets and announces changes. The list
 * answers by keeping or remaking its rows, and each row edits its connection through the undo
 * history of the host component around it. Clicks and change messages arrive asynchronously, so
 * the tests pump or dispatch messages before they look at the result. The later tests delete a
 * connection or a source under a live row and then drive that row directly.
 */
#include "../ui/PaintChecks.h"
#include "modulation/ModulationTestSupport.h"

#include "modeditor/ModulationConnectionGUI.h"
#include "modeditor/ModulationRowsInstall.h"
#include "object/HistorySource.h"

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
/** An object with modulatable parameters: its connections are those of its targets. */
struct TestContext : ModulationConnectionSource
{
    // Walks the targets in their array order, so that order decides the order of the rows. A
    // connection met twice is listed once.
    juce::Array<ModulationConnection*> getConnections() override
    {
        juce::Array<ModulationConnection*> all;
        for (auto* t : targets)
            for (auto* c : t->getConnections())
                all.addIfNotAlreadyThere (c);
        return all;
    }

    // A change message is normally delivered later from the message loop. Dispatching it here
    // means listeners such as the list have reacted by the time this returns, so tests can check
    // rows on the next line.
    void changed()
    {
        sendChangeMessage();
        dispatchPendingMessages();
    }

    juce::Array<ModulationTarget*> targets;
};

/** A source that renders per voice, as an LFO does. */
struct PolySource : TestSource
{
    // Both flags are set on the source's side only. The poly test also makes the target poly, as
    // it expects the poly and voice constant buttons to be enabled for such a pair.
    PolySource()
    {
        poly = true;
        connectionControls = true;
    }
};

// The list is a child of this component, and the tests read the steps recorded by row edits from
// this history. A row built with no such parent has no history to use.
struct Host : juce::Component, HistorySource
{
    Host() { setSize (400, 200); }
    VEXOHistory* getHistory() override { return &history; }
    VEXOHistory history;
};

struct RowScene
{
    RowScene()
    {
        installModulationRows();
        context.targets.add (&cutoff);
        context.targets.add (&gain);
    }

    // The list goes first, while the connections its rows show still exist. Clearing the history
    // then deletes connections that a recorded removal still holds, before the graph they belonged
    // to is destroyed.
    ~RowScene()
    {
        list.reset();
        host.history.clearHistory();
    }

    // Connects without a history, so the set-up leaves no undo step, and then announces the change
    // so that an existing list already has the new row on return.
    ModulationConnection* connect (SimpleParameter& p, TestSource* s)
    {
        auto* c = p.connectToSource (s, 0, nullptr);
        context.changed();
        return c;
    }

    // The width is set here, but the height is the one the list gave itself from its number of
    // rows, so tests can check it.
    ContextModulationConnectionsListGUI& makeList()
    {
        list = std::make_unique<ContextModulationConnectionsListGUI> (context);
        host.addAndMakeVisible (*list);
        list->setBounds (0, 0, 400, list->getHeight());
        return *list;
    }

    ModulationConnectionGUI* row (int i) const { return dynamic_cast<ModulationConnectionGUI*> (list->getRow (i)); }

    // The graph must be declared before the two references, whose initialisers call it. As members
    // are destroyed in reverse order, it also outlives the context, the host and the list.
    Graph graph;
    SimpleParameter& cutoff = graph.makeTarget<SimpleParameter> ("cutoff", 0.0, 1.0, 0.5);
    SimpleParameter& gain = graph.makeTarget<SimpleParameter> ("gain", 0.0, 1.0, 0.5);
    TestSource* first = graph.sources.add();
    TestSource* second = graph.sources.add();
    TestContext context;
    Host host;
    std::unique_ptr<ContextModulationConnectionsListGUI> list;
};
} // namespace

TEST (ConnectionRows, AContextWithoutConnectionsGivesAnEmptyList)
{
    RowScene scene;
    auto& list = scene.makeList();
    EXPECT_EQ (list.getNumRows(), 0);
    EXPECT_EQ (list.getHeight(), 0);
}

TEST (ConnectionRows, RowsAreMadeAgainOnlyWhenTheSetOrOrderChangesAndTheFirstIsOnTop)
{
    RowScene scene;
    auto* a = scene.connect (scene.cutoff, scene.first);
    auto* b = scene.connect (scene.gain, scene.second);
    auto& list = scene.makeList();

    ASSERT_EQ (list.getNumRows(), 2);
    // Rows are 24 pixels high, so two rows give 48.
    EXPECT_EQ (list.getHeight(), 48);
    EXPECT_EQ (scene.row (0)->getConnection(), a) << "the context's first connection is at the top";
    EXPECT_EQ (scene.row (1)->getConnection(), b);
    EXPECT_EQ (scene.row (0)->getY(), 0);
    EXPECT_EQ (scene.row (1)->getY(), 24);
    EXPECT_EQ (scene.row (1)->getWidth(), 400);

    // The row's address is kept to tell a kept row from one made again with the same content.
    auto* before = list.getRow (0);
    a->getDepthParameter().setValue (0.25);
    a->setMuted (true);
    a->setPoly (true);
    scene.context.changed();
    EXPECT_EQ (list.getRow (0), before) << "a change of depth, mute or flags keeps the rows";

    // The context lists the cutoff's connection and then the gain's two, so the new one comes
    // third and the height becomes 3 * 24 = 72.
    auto* c = scene.connect (scene.gain, scene.first);
    ASSERT_EQ (list.getNumRows(), 3);
    EXPECT_EQ (list.getHeight(), 72);
    EXPECT_EQ (scene.row (2)->getConnection(), c);

    // With the gain first the order is b, c, a. The set of connections is the same as before, so
    // only the order can cause the rows to be made again.
    scene.context.targets.swap (0, 1);
    scene.context.changed();
    EXPECT_EQ (scene.row (0)->getConnection(), b) << "another order makes the rows again";
}

TEST (ConnectionRows, TheRowIsLaidOutInColumns)
{
    RowScene scene;
    scene.connect (scene.cutoff, scene.first);
    scene.makeList();
    auto& r = *scene.row (0);
    ASSERT_EQ (r.getWidth(), 400);
    // Six square controls take 6 * 24 = 144 of 400 pixels, and the remaining 256 divided by three
    // is 85 with one pixel over. The voice constant button ends at 375 and the delete button,
    // placed from the right edge, starts at 376, so the spare pixel lies between them.
    const int a = 24, b = (400 - 6 * a) / 3; // 85

    struct Case { juce::Component* c; int x, w; };
    for (const auto& c : { Case { &r.getTargetIcon(), 0, a }, Case { &r.getSourceIcon(), a, a },
                           Case { &r.getSourceNameButton(), 2 * a, b }, Case { &r.getPowerButton(), 2 * a + b, a },
                           Case { &r.getPolyButton(), 3 * a + b, a }, Case { &r.getDepthSlider(), 4 * a + b, b },
                           Case { &r.getLagSlider(), 4 * a + 2 * b, b }, Case { &r.getVoiceConstantButton(), 4 * a + 3 * b, a },
                           Case { &r.getDeleteButton(), 400 - a, a } })
    {
        EXPECT_EQ (c.c->getBounds(), juce::Rectangle<int> (c.x, 0, c.w, a)) << c.c->getName();
    }

    // Here 100 - 144 is negative, so the stretching columns must stop at a width of zero.
    r.setSize (100, 24); // narrower than its square controls
    EXPECT_EQ (r.getDepthSlider().getWidth(), 0);
    EXPECT_EQ (r.getSourceNameButton().getButtonText(), "test source");
}

TEST (ConnectionRows, DeleteIsOneUndoStepAndUndoBringsTheRowBack)
{
    RowScene scene;
    auto* a = scene.connect (scene.cutoff, scene.first);
    auto& list = scene.makeList();
    ASSERT_EQ (list.getNumRows(), 1);

    // triggerClick only posts the click, so the message loop has to run before its effect can be
    // seen.
    scene.row (0)->getDeleteButton().triggerClick();
    pumpMessages (20);
    scene.context.changed();
    EXPECT_TRUE (scene.cutoff.getConnections().isEmpty());
    EXPECT_EQ (list.getNumRows(), 0);
    EXPECT_EQ (scene.host.history.getUndoDescription(), "remove modulation");

    ASSERT_TRUE (scene.host.history.undo());
    scene.context.changed();
    ASSERT_EQ (list.getNumRows(), 1);
    // Undo restores the very same connection object, not a copy, so pointers to it stay usable
    // across delete and undo.
    EXPECT_EQ (scene.row (0)->getConnection(), a);
}

TEST (ConnectionRows, WithoutAnUndoHistoryDeleteDoesNothing)
{
    RowScene scene;
    scene.connect (scene.cutoff, scene.first);
    auto* c = scene.cutoff.getConnections().getFirst();
    // This row has no parent component, hence no history to be found above it. The connection must
    // survive the click.
    ModulationConnectionGUI row (*c);
    row.setSize (300, 24);
    row.getDeleteButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (scene.cutoff.getConnections().size(), 1);
}

TEST (ConnectionRows, PolyAndVoiceConstantFollowTheEndsAndToggleUndoably)
{
    RowScene scene;
    scene.connect (scene.cutoff, scene.first);
    scene.gain.setPoly (true);
    auto* poly = new PolySource();
    poly->moveToList (&scene.graph.sources, -1, nullptr);
    auto* c = scene.connect (scene.gain, poly);
    scene.makeList();
    auto& history = scene.host.history;

    // a test source is neither poly nor per voice; the poly one on a poly target offers both
    EXPECT_FALSE (scene.row (0)->getPolyButton().isEnabled());
    EXPECT_FALSE (scene.row (0)->getVoiceConstantButton().isEnabled());
    auto& r = *scene.row (1);
    EXPECT_TRUE (r.getPolyButton().isEnabled());
    EXPECT_TRUE (r.getVoiceConstantButton().isEnabled());

    // The initial poly state is read instead of assumed, and the later checks are relative to it.
    // Lag must be enabled exactly when the connection is not poly.
    const bool wasPoly = c->isPoly();
    EXPECT_EQ (r.getLagSlider().isEnabled(), ! wasPoly) << "a poly connection has no lag";
    r.getPolyButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (c->isPoly(), ! wasPoly);
    EXPECT_EQ (history.getUndoDescription(), "toggle poly");
    // The connection changes at once, but the row refreshes its controls only when the
    // connection's change message is delivered.
    c->dispatchPendingMessages();
    EXPECT_EQ (r.getLagSlider().isEnabled(), wasPoly);
    EXPECT_EQ (r.getPolyButton().getToggleState(), ! wasPoly);

    r.getVoiceConstantButton().triggerClick();
    pumpMessages (20);
    EXPECT_TRUE (c->isVoiceConstant());
    EXPECT_EQ (history.getUndoDescription(), "toggle voice constant");

    // Steps come back in reverse order, voice constant first and then poly.
    ASSERT_TRUE (history.undo());
    EXPECT_FALSE (c->isVoiceConstant());
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (c->isPoly(), wasPoly);
    c->dispatchPendingMessages();
    EXPECT_EQ (r.getLagSlider().isEnabled(), ! wasPoly);
    scene.gain.removeAllConnections (nullptr);
}

TEST (ConnectionRows, DepthAndLagSlidersEditTheConnectionsParameters)
{
    RowScene scene;
    auto* c = scene.connect (scene.cutoff, scene.first);
    scene.makeList();
    auto& r = *scene.row (0);
    EXPECT_EQ (r.getDepthSlider().getParameter(), &c->getDepthParameter());
    // The lag slider edits what the connection calls its speed parameter.
    EXPECT_EQ (r.getLagSlider().getParameter(), &c->getSpeedParameter());
    EXPECT_EQ (c->getDepthParameter().getName(), "mod");
}

TEST (ConnectionRows, ARowWhoseConnectionIsGoneIsHarmless)
{
    RowScene scene;
    scene.connect (scene.cutoff, scene.first);
    auto& list = scene.makeList();
    auto& r = *scene.row (0);

    // trashed behind the row, then the trash emptied: the connection is deleted
    scene.host.history.beginNewTransaction ("x");
    // With a history given, the removed connection is kept alive for undo. Clearing the history
    // then deletes it, and because the context has not announced a change, the row is still there.
    scene.cutoff.removeAllConnections (&scene.host.history);
    scene.host.history.clearHistory();
    EXPECT_EQ (r.getConnection(), nullptr);

    // Callbacks are called directly, so each one runs against the missing connection without
    // waiting for messages. The snapshot does the same for painting.
    r.changeListenerCallback (nullptr);
    for (auto* b : { static_cast<juce::Button*> (&r.getDeleteButton()), static_cast<juce::Button*> (&r.getPolyButton()),
                     static_cast<juce::Button*> (&r.getVoiceConstantButton()), static_cast<juce::Button*> (&r.getSourceIcon()) })
        r.buttonClicked (b);
    auto image = r.createComponentSnapshot (r.getLocalBounds());
    // None of the clicks may have recorded a step.
    EXPECT_FALSE (scene.host.history.canUndo());

    scene.context.changed();
    EXPECT_EQ (list.getNumRows(), 0);
}

TEST (ConnectionRows, ARowWhoseSourceIsGoneIsHarmless)
{
    RowScene scene;
    auto* extra = new TestSource();
    extra->moveToList (&scene.graph.sources, -1, nullptr);
    scene.connect (scene.cutoff, extra);
    scene.makeList();
    auto& r = *scene.row (0);

    delete extra; // the source takes its connection with it
    // The list has not been told of the loss yet, so this is the stale row that must cope with
    // refresh, click and paint.
    r.changeListenerCallback (nullptr);
    r.buttonClicked (&r.getPolyButton());
    auto image = r.createComponentSnapshot (r.getLocalBounds());
    scene.context.changed();
    EXPECT_EQ (scene.list->getNumRows(), 0);
}

TEST (ConnectionRows, HoveringARowHighlightsItsConnectionAndPaintsTheVeil)
{
    RowScene scene;
    auto* c = scene.connect (scene.cutoff, scene.first);
    scene.makeList();
    auto& r = *scene.row (0);

    // At this row width x = 200 falls in the depth slider's column, which runs from 181 to 265,
    // and y = 2 is close to the top edge. The same pixel is compared before and during the hover.
    const auto plain = r.createComponentSnapshot (r.getLocalBounds()).getPixelAt (200, 2);
    // The event is built by hand and passed to the handlers directly, so no real pointer or window
    // is needed.
    juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                        &r, &r, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
    r.mouseEnter (e);
    EXPECT_TRUE (c->isHighlighted());
    const auto lit = r.createComponentSnapshot (r.getLocalBounds()).getPixelAt (200, 2);
    EXPECT_NE (plain, lit);

    r.mouseExit (e);
    EXPECT_FALSE (c->isHighlighted());
}
