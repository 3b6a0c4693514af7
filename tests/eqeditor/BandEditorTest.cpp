/*
 * Drives the band editor with real or synthetic mouse input and checks the effect on band
 * parameters, scene contents, undo history and rendered audio. Tests with a window build an
 * EditorWindow around one of three equal bands, send gestures through a PeerMouse, pump messages
 * so that queued updates arrive, and then read the bands back. The selection in the shared scene
 * decides which bands a gesture reaches, so the tests set it first and clear the history before
 * they count undo steps. Audio tests prepare the frame, then compare levels from levelWithKey.
 * Tests without a window make the editor directly and need no display.
 */
#include "GraphTestSupport.h"
#include "eq/EQInstanceList.h"
#include "eqeditor/EQBandEditorGUI.h"
#include "ui/IconButton.h"
#include "ui/MuteSoloButtons.h"
#include "ui/UiTestSupport.h"

#include <functional>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
/** The band editor in a window of its own, with the history and lock the frame gives. */
struct EditorWindow : EditorHost
{
    EditorWindow (EQSceneBand& band, int w, int h)
    {
        setSize (w, h);
        editor = std::make_unique<EQBandEditorGUI> (band);
        addAndMakeVisible (*editor);
        editor->setBounds (getLocalBounds());
    }
    // The editor holds on to a band and sits inside this host, so it goes first, while the history
    // and lock of the base still exist.
    ~EditorWindow() override { editor.reset(); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    std::unique_ptr<EQBandEditorGUI> editor;
};

/** A level in dB of channel 0 over the last blocks of a sine at hz through the frame, with a
    side chain of the given amplitude at the same frequency on channels 2 and 3. */
double levelWithKey (MultiFxFrame& frame, double hz, double keyAmplitude, MultiFxFrame* keySource = nullptr)
{
    // The result is the output level relative to the input: 0 dB means the frame left the sine
    // unchanged, -6 dB means about half the amplitude. Phase starts at zero on entry and runs on
    // across blocks, so the sine has no jumps that would add other frequencies.
    constexpr double rate = 48000.0;
    // Only the last 16 of 60 blocks are summed. The first 44, which are 22528 samples or about
    // 0.47 s at 48 kHz, let filters and detector settle, and the remaining 8192 samples are
    // averaged.
    constexpr int block = 512, blocks = 60, measured = 16;
    juce::MidiBuffer midi;
    double phase = 0, sum = 0;
    int n = 0;

    for (int k = 0; k < blocks; ++k)
    {
        // The sample memory of a new AudioBuffer is not cleared, so the loop below writes all
        // channels of both buffers. They are made anew for each block because processing works in
        // place.
        juce::AudioBuffer<float> buffer (4, block), key (2, block);
        for (int i = 0; i < block; ++i)
        {
            const double s = std::sin (phase);
            phase += juce::MathConstants<double>::twoPi * hz / rate;
            buffer.setSample (0, i, (float) (0.1 * s));
            buffer.setSample (1, i, (float) (0.1 * s));
            // With a key source given, the host side chain stays silent, so the key can reach the
            // frame only through the other instance.
            const float side = keySource == nullptr ? (float) (keyAmplitude * s) : 0.0f;
            buffer.setSample (2, i, side);
            buffer.setSample (3, i, side);
            key.setSample (0, i, (float) (keyAmplitude * s));
            key.setSample (1, i, (float) (keyAmplitude * s));
        }
        // another instance runs first in the same process and publishes its input
        if (keySource != nullptr)
            keySource->processBlock (key, midi);
        frame.processBlock (buffer, midi);
        if (k >= blocks - measured)
            for (int i = 0; i < block; ++i, ++n)
                sum += buffer.getSample (0, i) * (double) buffer.getSample (0, i);
    }
    // A sine of amplitude 0.1 has a mean power of 0.1 * 0.1 / 2 = 0.005. Dividing the mean output
    // power by it gives a gain, and the factor 10 applies because these are powers and not
    // amplitudes.
    return 10.0 * std::log10 (sum / n / (0.1 * 0.1 / 2.0));
}

// Holds a plugin with three bands and, once open() has run, a desktop window for one band's editor
// with a mouse that acts on it. Tests call PALLVENOR_NEEDS_DISPLAY before open(), as window and
// mouse stay null until then.
class BandEditorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TemporaryDataFolders::clear();
        // All three bands get the same position and gain. A gesture that reaches several bands can
        // therefore be checked by comparing their values for equality.
        for (int i = 0; i < 3; ++i)
            bands.add (plugin.add (bandtype::peak, 0.5, -0.4));
        if (! hasDisplay())
            return;
        // Parks the real pointer in the top right corner, away from the window that open() puts at
        // (20, 20), so that it does not hover over a control.
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        juce::Desktop::setMousePosition ({ screen.getRight() - 1, screen.getY() });
    }
    void TearDown() override
    {
        // The mouse was made from the window and the editor refers to a band, so they are taken
        // down in that order while the plugin is still alive.
        mouse.reset();
        window.reset();
        TemporaryDataFolders::clear();
    }

    // Waits until the window has a peer and is showing before the mouse is made, since the mouse
    // works on the window's peer. The default size of 900 by 30 gives the controls cells wide
    // enough to hit.
    void open (EQSceneBand& band, int w = 900, int h = 30)
    {
        window = std::make_unique<EditorWindow> (band, w, h);
        window->setTopLeftPosition ({ 20, 20 });
        window->addToDesktop (0);
        window->setVisible (true);
        ASSERT_TRUE (pumpUntil ([this] { return window->getPeer() != nullptr && window->isShowing(); }));
        mouse = std::make_unique<PeerMouse> (*window);
        pumpMessages (30);
    }

    void selectAll()
    {
        // Starts from an empty selection so that the result does not depend on what a test
        // selected before. The pump lets the editor take notice of the change before the next
        // gesture.
        auto& selection = plugin.scene().getSelection();
        selection.deselectAll();
        for (auto* b : bands)
            selection.addToSelection (b);
        pumpMessages (30);
    }

    // A missing id records a failure and yields the editor itself, so the caller still gets a
    // valid reference and the test can go on to report more.
    juce::Component& control (const juce::String& id)
    {
        auto* c = window->editor->findChildWithID (id);
        EXPECT_NE (c, nullptr) << id;
        return c != nullptr ? *c : *window->editor;
    }

    // The point is in the editor's coordinates. They equal the window's, which the mouse uses,
    // because the editor fills the window from its origin.
    juce::Point<float> centreOf (const juce::String& id)
    {
        return window->editor->getLocalPoint (&control (id), control (id).getLocalBounds().getCentre()).toFloat();
    }

    // Moves in eight equal steps, the last of which lands exactly on from + by. A drag by -20
    // pixels thus goes 2.5 pixels at a time, with messages pumped in between so that the control
    // sees a series of drag events and not one jump.
    void drag (juce::Point<float> from, juce::Point<float> by, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        mouse->move (from);
        mouse->down (from, buttons);
        for (int i = 1; i <= 8; ++i)
        {
            mouse->send (from + by * (float) i / 8.0f, buttons);
            pumpMessages (5);
        }
        mouse->up (from + by);
        pumpMessages (30);
    }

    // Presses and releases on the same spot, then pumps so that actions the click has queued are
    // finished when the caller checks the result.
    void click (juce::Point<float> at, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        mouse->move (at);
        mouse->down (at, buttons);
        mouse->up (at);
        pumpMessages (30);
    }

    // The history belongs to the host window, so this is valid only after open().
    VEXOHistory& history() { return window->history; }

    // Declared before the window and mouse, so it is destroyed after them; the editor's band lives
    // in this plugin's scene.
    GraphPlugin plugin;
    // Plain pointers to bands of the scene. Tests that remove a band for good also drop its
    // pointer here, while those that undo a deletion go on using the old pointers.
    juce::Array<EQSceneBand*> bands;
    std::unique_ptr<EditorWindow> window;
    std::unique_ptr<PeerMouse> mouse;
};

using ParameterOf = std::function<Parameter& (EQSceneBand&)>;
} // namespace

// Runs one gesture per control with all three bands selected, and expects the same new value in
// each band and a single undo step that restores them. Each case leaves the bands as it found
// them, so the cases do not build on each other.
TEST_F (BandEditorWindowTest, EveryControlChangesAllSelectedBandsAsOneUndoStep)
{
    PALLVENOR_NEEDS_DISPLAY();
    open (*bands[0]);
    selectAll();

    enum class Gesture { dragUp, dragDown, click, menu };
    struct Case
    {
        const char* id;
        ParameterOf parameter;
        Gesture gesture;
    };

    const Case cases[] {
        { "BandFrequency", [] (EQSceneBand& b) -> Parameter& { return b.getFrequencyParameter(); }, Gesture::dragUp },
        { "BandGain", [] (EQSceneBand& b) -> Parameter& { return b.getGainParameter(); }, Gesture::dragUp },
        { "BandWidth", [] (EQSceneBand& b) -> Parameter& { return b.getWidthParameter(); }, Gesture::dragUp },
        { "BandTypeControl", [] (EQSceneBand& b) -> Parameter& { return b.getTypeParameter(); }, Gesture::menu },
        { "BandChannel", [] (EQSceneBand& b) -> Parameter& { return b.getChannelParameter(); }, Gesture::menu },
        { "BandDynamicThreshold", [] (EQSceneBand& b) -> Parameter& { return b.getDetector().getThresholdParameter(); }, Gesture::dragDown },
        { "BandDynamicRatio", [] (EQSceneBand& b) -> Parameter& { return b.getRatioParameter(); }, Gesture::dragUp },
        { "Attack", [] (EQSceneBand& b) -> Parameter& { return b.getDetector().getAttackParameter(); }, Gesture::dragUp },
        { "Release", [] (EQSceneBand& b) -> Parameter& { return b.getDetector().getReleaseParameter(); }, Gesture::dragUp },
        { "DynamicBypass", [] (EQSceneBand& b) -> Parameter& { return b.getBypassDynamicsParameter(); }, Gesture::click },
        { "MakeupGain", [] (EQSceneBand& b) -> Parameter& { return b.getRangeParameter(); }, Gesture::dragUp },
        { "LinearPhaseSwitch", [] (EQSceneBand& b) -> Parameter& { return b.getLinearPhaseParameter(); }, Gesture::click },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // An empty history at the start of the case is what lets the last check prove that the
        // gesture made exactly one step.
        history().clearHistory();
        juce::Array<double> before;
        for (auto* b : bands)
            before.add (c.parameter (*b).getValue());

        const auto at = centreOf (c.id);
        ScriptedMenus menus ({ 3 }); // the third option of a choice
        switch (c.gesture)
        {
            case Gesture::dragUp:   drag (at, { 0.0f, -20.0f }); break;
            case Gesture::dragDown: drag (at, { 0.0f, 20.0f }); break;
            case Gesture::click:    click (at); break;
            case Gesture::menu:     click (at); break;
        }

        // The editor's own band must have moved first. Without that check, a gesture that did
        // nothing would pass the comparison with the other bands.
        const double changed = c.parameter (*bands[0]).getValue();
        EXPECT_NE (changed, before[0]);
        for (int i = 1; i < bands.size(); ++i)
            EXPECT_DOUBLE_EQ (c.parameter (*bands[i]).getValue(), changed) << "band " << i;

        ASSERT_TRUE (history().canUndo());
        history().undo();
        for (int i = 0; i < bands.size(); ++i)
            EXPECT_DOUBLE_EQ (c.parameter (*bands[i]).getValue(), before[i]) << "band " << i;
        EXPECT_FALSE (history().canUndo()) << "more than one step";
    }

    // a band that leaves the selection is no longer driven
    plugin.scene().getSelection().deselect (bands[2]);
    // Messages must run here so that the editor knows the smaller selection before the drag
    // begins.
    pumpMessages (30);
    // After the undo in the loop the three gains are equal again, so this value also serves as the
    // gain bands[0] had before the drag.
    const double third = bands[2]->getGainParameter().getValue();
    drag (centreOf ("BandGain"), { 0.0f, -20.0f });
    EXPECT_NE (bands[0]->getGainParameter().getValue(), third);
    EXPECT_DOUBLE_EQ (bands[1]->getGainParameter().getValue(), bands[0]->getGainParameter().getValue());
    EXPECT_DOUBLE_EQ (bands[2]->getGainParameter().getValue(), third);
}

// The same button has two meanings: with an empty selection it removes the editor's band,
// otherwise the selected ones. Both cases are counted in the item list and in the processing
// order, because undo has to restore both.
TEST_F (BandEditorWindowTest, DeleteTakesTheSelectionOrTheBandAloneInOneStep)
{
    PALLVENOR_NEEDS_DISPLAY();
    open (*bands[0]);
    history().clearHistory();

    // nothing selected: the editor's band alone
    plugin.scene().getSelection().deselectAll();
    click (centreOf ("EQBandClearButton"));
    EXPECT_EQ (plugin.scene().getNumItems(), 2);
    EXPECT_EQ (history().getUndoDescription(), "delete bands");
    history().undo();
    EXPECT_EQ (plugin.scene().getNumItems(), 3);
    EXPECT_EQ (plugin.scene().getProcessOrder().size(), 3);

    // three selected: all go, one step brings them all back
    selectAll();
    // Selection and earlier undo work must not leave steps behind, or the final canUndo check
    // would say nothing about this deletion.
    history().clearHistory();
    click (centreOf ("EQBandClearButton"));
    EXPECT_EQ (plugin.scene().getNumItems(), 0);
    EXPECT_EQ (plugin.scene().getProcessOrder().size(), 0);
    history().undo();
    EXPECT_EQ (plugin.scene().getNumItems(), 3);
    EXPECT_FALSE (history().canUndo());
}

// The editor stands alone here, with no EditorHost above it to supply a history, and a delete that
// could not be undone is refused.
TEST (BandEditor, WithoutAHistoryDeleteRemovesNothing)
{
    GraphPlugin plugin;
    auto* band = plugin.add (bandtype::peak, 0.5, 0.2);
    EQBandEditorGUI editor (*band);
    editor.setSize (900, 30);
    // triggerClick posts a message and returns at once, so without the pump the check would run
    // before the click is handled.
    editor.getDeleteButton().triggerClick();
    pumpMessages (30);
    EXPECT_EQ (plugin.scene().getNumItems(), 1);
}

// The editor's band takes part even when it is not selected itself. The first half selects one
// other band, the second half two, and each time a single undo has to bring back the old state of
// the bands it touched.
TEST_F (BandEditorWindowTest, MutingCarriesTheStateToTheSelectionAndUndoRestoresEveryBand)
{
    PALLVENOR_NEEDS_DISPLAY();
    open (*bands[0]);

    // exactly one other band selected: it takes the editor band's new state
    plugin.scene().getSelection().selectOnly (bands[1]);
    pumpMessages (30);
    history().clearHistory();
    click (centreOf ("EQBandMuteButton"));
    EXPECT_TRUE (bands[0]->isMuted());
    EXPECT_TRUE (bands[1]->isMuted());
    EXPECT_FALSE (bands[2]->isMuted());
    history().undo();
    EXPECT_FALSE (bands[0]->isMuted());
    EXPECT_FALSE (bands[1]->isMuted());
    EXPECT_FALSE (history().canUndo());

    // two others selected: the editor's band is included
    plugin.scene().getSelection().selectOnly (bands[1]);
    plugin.scene().getSelection().addToSelection (bands[2]);
    pumpMessages (30);
    // bands[0] is outside the selection here, yet it must be muted along with bands[1] and
    // bands[2].
    click (centreOf ("EQBandMuteButton"));
    for (auto* b : bands)
        EXPECT_TRUE (b->isMuted());
    history().undo();
    for (auto* b : bands)
        EXPECT_FALSE (b->isMuted());
}

// The scene's output band does the listening: it is muted at rest, and holding the middle button
// unmutes it at the frequency of the editor's band.
TEST_F (BandEditorWindowTest, MiddleButtonOnAValueControlListensToTheBandUntilReleased)
{
    PALLVENOR_NEEDS_DISPLAY();
    open (*bands[0]);
    auto& out = plugin.scene().getOutputBand();
    // The starting state matters, since an output band that was already open would make the next
    // check pass without any gesture.
    ASSERT_TRUE (out.isMuted());

    const auto at = centreOf ("BandFrequency");
    mouse->move (at);
    mouse->down (at, juce::ModifierKeys::middleButtonModifier);
    pumpMessages (20);
    EXPECT_FALSE (out.isMuted());
    EXPECT_DOUBLE_EQ (out.getFrequencyValue(), bands[0]->getFrequencyValue());
    mouse->up (at);
    pumpMessages (20);
    EXPECT_TRUE (out.isMuted());

    // a left drag does not
    drag (at, { 0.0f, -10.0f });
    EXPECT_TRUE (out.isMuted());
}

// Follows one band from a fixed cut to a keyed one, with the settings made through the editor and
// the result measured in the audio.
TEST_F (BandEditorWindowTest, TheEditorSwitchesDynamicsOnAndTheHostSideChainDrivesTheBand)
{
    PALLVENOR_NEEDS_DISPLAY();
    auto& frame = *plugin.plugin.frame;
    // The side chain travels on channels 2 and 3, so the buses are enabled before the frame is
    // prepared and before the first four-channel block.
    frame.enableAllBuses();
    frame.prepareToPlay (48000.0, 512);
    auto* band = bands[0];
    // The other two bands would add their own cuts at the same frequency, so they leave the scene,
    // and their pointers are dropped from the array.
    for (int i = 1; i < bands.size(); ++i)
        plugin.remove (bands[i]);
    bands.removeRange (1, 2);
    band->updateDetectorBand (false);
    open (*band);

    const double hz = band->getFrequencyHz();
    // Gain parameter times scene scale gives dB: with a scale of 15, -0.4 would make -6 dB. The
    // ratio has not been raised yet, so the silent key must not change this cut.
    const double staticCut = band->getGainParameter().getValue() * plugin.scene().getGainScaleParameter().getValue();
    EXPECT_NEAR (levelWithKey (frame, hz, 0.0), staticCut, 0.3);
    EXPECT_FALSE (window->editor->getChooser().isEnabled());

    // ratio up, threshold down, the host side chain as key
    drag (centreOf ("BandDynamicRatio"), { 0.0f, -200.0f });
    EXPECT_GT (band->getRatioParameter().getValue(), 0.5);
    drag (centreOf ("BandDynamicThreshold"), { 0.0f, 450.0f });
    EXPECT_LT (band->getDetector().getThresholdParameter().getValue(), -30.0);
    EXPECT_TRUE (window->editor->getChooser().isEnabled());

    {
        ScriptedMenus menus ({ bandedit::externalItem });
        click (centreOf ("DynamicKeySource"));
        ASSERT_EQ (menus.shown.size(), 1u);
    }
    EXPECT_TRUE (band->hasExternalSideChain());
    EXPECT_EQ (window->editor->getChooser().getText(), "external");

    // The keys peak at 20 * log10(0.0001) = -80 dB and 20 * log10(0.8), about -1.9 dB, while the
    // signal itself peaks at -20 dB. With a threshold below -30 the signal would set off the cut
    // by itself, so a level near 0 dB for the quiet key shows that the detector follows the side
    // chain.
    const double quiet = levelWithKey (frame, hz, 0.0001);
    const double loud = levelWithKey (frame, hz, 0.8);
    EXPECT_NEAR (quiet, 0.0, 0.5) << "a quiet key leaves the signal";
    EXPECT_LT (loud, quiet - 0.5 * std::abs (staticCut)) << "a loud key makes the band cut";
}

// Checks the menu's entries first, then applies choices by id and measures whether the chosen
// instance's input reaches the detector.
TEST_F (BandEditorWindowTest, TheKeySourceMenuListsTheSourcesAndAnotherInstanceDrivesTheBand)
{
    PALLVENOR_NEEDS_DISPLAY();
    GraphPlugin other;
    other.eq().setName ("Key Source", false);
    GraphPlugin third;
    third.eq().setName ("Listener", false);

    auto& frame = *plugin.plugin.frame;
    frame.enableAllBuses();
    frame.prepareToPlay (48000.0, 512);
    auto* band = bands[0];
    for (int i = 1; i < bands.size(); ++i)
        plugin.remove (bands[i]);
    bands.removeRange (1, 2);
    band->updateDetectorBand (false);
    band->getRatioParameter().setValue (1.0);
    // At -40 the threshold lies below the signal's own -20 dB peak and above the quiet key's -80
    // dB, so own input and quiet key give clearly different levels.
    band->getDetector().getThresholdParameter().setValue (-40.0);
    // the third instance listens to this one: choosing it would close a loop
    auto* thirdBand = third.add (bandtype::peak, 0.5, -0.4);
    thirdBand->setSideChainSource (plugin.eq().getName());
    open (*band);

    // The result 0 is what a popup menu returns when it is dismissed, so the menu is recorded but
    // nothing is chosen.
    ScriptedMenus menus ({ 0 });
    click (centreOf ("DynamicKeySource"));
    ASSERT_EQ (menus.shown.size(), 1u);
    const auto entries = entriesOf (menus.shown[0]);

    // Returns a pointer into entries, which outlives its uses, or null when no text matches. The
    // assertions below test for null before an entry is dereferenced.
    auto find = [&] (const juce::String& text) -> const MenuEntry* {
        for (auto& e : entries)
            if (e.text == text)
                return &e;
        return nullptr;
    };
    ASSERT_NE (find ("Key Source"), nullptr);
    EXPECT_TRUE (find ("Key Source")->enabled);
    ASSERT_NE (find ("Listener"), nullptr);
    EXPECT_FALSE (find ("Listener")->enabled);
    EXPECT_EQ (find (plugin.eq().getName()), nullptr) << "the band's own instance is no source";
    ASSERT_NE (find ("external"), nullptr);
    ASSERT_NE (find ("bandpass detector"), nullptr);
    ASSERT_NE (find ("none"), nullptr);
    EXPECT_TRUE (find ("none")->ticked);

    // the band-pass detector is switched from here too
    window->editor->getChooser().applyChoice (find ("bandpass detector")->id);
    EXPECT_TRUE (band->hasDetectorBand());
    window->editor->getChooser().applyChoice (find ("bandpass detector")->id);
    EXPECT_FALSE (band->hasDetectorBand());

    // choosing the other instance routes its input to the band's detector
    window->editor->getChooser().applyChoice (find ("Key Source")->id);
    EXPECT_EQ (band->getSideChainScenes(), &other.eq());
    pumpMessages (30);
    EXPECT_EQ (window->editor->getChooser().getText(), "Key Source");

    auto& source = *other.plugin.frame;
    const double hz = band->getFrequencyHz();
    const double quiet = levelWithKey (frame, hz, 0.0001, &source);
    const double loud = levelWithKey (frame, hz, 0.8, &source);
    // Confirms that the key really came by way of the other instance: it has published a buffer,
    // both instances report the same rate, and the band is still tied to that scene after playing.
    EXPECT_TRUE (other.eq().hasPublishedBuffer());
    EXPECT_EQ (other.eq().getPublishedRate(), plugin.eq().getPublishedRate());
    EXPECT_EQ (band->getSideChainScenes(), &other.eq());
    EXPECT_NEAR (quiet, 0.0, 0.5);
    EXPECT_LT (loud, -3.0);

    // and "none" gives the band back its own input, whatever the other instance plays
    window->editor->getChooser().applyChoice (bandedit::noneItem);
    EXPECT_EQ (band->getSideChainScenes(), nullptr);
    EXPECT_FALSE (band->hasExternalSideChain());
    // Both calls should give the cut that the band makes from its own input. The first has a loud
    // key playing in the other instance, the second has no key at all, so a difference would mean
    // the old source is still connected.
    EXPECT_NEAR (levelWithKey (frame, hz, 0.8, &source), levelWithKey (frame, hz, 0.0, nullptr), 0.3);
}

// Two conditions are needed: a ratio above zero and dynamics not bypassed. The parameters are set
// directly, so the editor learns of them through messages, and each check follows a pump.
TEST (BandEditor, ChooserIsEnabledOnlyForADynamicBand)
{
    GraphPlugin plugin;
    auto* band = plugin.add (bandtype::peak, 0.5, 0.2);
    EQBandEditorGUI editor (*band);
    EXPECT_FALSE (editor.getChooser().isEnabled());
    band->getRatioParameter().setValue (0.5);
    pumpMessages (30);
    EXPECT_TRUE (editor.getChooser().isEnabled());
    band->getBypassDynamicsParameter().setValue (1.0);
    pumpMessages (30);
    EXPECT_FALSE (editor.getChooser().isEnabled());
}

// The sizes cover an even fit, a width that leaves a remainder, an editor too narrow for its
// label, and one narrower than its square buttons, where the cells shrink to zero.
TEST (BandEditor, LayoutPlacesTwelveCellsAfterTheLabelAndANarrowEditorDropsTheLabel)
{
    GraphPlugin plugin;
    auto* band = plugin.add (bandtype::peak, 0.5, 0.2);
    EQBandEditorGUI editor (*band);

    struct Case { int w, h; };
    for (const auto& c : { Case { 900, 30 }, Case { 901, 24 }, Case { 200, 30 }, Case { 40, 30 } })
    {
        SCOPED_TRACE (c.w);
        editor.setSize (c.w, c.h);
        // For 900 by 30 a cell is 840 / 16 = 52 and the label takes 900 - 120 - 624 = 156, so
        // rounding losses go to the label. For 200 by 30 a cell is 8, the label would be -16 and
        // becomes 0, and the last button ends at 216, past the edge. For 40 by 30 both are clamped
        // to 0.
        const int cell = std::max (0, (c.w - 2 * c.h) / 16);
        const int label = std::max (0, c.w - 4 * c.h - 12 * cell);
        EXPECT_EQ (editor.getMuteButton().getBounds(), juce::Rectangle<int> (0, 0, c.h, c.h));
        EXPECT_EQ (editor.getNameLabel().getBounds(), juce::Rectangle<int> (2 * c.h, 0, label, c.h));
        const char* order[] { "BandFrequency", "BandGain", "BandWidth", "BandTypeControl", "BandChannel",
                              "BandDynamicThreshold", "BandDynamicRatio", "Attack", "Release", "DynamicKeySource",
                              "DynamicBypass", "MakeupGain" };
        // Two squares of side h come before the label. At 900 by 30 the cells run from 216 to 840,
        // followed by the two closing squares up to 900.
        int x = 2 * c.h + label;
        for (auto* id : order)
        {
            auto* child = editor.findChildWithID (id);
            ASSERT_NE (child, nullptr) << id;
            EXPECT_EQ (child->getBounds(), juce::Rectangle<int> (x, 0, cell, c.h)) << id;
            x += cell;
        }
        EXPECT_EQ (editor.findChildWithID ("LinearPhaseSwitch")->getBounds(), juce::Rectangle<int> (x, 0, c.h, c.h));
        EXPECT_EQ (editor.getDeleteButton().getBounds(), juce::Rectangle<int> (x + c.h, 0, c.h, c.h));
    }
}

TEST (BandEditor, OutlineIsStrokedInTheElementsColour)
{
    GraphPlugin plugin;
    plugin.eq().setColour (juce::Colours::red);
    auto* band = plugin.add (bandtype::peak, 0.5, 0.2);
    EQBandEditorGUI editor (*band);
    editor.setSize (900, 30);
    const auto image = paintedImage (editor);
    // the stroke's outer half covers the left edge halfway down, clear of the buttons' corners
    const auto p = image.getPixelAt (450, 1);
    // Compares red with green by a margin instead of testing for pure red, as the stroke is
    // blended with what lies below it.
    EXPECT_GT (p.getRed(), p.getGreen() + 10) << p.toDisplayString (true);
}

// Calls the control's mouse handlers directly with made-up events, so no display is needed. The
// two halves show that the detector entry and the modulation entries share one menu without acting
// on each other.
TEST (BandEditor, ThresholdMenuTogglesTheDetectorAndConnectsModulationWithoutTouchingIt)
{
    GraphPlugin plugin;
    auto* band = plugin.add (bandtype::peak, 0.5, 0.2);
    band->getRatioParameter().setValue (0.5);
    EditorHost host;
    auto editor = std::make_unique<EQBandEditorGUI> (*band);
    host.addAndMakeVisible (*editor);
    auto& threshold = editor->getThresholdControl();
    // The later checks compare with this value, so the test holds whichever state a new band
    // starts in.
    const bool detectorAtStart = band->hasDetectorBand();
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

    {
        ScriptedMenus menus ({ bandedit::detectorItem });
        threshold.mouseDown (mouseOn (threshold, { 5, 5 }, right));
        threshold.mouseUp (mouseOn (threshold, { 5, 5 }, right));
        ASSERT_EQ (menus.shown.size(), 1u);
        const auto entries = entriesOf (menus.shown[0]);
        ASSERT_FALSE (entries.empty());
        EXPECT_EQ (entries.back().text, "bandpass detector");
        EXPECT_EQ (entries.back().ticked, detectorAtStart);
        // The menu reports a choice by its id alone, so another entry with the detector's id would
        // switch the detector by mistake. Entries with id 0 cannot be chosen and are left out.
        for (auto& e : entries)
        {
            const bool other = e.text != "bandpass detector" && e.id != 0;
            EXPECT_FALSE (other && e.id == bandedit::detectorItem) << e.text;
        }
    }
    EXPECT_NE (band->hasDetectorBand(), detectorAtStart);

    // a modulation entry connects its source and leaves the detector alone
    const bool detectorNow = band->hasDetectorBand();
    const int connectionsBefore = band->getDetector().getThresholdParameter().getConnections().size();
    {
        // The scripted id has to belong to a modulation entry: exactly one new connection is
        // expected on the threshold, and the detector state must stay as it was.
        ScriptedMenus menus ({ 100 });
        threshold.mouseDown (mouseOn (threshold, { 5, 5 }, right));
        threshold.mouseUp (mouseOn (threshold, { 5, 5 }, right));
    }
    EXPECT_EQ (band->hasDetectorBand(), detectorNow);
    EXPECT_EQ (band->getDetector().getThresholdParameter().getConnections().size(), connectionsBefore + 1);
    // Ends the editor while host and band still exist. The threshold reference points into it and
    // is invalid from here on.
    editor.reset();
}
