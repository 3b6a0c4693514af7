/*
 * Tests the analyser reference list of an instance together with its two views: the panel with a
 * row per reference, and the graph that draws the channels switched on in each reference. A test
 * changes the list through the rows' buttons, a scripted menu or direct calls. The list itself
 * changes at once, while panel rows and graph clients follow when messages are pumped, so checks
 * on the views come after pumpMessages. Spectra are driven by feeding sines through a plug-in's
 * processBlock and calling the graph's timerCallback by hand, which keeps the results independent
 * of real time.
 */
#include "SpectrumTestSupport.h"
#include "eq/Polyview.h"
#include "eqeditor/AnalyzerReferencesGUI.h"
#include "ui/IconButton.h"
#include "ui/NamableObjectLabel.h"
#include "ui/ParameterSlider.h"

#include <memory>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
class ReferenceListTest : public ::testing::Test
{
protected:
    void SetUp() override { installAnalyserDisplays(); }

    static polyview& post (GraphPlugin& p) { return p.eq().getPost(); }
    static AnalyserReferences& refs (GraphPlugin& p) { return post (p).getReferences(); }
    static StereoAnalyzer* analyserOf (GraphPlugin& p) { return &post (p).getAnalyser(); }

    // Menu ids are the analyser's place in the owner's group plus one, since 0 means a dismissed
    // menu. An analyser that is not in the group gives indexOf -1 and so an id of 0.
    static int groupIdOf (GraphPlugin& owner, GraphPlugin& p)
    {
        return refs (owner).getGroup()->getAnalysers().indexOf (analyserOf (p)) + 1;
    }

    // Plays the same sine on both channels in blocks of 512. The inner loop reads up to start +
    // 511, so frames must be a multiple of 512; the default 16384 makes exactly 32 blocks. The bin
    // refers to a transform of n points, which puts bin 341 at 341 * 48000 / 16384, about 999 Hz.
    static void feedSine (GraphPlugin& p, int bin, double amplitude, int frames = 16384, int n = 16384)
    {
        const auto x = binSine (bin, n, amplitude, frames);
        juce::MidiBuffer midi;
        for (int start = 0; start < frames; start += 512)
        {
            juce::AudioBuffer<float> block (2, 512);
            for (int i = 0; i < 512; ++i)
                for (int c = 0; c < 2; ++c)
                    block.setSample (c, i, (float) x[(size_t) (start + i)]);
            p.plugin.frame->processBlock (block, midi);
        }
    }
};

/** The graph's clients that draw through the reference's renderer. */
int clientsOf (AnalyzerReferencesGraph& graph, StereoAnalyzerReference& reference)
{
    // Clients are matched by renderer pointer. The null test comes first because a reference
    // without a renderer would otherwise match any client that has none either.
    int n = 0;
    for (int i = 0; i < graph.getNumClients(); ++i)
        if (auto* c = dynamic_cast<StereoAnalyzerClientChannel*> (graph.getClient (i)))
            n += reference.getRenderer() != nullptr && c->getRenderer() == reference.getRenderer() ? 1 : 0;
    return n;
}

// Uses the same match as clientsOf and returns null when the graph draws nothing for the
// reference. The pointer belongs to the graph, so it is good only as long as the graph keeps that
// client.
StereoAnalyzerClientChannel* firstClientOf (AnalyzerReferencesGraph& graph, StereoAnalyzerReference& reference)
{
    for (int i = 0; i < graph.getNumClients(); ++i)
        if (auto* c = dynamic_cast<StereoAnalyzerClientChannel*> (graph.getClient (i)))
            if (reference.getRenderer() != nullptr && c->getRenderer() == reference.getRenderer())
                return c;
    return nullptr;
}

// Puts both views of one list into an EditorHost, whose history records what the row buttons do.
// The panel keeps the height it chose for itself, which the tests compare with multiples of 24,
// and the graph is 400 by 300, the size the pixel checks below count on.
struct ListHost : EditorHost
{
    explicit ListHost (AnalyserReferences& list) : panel (list), graph (list)
    {
        setSize (400, 300);
        addAndMakeVisible (panel);
        addAndMakeVisible (graph);
        panel.setBounds (0, 0, 96, panel.getHeight());
        graph.setBounds (0, 0, 400, 300);
    }
    // Gives null when row 0 is not of the expected type, so callers test it before using its
    // buttons.
    StereoAnalyzerReference::UI* masterRow() { return dynamic_cast<StereoAnalyzerReference::UI*> (panel.getRow (0)); }

    AnalyzerReferencesGUI panel;
    AnalyzerReferencesGraph graph;
};
} // namespace

TEST_F (ReferenceListTest, TheMasterRowComesFirstOneLineHighTheOthersTwo)
{
    GraphPlugin a, b, c;
    auto& list = refs (a);
    list.addReference (analyserOf (b), nullptr);
    list.addReference (analyserOf (c), nullptr);
    // the master moved behind the others
    VEXOHistory history;
    // Position -1 means the end of the list. With the master last in the list, a panel that simply
    // followed the list order would fail the row checks below.
    list.getMaster()->moveTo (-1, &history);
    ASSERT_EQ (list.getTypedItems().getLast(), list.getMaster());

    AnalyzerReferencesGUI panel (list);
    panel.setSize (96, panel.getHeight());
    // One line for the master and two for each of the other two references make 1 + 2 + 2 = 5
    // lines of 24 pixels, 120 in all.
    EXPECT_EQ (panel.getHeight(), 5 * 24);
    ASSERT_EQ (panel.getNumRows(), 3);

    auto* first = dynamic_cast<StereoAnalyzerReference::UI*> (panel.getRow (0));
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (first->isMasterRow());
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (0, 0, 96, 24));
    EXPECT_TRUE (first->getAddButton().isVisible());
    EXPECT_FALSE (first->getDeleteButton().isVisible());
    // the master's buttons and switches start at the top
    EXPECT_EQ (first->getAddButton().getBounds(), juce::Rectangle<int> (72, 0, 24, 24));
    EXPECT_EQ (first->getSwitcher().getBounds(), juce::Rectangle<int> (0, 0, 72, 24));
    // The master row has no "all" switch, and its switcher has no title, which is why it fits into
    // a single line.
    EXPECT_FALSE (first->getSwitcher().getSlider (ChannelSwitcherGUI::allSlot).isVisible());
    EXPECT_TRUE (first->getSwitcher().getSlider (ChannelSwitcherGUI::midSlot).isVisible());
    EXPECT_TRUE (first->getSwitcher().getTitle().getText().isEmpty());

    for (int i = 1; i < 3; ++i)
    {
        auto* row = dynamic_cast<StereoAnalyzerReference::UI*> (panel.getRow (i));
        ASSERT_NE (row, nullptr);
        EXPECT_FALSE (row->isMasterRow());
        // Row 1 starts at 24, below the master, and row 2 at 24 + 48 = 72. Inside a row the label
        // takes the upper 24 pixels, the switches and the delete button the lower ones.
        EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (0, 24 + (i - 1) * 48, 96, 48));
        EXPECT_EQ (row->getLabel().getBounds(), juce::Rectangle<int> (0, 0, 96, 24));
        EXPECT_EQ (row->getDeleteButton().getBounds(), juce::Rectangle<int> (72, 24, 24, 24));
        EXPECT_TRUE (row->getDeleteButton().isVisible());
        EXPECT_FALSE (row->getAddButton().isVisible());
        EXPECT_TRUE (row->getLabel().isEnabled());
        EXPECT_EQ (row->getLabel().getAlpha(), 1.0f);
    }
}

TEST_F (ReferenceListTest, TheAddMenuAddsAndRemovesAnotherInstancesAnalyserWithUndo)
{
    GraphPlugin a, b, c;
    ListHost host (refs (a));
    auto* master = host.masterRow();
    ASSERT_NE (master, nullptr);

    // the other analysers in the group's order, the own one left out, none ticked
    {
        // The script answers 0, as if the menu were dismissed, so this block can examine the
        // entries and then show that the list still holds nothing but the master.
        ScriptedMenus menus ({ 0 });
        master->buttonClicked (&master->getAddButton());
        ASSERT_EQ (menus.shown.size(), 1u);
        const auto entries = entriesOf (menus.shown[0]);
        ASSERT_EQ (entries.size(), 2u);
        EXPECT_EQ (entries[0].id, groupIdOf (a, b));
        EXPECT_EQ (entries[1].id, groupIdOf (a, c));
        EXPECT_EQ (entries[0].text, analyserOf (b)->getInstanceNameObject().getName());
        EXPECT_FALSE (entries[0].ticked);
        EXPECT_TRUE (entries[0].enabled);
        EXPECT_EQ (refs (a).getNumItems(), 1) << "dismissing changes nothing";
    }

    {
        ScriptedMenus menus ({ groupIdOf (a, b) });
        master->buttonClicked (&master->getAddButton());
    }
    ASSERT_NE (refs (a).findReferenceFor (analyserOf (b)), nullptr);
    EXPECT_EQ (host.history.getUndoDescription(), "add reference");
    // The list already holds the reference here; the panel adds its row while messages run. Its
    // height then is 24 + 48 = 72, or three lines.
    test::pumpMessages (20);
    EXPECT_EQ (host.panel.getNumRows(), 2);
    EXPECT_EQ (host.panel.getHeight(), 3 * 24);

    ASSERT_TRUE (host.history.undo());
    EXPECT_EQ (refs (a).findReferenceFor (analyserOf (b)), nullptr);
    ASSERT_TRUE (host.history.redo());
    ASSERT_NE (refs (a).findReferenceFor (analyserOf (b)), nullptr);
    test::pumpMessages (20);

    // choosing a referenced analyser again removes it, in one step
    master = host.masterRow();
    {
        // The same id that added the analyser now takes it away, because the menu entry works as a
        // toggle on whether a reference exists.
        ScriptedMenus menus ({ groupIdOf (a, b) });
        master->buttonClicked (&master->getAddButton());
        EXPECT_TRUE (entriesOf (menus.shown[0])[0].ticked);
    }
    EXPECT_EQ (refs (a).findReferenceFor (analyserOf (b)), nullptr);
    EXPECT_EQ (host.history.getUndoDescription(), "remove reference");
    ASSERT_TRUE (host.history.undo());
    EXPECT_NE (refs (a).findReferenceFor (analyserOf (b)), nullptr);
}

TEST_F (ReferenceListTest, AMenuAnsweredAfterItsAnalyserWentAwayChangesNothing)
{
    GraphPlugin a;
    auto b = std::make_unique<GraphPlugin>();
    ListHost host (refs (a));
    auto* master = host.masterRow();
    const int idOfB = groupIdOf (a, *b);

    MenuSeam::ResultCallback answer;
    // This handler stores the answer instead of giving it, which leaves the menu open for as long
    // as the test likes. The handler captures a local variable, so it is removed again right after
    // the click.
    MenuSeam::setHandler ([&answer] (const juce::PopupMenu&, MenuSeam::ResultCallback done) { answer = std::move (done); });
    master->buttonClicked (&master->getAddButton());
    MenuSeam::setHandler ({});
    ASSERT_TRUE (answer != nullptr);

    b.reset();
    GraphPlugin c; // another analyser may take the same place in the group
    // The stored id may now point at the new instance's analyser, so going by position alone would
    // add an analyser the user never chose. One item means that just the master is left.
    answer (idOfB);
    EXPECT_EQ (refs (a).getNumItems(), 1);
}

TEST_F (ReferenceListTest, TheDeleteButtonMovesTheReferenceToTheTrash)
{
    GraphPlugin a, b;
    refs (a).addReference (analyserOf (b), nullptr);
    ListHost host (refs (a));
    auto* row = dynamic_cast<StereoAnalyzerReference::UI*> (host.panel.getRow (1));
    ASSERT_NE (row, nullptr);
    row->buttonClicked (&row->getDeleteButton());
    // The reference leaves the list at once and the undo step can bring it back, so the history
    // must keep hold of it in the meantime.
    EXPECT_EQ (refs (a).getNumItems(), 1);
    EXPECT_EQ (host.history.getUndoDescription(), "remove reference");
    test::pumpMessages (20);
    EXPECT_EQ (host.panel.getNumRows(), 1);
    ASSERT_TRUE (host.history.undo());
    EXPECT_EQ (refs (a).getNumItems(), 2);
}

TEST_F (ReferenceListTest, TheGraphDrawsEveryReferencesChosenChannels)
{
    GraphPlugin a, b;
    auto* toB = dynamic_cast<StereoAnalyzerReference*> (refs (a).addReference (analyserOf (b), nullptr));
    ASSERT_NE (toB, nullptr);
    ListHost host (refs (a));
    // The graph already has clients for the own instance, so later counts are taken relative to
    // this number.
    const int own = host.graph.getNumClients();
    EXPECT_EQ (clientsOf (host.graph, *toB), 0) << "nothing switched on";

    toB->getSwitches().setValue (ChannelSwitches::mid, 1.0);
    toB->getSwitches().setValue (ChannelSwitches::left, 1.0);
    test::pumpMessages (20);
    // Two switches give two clients, one per channel, both drawing through the renderer of this
    // reference.
    ASSERT_EQ (clientsOf (host.graph, *toB), 2);
    ASSERT_EQ (host.graph.getNumClients(), own + 2);
    for (int i = 0; i < host.graph.getNumClients(); ++i)
        EXPECT_EQ (host.graph.getClient (i)->getSettings(), post (a).getSettings()) << "the owner's settings";

    auto& settings = *post (a).getSettings();
    // 2 to the power of 14 is 16384, the default length of feedSine, so the sine falls exactly on
    // a bin of the analysis.
    settings.getOrderParameter().setValue (14);
    settings.getCenterParameter().setValue (20.0);
    feedSine (b, 341, 0.5); // about 1 kHz
    // Called directly so that the new audio is taken up now, without waiting for the running
    // timer.
    host.graph.timerCallback();
    const auto image = paintedImage (host.graph);
    const int x = (int) std::lround (spectrumColumnOf (341 * 48000.0 / 16384, 400));
    // Row 0 is the top of a graph 300 high, so less than 150 means the curve reaches into the
    // upper half at the sine's column.
    EXPECT_LT (topInkedRow (image, x), 150) << "B's sine stands out";
    EXPECT_GE (topInkedRow (image, 5), 298) << "silence below 20 Hz: only the peak line's edge";
}

TEST_F (ReferenceListTest, ReleaseAndPeakLinesFollowTheTimer)
{
    GraphPlugin a, b;
    auto* toB = dynamic_cast<StereoAnalyzerReference*> (refs (a).addReference (analyserOf (b), nullptr));
    toB->getSwitches().setValue (ChannelSwitches::left, 1.0);
    ListHost host (refs (a));
    test::pumpMessages (20);
    ASSERT_EQ (clientsOf (host.graph, *toB), 1);
    auto* client = firstClientOf (host.graph, *toB);
    ASSERT_NE (client, nullptr);

    auto& settings = *post (a).getSettings();
    settings.getOrderParameter().setValue (14);
    settings.getReleaseParameter().setValue (0.5);
    // r is about 0.933, and ten ticks at this factor halve what is left of an earlier level.
    const double r = std::pow (0.5, 0.1);
    const int bin = 341;

    // One step of the display: the timer takes up new data, then a paint brings the client up to
    // date, and the smoothed value of the sine's bin is read last.
    auto tick = [&] {
        host.graph.timerCallback();
        paintedImage (host.graph);
        return client->getSmoothed()[(size_t) bin];
    };

    feedSine (b, bin, 0.5);
    const float loud = tick();
    // A sine of amplitude 0.5 shows as half its amplitude, 0.25; the quiet one of 0.005 below
    // therefore ends at 0.0025.
    EXPECT_NEAR (loud, 0.25, 1.0e-3);
    const int x = loudestColumn (client->getPeakLevels());

    // quiet audio: each tick keeps r of what was shown; the peak line stays
    feedSine (b, bin, 0.005);
    double expected = loud;
    for (int i = 0; i < 4; ++i)
    {
        // The first tick gives 0.933 * 0.25 + 0.067 * 0.0025, about 0.2334. The lower bound of
        // 0.0025 is the level of the quiet sine itself, below which the value cannot settle.
        expected = juce::jmax (0.0025, r * expected + (1.0 - r) * 0.0025);
        EXPECT_NEAR (tick(), expected, 1.0e-4) << i;
        // The peak must stand above the current column by exactly as much as the column has fallen
        // since the loud sine. After the first tick that is 20 * log10 (0.25 / 0.2334), about 0.6
        // dB, so the peak itself has not moved.
        EXPECT_NEAR (client->getPeakLevels()[(size_t) x], 20 * std::log10 (0.25) + client->getColumnLevels()[(size_t) x]
                                                               - 20 * std::log10 (expected), 0.5) << i;
    }

    // a reset from the settings drops the line to what is shown now
    settings.resetPeakHold();
    // Delivers the settings' notification now, so that the reset has reached the graph before the
    // next tick compares both lines.
    settings.dispatchPendingMessages();
    tick();
    EXPECT_EQ (client->getPeakLevels(), client->getColumnLevels());
}

TEST_F (ReferenceListTest, TheTimerFollowsTheRefreshRate)
{
    GraphPlugin a;
    AnalyzerReferencesGraph graph (refs (a));
    EXPECT_EQ (graph.getTimerInterval(), 50);
    auto& settings = *post (a).getSettings();
    // The interval is 1000 divided by the rate, in whole milliseconds: 30 per second gives 33.3
    // and so 33. The 50 ms checked above correspond to 20 per second.
    for (auto c : { std::pair<double, int> { 25, 40 }, { 30, 33 }, { 100, 10 }, { 1, 1000 } })
    {
        settings.getRefreshRateParameter().setValue (c.first);
        settings.dispatchPendingMessages();
        EXPECT_EQ (graph.getTimerInterval(), c.second) << c.first;
    }
}

TEST_F (ReferenceListTest, AnInstanceThatGoesAwayLeavesNoDanglingPointer)
{
    GraphPlugin a;
    auto b = std::make_unique<GraphPlugin>();
    auto* toB = dynamic_cast<StereoAnalyzerReference*> (refs (a).addReference (analyserOf (*b), nullptr));
    toB->getSwitches().setValue (ChannelSwitches::left, 1.0);
    ListHost host (refs (a));
    test::pumpMessages (20);
    // One client belongs to B, whose left channel is switched on, so the rest are the own
    // instance's.
    const int own = host.graph.getNumClients() - 1;
    ASSERT_EQ (clientsOf (host.graph, *toB), 1);
    feedSine (*b, 341, 0.5);
    paintedImage (host.graph);

    // gone while a paint and the list's messages are still pending: drawing must not touch it
    b.reset();
    // No messages have run since the instance was destroyed, so the graph still holds its client
    // for B. The reference outlives its target and reports null from here on.
    paintedImage (host.graph);
    EXPECT_EQ (toB->getTarget(), nullptr);

    test::pumpMessages (20);
    EXPECT_EQ (host.graph.getNumClients(), own) << "nothing of the closed instance is drawn";
    paintedImage (host.graph);
    // The reference keeps its row after its target is gone, but the label is dimmed to half and
    // can no longer be edited.
    ASSERT_EQ (host.panel.getNumRows(), 2);
    auto* row = dynamic_cast<AnalyserReferenceGUI*> (host.panel.getRow (1));
    ASSERT_NE (row, nullptr);
    EXPECT_FALSE (row->getLabel().isEnabled());
    EXPECT_FALSE (row->getLabel().isEditableOnSingleClick());
    EXPECT_NEAR (row->getLabel().getAlpha(), 0.5f, 0.01f);

    // and the reference itself taken away while the graph still holds its clients
    GraphPlugin c;
    auto* toC = dynamic_cast<StereoAnalyzerReference*> (refs (a).addReference (analyserOf (c), nullptr));
    toC->getSwitches().setValue (ChannelSwitches::mid, 1.0);
    test::pumpMessages (20);
    ASSERT_EQ (host.graph.getNumClients(), own + 1);
    // Removing with a history keeps the reference alive for undo; clearing the history then ends
    // its life, and toC must not be used after that.
    refs (a).removeReference (toC, &host.history);
    host.history.clearHistory(); // deletes it
    // Painted before any message runs, so the graph has to cope with clients of a reference that
    // no longer exists.
    paintedImage (host.graph);
    test::pumpMessages (20);
    EXPECT_EQ (host.graph.getNumClients(), own);
}
