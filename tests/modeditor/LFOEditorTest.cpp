/*
 * Works the LFO's editor with mouse events and measures the effect in the rendered wave. The rate
 * and note-length tests compare the measured period with one worked out from the beat length, and
 * the drawing and tab tests compare samples. Each gesture on a slider or the wave has to be a
 * single undo step, while switching tabs makes none. The fixture owns both the LFO and its editor,
 * so a test can delete the LFO first and check that the editor copes.
 */
#include "LFORendering.h"
#include "modeditor/LFOGUI.h"
#include "modeditor/MapEditor.h"
#include "modeditor/ModulationSourceEditors.h"
#include "modulation/LFO.h"
#include "services/MenuSeam.h"
#include "ui/UiTestSupport.h"
#include "ui/VeloMapGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
constexpr double rate = 48000.0;
constexpr double bpm = 120.0;

/** The period the settings give, from the beat length alone. */
double expectedPeriod (LFO& lfo)
{
    // A beat is 60 * 48000 / 120 = 24000 samples. The tempo value divides it directly and the rate
    // as a power of ten: tempo 1 and rate 0 give 24000, tempo 2 gives 12000, and rate 1 would give
    // a tenth.
    return 60.0 * rate / bpm / (lfo.getTempo().getValue() * std::pow (10.0, lfo.getFreq().getValue()));
}

/** Presses at from, drags to to in steps and lets go, as the user does, on c. */
void dragOn (juce::Component& c, juce::Point<float> from, juce::Point<float> to, int steps = 8)
{
    c.mouseDown (mouseOn (c, from, from, left));

    for (int k = 1; k <= steps; ++k)
    {
        // Evenly spaced points, the last of them exactly at `to`. More steps bring the points
        // closer together, which the drawing test uses for its long stroke.
        const auto at = from + (to - from) * ((float) k / (float) steps);
        c.mouseDrag (mouseOn (c, at, from, left));
    }

    c.mouseUp (mouseOn (c, to, from, left));
}

/** Delivers what the message loop holds: the map rebuilds its table from a change message. */
void pump()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// `lfo` is made by its initialiser, before the constructor's body runs. An editor of another type
// leaves `editor` null, which each test asserts on first.
struct LFOEditorTest : ::testing::Test
{
    LFOEditorTest()
    {
        installModulationSourceEditors();
        lfo->prepareToPlay (rate, 1000);
        editor.reset (dynamic_cast<LFOGUI*> (lfo->createEditor()));

        if (editor != nullptr)
        {
            host.setSize (200, 200);
            host.addAndMakeVisible (*editor);
        }

        // Clears what the set-up may have recorded, so undoSteps() starts from zero.
        host.history.clearHistory();
    }

    ~LFOEditorTest() override
    {
        // Done here so that it also happens when an assertion ends a test early. The menu handler
        // refers to a local variable of the test that set it and must not be called later.
        MenuSeam::setHandler ({});
        // The editor goes first, while the LFO it shows is still alive.
        editor.reset();
        lfo.reset();
    }

    // Tab 1 is the "draw" tab. The result is null if that tab holds something else, and `editor`
    // has to be checked before the call.
    VeloMapGraph* graph()
    {
        return dynamic_cast<VeloMapGraph*> (editor->getMapEditor().getMapEditor().getTabContentComponent (1));
    }

    int undoSteps() { return host.history.getUndoDescriptions().size(); }

    EditorHost host;
    std::unique_ptr<LFO> lfo = std::make_unique<LFO>();
    std::unique_ptr<LFOGUI> editor;
};
} // namespace

TEST_F (LFOEditorTest, TheLFOMakesItsEditorAtItsSizeLaidOutAsRowsOverTheWaveAndTheStrip)
{
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 200);
    EXPECT_EQ (editor->getHeight(), 200);
    EXPECT_EQ (editor->getLFO(), lfo.get());

    EXPECT_EQ (editor->getTempoSlider().getBounds(), juce::Rectangle<int> (0, 0, 100, 24));
    EXPECT_EQ (editor->getFreqSlider().getBounds(), juce::Rectangle<int> (100, 0, 100, 24));
    // The height of 200 less 24 for the sliders and 20 for the strip leaves 156.
    EXPECT_EQ (editor->getMapEditor().getBounds(), juce::Rectangle<int> (0, 24, 200, 156));
    EXPECT_EQ (editor->getLoopEditor().getBounds(), juce::Rectangle<int> (0, 180, 200, 20));
    EXPECT_EQ (editor->getTempoSlider().getParameter(), &lfo->getTempo());
    EXPECT_EQ (editor->getFreqSlider().getParameter(), &lfo->getFreq());

    // an odd width: the tempo half is rounded down, the rate takes the rest
    editor->setSize (201, 120);
    EXPECT_EQ (editor->getTempoSlider().getWidth(), 100);
    EXPECT_EQ (editor->getFreqSlider().getBounds(), juce::Rectangle<int> (100, 0, 101, 24));
    EXPECT_EQ (editor->getMapEditor().getHeight(), 120 - 24 - 20);

    EXPECT_EQ (editor->getLoopEditor().getLoop(), &lfo->getLoop());

    // the strip lets its markers take the clicks, not itself
    bool self = true, children = false;
    // Both variables start with the opposite of what is expected, so the checks pass only if the
    // call really writes them.
    editor->getLoopEditor().getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);

    // the wave opens on the tab of the map's mode, and opening it changes nothing
    EXPECT_EQ (lfo->getShape().getMode(), VeloMap::Mode::draw);
    EXPECT_EQ (editor->getMapEditor().getMapEditor().getCurrentTabIndex(), 1);
    EXPECT_EQ (editor->getMapEditor().getMapEditor().getTabBarDepth(), 15);
    ASSERT_NE (graph(), nullptr);
    EXPECT_EQ (graph()->getMap(), &lfo->getShape().getDrawnMap());
}

TEST_F (LFOEditorTest, DraggingTheRateChangesTheRenderedPeriodInOneUndoStep)
{
    ASSERT_NE (editor, nullptr);
    // 96000 samples hold four cycles of 24000, enough to measure a period. The tolerance of 24
    // samples is 0.1 %.
    const double before = measuredPeriod (renderLFO (*lfo, 96000));
    EXPECT_NEAR (before, 24000.0, 24.0);
    EXPECT_NEAR (before, expectedPeriod (*lfo), 24.0);

    auto& slider = editor->getFreqSlider();
    // Opens a new step, so that the drag cannot be merged into an earlier one.
    host.history.beginNewTransaction();
    dragOn (slider, { 50.0f, 12.0f }, { 50.0f, -88.0f });

    const double freq = lfo->getFreq().getValue();
    // Without a clear rise in the rate the period would hardly change, and the checks below would
    // prove nothing.
    ASSERT_GT (freq, 0.05) << "the drag up did not raise the rate";
    EXPECT_EQ (undoSteps(), 1);

    const double after = measuredPeriod (renderLFO (*lfo, 96000));
    EXPECT_NEAR (after, expectedPeriod (*lfo), expectedPeriod (*lfo) * 0.002);
    // Compares against the period measured before, so the ratio is checked without using the beat
    // length.
    EXPECT_NEAR (after, before / std::pow (10.0, freq), before * 0.002);

    ASSERT_TRUE (host.history.undo());
    EXPECT_EQ (lfo->getFreq().getValue(), 0.0);
    EXPECT_NEAR (measuredPeriod (renderLFO (*lfo, 96000)), before, 24.0);
}

TEST_F (LFOEditorTest, ChoosingTheNoteLengthChangesTheRenderedPeriodInOneUndoStep)
{
    ASSERT_NE (editor, nullptr);
    const double before = measuredPeriod (renderLFO (*lfo, 96000));

    // a click on the note length offers its lengths; the user takes an eighth
    juce::StringArray offered;
    MenuSeam::setHandler ([&offered] (const juce::PopupMenu& menu, MenuSeam::ResultCallback done)
    {
        // Zero is what a popup menu reports when nothing is chosen. If "1/8" is not offered it
        // stays zero, and the assertion on the tempo fails.
        int chosen = 0;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            offered.add (it.getItem().text);
            if (it.getItem().text == "1/8")
                chosen = it.getItem().itemID;
        }
        done (chosen);
    });

    host.history.beginNewTransaction();
    auto& slider = editor->getTempoSlider();
    // Press and release on the same spot make a click, which opens the menu; a drag would not be
    // the same gesture.
    slider.mouseDown (mouseOn (slider, { 50.0f, 12.0f }, left));
    slider.mouseUp (mouseOn (slider, { 50.0f, 12.0f }, left));
    pump();

    EXPECT_TRUE (offered.contains ("1/4"));
    EXPECT_TRUE (offered.contains ("1/16"));
    const double tempo = lfo->getTempo().getValue();
    // The value counts cycles per beat: a quarter is 1 and an eighth is 2, so the period falls
    // from 24000 to 12000 samples.
    ASSERT_EQ (tempo, 2.0) << "the eighth was not taken";
    EXPECT_EQ (undoSteps(), 1);

    // a shorter note runs faster: the rendered cycle follows the beat length
    const double after = measuredPeriod (renderLFO (*lfo, 192000));
    EXPECT_NEAR (after, expectedPeriod (*lfo), expectedPeriod (*lfo) * 0.002);
    EXPECT_NEAR (after, before / tempo, before * 0.002);

    ASSERT_TRUE (host.history.undo());
    EXPECT_EQ (lfo->getTempo().getValue(), 1.0);
}

TEST_F (LFOEditorTest, DrawingTheWaveChangesTheRenderedShapeInOneUndoStep)
{
    ASSERT_NE (editor, nullptr);
    auto* g = graph();
    ASSERT_NE (g, nullptr);
    ASSERT_GT (g->getWidth(), 10);
    ASSERT_GT (g->getHeight(), 10);

    // 24000 samples are exactly one cycle at the default settings, so both extremes of the wave
    // are in it.
    const auto sine = renderLFO (*lfo, 24000);
    EXPECT_NEAR (*std::max_element (sine.begin(), sine.end()), 1.0, 0.01);
    EXPECT_NEAR (*std::min_element (sine.begin(), sine.end()), -1.0, 0.01);

    // a stroke along the top of the whole wave: every value 1, so the LFO stays at its top
    host.history.beginNewTransaction();
    const float w = (float) g->getWidth();
    // The top edge stands for the value 1. The stroke ends two pixels beyond the right edge, so
    // that the last column is drawn too.
    dragOn (*g, { 0.0f, 0.0f }, { w + 2.0f, 0.0f }, 64);
    // The table is rebuilt from a change message. Rendering without this pump, or the one after
    // the undo, could still use the old wave.
    pump();
    EXPECT_EQ (undoSteps(), 1);

    // the pointer's path covers the whole wave
    const auto drawn = renderLFO (*lfo, 24000);
    double sum = 0.0;
    for (size_t i = 0; i < drawn.size(); ++i)
    {
        // Every sample is checked, because one gap in the stroke would show up as a short dip.
        ASSERT_GT (drawn[i], 0.99) << "at sample " << i;
        sum += drawn[i];
    }
    EXPECT_GT (sum / (double) drawn.size(), 0.99);

    ASSERT_TRUE (host.history.undo());
    pump();
    const auto back = renderLFO (*lfo, 24000);
    for (size_t i = 0; i < back.size(); i += 97)
        ASSERT_NEAR (back[i], sine[i], 1.0e-9) << "at sample " << i;
}

TEST_F (LFOEditorTest, TheTabsSwitchTheWaveOffAndBackWithoutAnUndoStep)
{
    ASSERT_NE (editor, nullptr);
    auto& tabs = editor->getMapEditor().getMapEditor();
    ASSERT_EQ (tabs.getNumTabs(), 3);
    EXPECT_EQ (tabs.getTabNames(), juce::StringArray ({ "curve", "draw", "disabled" }));
    const auto sine = renderLFO (*lfo, 24000);

    tabs.setCurrentTabIndex (2);
    // No pump is needed here: a change of mode has to reach the table at once, unlike a drawn
    // stroke.
    EXPECT_EQ (lfo->getShape().getMode(), VeloMap::Mode::disabled);
    for (int i = 0; i < lfo->getShape().getTableSize(); ++i)
        ASSERT_EQ (lfo->getShape().getTable()[i], 1.0);

    const auto off = renderLFO (*lfo, 24000);
    // With the whole table at 1 the LFO no longer swings but stays at its top.
    for (size_t i = 0; i < off.size(); i += 101)
        ASSERT_NEAR (off[i], 1.0, 1.0e-9);

    tabs.setCurrentTabIndex (1);
    EXPECT_EQ (lfo->getShape().getMode(), VeloMap::Mode::draw);
    const auto again = renderLFO (*lfo, 24000);
    // Going back must bring the drawn wave back as it was, so switching off may not overwrite it.
    for (size_t i = 0; i < again.size(); i += 101)
        ASSERT_NEAR (again[i], sine[i], 1.0e-9);

    EXPECT_EQ (undoSteps(), 0);
}

TEST_F (LFOEditorTest, AnLFODeletedBehindItsEditorLeavesTheEditorInert)
{
    ASSERT_NE (editor, nullptr);
    auto* g = graph();
    ASSERT_NE (g, nullptr);
    // The graph was fetched before this and is used again below, so the tab's content has to stay
    // in place when the map goes.
    lfo.reset();

    EXPECT_EQ (editor->getLFO(), nullptr);
    EXPECT_EQ (editor->getMapEditor().getMap(), nullptr);

    editor->setSize (260, 180);
    (void) paintedImage (*editor);
    // With the parameters gone the sliders have nothing to change, and the drags must pass without
    // effect or undo step.
    dragOn (editor->getFreqSlider(), { 50.0f, 12.0f }, { 50.0f, -40.0f });
    dragOn (editor->getTempoSlider(), { 50.0f, 12.0f }, { 50.0f, -40.0f });
    dragOn (*g, { 0.0f, 0.0f }, { 50.0f, 20.0f });
    editor->getMapEditor().getMapEditor().setCurrentTabIndex (2);
    // Taking the map away removes all the tabs, so `g` is used only before this point.
    editor->getMapEditor().getMapEditor().setMap (nullptr);
    EXPECT_EQ (editor->getMapEditor().getMapEditor().getNumTabs(), 0);
    (void) paintedImage (*editor);
    EXPECT_EQ (undoSteps(), 0);
}
