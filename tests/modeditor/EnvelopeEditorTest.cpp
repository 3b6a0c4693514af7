/*
 * Drives the envelope editor with made-up mouse events and checks what comes of it in three
 * places: the envelope's own values, its rendered output and painted pixels. The fixture puts one
 * envelope of four segments in a list, connects it to a parameter and shows its editor in a host
 * that also holds the undo history. Tests reach a slider, button or node through the editor, act
 * on it, and run the message loop before they check anything that follows by message. Rendering
 * before and after a gesture ties what the user sees to what is heard, and undo has to bring the
 * first state back.
 */
#include "editor/PresetListGUI.h"
#include "modeditor/FlexibleEnvelopeGUI.h"
#include "modeditor/ModulationSourceEditors.h"
#include "modulation/FlexibleEnvelope.h"
#include "modulation/ModulationList.h"
#include "parameters/SimpleParameter.h"
#include "timeline/ZoomerViewPort.h"
#include "ui/SimpleStrecher.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
// Fully opaque, so the row test can ask for an alpha of 255 as well as for the colour.
const juce::Colour accent (0xff6c96c4);

// Runs the message loop for 20 ms so that posted change messages and button clicks arrive. Without
// it a check would still see the state from before the change.
void pump()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// Plays a whole gesture in c's own coordinates, which may run outside its bounds. With 8 steps the
// first move lands an eighth of the way along and the last one exactly on `to`, so the release
// adds no distance. The press position goes along with each event, so a component can measure the
// drag from its start.
void dragOn (juce::Component& c, juce::Point<float> from, juce::Point<float> to, int steps = 8)
{
    c.mouseDown (mouseOn (c, from, from, left));
    for (int k = 1; k <= steps; ++k)
        c.mouseDrag (mouseOn (c, from + (to - from) * ((float) k / (float) steps), from, left));
    c.mouseUp (mouseOn (c, to, from, left));
}

/** How far a colour is from another, summed over the channels. */
int distance (juce::Colour a, juce::Colour b)
{
    // Alpha is left out, so callers have to check it themselves. The result runs from 0 for equal
    // colours to 765 for black against white.
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

// Members are destroyed in reverse order, so `target` goes before the list and the connections,
// and the host with its history goes last. `envelope` is a plain pointer to a source held by
// `list`; a test that deletes it has to take it out of the list first and set the pointer to null.
struct EnvelopeEditorTest : ::testing::Test
{
    EnvelopeEditorTest()
    {
        installModulationSourceEditors();
        list.ModulationInfo::setModulationList (&connections);
        envelope = dynamic_cast<FlexibleEnvelope*> (list.createSource (0, nullptr, nullptr));
        // The parameter has to share the list's modulation set-up before it can be connected to a
        // source from that list.
        target.ModulationInfo::copyFrom (list);
        envelope->prepareToPlay (12800.0, 0);
        target.connectToSource (envelope, 0, nullptr);

        // Node values count downwards: 0 is full level and 1 is silence. With the start node that
        // is already there, these three make four segments, at positions 0, 0.25, 0.5 and 0.75.
        // The null history keeps them out of undo.
        auto& loop = envelope->getLoop();
        loop.addNode (0.0f, 0.25, false, nullptr); // up to full level
        loop.addNode (0.5f, 0.5, false, nullptr);
        loop.addNode (1.0f, 0.75, false, nullptr); // down to silence
        envelope->loopChanged();

        // The cast gives null for an editor of another type. The constructor carries on in that
        // case, and each test asserts on the pointer before it uses it.
        editor.reset (dynamic_cast<FlexibleEnvelopeGUIZ*> (envelope->createEditor()));
        host.setSize (500, 200);
        if (editor != nullptr)
            host.addAndMakeVisible (*editor);
        // The messages from the set-up are delivered first and the history is cleared after them,
        // so undoSteps() counts only what the test does.
        pump();
        host.history.clearHistory();
    }

    // The editor goes while the envelope and the host still exist, and the connection is cut while
    // both its ends are alive. Both steps may run a second time without effect, which the test
    // that deletes the envelope relies on.
    ~EnvelopeEditorTest() override
    {
        editor.reset();
        target.removeAllConnections (nullptr);
    }

    /** One voice of the envelope, sample by sample, held for the first half. */
    std::vector<double> render (int n = 16000)
    {
        std::vector<double> out;
        juce::AudioPlayHead::CurrentPositionInfo position;
        auto& r = envelope->getRenderer();
        // Starting from a reset voice makes two calls comparable sample by sample.
        r.reset();
        // Works in whole blocks, so n is in effect rounded up to a multiple of 64. The default
        // 16000 is exactly 250 blocks, or 1.25 seconds at 12800 Hz.
        for (int done = 0; done < n; done += 64)
        {
            r.render (64, 0, position);
            // Each block is written to the start of the voice buffer, so it has to be copied out
            // before the next render call.
            for (int i = 0; i < 64; ++i)
                out.push_back (envelope->getVoiceBuffer().data[i]);
        }
        return out;
    }

    // Counts the steps that can be undone. A drag sends many changes but has to come out as one.
    int undoSteps() { return host.history.getUndoDescriptions().size(); }

    EditorHost host;
    ModulationList connections;
    EnvelopeList list;
    SimpleParameter target { "gain", -24.0, 24.0, 0.0 };
    FlexibleEnvelope* envelope = nullptr;
    std::unique_ptr<FlexibleEnvelopeGUIZ> editor;
};
} // namespace

TEST_F (EnvelopeEditorTest, TheEditorLaysOutItsPresetsTheSegmentListAndTheZoomableCurve)
{
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 500);
    EXPECT_EQ (editor->getHeight(), 200);
    EXPECT_EQ (editor->getPresetBar().getBounds(), juce::Rectangle<int> (0, 0, 500, 24));
    EXPECT_EQ (editor->getPresetBar().getPresetList(), &envelope->getPresets());
    EXPECT_EQ (editor->getLayout().getBounds(), juce::Rectangle<int> (0, 24, 500, 176));
    EXPECT_EQ (editor->getLayout().getComponentID(), "Envelope");

    auto* segments = editor->getSegmentList();
    auto* port = editor->getViewPort();
    ASSERT_NE (segments, nullptr);
    ASSERT_NE (port, nullptr);
    EXPECT_EQ (segments->getName(), "segemnts");
    EXPECT_EQ (segments->getWidth(), 120);
    EXPECT_EQ (segments->getRowHeight(), 24);
    // The start segment plus the three nodes the fixture adds.
    EXPECT_EQ (segments->getModel()->getNumRows(), 4);
    // Greater than the right edge less one means at the edge or past it, so the two may touch but
    // not overlap.
    EXPECT_GT (port->getX(), segments->getRight() - 1);
    EXPECT_EQ (port->getZoomed(), &editor->getCurve().getZoomed());
    EXPECT_TRUE (editor->getCurve().isParentOf (&editor->getCurve().getNodeEditor()));

    // the bar between them keeps the list within 20 % and 80 % of the width
    ASSERT_EQ (editor->getLayout().getNumBars(), 1);
    auto* bar = editor->getLayout().getBar (0);
    // Drags the bar sideways by dx, from a point two pixels inside it. The pulls below go far
    // beyond the layout on purpose, so that the limits decide where the bar stops.
    const auto pull = [&] (float dx)
    {
        const juce::Point<float> down (2.0f, 50.0f);
        bar->mouseDown (mouseOn (*bar, down, left));
        bar->mouseDrag (mouseOn (*bar, down + juce::Point<float> (dx, 0.0f), down, left));
        bar->mouseUp (mouseOn (*bar, down + juce::Point<float> (dx, 0.0f), down, left));
    };
    // The lower limit is 20 % of 500, which is 100 pixels.
    pull (-500.0f);
    EXPECT_EQ (segments->getWidth(), 100);
    pull (1000.0f);
    EXPECT_LE (segments->getWidth(), 400);
    EXPECT_EQ (port->getWidth(), 100) << "the curve keeps its 20 %, the bar its own width";
    // At the upper limit the curve holds its 100 pixels and the bar's width comes off the list, so
    // the list ends up short of its nominal 400.
    EXPECT_EQ (segments->getWidth(), 500 - bar->getWidth() - 100);

    // the curve's own layout: the nodes over a 10-pixel ruler
    auto& curve = editor->getCurve();
    curve.setSize (300, 100);
    EXPECT_EQ (curve.getNodeEditor().getBounds(), juce::Rectangle<int> (0, 0, 300, 90));
    EXPECT_EQ (curve.getRuler().getBounds(), juce::Rectangle<int> (0, 90, 300, 10));

    // zoomable 200 times across, not upright, and so again after every change of the envelope
    EXPECT_EQ (curve.getZoomed().getMaxZoomX(), 200.0f);
    EXPECT_EQ (curve.getZoomed().getMaxZoomY(), 1.0f);
    // Puts a wrong limit in place so that the next message has something to correct. The message
    // is sent synchronously, so no pump is needed before the check.
    curve.getZoomed().setMaxZoomX (3.0f);
    envelope->sendSynchronousChangeMessage();
    EXPECT_EQ (curve.getZoomed().getMaxZoomX(), 200.0f);
    // Asks for more than either limit allows: the horizontal zoom has to stop at 200 or below, and
    // the upright one cannot leave 1.
    curve.getZoomed().zoomBy (1000.0f, 1000.0f, 0, 0);
    EXPECT_LE (curve.getZoomed().getZoomX(), 200.0f);
    EXPECT_EQ (curve.getZoomed().getZoomY(), 1.0f);

    // the row's parts, left to right: u = (w - 2h) / 7
    auto* row = segments->getRow (1);
    ASSERT_NE (row, nullptr);
    row->setSize (300, 24);
    // u is 252 / 7 = 36. That puts the name at 0 to 108, the time at 108 to 180, the clock at 180
    // to 204, the volume at 204 to 276 and its button in the last 24. The last button takes
    // whatever the whole-number division leaves over, which is nothing at this width.
    const int u = (300 - 48) / 7;
    EXPECT_EQ (row->getNameLabel().getBounds(), juce::Rectangle<int> (0, 0, 3 * u, 24));
    EXPECT_EQ (row->getTimeSlider().getBounds(), juce::Rectangle<int> (3 * u, 0, 2 * u, 24));
    EXPECT_EQ (row->getClockButton().getBounds(), juce::Rectangle<int> (5 * u, 0, 24, 24));
    EXPECT_EQ (row->getVolumeSlider().getBounds(), juce::Rectangle<int> (5 * u + 24, 0, 2 * u, 24));
    EXPECT_EQ (row->getVolumeButton().getBounds(), juce::Rectangle<int> (7 * u + 24, 0, 300 - (7 * u + 24), 24));
    EXPECT_EQ (row->getTimeSlider().getParameter(), &envelope->getSegment (1)->getTime());
    EXPECT_EQ (row->getVolumeSlider().getParameter(), &envelope->getSegment (1)->getVol());
}

TEST_F (EnvelopeEditorTest, DraggingANodeChangesTheRenderedEnvelopeInOneUndoStep)
{
    ASSERT_NE (editor, nullptr);
    auto& nodes = editor->getCurve().getNodeEditor();
    // On a very small node area half the height would be too few pixels to hit 0.5 within the
    // tolerance below.
    ASSERT_GT (nodes.getWidth(), 50);
    ASSERT_GT (nodes.getHeight(), 50);
    const auto before = render();

    auto* peak = nodes.getNodeEditorFor (envelope->getSegment (1));
    ASSERT_NE (peak, nullptr);
    const auto centre = peak->getLocalBounds().getCentre().toFloat();
    // Segment 1 sits at value 0, the top. Half the height downwards therefore brings it to about
    // 0.5, because the value grows with y.
    dragOn (*peak, centre, centre + juce::Point<float> (0.0f, (float) nodes.getHeight() * 0.5f));
    pump();

    EXPECT_NEAR (envelope->getSegment (1)->getValue(), 0.5, 0.05);
    EXPECT_EQ (undoSteps(), 1);

    // the peak went from full level to half: the envelope's top follows
    const auto after = render();
    const double topBefore = *std::max_element (before.begin(), before.end());
    const double topAfter = *std::max_element (after.begin(), after.end());
    EXPECT_NEAR (topBefore, 1.0, 0.02);
    // The level is one minus the value, so a node at 0.5 peaks at 0.5. The value actually reached
    // is used here, not the ideal one, so rounding in the drag does not count against the
    // rendering.
    EXPECT_NEAR (topAfter, 1.0 - envelope->getSegment (1)->getValue(), 0.02);

    ASSERT_TRUE (host.history.undo());
    pump();
    // Compared exactly, since undo has to put the old value back and not one merely close to it.
    EXPECT_EQ (envelope->getSegment (1)->getValue(), 0.0);
    const auto back = render();
    for (size_t i = 0; i < back.size(); i += 50)
        ASSERT_NEAR (back[i], before[i], 1.0e-9) << i;
}

TEST_F (EnvelopeEditorTest, ASegmentsLevelSliderChangesTheRenderedEnvelopeInOneUndoStep)
{
    ASSERT_NE (editor, nullptr);
    auto* row = editor->getSegmentList()->getRow (1);
    ASSERT_NE (row, nullptr);
    // Gives the row a known layout: the volume slider is then 72 by 24, and the press at (20, 12)
    // falls inside it.
    row->setSize (300, 24);
    const auto before = render();

    dragOn (row->getVolumeSlider(), { 20.0f, 12.0f }, { 20.0f, 112.0f });
    pump();
    const double vol = envelope->getSegment (1)->getVol().getValue();
    // Only the direction of the change is fixed, not its size. Without this guard a drag that did
    // nothing would pass the level check below, with a vol of still 1.
    ASSERT_LT (vol, 1.0);
    EXPECT_EQ (undoSteps(), 1);

    // the level reached at the peak is the node's level times its vol
    const auto after = render();
    EXPECT_NEAR (*std::max_element (after.begin(), after.end()), vol, 0.02);
    EXPECT_NEAR (*std::max_element (before.begin(), before.end()), 1.0, 0.02);

    ASSERT_TRUE (host.history.undo());
    EXPECT_EQ (envelope->getSegment (1)->getVol().getValue(), 1.0);
}

TEST_F (EnvelopeEditorTest, TheListFollowsSegmentsAddedAndRemoved)
{
    ASSERT_NE (editor, nullptr);
    auto* segments = editor->getSegmentList();
    ASSERT_EQ (segments->getModel()->getNumRows(), 4);

    // Position 0.9 lies behind the other nodes, so the new segment has to turn up in the last row,
    // index 4. Passing the history makes the addition undoable.
    auto* added = envelope->getLoop().addNode (0.5f, 0.9, false, &host.history);
    ASSERT_NE (added, nullptr);
    pump();
    ASSERT_EQ (segments->getModel()->getNumRows(), 5);
    ASSERT_NE (segments->getRow (4), nullptr);
    EXPECT_EQ (segments->getRow (4)->getSegment(), added);

    ASSERT_TRUE (host.history.undo());
    pump();
    EXPECT_EQ (segments->getModel()->getNumRows(), 4);
    // The right number of rows is not enough: each one must also belong to the segment of the same
    // index.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (segments->getRow (i)->getSegment(), envelope->getSegment (i)) << i;
}

TEST_F (EnvelopeEditorTest, TheMacroButtonsSwitchTheirFlagsAndFollowThem)
{
    ASSERT_NE (editor, nullptr);
    auto* row = editor->getSegmentList()->getRow (2);
    ASSERT_NE (row, nullptr);
    auto* s = envelope->getSegment (2);

    // triggerClick() only posts the click, so the flag changes during the pump and not on this
    // line.
    row->getClockButton().triggerClick();
    pump();
    EXPECT_TRUE (s->isTimeInMacro());
    EXPECT_TRUE (row->getClockButton().getToggleState());
    EXPECT_FALSE (s->isVolumeInMacro());

    row->getVolumeButton().triggerClick();
    pump();
    EXPECT_TRUE (s->isVolumeInMacro());
    EXPECT_TRUE (row->getVolumeButton().getToggleState());

    row->getClockButton().triggerClick();
    pump();
    EXPECT_FALSE (s->isTimeInMacro());
    EXPECT_FALSE (row->getClockButton().getToggleState());

    // set elsewhere: the row follows the segment's message
    s->setVolumeInMacro (false);
    pump();
    EXPECT_FALSE (row->getVolumeButton().getToggleState());
    // The macro flags are switched outside the undo history, both by the buttons and by a direct
    // call.
    EXPECT_FALSE (host.history.canUndo());
}

TEST_F (EnvelopeEditorTest, SelectedNodesFillTheirRows)
{
    ASSERT_NE (editor, nullptr);
    auto& selection = envelope->getLoop().getNodeSelection();
    selection.addToSelection (envelope->getSegment (1));
    selection.addToSelection (envelope->getSegment (3));
    pump();

    for (int i = 0; i < 4; ++i)
    {
        auto* row = editor->getSegmentList()->getRow (i);
        ASSERT_NE (row, nullptr);
        row->setSize (300, 24);
        juce::Image image (juce::Image::ARGB, 300, 24, true);
        {
            juce::Graphics g (image);
            // Paints the row alone, without its children. The pixel read below lies under the time
            // slider, yet it shows the row's own background.
            row->paint (g);
        }
        // An unfilled row leaves the cleared image transparent there, so alpha and colour are both
        // tested. The small colour distance allows for rounding.
        const bool filled = image.getPixelAt (150, 12).getAlpha() == 255 && distance (image.getPixelAt (150, 12), accent) < 6;
        EXPECT_EQ (filled, i == 1 || i == 3) << "row " << i;
    }
}

TEST_F (EnvelopeEditorTest, TheSustainAndReleaseAreMarkedOverTheCurve)
{
    ASSERT_NE (editor, nullptr);
    auto& curve = editor->getCurve();
    curve.setSize (400, 110); // nodes 100 high
    // Draws only the marks into a clear image, so the alpha that is read belongs to them and not
    // to the curve beneath. It paints on demand from the current flags, so no pump is needed
    // between a change and a reading.
    const auto veilAt = [&] (int x, int y)
    {
        juce::Image image (juce::Image::ARGB, 400, 110, true);
        {
            juce::Graphics g (image);
            curve.paintOverChildren (g);
        }
        return image.getPixelAt (x, y);
    };

    // no marks without sustain or release
    EXPECT_EQ (veilAt (150, 50).getAlpha(), 0);

    // sustain from the node at 0.25 (x 100) to the one at 0.5 (x 200), release from 0.75 (x 300)
    envelope->getSegment (1)->setSustainStart (true);
    envelope->getSegment (2)->setSustainEnd (true);
    envelope->getSegment (3)->setRelease (true);
    envelope->alignSustainEdges = false;

    // Half cover: 128 of 255.
    EXPECT_NEAR (veilAt (150, 50).getAlpha(), 128, 2);
    EXPECT_EQ (veilAt (150, 105).getAlpha(), 0) << "the ruler stays clear";
    EXPECT_EQ (veilAt (50, 50).getAlpha(), 0);
    EXPECT_EQ (veilAt (250, 50).getAlpha(), 0);
    // An even fade from 128 at x 300 to nothing at x 400 would give about 127 at 301 and 3 at 398,
    // within both bounds.
    EXPECT_NEAR (veilAt (301, 50).getAlpha(), 128, 4) << "the release starts at half";
    EXPECT_LT (veilAt (398, 50).getAlpha(), 6) << "and fades out to the right";

    // aligned edges draw the level of the sustain start (value 0: the top row)
    envelope->alignSustainEdges = true;
    EXPECT_GT (veilAt (150, 0).getAlpha(), veilAt (150, 50).getAlpha());

    // start and end on one node: only its line
    envelope->getSegment (1)->setSustainEnd (true);
    // With both ends at x 100 the stretch has no width, so x 150 is clear again while the line at
    // 100 remains.
    EXPECT_EQ (veilAt (150, 50).getAlpha(), 0);
    EXPECT_GT (veilAt (100, 50).getAlpha(), 0);
}

TEST_F (EnvelopeEditorTest, AnEnvelopeDeletedBehindItsEditorLeavesItInert)
{
    ASSERT_NE (editor, nullptr);
    auto* row = editor->getSegmentList()->getRow (1);
    ASSERT_NE (row, nullptr);
    target.removeAllConnections (nullptr);
    // Leaving the list first hands the envelope over to the test. Deleting it while the list still
    // held it would have it deleted twice.
    envelope->moveToList (nullptr, -1, nullptr);
    ASSERT_EQ (envelope->getOwnerList(), nullptr);
    delete envelope;
    envelope = nullptr;
    pump();

    EXPECT_EQ (editor->getCurve().getEnvelope(), nullptr);
    // The row was fetched before the envelope went, so it has to outlive its segment and take
    // clicks without one.
    row->getClockButton().triggerClick();
    row->getVolumeButton().triggerClick();
    pump();
    editor->setSize (520, 180);
    (void) paintedImage (*editor);
    // rows of segments that went are not made again
    if (auto* again = editor->getSegmentList()->getRow (1))
        dragOn (again->getVolumeSlider(), { 20.0f, 12.0f }, { 20.0f, 60.0f });
    editor->getCurve().getZoomed().zoomBy (2.0f, 1.0f, 0, 0);
    (void) paintedImage (*editor);
    EXPECT_EQ (undoSteps(), 0);
    // Taking the editor down with its envelope already gone is part of the test, so it happens
    // here and not in the fixture.
    editor.reset();
}
