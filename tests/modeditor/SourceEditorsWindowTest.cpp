// The source editors on the desktop, driven through the window's peer as the windowing system
// delivers the mouse: the rate drag of an LFO and a node drag of an envelope each change what the
// source renders, in one undo step.
#include "../ui/PaintChecks.h"
#include "../ui/UiTestSupport.h"

#include "modeditor/FlexibleEnvelopeGUI.h"
#include "modeditor/LFOGUI.h"
#include "modeditor/ModulationSourceEditors.h"
#include "modulation/FlexibleEnvelope.h"
#include "modulation/LFO.h"
#include "modulation/ModulationList.h"
#include "parameters/SimpleParameter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
/** Shows the editor in a window of its own and drags with the left button from a to b. */
struct Window
{
    // The host takes its size from the editor, so the editor must have its size already. It is
    // added by reference and stays owned by the caller.
    explicit Window (juce::Component& editor)
    {
        host.setSize (editor.getWidth(), editor.getHeight());
        host.addAndMakeVisible (editor);
        host.setTopLeftPosition ({ 20, 20 });
        host.addToDesktop (0);
        host.setVisible (true);
        // A constructor cannot use ASSERT, so the outcome is left in ok. The mouse is created only
        // once the peer exists, and drag() dereferences it, so a test has to check ok first.
        ok = pumpUntil ([this] { return host.getPeer() != nullptr && host.isShowing(); });
        if (ok)
            mouse = std::make_unique<PeerMouse> (host);
    }

    ~Window() { host.removeFromDesktop(); }

    void drag (juce::Point<float> a, juce::Point<float> b)
    {
        mouse->move (a);
        mouse->down (a);
        for (int k = 1; k <= 10; ++k)
            mouse->send (a + (b - a) * ((float) k / 10.0f), juce::ModifierKeys::leftButtonModifier);
        mouse->up (b);
        // The condition is never true, so this simply runs the message loop for the full 50
        // milliseconds.
        pumpUntil ([] { return false; }, 50);
    }

    /** Where a point of c lies in the window. */
    juce::Point<float> at (juce::Component& c, juce::Point<int> p) { return host.getLocalPoint (&c, p).toFloat(); }

    EditorHost host;
    std::unique_ptr<PeerMouse> mouse;
    bool ok = false;
};
} // namespace

TEST (SourceEditorsWindow, DraggingAnLFOsRateThroughThePeerSpeedsItUpInOneUndoStep)
{
    PALLVENOR_NEEDS_DISPLAY();
    installModulationSourceEditors();
    LFO lfo;
    lfo.prepareToPlay (48000.0, 1000);
    std::unique_ptr<LFOGUI> editor (dynamic_cast<LFOGUI*> (lfo.createEditor()));
    ASSERT_NE (editor, nullptr);

    Window w (*editor);
    ASSERT_TRUE (w.ok);
    // Leaves the drag as the only thing that can add to the history, so the count of one below is
    // the drag's own.
    w.host.history.clearHistory();
    const double before = lfo.getCycleBeats();

    auto& rate = editor->getFreqSlider();
    // From y 12 to y -60 is 72 pixels upwards. The pointer leaves the slider on the way, but JUCE
    // keeps sending a drag to the component that was pressed.
    w.drag (w.at (rate, { 50, 12 }), w.at (rate, { 50, -60 }));

    EXPECT_GT (lfo.getFreq().getValue(), 0.05);
    // The cycle is computed and not measured from samples, so the tolerance can be tiny. A rate of
    // 1 would make the cycle a tenth as long.
    EXPECT_NEAR (lfo.getCycleBeats(), before / std::pow (10.0, lfo.getFreq().getValue()), 1.0e-9);
    EXPECT_EQ (w.host.history.getUndoDescriptions().size(), 1);
    ASSERT_TRUE (w.host.history.undo());
    EXPECT_EQ (lfo.getCycleBeats(), before);
    editor.reset();
}

TEST (SourceEditorsWindow, DraggingAnEnvelopeNodeThroughThePeerReshapesItInOneUndoStep)
{
    PALLVENOR_NEEDS_DISPLAY();
    installModulationSourceEditors();
    ModulationList connections;
    EnvelopeList list;
    // The list is given the address of connections, which is declared first and therefore outlives
    // it.
    list.ModulationInfo::setModulationList (&connections);
    auto* envelope = dynamic_cast<FlexibleEnvelope*> (list.createSource (0, nullptr, nullptr));
    ASSERT_NE (envelope, nullptr);
    envelope->prepareToPlay (12800.0, 0);
    // The node given 0.0f is the peak that the drag lowers and the one given 1.0f is the fall
    // after it, so smaller numbers lie higher.
    envelope->getLoop().addNode (0.0f, 0.3, false, nullptr);
    envelope->getLoop().addNode (1.0f, 0.6, false, nullptr);
    envelope->loopChanged();

    std::unique_ptr<FlexibleEnvelopeGUIZ> editor (dynamic_cast<FlexibleEnvelopeGUIZ*> (envelope->createEditor()));
    ASSERT_NE (editor, nullptr);
    Window w (*editor);
    ASSERT_TRUE (w.ok);
    w.host.history.clearHistory();

    auto& nodes = editor->getCurve().getNodeEditor();
    // The node of segment 1 stands where segment 0 ends. Moving it vertically changes the level of
    // segment 1, while moving it sideways changes the length of segment 0, so the test records one
    // value from each.
    auto* peak = nodes.getNodeEditorFor (envelope->getSegment (1));
    ASSERT_NE (peak, nullptr);
    ASSERT_TRUE (peak->isShowing());
    const auto centre = peak->getLocalBounds().getCentre();
    const double levelBefore = envelope->getSegment (1)->getLevel();
    const int samplesBefore = envelope->getSegment (0)->getBaseSamples();

    // down and to the right: a lower peak, reached later
    w.drag (w.at (*peak, centre), w.at (*peak, centre + juce::Point<int> (nodes.getWidth() / 10, nodes.getHeight() / 4)));

    EXPECT_LT (envelope->getSegment (1)->getLevel(), levelBefore - 0.1);
    EXPECT_GT (envelope->getSegment (0)->getBaseSamples(), samplesBefore);
    EXPECT_EQ (w.host.history.getUndoDescriptions().size(), 1);

    ASSERT_TRUE (w.host.history.undo());
    pumpUntil ([] { return false; }, 50);
    EXPECT_EQ (envelope->getSegment (1)->getLevel(), levelBefore);
    EXPECT_EQ (envelope->getSegment (0)->getBaseSamples(), samplesBefore);
    // The editor goes while its window and its envelope are both still there.
    editor.reset();
}
