/*
 * Drives a ParameterSlider with synthetic mouse events and checks the parameter value, the undo
 * history and the painted pixels that result. The SliderTest fixture puts one 100 x 20 slider into
 * an EditorHost, whose history and lock the tests inspect to count undo steps and to see that
 * changes happen under the lock. Menus are answered through a MenuSeam handler, which is static
 * state and so is removed after each fixture test. Work that ends on a later message, such as a
 * wheel gesture running out, is waited for by pumping messages. The frequency test builds its own
 * host and a wider slider.
 */
#include "UiTestSupport.h"
#include "eq/BandParameters.h"
#include "parameters/ParameterKinds.h"
#include "parameters/SimpleParameter.h"
#include "services/MenuSeam.h"
#include "ui/ParameterSlider.h"
#include "ui/TarvilLook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
/** Painted colours pass through the bevel's faint gloss: near is close enough. */
::testing::AssertionResult near (juce::Colour painted, juce::Colour expected)
{
    // The three channel differences are summed and alpha is left out: 4 off in each channel gives
    // 12 and passes, 5, 4 and 4 gives 13 and fails.
    const int d = std::abs (painted.getRed() - expected.getRed()) + std::abs (painted.getGreen() - expected.getGreen())
                + std::abs (painted.getBlue() - expected.getBlue());

    if (d <= 12)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << painted.toDisplayString (true) << " is not " << expected.toDisplayString (true);
}

const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

struct SliderTest : ::testing::Test
{
    SliderTest()
    {
        gain.setLongName ("gain");
        host.addAndMakeVisible (slider);
        slider.setBounds (0, 0, 100, 20);
    }

    // Handlers capture locals of the test body by reference, so one left installed would dangle
    // once that test has returned.
    ~SliderTest() override { MenuSeam::setHandler ({}); }

    /** Presses at (50, 10), drags through the given offsets and releases at the last one. */
    void drag (std::initializer_list<juce::Point<float>> offsets, juce::ModifierKeys mods = left)
    {
        const juce::Point<float> down (50.0f, 10.0f);
        slider.mouseDown (mouseOn (slider, down, mods));
        auto at = down;

        // Each offset counts from the press point, not from the previous event: { 0, -3 } then {
        // 0, -7 } ends 7 pixels up, not 10. With an empty list the release lands on the press
        // point, which makes a plain click.
        for (auto offset : offsets)
        {
            at = down + offset;
            slider.mouseDrag (mouseOn (slider, at, down, mods));
        }

        slider.mouseUp (mouseOn (slider, at, down, mods));
    }

    // Members are destroyed in reverse order, so the slider goes first, while the parameter it
    // points to and the host it sits in still exist. Keep it declared last.
    EditorHost host;
    SimpleParameter gain { "gain", 0.0, 10.0, 5.0 };
    ParameterSlider slider { &gain };
};
} // namespace

TEST_F (SliderTest, DragFollowsTheDragTableFromTheGestureStartAndIsOneUndoStep)
{
    struct Case
    {
        int tableKeys;           // the drag table entry made, -1 for none
        double divisions;
        juce::ModifierKeys mods; // held while dragging
        double expectedRise;     // normalised, for 10 pixels up
    };

    const juce::ModifierKeys shifted (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

    // Without an entry, 10 pixels give 10 / 500 = 0.02 of the range, and a tenth of that with
    // shift held. An entry of 100 divisions gives 0.1, which takes the value from 5.0 to 6.0.
    for (const auto& c : { Case { -1, 0.0, left, 10.0 / 500.0 }, Case { -1, 0.0, shifted, 10.0 / 5000.0 },
                           Case { 0, 100.0, left, 10.0 / 100.0 }, Case { stepmodifier::shift, 1000.0, shifted, 10.0 / 1000.0 } })
    {
        SimpleParameter p ("gain", 0.0, 10.0, 5.0);
        p.setLongName ("gain");

        if (c.tableKeys >= 0)
            p.setStepSize (c.tableKeys, false, c.divisions);

        slider.setParameter (&p);
        // Cleared for each case, so that the action count and the final canUndo see this drag
        // alone.
        host.history.clearUndoHistory();

        // many small events, back and forth, end 10 pixels up: no drift
        drag ({ { 0, -3 }, { 0, -7 }, { 0, 2 }, { 0, -12 }, { 0, -10 } }, c.mods);

        // The start value 5.0 is 0.5 normalised, and y grows downwards, so the last offset of -10
        // is a rise. The tight tolerance would expose rounding summed up over the five events.
        EXPECT_NEAR (p.getNormalisedValue(), 0.5 + c.expectedRise, 1e-12) << c.divisions;
        EXPECT_EQ (host.history.getNumActionsInCurrentTransaction(), 1);
        EXPECT_EQ (host.history.getUndoDescription(), "gain");

        host.history.undo();
        EXPECT_DOUBLE_EQ (p.getValue(), 5.0);
        EXPECT_FALSE (host.history.canUndo());
    }
}

TEST_F (SliderTest, HorizontalDragChangesAndRecordsNothing)
{
    // Only vertical travel counts, so even 60 pixels sideways are a gesture without change, and
    // such a gesture must not leave an empty undo step.
    drag ({ { 30, 0 }, { 60, 0 } });
    EXPECT_DOUBLE_EQ (gain.getValue(), 5.0);
    EXPECT_FALSE (host.history.canUndo());
}

TEST_F (SliderTest, CtrlClickResetsTheMainParameterAndCommitsEveryDrivenOne)
{
    SimpleParameter other ("other", 0.0, 10.0, 1.0);
    slider.attachParameter (&other);
    // Moved away from its initial 5.0 so that the reset is visible; the undo below has to come
    // back to this 8.0.
    gain.setValue (8.0);

    const juce::Point<float> at (50.0f, 10.0f);
    const juce::ModifierKeys ctrl (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    slider.mouseDown (mouseOn (slider, at, ctrl));
    slider.mouseUp (mouseOn (slider, at, ctrl));

    EXPECT_DOUBLE_EQ (gain.getValue(), 5.0);
    EXPECT_DOUBLE_EQ (other.getValue(), 1.0);
    ASSERT_TRUE (host.history.canUndo());
    host.history.undo();
    EXPECT_DOUBLE_EQ (gain.getValue(), 8.0);
}

TEST_F (SliderTest, TwoOptionSwitchTogglesOnMouseUpEvenAfterADrag)
{
    OnOffParameter power ("power", true);
    slider.setParameter (&power);

    // 40 pixels up on a switch that is already on turns it off: the release toggles and the
    // distance is ignored. The empty drag after it is a click that turns it on again.
    drag ({ { 0, -40 } });
    EXPECT_DOUBLE_EQ (power.getValue(), 0.0);
    drag ({});
    EXPECT_DOUBLE_EQ (power.getValue(), 1.0);
}

TEST_F (SliderTest, DoubleClickOpensTheEditorAndHostileTextKeepsTheValue)
{
    // the editor takes the keyboard focus, which needs a window
    host.setVisible (true);
    host.addToDesktop (0);
    gain.setValue (2.5);
    pumpMessages();
    // Cleared once before the loop, so the canUndo check after it covers all ten texts together.
    host.history.clearUndoHistory();
    const juce::Point<float> at (50.0f, 10.0f);

    // These are either no numbers at all or too large for a double: 1e400, 1e999 and 100000 nines
    // all overflow to infinity, which must not reach the parameter.
    const juce::String hostile[] { "nan", "inf", "-inf", "1e999", "-1e999", juce::String::repeatedString ("9", 100000),
                                   "abc", "", "--1", "1e400" };

    for (const auto& text : hostile)
    {
        slider.mouseDown (mouseOn (slider, at, left, 2));
        slider.mouseDoubleClick (mouseOn (slider, at, left, 2));
        auto* editor = slider.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);

        // The false keeps the text change message from being sent, so the Return key alone commits
        // the text.
        editor->setText (text, false);
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        // The editor may close on a later message. Stopping here on failure keeps the next round
        // from picking up the old editor as if it were a new one.
        ASSERT_TRUE (pumpUntil ([&] { return slider.getCurrentTextEditor() == nullptr; }));

        EXPECT_EQ (slider.getCurrentTextEditor(), nullptr);
        EXPECT_DOUBLE_EQ (gain.getValue(), 2.5) << text.substring (0, 20);
        EXPECT_EQ (slider.getText(), gain.getValueText());
    }

    EXPECT_FALSE (host.history.canUndo());

    // a plain number is taken, as one undo step
    slider.mouseDoubleClick (mouseOn (slider, at, left, 2));
    slider.getCurrentTextEditor()->setText ("7.25", false);
    slider.getCurrentTextEditor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpUntil ([&] { return slider.getCurrentTextEditor() == nullptr; });
    EXPECT_DOUBLE_EQ (gain.getValue(), 7.25);
    EXPECT_EQ (host.history.getNumActionsInCurrentTransaction(), 1);
    host.history.undo();
    EXPECT_DOUBLE_EQ (gain.getValue(), 2.5);
}

TEST_F (SliderTest, OptionParametersAndKnobsOpenNoEditorOnDoubleClick)
{
    const juce::Point<float> at (10.0f, 10.0f);

    OnOffParameter power ("power", true);
    slider.setParameter (&power);
    slider.mouseDoubleClick (mouseOn (slider, at, left, 2));
    EXPECT_EQ (slider.getCurrentTextEditor(), nullptr);

    slider.setParameter (&gain);
    // The same parameter opens an editor at 100 x 20; at 20 x 20 the slider counts as a knob and
    // opens none. The point (10, 10) lies inside both sizes.
    slider.setBounds (0, 0, 20, 20);
    slider.mouseDoubleClick (mouseOn (slider, at, left, 2));
    EXPECT_EQ (slider.getCurrentTextEditor(), nullptr);
}

TEST_F (SliderTest, WheelBurstIsOneUndoStepAndRestStartsAnother)
{
    const juce::Point<float> at (50.0f, 10.0f);
    juce::MouseWheelDetails up { 0.0f, 0.2f, false, false, false };
    // The horizontal delta is the larger one here, so the event must be ignored although its
    // vertical delta equals that of a normal step.
    juce::MouseWheelDetails sideways { 0.3f, 0.2f, false, false, false };

    slider.mouseWheelMove (mouseOn (slider, at), sideways);
    EXPECT_DOUBLE_EQ (gain.getValue(), 5.0);

    for (int i = 0; i < 3; ++i)
        slider.mouseWheelMove (mouseOn (slider, at), up);

    // the wheel table's default is the range (10 divisions): three steps of 1
    EXPECT_NEAR (gain.getValue(), 8.0, 1e-9);
    EXPECT_EQ (host.history.getUndoDescription(), "change \"gain\"");
    // The gesture closes by itself after a rest. A wheel event sent before that would join the
    // open undo step, and the two undos below would no longer match.
    ASSERT_TRUE (pumpUntil ([&] { return ! slider.isWheelGestureOpen(); }, 3000));

    slider.mouseWheelMove (mouseOn (slider, at), juce::MouseWheelDetails { 0.0f, -0.2f, false, false, false });
    EXPECT_NEAR (gain.getValue(), 7.0, 1e-9);

    // The first undo takes back the single step from 8 to 7, the second the whole burst from 5 to
    // 8.
    host.history.undo();
    EXPECT_NEAR (gain.getValue(), 8.0, 1e-9);
    host.history.undo();
    EXPECT_NEAR (gain.getValue(), 5.0, 1e-9);
}

TEST_F (SliderTest, RightClickMenuSetsEveryDrivenParameterAndOutlivesTheSlider)
{
    SimpleParameter mode ("mode", 0.0, 2.0, 0.0), twin ("twin", 0.0, 2.0, 0.0);
    mode.addOption (new ParameterOption ("a", 0.0));
    mode.addOption (new ParameterOption ("b", 1.0));
    mode.addOption (new ParameterOption ("c", 2.0));
    twin.addOption (new ParameterOption ("a", 0.0));
    slider.setParameter (&mode);
    slider.attachParameter (&twin);

    MenuSeam::ResultCallback pending;
    juce::StringArray items;
    MenuSeam::setHandler ([&] (const juce::PopupMenu& menu, MenuSeam::ResultCallback answer) {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.add (it.getItem().text);
        // The answer is stored and not called, which keeps the menu open for as long as the test
        // wants.
        pending = std::move (answer);
    });

    const juce::Point<float> at (50.0f, 10.0f);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    slider.mouseDown (mouseOn (slider, at, right));
    slider.mouseUp (mouseOn (slider, at, right));

    ASSERT_TRUE (pending != nullptr);
    EXPECT_EQ (items.joinIntoString (","), "a,b,c,mode:"); // the header names whose modulation follows
    // Item IDs start at 1, so 3 picks the third option, "c", with value 2.0. The twin has no such
    // option and still receives the value itself.
    pending (3);
    EXPECT_DOUBLE_EQ (mode.getValue(), 2.0);
    EXPECT_DOUBLE_EQ (twin.getValue(), 2.0);

    // the slider goes while the menu is open: the answer still reaches the parameter
    pending = nullptr;
    {
        // With pending cleared before, the check after this block can pass only if this second
        // slider offered its own menu.
        ParameterSlider shortLived (&mode);
        host.addAndMakeVisible (shortLived);
        shortLived.mouseDown (mouseOn (shortLived, at, right));
        shortLived.mouseUp (mouseOn (shortLived, at, right));
    }
    ASSERT_TRUE (pending != nullptr);
    // The slider is already destroyed here, so the callback must not depend on it; ID 2 picks "b",
    // value 1.0.
    pending (2);
    EXPECT_DOUBLE_EQ (mode.getValue(), 1.0);
    // Zero is the answer of a dismissed menu and must leave the value as it is.
    pending (0);
    EXPECT_DOUBLE_EQ (mode.getValue(), 1.0);
}

TEST_F (SliderTest, BarIsPaintedFromTheOriginToTheValueAndATransparentSliderPaintsNothing)
{
    auto& look = *TarvilLook::getInstance();
    gain.setValue (2.5); // a quarter of the range

    // 2.5 of 10 fills 25 of the 100 pixels, so x = 10 lies on the bar and x = 90 beyond it.
    auto image = paintedImage (slider);
    EXPECT_TRUE (near (image.getPixelAt (10, 10), look.accentColour));
    EXPECT_TRUE (near (image.getPixelAt (90, 10), look.baseColour));

    // with the auxiliary origin at the middle, the bar runs from the value up to the middle
    gain.setAuxiliaryValue (5.0);
    gain.setAuxiliaryValueUsed (true);
    image = paintedImage (slider);
    // The origin 5.0 sits at pixel 50 and the value at 25, so the bar covers 25 to 50: x = 5 is
    // now bare, 40 is filled and 90 stays bare.
    EXPECT_TRUE (near (image.getPixelAt (5, 10), look.baseColour));
    EXPECT_TRUE (near (image.getPixelAt (40, 10), look.accentColour));
    EXPECT_TRUE (near (image.getPixelAt (90, 10), look.baseColour));

    // an empty range paints without NaN rectangles
    SimpleParameter flat ("flat", 3.0, 3.0, 3.0);
    // With minimum equal to maximum, a plain normalisation would compute 0 / 0.
    slider.setParameter (&flat);
    image = paintedImage (slider);
    EXPECT_TRUE (near (image.getPixelAt (90, 10), look.baseColour));

    slider.setAlpha (0.0f);
    juce::Image clear (juce::Image::ARGB, 100, 20, true);
    juce::Graphics g (clear);
    // Calls paint directly on a cleared image, so that the slider's own check of its alpha is
    // tested and any drawn pixel would show.
    slider.paint (g);
    EXPECT_EQ (clear.getPixelAt (50, 10).getAlpha(), 0);
}

TEST_F (SliderTest, EveryGestureChangesTheValueUnderTheEditorsLock)
{
    // another thread cannot take the lock while the value changes: the audio thread would wait too
    struct LockProbe : ParameterListener
    {
        explicit LockProbe (juce::CriticalSection& l) : lock (l) {}

        void parameterChanged (Parameter*, juce::UndoManager*) override
        {
            bool free = false;
            // juce::CriticalSection is re-entrant, so tryEnter on the thread that holds it would
            // succeed. Only a second thread can tell whether the lock is taken, and joining it
            // makes its result readable here.
            std::thread other ([&] {
                free = lock.tryEnter();
                // A lock that was taken must be released by the same thread, or the next gesture
                // would block for good.
                if (free)
                    lock.exit();
            });
            other.join();
            ++changes;
            freeChanges += free ? 1 : 0;
        }

        juce::CriticalSection& lock;
        int changes = 0, freeChanges = 0;
    } probe (host.lock);

    gain.addParameterListener (&probe);
    drag ({ { 0, -10 } });
    slider.mouseWheelMove (mouseOn (slider, { 50.0f, 10.0f }), juce::MouseWheelDetails { 0.0f, 0.2f, false, false, false });
    const juce::ModifierKeys ctrl (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    slider.mouseUp (mouseOn (slider, { 50.0f, 10.0f }, ctrl));
    // The probe is a local while the parameter belongs to the fixture and outlives it, so it has
    // to be unregistered before the body ends.
    gain.removeParameterListener (&probe);

    // One change each from the drag, the wheel step and the ctrl release, which resets without a
    // preceding mouseDown.
    EXPECT_EQ (probe.changes, 3);
    EXPECT_EQ (probe.freeChanges, 0);
}

TEST_F (SliderTest, ParameterMakesItsOwnSlider)
{
    // createUI returns a raw pointer that the caller must delete, hence the unique_ptr.
    std::unique_ptr<juce::Component> ui (gain.createUI());
    auto* made = dynamic_cast<ParameterSlider*> (ui.get());
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (made->getParameter(), &gain);
    EXPECT_EQ (made->getComponentID(), "Gain");
    EXPECT_EQ (made->getTitleText(), "gain");
}

TEST (FrequencySlider, HalfOfItsTravelIs1000HzAndTheTravelFollowsTheSkewedAxis)
{
    EditorHost host;
    BiquadFrequencyParameter frequency (nullptr); // the axis of a band without scene, 20 Hz to 20 kHz
    frequency.setLongName ("frequency");
    ParameterSlider slider (&frequency);
    host.addAndMakeVisible (slider);
    slider.setBounds (0, 0, 200, 20);

    // The axis alone: value v is 20000 * 1000^v / 1000 Hz; 1000 Hz sits at v1000.
    const double ratio = 1000.0;
    // v1000 is log 50 / log 1000, about 0.566, and the skew about 1.219. Travel t stands for the
    // value t^(1 / skew), so 0.5 gives 0.566 and thus 1000 Hz.
    const double v1000 = std::log (ratio * 1000.0 / 20000.0) / std::log (ratio);
    const double skew = std::log (0.5) / std::log (v1000);
    auto hzAtTravel = [&] (double t) { return 20000.0 * std::pow (ratio, std::pow (t, 1.0 / skew)) / ratio; };
    EXPECT_NEAR (slider.getSkewFactor(), skew, 1e-12);
    EXPECT_NEAR (hzAtTravel (0.5), 1000.0, 1e-9);

    for (double t : { 0.0, 0.1, 0.25, 0.5, 0.6, 0.9, 1.0 })
    {
        frequency.setValue (slider.proportionOfLengthToValue (t));
        // The tolerance scales with the frequency because the axis spans 20 Hz to 20 kHz.
        EXPECT_NEAR (frequency.getFrequencyHz(), hzAtTravel (t), 1e-9 * hzAtTravel (t)) << "travel " << t;
        EXPECT_NEAR (slider.valueToProportionOfLength (frequency.getValue()), t, 1e-12);
    }

    // At 1000 Hz the bar fills half the slider.
    auto& look = *TarvilLook::getInstance();
    frequency.setValue (slider.proportionOfLengthToValue (0.5));
    const auto image = paintedImage (slider);
    // Half of the 200 pixels is 100, so the two samples lie 10 pixels either side of the bar's
    // end.
    EXPECT_TRUE (near (image.getPixelAt (90, 10), look.accentColour));
    EXPECT_TRUE (near (image.getPixelAt (110, 10), look.baseColour));

    // Dragging 10 pixels up from 1000 Hz moves ten steps along the travel.
    const double step = frequency.getStepSize (left.getRawFlags(), false);
    // The steps add up in travel, not in the parameter's value, so the expected frequency is read
    // at travel 0.5 + 10 * step.
    const juce::Point<float> down (100.0f, 10.0f), up (100.0f, 0.0f);
    slider.mouseDown (mouseOn (slider, down, left));
    slider.mouseDrag (mouseOn (slider, up, down, left));
    slider.mouseUp (mouseOn (slider, up, down, left));
    EXPECT_NEAR (frequency.getFrequencyHz(), hzAtTravel (0.5 + 10.0 * step), 1e-6);
    EXPECT_GT (frequency.getFrequencyHz(), 1000.0);

    // Another parameter in the same slider travels linearly again.
    SimpleParameter gain ("gain", 0.0, 10.0, 5.0);
    // The skew belongs to the parameter shown, so it must go back to 1 on a swap; a quarter of 0
    // to 10 is then 2.5.
    slider.setParameter (&gain);
    EXPECT_EQ (slider.getSkewFactor(), 1.0);
    EXPECT_DOUBLE_EQ (slider.proportionOfLengthToValue (0.25), 2.5);
}
