/*
 * Checks the modulation rows as plain components, without a desktop window: mouse events are built
 * by hand and passed straight to a row, and buttons are clicked by code. Scene supplies the graph,
 * two target parameters and a host, and a row reaches the undo history only by being a child of
 * that host. Changes in a source list or an envelope reach a row as messages, so tests dispatch
 * the pending ones before looking at the result. Locals are declared so that rows are destroyed
 * before the sources they show, except where a test deletes a source early on purpose.
 */
#include "../ui/PaintChecks.h"
#include "modulation/ModulationTestSupport.h"

#include "midi/MidiModulation.h"
#include "modeditor/ModulationConnectionGUI.h"
#include "modeditor/ModulationPane.h"
#include "modeditor/ModulationRowsInstall.h"
#include "modeditor/ModulationSourceGUI.h"
#include "modulation/EnvelopeFollower.h"
#include "modulation/FlexibleEnvelope.h"
#include "modulation/LFO.h"
#include "object/ContextEditorManager.h"
#include "object/HistorySource.h"
#include "services/MenuSeam.h"

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
// Stands in for the editor around a row: a child row finds the history by way of this parent.
struct Host : juce::Component, HistorySource
{
    Host() { setSize (400, 200); }
    VEXOHistory* getHistory() override { return &history; }
    VEXOHistory history;
};

// The two points are the pointer's present position and where the button went down. The final
// argument, whether the mouse was dragged, is false even when they differ, so a moved click can be
// told only by comparing the points.
juce::MouseEvent eventOn (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods, juce::Point<float> down)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1, false);
}

struct Scene
{
    Scene() { installModulationRows(); }
    // Handlers set by tests may hold references to locals of the test, so none may stay behind.
    // The history is emptied while the graph and its parameters still exist, since members are
    // destroyed only after this body.
    ~Scene()
    {
        MenuSeam::setHandler ({});
        host.history.clearHistory();
    }

    // Must stay first: cutoff and gain are references to parameters made by the graph, and members
    // are initialised in the order they are declared.
    Graph graph;
    SimpleParameter& cutoff = graph.makeTarget<SimpleParameter> ("cutoff", 0.0, 1.0, 0.5);
    SimpleParameter& gain = graph.makeTarget<SimpleParameter> ("gain", 0.0, 1.0, 0.5);
    Host host;
};
} // namespace

TEST (SourceRows, EachKindOfSourceGetsItsOwnRow)
{
    Scene scene;
    LFO lfo;
    EnvelopeFollowerModulationSource follower;
    FlexibleEnvelope envelope;
    TestSource plain;

    // Declared after the sources, so the editors are destroyed before them.
    std::unique_ptr<juce::Component> a (lfo.createInlineEditor()), b (follower.createInlineEditor()),
        c (envelope.createInlineEditor()), d (plain.createInlineEditor());
    EXPECT_NE (dynamic_cast<LFOInlineGUI*> (a.get()), nullptr);
    EXPECT_NE (dynamic_cast<EnvelopeFollowerModulationSourceInlineUI*> (b.get()), nullptr);
    EXPECT_NE (dynamic_cast<EnvelopeSegmentModulationsGUIHorz*> (c.get()), nullptr);
    EXPECT_NE (dynamic_cast<ModulationSourceGUI*> (d.get()), nullptr);
}

TEST (SourceRows, TheLFOsRowIsLaidOutInColumns)
{
    Scene scene;
    LFO lfo;
    LFOInlineGUI row (lfo);
    row.setSize (300, 24);

    struct Case { juce::Component* c; int x, w; };
    // The columns follow each other without gaps: two of 24, the name at 60, three sliders at 56
    // and a last 24 make 300, the width of the row.
    for (const auto& c : { Case { &row.getIconButton(), 0, 24 }, Case { &row.getPowerButton(), 24, 24 },
                           Case { &row.getNameLabel(), 48, 60 }, Case { &row.getTempoSlider(), 108, 56 },
                           Case { &row.getFreqSlider(), 164, 56 }, Case { &row.getPhaseSlider(), 220, 56 },
                           Case { &row.getDeleteButton(), 276, 24 } })
        EXPECT_EQ (c.c->getBounds(), juce::Rectangle<int> (c.x, 0, c.w, 24));

    EXPECT_EQ (row.getTempoSlider().getParameter(), &lfo.getTempo());
    EXPECT_EQ (row.getFreqSlider().getParameter(), &lfo.getFreq());
    EXPECT_EQ (row.getPhaseSlider().getParameter(), &lfo.getPhaseMarker());

    TestSource plain;
    ModulationSourceGUI plainRow (plain);
    plainRow.setSize (300, 24);
    // A plain source has no power or delete button, so the name starts right after the icon and
    // takes the other 276 pixels.
    EXPECT_EQ (plainRow.getNameLabel().getBounds(), juce::Rectangle<int> (24, 0, 276, 24));
    EXPECT_TRUE (plainRow.getDeleteButton().getBounds().isEmpty());
    EXPECT_TRUE (plainRow.getPowerButton().getBounds().isEmpty());
}

TEST (SourceRows, TheFollowersRowShowsAttackReleaseAndGain)
{
    Scene scene;
    EnvelopeFollowerModulationSource follower;
    EnvelopeFollowerModulationSourceInlineUI row (follower);
    row.setSize (300, 24);
    // The sliders begin at 108, after icon, power button and name (24 + 24 + 60), as in the LFO's
    // row.
    EXPECT_EQ (row.getAttackSlider().getBounds(), juce::Rectangle<int> (108, 0, 56, 24));
    EXPECT_EQ (row.getReleaseSlider().getBounds(), juce::Rectangle<int> (164, 0, 56, 24));
    EXPECT_EQ (row.getGainSlider().getBounds(), juce::Rectangle<int> (220, 0, 56, 24));
    EXPECT_EQ (row.getAttackSlider().getParameter(), &follower.getAttack());
    EXPECT_EQ (row.getGainSlider().getParameter(), &follower.getGain());
}

TEST (SourceRows, TheEnvelopesSlidersFollowTheMacroFlagsTimeBeforeVolume)
{
    Scene scene;
    FlexibleEnvelope envelope;
    ASSERT_GT (envelope.getNumSegments(), 0);
    EnvelopeSegmentModulationsGUIHorz row (envelope);
    row.setSize (400, 24);
    EXPECT_EQ (row.getNumSegmentSliders(), 0);

    auto* first = envelope.getSegment (0);
    first->setTimeInMacro (true);
    first->setVolumeInMacro (true);
    // The flags reach the row as a change message. Dispatching it here makes the row rebuild its
    // sliders at once, without a running message loop.
    envelope.dispatchPendingMessages();
    ASSERT_EQ (row.getNumSegmentSliders(), 2);
    EXPECT_EQ (row.getSegmentSlider (0)->getParameter(), &first->getTime());
    EXPECT_EQ (row.getSegmentSlider (1)->getParameter(), &first->getVol());
    EXPECT_EQ (row.getSegmentSlider (0)->getBounds(), juce::Rectangle<int> (108, 0, 24, 24));
    EXPECT_EQ (row.getSegmentSlider (1)->getX(), 132);
    // Two sliders of 24 after 108 end at 156, and 24 are kept free at the right end, which leaves
    // 220 of 400. The picture takes 80 percent of that each way, centred: 176 by 19, as 19.2 is
    // cut to a whole number.
    const juce::Rectangle<int> rest (156, 0, 400 - 24 - 156, 24);
    EXPECT_EQ (row.getOverview().getBounds(), rest.withSizeKeepingCentre ((int) (rest.getWidth() * 0.8), (int) (24 * 0.8)));

    first->setVolumeInMacro (false);
    envelope.dispatchPendingMessages();
    ASSERT_EQ (row.getNumSegmentSliders(), 1);
    EXPECT_EQ (row.getSegmentSlider (0)->getParameter(), &first->getTime());
}

TEST (SourceRows, TheEnvelopePictureNeverDividesByNothing)
{
    Scene scene;
    FlexibleEnvelope envelope;
    FlexibleEnvelopeOverViewUI picture (envelope);

    // a rise and a fall fill the picture
    envelope.getSegment (0)->getValueParameter().setValue (1.0);
    envelope.getLoop().addNode (0.0f, 0.4, false, nullptr);
    envelope.getLoop().addNode (1.0f, 0.8, false, nullptr);
    ASSERT_EQ (envelope.getNumSegments(), 3);
    const auto path = picture.makeOutline (100, 40);
    ASSERT_FALSE (path.isEmpty());
    EXPECT_NEAR (path.getBounds().getWidth(), 100.0f, 0.5f);
    EXPECT_NEAR (path.getBounds().getHeight(), 40.0f, 0.5f);

    // no time anywhere, then every value at one level: drawn or empty, always finite
    for (int i = 0; i < envelope.getNumSegments(); ++i)
        envelope.getSegment (i)->getTime().setValue (0.0);
    // With every time at 0 the total length is 0, and scaling to it would divide by zero. The 1 by
    // 1 and 0 by 0 sizes try the same for the picture's own dimensions.
    for (auto size : { juce::Point<int> (100, 40), juce::Point<int> (1, 1), juce::Point<int> (0, 0) })
    {
        const auto p = picture.makeOutline (size.x, size.y);
        EXPECT_TRUE (std::isfinite (p.getBounds().getWidth()) && std::isfinite (p.getBounds().getHeight()));
    }

    picture.setSize (60, 20);
    // Takes the real paint path with the envelope still at zero length.
    auto image = picture.createComponentSnapshot (picture.getLocalBounds());
    EXPECT_EQ (image.getWidth(), 60);
}

TEST (SourceRows, HoveringASourceRowHighlightsEveryConnectionOfItsSource)
{
    Scene scene;
    auto* source = scene.graph.sources.add();
    // One source drives two targets, so highlighting a single connection would not pass.
    auto* a = scene.cutoff.connectToSource (source, 0, nullptr);
    auto* b = scene.gain.connectToSource (source, 0, nullptr);
    ModulationSourceGUI row (*source);
    scene.host.addAndMakeVisible (row);
    row.setBounds (0, 0, 300, 24);

    row.mouseEnter (eventOn (row, { 5, 5 }, {}, { 5, 5 }));
    EXPECT_TRUE (a->isHighlighted());
    EXPECT_TRUE (b->isHighlighted());
    // The middle of the 300 by 24 row, read again at the same spot after the pointer has left, so
    // the highlight is what differs between the two colours.
    const auto lit = row.createComponentSnapshot (row.getLocalBounds()).getPixelAt (150, 12);
    row.mouseExit (eventOn (row, { 500, 5 }, {}, { 5, 5 }));
    EXPECT_FALSE (a->isHighlighted());
    EXPECT_FALSE (b->isHighlighted());
    const auto plain = row.createComponentSnapshot (row.getLocalBounds()).getPixelAt (150, 12);
    EXPECT_NE (lit, plain) << "the highlight is painted over the row";
    // The connections are removed while the source, the targets and the row all still exist.
    scene.cutoff.removeAllConnections (nullptr);
    scene.gain.removeAllConnections (nullptr);
}

TEST (SourceRows, TheRemoveEntryIsOfferedOnlyForSourcesThatMayGo)
{
    Scene scene;
    auto* hidden = scene.graph.sources.add();
    hidden->setHidden (true); // may not be deleted
    ModulationSourceGUI row (*hidden);
    scene.host.addAndMakeVisible (row);
    row.setBounds (0, 0, 300, 24);

    int shown = 0;
    // Starts as true so that a menu without any items fails the check below instead of passing by
    // default.
    bool enabled = true;
    MenuSeam::setHandler ([&] (const juce::PopupMenu& menu, MenuSeam::ResultCallback answer)
    {
        ++shown;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            enabled = it.getItem().isEnabled;
        // Answers as if the disabled entry had been chosen, so the row itself has to refuse and
        // cannot rely on the menu for it.
        answer (1);
    });

    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    row.mouseUp (eventOn (row, { 40, 12 }, right, { 40, 12 }));
    EXPECT_EQ (shown, 1);
    EXPECT_FALSE (enabled);
    EXPECT_EQ (scene.graph.sources.getNumSources(), 1) << "refused even when answered";

    // Released 20 pixels from where it was pressed, so it counts as a drag. The next event stays
    // in place but uses the left button.
    row.mouseUp (eventOn (row, { 60, 12 }, right, { 40, 12 }));
    row.mouseUp (eventOn (row, { 40, 12 }, juce::ModifierKeys::leftButtonModifier, { 40, 12 }));
    EXPECT_EQ (shown, 1) << "a moved or a left click opens no menu";
}

TEST (SourceRows, WithoutAnUndoHistoryRemovingDoesNothing)
{
    Scene scene;
    auto* source = scene.graph.sources.add();
    scene.cutoff.connectToSource (source, 0, nullptr);
    ModulationSourceGUI row (*source);
    // The row is sized but not added to the host, so it finds no history. Removal is then refused,
    // as it could not be undone, and both the source and its connection stay.
    row.setSize (300, 24);
    row.removeSourceWithConnections();
    EXPECT_EQ (scene.graph.sources.getNumSources(), 1);
    EXPECT_EQ (scene.cutoff.getConnections().size(), 1);
    scene.cutoff.removeAllConnections (nullptr);
}

TEST (SourceRows, ARowWhoseSourceIsGoneIsHarmless)
{
    Scene scene;
    // Created with new instead of through the list because the test deletes it itself while the
    // row still shows it.
    auto* source = new TestSource();
    source->moveToList (&scene.graph.sources, -1, nullptr);
    scene.cutoff.connectToSource (source, 0, nullptr);
    auto row = std::make_unique<ModulationSourceGUI> (*source);
    scene.host.addAndMakeVisible (*row);
    row->setBounds (0, 0, 300, 24);

    delete source;
    // The row notices the deletion and gives null from now on. Each call below enters through a
    // different handler, and all of them have to cope with that null.
    EXPECT_EQ (row->getSource(), nullptr);
    row->mouseEnter (eventOn (*row, { 5, 5 }, {}, { 5, 5 }));
    row->mouseDrag (eventOn (*row, { 50, 5 }, juce::ModifierKeys::leftButtonModifier, { 5, 5 }));
    row->mouseUp (eventOn (*row, { 5, 5 }, juce::ModifierKeys::rightButtonModifier, { 5, 5 }));
    row->removeSourceWithConnections();
    row->buttonClicked (&row->getIconButton());
    auto image = row->createComponentSnapshot (row->getLocalBounds());
    row.reset();
    // Deleting the source took its connection off the target too, so nothing is left to remove by
    // hand.
    EXPECT_TRUE (scene.cutoff.getConnections().isEmpty());
}

TEST (SourceRows, AMidiConnectionsRowHasTheMapWherePolyWouldBe)
{
    Scene scene;
    MidiModulationNode node;
    // The test owns this connection through the pointer, so the editor showing it must be
    // destroyed first and the connection after that, as the two resets at the end do.
    std::unique_ptr<ModulationConnection> c (node.createConnection (&scene.cutoff, 0));
    ASSERT_NE (c, nullptr);
    std::unique_ptr<juce::Component> editor (c->createEditor());
    auto* row = dynamic_cast<MidiModulationConnectionGUI*> (editor.get());
    ASSERT_NE (row, nullptr);
    row->setSize (400, 24);
    EXPECT_FALSE (row->getPolyButton().isVisible());
    EXPECT_TRUE (row->getMapButton().isVisible());
    // The map button takes over the place of the hidden poly button, three columns of 24 and one
    // of 85 from the left, at x 157.
    EXPECT_EQ (row->getMapButton().getBounds(), row->getPolyButton().getBounds());
    EXPECT_EQ (row->getMapButton().getBounds(), juce::Rectangle<int> (3 * 24 + 85, 0, 24, 24));
    editor.reset();
    c.reset();
}

TEST (SourceRows, TheSourcesListFollowsItsListsAndKeepsRowsWhileNothingChanges)
{
    Scene scene;
    LFOList lfos;
    EnvelopeFollowerModulationSourceList followers;
    ModulationSourcesListGUI list ({ &lfos, &followers });
    // The height starts at 0 because the list sets it from its rows: two rows of 24 make 48. Rows
    // follow the order in which the lists are passed, so the LFO comes before the follower.
    list.setSize (300, 0);
    EXPECT_EQ (list.getNumRows(), 0);

    auto* lfo = new LFO();
    lfo->moveToList (&lfos, -1, nullptr);
    auto* follower = new EnvelopeFollowerModulationSource();
    follower->moveToList (&followers, -1, nullptr);
    lfos.dispatchPendingMessages();
    followers.dispatchPendingMessages();
    ASSERT_EQ (list.getNumRows(), 2);
    EXPECT_EQ (list.getHeight(), 48);
    EXPECT_NE (dynamic_cast<LFOInlineGUI*> (list.findRowFor (lfo)), nullptr);
    EXPECT_EQ (list.getRow (1)->getY(), 24);

    // A change message that adds or removes no source must leave the row object in place. A
    // rebuilt row would lose whatever the user is doing in it, such as a drag.
    auto* before = list.getRow (0);
    lfo->getFreq().setValue (0.3);
    lfos.sendChangeMessage();
    lfos.dispatchPendingMessages();
    EXPECT_EQ (list.getRow (0), before);

    lfo->moveToList (nullptr, -1, nullptr);
    delete lfo;
    // The LFO is already deleted when this message is delivered, so until now the list still held
    // a row whose source was gone.
    lfos.dispatchPendingMessages();
    EXPECT_EQ (list.getNumRows(), 1);
}

namespace
{
// Adds to the plain host a context editor manager, which rows find through their parent just as
// they find the history.
struct ContextHost : juce::Component, HistorySource, ContextEditorManager::Source
{
    ContextHost() { setSize (400, 200); }
    VEXOHistory* getHistory() override { return &history; }
    ContextEditorManager* getContextEditorManager() override { return &manager; }
    VEXOHistory history;
    ContextEditorManager manager;
    // Built from manager, so it has to be declared after it, and it is destroyed before it.
    ContextEditorStack stack { manager };
};
} // namespace

TEST (SourceRows, TheIconAndTheConnectionsSourceButtonsBringTheSourcesEditorForward)
{
    Scene scene;
    ContextHost host;
    // Sources are brought forward on the current stack, so one must be set before any button is
    // clicked.
    host.manager.setCurrentStack (&host.stack);
    auto* source = scene.graph.sources.add();
    auto* other = scene.graph.sources.add();
    // The connection comes from a different source than the row's, so the second click has to
    // change what is on top.
    auto* c = scene.cutoff.connectToSource (other, 0, nullptr);

    ModulationSourceGUI row (*source);
    ModulationConnectionGUI connectionRow (*c);
    host.addAndMakeVisible (row);
    host.addAndMakeVisible (connectionRow);
    row.setBounds (0, 0, 300, 24);
    connectionRow.setBounds (0, 30, 400, 24);

    // triggerClick() only posts the click, so messages must be pumped before the stack is read.
    row.getIconButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (host.stack.getTop(), source);

    connectionRow.getSourceNameButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (host.stack.getTop(), other);
    scene.cutoff.removeAllConnections (nullptr);
}

TEST (SourceRows, TheConnectionsPowerAndLagAreUndoSteps)
{
    Scene scene;
    auto* source = scene.graph.sources.add();
    auto* c = scene.cutoff.connectToSource (source, 0, nullptr);
    ModulationConnectionGUI row (*c);
    scene.host.addAndMakeVisible (row);
    row.setBounds (0, 0, 400, 24);
    auto& history = scene.host.history;

    auto& power = row.getPowerButton();
    power.mouseUp (eventOn (power, { 5, 5 }, juce::ModifierKeys::leftButtonModifier, { 5, 5 }));
    EXPECT_TRUE (c->isMuted());
    ASSERT_TRUE (history.canUndo());
    ASSERT_TRUE (history.undo());
    EXPECT_FALSE (c->isMuted());

    const double lagBefore = c->getSpeedParameter().getValue();
    // Picks the value on the far side of the middle: 0.2 goes to 0.9 and 0.7 goes to 0.1. The new
    // value is therefore at least 0.4 away from the old one whatever the default is, and the undo
    // has something to restore.
    row.getLagSlider().setValueOfAll (lagBefore > 0.5 ? 0.1 : 0.9);
    EXPECT_NE (c->getSpeedParameter().getValue(), lagBefore);
    ASSERT_TRUE (history.undo());
    EXPECT_DOUBLE_EQ (c->getSpeedParameter().getValue(), lagBefore);
    scene.cutoff.removeAllConnections (nullptr);
}
