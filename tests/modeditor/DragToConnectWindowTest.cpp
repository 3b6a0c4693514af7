// Modulation made with the mouse in the product's own editor window: an LFO's row on the EQ screen
// dragged onto a band's gain control connects them, the connection's row shows its depth, and the
// depth set there is what the processor's output moves by.
#include "../scene/SceneTestSupport.h"
#include "EditorWindowOnDesktop.h"
#include "eq/EQPluginSupport.h"

#include "editor/VEXOFrameGUI.h"
#include "eqeditor/EQBandEditorGUI.h"
#include "eqeditor/EQEditorsInstall.h"
#include "eqeditor/EQScenesGUI.h"
#include "modeditor/ModulationConnectionGUI.h"
#include "modeditor/ModulationPane.h"
#include "modeditor/ModulationRowsInstall.h"
#include "modeditor/ModulationSourceGUI.h"
#include "modulation/ClassicModulationSources.h"
#include "modulation/LFO.h"
#include "services/MenuSeam.h"
#include "ui/AudioDragAndDropContainer.h"

#include <cmath>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
// The tone sits at the band's centre, where a peak band's gain is fully heard. A block of 480
// samples lasts 10 ms and holds exactly ten periods of the tone, so its energy does not depend on
// phase.
constexpr double rate = 48000.0, toneHz = 1000.0;
constexpr int block = 480;

// Reports steady playback at 120 bpm. The position does not advance by itself: the render loop
// writes it before each block, which keeps a tempo-synced LFO in step with the samples.
struct HostPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo p;
        p.setBpm (120.0);
        p.setIsPlaying (true);
        p.setPpqPosition (ppq);
        return p;
    }
    double ppq = 0.0;
};

// Each test gets a processor with one peak band and one LFO, plus the real editor window when
// there is a display.
class DragToConnect : public ::testing::Test, protected EditorWindowOnDesktop
{
protected:
    // The editors are installed before the window opens, since it is built from them. The band,
    // the LFO and the selection also come first, so the window shows them from the start.
    void SetUp() override
    {
        VEXOFrameGUI::install();
        installEQEditors();
        installModulationRows();
        TemporaryDataFolders::clear();

        band = addSceneBand (plugin.eq().getScene(), bandtype::peak, toneHz, 12.0, 1.0, 0);
        plugin.frame->setPlayHead (&head);
        plugin.frame->prepareToPlay (rate, block);
        // The gain is read back from the band, so later expectations follow what the band really
        // holds.
        baseDb = band->getGainDb();

        lfo = new LFO();
        lfo->moveToList (&sources().getLFOs(), -1, nullptr);
        // The tempo value is found by its option's name. Half a bar is two beats, which at 120 bpm
        // is one second or 48000 samples.
        for (auto* o : lfo->getTempo().getOptions())
            if (o->getName() == "1/2")
                lfo->getTempo().setValue (o->value); // a second per cycle at 120 bpm
        plugin.eq().getScene().getSelection().selectOnly (band);

        // Without a display the tests skip themselves, but TearDown still runs and uses the band
        // and the processor, so everything above this point is set up either way.
        if (! hasDisplay())
            return;

        open (*plugin.frame);
    }

    // The window closes before the model under it is changed. The play head has to be detached
    // because it is declared after the plugin and is therefore destroyed before it. The last line
    // takes back the static editor maker that the set-up installed.
    void TearDown() override
    {
        MenuSeam::setHandler ({});
        close();
        band->getGainParameter().removeAllConnections (nullptr);
        plugin.frame->setPlayHead (nullptr);
        plugin.frame->releaseResources();
        VEXOFrame::setEditorMaker (nullptr);
    }

    ClassicModulationSources& sources() { return plugin.product->getModulationSources(); }
    ModulationPane& pane() { return *screen->getModulationRow(); }

    // The mouse takes positions in window coordinates, so a component's centre is converted from
    // its own space first.
    juce::Point<float> centreOf (juce::Component& c) const
    {
        return window->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    // Moves in ten equal steps with a short pump after each, so that drag detection, timers and
    // hover updates run as they would with a real pointer. A 40 pixel drag thus goes in steps of
    // 4.
    void drag (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        mouse->move (from);
        // The global modifier state is set as well as the event's own, for code that asks which
        // buttons are held now. It is cleared before the release, so that code sees the button as
        // up.
        juce::ModifierKeys::currentModifiers = buttons;
        mouse->down (from, buttons);
        for (int i = 1; i <= 10; ++i)
        {
            mouse->send (from + (to - from) * ((float) i / 10.0f), buttons);
            pumpMessages (5);
        }
        juce::ModifierKeys::currentModifiers = {};
        mouse->up (to);
        pumpMessages (30);
    }

    /** The difference between the loudest and the quietest block of a tone at the band's
        centre through the processor, in dB, over two LFO cycles after the first half cycle. */
    double swingHeard()
    {
        // That is 108000 samples or 225 blocks: 12000 to settle, then two LFO cycles of 48000.
        constexpr size_t length = 2 * 48000 + 12000;
        const int latency = plugin.frame->getLatencySamples();
        std::vector<double> in (length), out (length);
        for (size_t i = 0; i < length; ++i)
            in[i] = 0.1 * std::sin (juce::MathConstants<double>::twoPi * toneHz * (double) i / rate);

        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, block);
        for (size_t start = 0; start + block <= length; start += block)
        {
            // Converts samples to quarter notes: sample 48000 gives 48000 * 120 / (60 * 48000) = 2
            // beats, one full LFO cycle.
            head.ppq = (double) start * 120.0 / (60.0 * rate);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (c, i, (float) in[start + (size_t) i]);
            // The block is processed in place, so the buffer is refilled before each call and read
            // after it. Both channels carry the same tone and only the first is kept.
            plugin.frame->processBlock (buffer, midi);
            for (int i = 0; i < block; ++i)
                out[start + (size_t) i] = buffer.getSample (0, i);
        }

        // The starting values lie far outside real levels, so the first measured block replaces
        // both.
        double lowest = 1e9, highest = -1e9;
        // The output lags the input by the reported latency. Starting that much later and reading
        // the input that much earlier compares each output block with the input that produced it.
        for (size_t start = 12000 + (size_t) latency; start + block <= length; start += block)
        {
            double eIn = 0.0, eOut = 0.0;
            for (size_t i = start; i < start + block; ++i)
            {
                eIn += in[i - (size_t) latency] * in[i - (size_t) latency];
                eOut += out[i] * out[i];
            }
            // These are energies, already squared, hence the factor 10: a ratio of 100 is 20 dB.
            const double db = 10.0 * std::log10 (eOut / eIn);
            lowest = std::min (lowest, db);
            highest = std::max (highest, db);
        }
        return highest - lowest;
    }

    EQPlugin plugin;
    HostPlayHead head;
    EQSceneBand* band = nullptr;
    LFO* lfo = nullptr;
    double baseDb = 0.0;
};
} // namespace

TEST_F (DragToConnect, AnLFOsRowDroppedOnABandsGainConnectsAndTheRowsDepthIsTheDepthHeard)
{
    PALLVENOR_NEEDS_DISPLAY();
    ASSERT_NE (screen->getModulationRow(), nullptr);
    EXPECT_TRUE (pane().isVisible()) << "the product has a source to show";
    ASSERT_EQ (pane().getSourcesList().getNumRows(), 1);
    auto* lfoRow = dynamic_cast<LFOInlineGUI*> (pane().getSourcesList().getRow (0));
    ASSERT_NE (lfoRow, nullptr);
    ASSERT_TRUE (lfoRow->isShowing());

    // Searches the tree depth first by component ID and gives null if nothing matches. It is a
    // std::function captured by reference because the lambda has to call itself.
    std::function<juce::Component* (juce::Component&)> find = [&find] (juce::Component& c) -> juce::Component*
    {
        if (c.getComponentID() == "BandGain")
            return &c;
        for (auto* child : c.getChildren())
            if (auto* f = find (*child))
                return f;
        return nullptr;
    };
    auto* gainControl = find (*screen);
    ASSERT_NE (gainControl, nullptr);
    ASSERT_TRUE (gainControl->isShowing());

    auto& history = *VEXOHistory::findFor (screen);
    // Dropping the earlier steps makes the drop the first step, so the undo descriptions and
    // counts below belong to this test.
    history.clearUndoHistory();
    auto& gain = band->getGainParameter();

    // The drag starts on the name label, because a drag that starts on one of the row's sliders
    // changes that slider's value.
    drag (centreOf (lfoRow->getNameLabel()), centreOf (*gainControl));
    // The drag may finish after the button is released, so this waits up to three seconds for it
    // to end.
    ASSERT_TRUE (pumpUntil ([this] { return ! window->isDragAndDropActive(); }, 3000));

    ASSERT_EQ (gain.getConnections().size(), 1);
    auto* connection = gain.getConnections().getFirst();
    EXPECT_EQ (connection->getSource(), lfo);
    EXPECT_EQ (history.getUndoDescription(), "add modulation");
    // The parameter holds a fraction of the scene's level range, and multiplying by that range
    // gives dB.
    EXPECT_DOUBLE_EQ (gain.getValue() * plugin.eq().getScene().getLevelRange(), baseDb) << "the drop is no value change";

    // The pane adds its rows in response to messages, so the loop runs before they are counted.
    pumpMessages (50);
    ASSERT_EQ (pane().getConnectionsList().getNumRows(), 1);
    auto* row = dynamic_cast<ModulationConnectionGUI*> (pane().getConnectionsList().getRow (0));
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getConnection(), connection);
    EXPECT_EQ (row->getDepthSlider().getParameter(), &connection->getDepthParameter());
    EXPECT_DOUBLE_EQ (connection->getDepthParameter().getValue(), 1.0);

    // With a base gain of 12 dB, depth 1 moves the band between 0 and 24 dB, a swing of 24. The
    // tolerance of 0.15 * 12 = 1.8 dB leaves room for the gain moving within a block.
    const double fullSwing = swingHeard();
    EXPECT_NEAR (fullSwing, 2.0 * baseDb, 0.15 * baseDb) << "depth 1 swings the gain by its whole size either way";

    // the depth slider dragged down through the window: one undo step
    ASSERT_TRUE (row->getDepthSlider().isShowing());
    const auto at = centreOf (row->getDepthSlider());
    drag (at, at + juce::Point<float> (0.0f, 40.0f));
    const double depth = connection->getDepthParameter().getValue();
    // The depth must have moved clearly but not reached zero, or the comparison of swings below
    // would prove little.
    EXPECT_LT (depth, 0.9);
    EXPECT_GT (depth, 0.05);
    EXPECT_NE (history.getUndoDescription(), "add modulation") << "the depth change is a step of its own";

    // The swing scales with depth: 0.5 on a 12 dB band would give 2 * 0.5 * 12 = 12 dB.
    const double swing = swingHeard();
    EXPECT_NEAR (swing, 2.0 * depth * baseDb, 0.15 * baseDb) << "the depth set in the row is the depth heard";

    // The first undo restores the depth and the second removes the connection, which shows that
    // the two drags did not merge into one step.
    ASSERT_TRUE (history.undo());
    EXPECT_DOUBLE_EQ (connection->getDepthParameter().getValue(), 1.0);
    ASSERT_TRUE (history.undo());
    EXPECT_TRUE (gain.getConnections().isEmpty()) << "one undo takes the connection away";
    pumpMessages (50);
    EXPECT_EQ (pane().getConnectionsList().getNumRows(), 0);
}

TEST_F (DragToConnect, RemovingTheSourceTakesItsConnectionsInOneStepAndUndoBringsAllBack)
{
    PALLVENOR_NEEDS_DISPLAY();
    auto& width = band->getWidthParameter();
    auto& gain = band->getGainParameter();
    // Both connections are made without a history and the history is then cleared, so the removal
    // below is the only step that can be undone.
    ASSERT_NE (gain.connectToSource (lfo, 0, nullptr), nullptr);
    ASSERT_NE (width.connectToSource (lfo, 0, nullptr), nullptr);
    pumpMessages (50);
    ASSERT_EQ (pane().getConnectionsList().getNumRows(), 2);
    auto* lfoRow = dynamic_cast<LFOInlineGUI*> (pane().getSourcesList().getRow (0));
    ASSERT_NE (lfoRow, nullptr);
    auto& history = *VEXOHistory::findFor (screen);
    history.clearUndoHistory();

    // hovering the source's row, its name or one of its sliders, lights both of its connections
    auto* gainConnection = gain.getConnections().getFirst();
    auto* widthConnection = width.getConnections().getFirst();
    mouse->move (centreOf (lfoRow->getNameLabel()));
    pumpMessages (20);
    EXPECT_TRUE (gainConnection->isHighlighted());
    EXPECT_TRUE (widthConnection->isHighlighted());
    mouse->move (centreOf (lfoRow->getFreqSlider()));
    pumpMessages (20);
    EXPECT_TRUE (gainConnection->isHighlighted()) << "moving onto a control of the row keeps the highlight";
    // A point in the window's corner, away from the rows, ends the hover.
    mouse->move ({ 2.0f, 2.0f });
    pumpMessages (20);
    EXPECT_FALSE (gainConnection->isHighlighted());
    EXPECT_FALSE (widthConnection->isHighlighted());

    // and hovering a connection's row lights that connection alone
    auto* gainRow = pane().getConnectionsList().findRowFor (gainConnection);
    ASSERT_NE (gainRow, nullptr);
    mouse->move (centreOf (*gainRow));
    pumpMessages (20);
    EXPECT_TRUE (gainConnection->isHighlighted());
    EXPECT_FALSE (widthConnection->isHighlighted());
    mouse->move ({ 2.0f, 2.0f });
    pumpMessages (20);
    EXPECT_FALSE (gainConnection->isHighlighted());

    // The list is never cleared, so finding a single "remove" at the end also shows that just one
    // menu was opened.
    juce::StringArray items;
    bool enabled = false;
    MenuSeam::setHandler ([&] (const juce::PopupMenu& menu, MenuSeam::ResultCallback answer)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            items.add (it.getItem().text);
            enabled = it.getItem().isEnabled;
        }
        // Answers at once with item 1, so the source is removed while the click is being handled.
        answer (1);
    });

    // a left click does nothing; a right click without moving opens the menu
    const auto at = centreOf (lfoRow->getNameLabel());
    mouse->move (at);
    mouse->down (at);
    mouse->up (at);
    pumpMessages (30);
    EXPECT_TRUE (items.isEmpty());
    // The right button is given on the press, and the release at the same point makes it a click
    // instead of a drag.
    mouse->down (at, juce::ModifierKeys::rightButtonModifier);
    mouse->up (at);
    pumpMessages (50);

    EXPECT_EQ (items, juce::StringArray ("remove"));
    EXPECT_TRUE (enabled);
    EXPECT_EQ (sources().getLFOs().getNumSources(), 0);
    EXPECT_TRUE (gain.getConnections().isEmpty());
    EXPECT_TRUE (width.getConnections().isEmpty());
    EXPECT_EQ (history.getUndoDescription(), "remove modulation source");
    pumpMessages (50);
    EXPECT_EQ (pane().getSourcesList().getNumRows(), 0);
    EXPECT_EQ (pane().getConnectionsList().getNumRows(), 0);
    // The pane hides itself when it has neither a source nor a connection, and the undo below must
    // make it visible again.
    EXPECT_FALSE (pane().isVisible()) << "nothing left to show";

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (sources().getLFOs().getNumSources(), 1);
    EXPECT_EQ (gain.getConnections().size(), 1);
    EXPECT_EQ (width.getConnections().size(), 1);
    // One undo has restored the source and both connections and left the history empty, so the
    // connections had no steps of their own.
    EXPECT_FALSE (history.canUndo()) << "all in one step";
    pumpMessages (50);
    EXPECT_TRUE (pane().isVisible());
    EXPECT_EQ (pane().getSourcesList().getNumRows(), 1);
    EXPECT_EQ (pane().getConnectionsList().getNumRows(), 2);
    // TearDown only clears the gain's connections, so the restored one on the width is removed
    // here.
    width.removeAllConnections (nullptr);
}

TEST_F (DragToConnect, DraggingAnInlineSliderChangesItsValueAndConnectsNothing)
{
    PALLVENOR_NEEDS_DISPLAY();
    auto* lfoRow = dynamic_cast<LFOInlineGUI*> (pane().getSourcesList().getRow (0));
    ASSERT_NE (lfoRow, nullptr);
    const double before = lfo->getFreq().getValue();
    const auto at = centreOf (lfoRow->getFreqSlider());
    // Dragging upwards moves the slider. It must keep the gesture to itself, so no drag and drop
    // starts and no connection appears.
    drag (at, at + juce::Point<float> (0.0f, -30.0f));
    EXPECT_FALSE (window->isDragAndDropActive());
    EXPECT_NE (lfo->getFreq().getValue(), before);
    EXPECT_TRUE (band->getGainParameter().getConnections().isEmpty());
}

TEST_F (DragToConnect, TheAddButtonMakesASourceOfTheChosenKindAsOneUndoStep)
{
    PALLVENOR_NEEDS_DISPLAY();
    auto& history = *VEXOHistory::findFor (screen);
    history.clearUndoHistory();
    juce::StringArray items;
    MenuSeam::setHandler ([&] (const juce::PopupMenu& menu, MenuSeam::ResultCallback answer)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.add (it.getItem().text);
        // Item 2 is the envelope follower, as the count of followers below confirms.
        answer (2);
    });

    ASSERT_TRUE (pane().getAddButton().isShowing());
    const auto at = centreOf (pane().getAddButton());
    mouse->move (at);
    mouse->down (at);
    mouse->up (at);
    pumpMessages (50);

    // The menu offers three kinds of source. The joined item texts are printed if the chosen id
    // made another kind.
    EXPECT_EQ (items.size(), 3);
    ASSERT_EQ (sources().getFollowers().getNumSources(), 1) << items.joinIntoString (", ");
    EXPECT_EQ (history.getUndoDescription(), "add modulation source");
    // The LFO from the set-up keeps row 0 and the new follower comes after it, with the inline
    // view for its own kind.
    EXPECT_EQ (pane().getSourcesList().getNumRows(), 2);
    EXPECT_NE (dynamic_cast<EnvelopeFollowerModulationSourceInlineUI*> (pane().getSourcesList().getRow (1)), nullptr);

    // One undo takes the new source away, and after the messages have run only the LFO's row
    // remains.
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (sources().getFollowers().getNumSources(), 0);
    pumpMessages (50);
    EXPECT_EQ (pane().getSourcesList().getNumRows(), 1);
}
