/*
 * Tests the parts of the editor that work on references between instances: channel switches, curve
 * and graph buttons, meters, the master view, the reference strip and the parent chooser. Most of
 * them start from two or three GraphPlugin instances and a reference held by one for another, act
 * on a component through mouseUp, and then read the list, the scene, the undo history or painted
 * pixels. Menus go to MenuCatcher, which answers them inside the call that opens them. Where a
 * component would normally hear of a change by message, the tests call its changeListenerCallback
 * themselves or pump messages.
 */
#include "eqeditor/GraphTestSupport.h"

#include "eq/EQScenesChildren.h"
#include "eq/Meter.h"
#include "eqeditor/EQBandGraph.h"
#include "eqeditor/EQBandGraphDotPane.h"
#include "eqeditor/EQMasterGUI.h"
#include "eqeditor/GritComp.h"
#include "eqeditor/InstanceMenu.h"
#include "eqeditor/ReferenceButtons.h"
#include "eqeditor/ReferenceGUI.h"
#include "services/MenuSeam.h"
#include "ui/TarvilLook.h"
#include "ui/ParameterSlider.h"
#include "ui/ToolbarSlider.h"
#include "ui/ListComp.h"
#include "ui/UiTestSupport.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace pallvenor::test
{
namespace
{
/** Two products in one process, each holding a reference to both. */
struct TwoInstances
{
    // Both run at 48000, so they count as matching. Reconciling comes last, when both instances
    // exist, and is done on either side because each instance has a list of its own.
    TwoInstances()
    {
        a.plugin.frame->prepareToPlay (48000.0, 512);
        b.plugin.frame->prepareToPlay (48000.0, 512);
        a.eq().setName ("Drums", true);
        b.eq().setName ("Bass", true);
        a.eq().getReferences().reconcile();
        b.eq().getReferences().reconcile();
    }

    // The direction matters: the result belongs to the holder's list and points at the target.
    // Asking again for the same pair is meant to give the existing reference.
    EQScenesInstanceReference& refTo (EQScenes& holder, EQScenes& target)
    {
        return *holder.getReferences().getOrCreateReference (&target);
    }

    GraphPlugin a, b;
};

/** Menus answered by the test: the last menu shown and the answer to give. */
struct MenuCatcher
{
    // The answer is given before the menu call returns, so a test can check the effect right after
    // its click. The handler keeps a pointer to this object, so the object must stay in place, and
    // the destructor has to take the handler out.
    MenuCatcher()
    {
        MenuSeam::setHandler ([this] (const juce::PopupMenu& menu, MenuSeam::ResultCallback answer) {
            shown = menu;
            ++count;
            answer (reply);
        });
    }

    ~MenuCatcher() { MenuSeam::setHandler ({}); }

    /** The item texts of the last menu, section headers included. */
    juce::StringArray texts() const
    {
        juce::StringArray result;
        for (juce::PopupMenu::MenuItemIterator it (shown); it.next();)
            result.add (it.getItem().text);
        return result;
    }

    // An id that is not in the menu reads as not ticked. Submenus are not searched, just the top
    // level.
    bool ticked (int id) const
    {
        for (juce::PopupMenu::MenuItemIterator it (shown); it.next();)
            if (it.getItem().itemID == id)
                return it.getItem().isTicked;
        return false;
    }

    juce::PopupMenu shown;
    // 0 stands for a dismissed menu, so by default a menu is recorded but changes nothing.
    int reply = 0;
    int count = 0;
};

// The colour a button has in mode 1, midway between the text and accent colours.
juce::Colour halfway()
{
    auto& look = *TarvilLook::getInstance();
    return look.accentColour.interpolatedWith (look.textColour, 0.5f);
}
} // namespace

//==============================================================================
TEST (ChannelSwitcher, SwitchesTakeTheirCellsAndMidTakesAllsPlaceWhenItIsHidden)
{
    ChannelSwitches switches ("view", true, false);

    struct Case { int w, h; const char* title; bool allShown; int y, cell; };
    // With "all" shown, five switches share the width: 250 / 5 = 50, and 203 / 5 = 40 with 3
    // pixels over. With it hidden there are four: 200 / 4 = 50. A title takes the upper half, so a
    // height of 40 puts the switches at y = 20.
    for (auto c : { Case { 250, 40, "", true, 0, 50 }, Case { 250, 40, "audible", true, 20, 50 },
                    Case { 200, 24, "", false, 0, 50 }, Case { 203, 24, "", true, 0, 40 } })
    {
        ChannelSwitcherGUI gui (switches, c.title);
        gui.getSlider (ChannelSwitcherGUI::allSlot).setVisible (c.allShown);
        gui.setSize (c.w, c.h);
        const int sliderHeight = c.y == 0 ? c.h : c.h / 2;

        EXPECT_EQ (gui.getSlider (ChannelSwitcherGUI::leftSlot).getBounds(), juce::Rectangle<int> (0, c.y, c.cell, sliderHeight));
        EXPECT_EQ (gui.getSlider (ChannelSwitcherGUI::rightSlot).getX(), c.cell);
        EXPECT_EQ (gui.getSlider (ChannelSwitcherGUI::sideSlot).getX(), 2 * c.cell);
        EXPECT_EQ (gui.getSlider (ChannelSwitcherGUI::midSlot).getX(), 3 * c.cell);

        if (c.allShown)
        {
            // With "all" shown, mid keeps a plain cell and the last slot must reach the right
            // edge, so it takes the spare pixels: at a width of 203 it covers 160 to 203. With
            // "all" hidden, mid closes the row instead.
            EXPECT_EQ (gui.getSlider (ChannelSwitcherGUI::midSlot).getWidth(), c.cell);
            EXPECT_EQ (gui.getSlider (ChannelSwitcherGUI::allSlot).getRight(), c.w);
        }
        else
        {
            EXPECT_EQ (gui.getSlider (ChannelSwitcherGUI::midSlot).getRight(), c.w);
        }

        if (*c.title != 0)
        {
            EXPECT_EQ (gui.getTitle().getBounds(), juce::Rectangle<int> (0, 0, c.w, c.h / 2));
        }
    }

    ChannelSwitcherGUI gui (switches, {});
    // Slots are places in the row and switches are parameters, two separate numberings, so the
    // link between them is checked by pointer.
    EXPECT_EQ (gui.getSlider (ChannelSwitcherGUI::allSlot).getParameter(), switches.getSwitch (ChannelSwitches::all));
    EXPECT_EQ (gui.getSlider (ChannelSwitcherGUI::sideSlot).getParameter(), switches.getSwitch (ChannelSwitches::side));
}

TEST (ReferenceButtons, ColoursFollowTheSelectionAndTheMode)
{
    TwoInstances two;
    auto& ref = two.refTo (two.a.eq(), two.b.eq());
    auto& look = *TarvilLook::getInstance();
    CurveButton curve (ref);
    GraphButton graph (ref);

    struct Case { int mode; juce::Colour curveColour, graphColour; };
    // In mode 2 the two buttons part ways: the curve button takes the accent colour, while the
    // graph button goes back to the text colour, the same as in mode 0.
    for (auto c : { Case { 0, look.textColour, look.textColour }, Case { 1, halfway(), halfway() },
                    Case { 2, look.accentColour, look.textColour } })
    {
        ref.setCurveVisible (c.mode);
        ref.setAnalyserVisible (c.mode);
        curve.recolour();
        graph.recolour();
        EXPECT_EQ (curve.getNormalColour(), c.curveColour) << c.mode;
        EXPECT_EQ (graph.getNormalColour(), c.graphColour) << c.mode;
        // Hovering fades the curve button but darkens the graph button, so the two expectations
        // differ on purpose.
        EXPECT_EQ (curve.getOverColour(), c.curveColour.withMultipliedAlpha (0.8f));
        EXPECT_EQ (graph.getOverColour(), c.graphColour.withMultipliedBrightness (0.8f));
        EXPECT_EQ (curve.getDownColour(), look.blackColour);
    }

    two.a.eq().getReferences().getCurveSelection().add (&ref);
    curve.recolour();
    EXPECT_EQ (curve.getNormalColour(), look.accentColour);
}

TEST (ReferenceButtons, ALeftClickInAListChoosesTheReferenceAnyOtherClickOpensTheMenu)
{
    TwoInstances two;
    auto& list = two.a.eq().getReferences();
    auto& other = two.refTo (two.a.eq(), two.b.eq());
    auto& own = two.refTo (two.a.eq(), two.a.eq());
    MenuCatcher menus;

    // Being a child of a ListComp is what makes the button behave as a list button; the one called
    // alone further down has no such parent.
    ListComp rows (&list);
    CurveButton inList (other);
    rows.addAndMakeVisible (inList);
    inList.setBounds (0, 0, 24, 24);

    inList.mouseUp (mouseOn (inList, { 5, 5 }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (list.getCurveSelection().contains (&other));
    // The button takes its new colour when the selection's message arrives, not during the click.
    pumpMessages (50);
    EXPECT_EQ (inList.getNormalColour(), TarvilLook::getInstance()->accentColour);
    // A second left click takes the reference out again, and neither click has opened a menu.
    inList.mouseUp (mouseOn (inList, { 5, 5 }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (list.getCurveSelection().contains (&other));
    EXPECT_EQ (menus.count, 0);

    // a right click inside the list, or any click outside one, opens the menu
    inList.mouseUp (mouseOn (inList, { 5, 5 }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (menus.count, 1);
    EXPECT_FALSE (menus.texts().contains ("visible curves")) << "only on the reference to the own instance";

    CurveButton alone (own);
    alone.setBounds (0, 0, 24, 24);
    // Outside a list even a left click opens the menu. This one is on the reference to the own
    // instance, which adds the entries about visible curves and following the selection.
    alone.mouseUp (mouseOn (alone, { 5, 5 }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (menus.count, 2);
    EXPECT_TRUE (menus.texts().contains ("visible curves"));
    EXPECT_TRUE (menus.texts().contains ("follow selection"));
    EXPECT_TRUE (menus.ticked (CurveButton::followItem));

    // "follow selection": 1 -> 0, 2 -> 1, 0 -> 1; "ok" changes nothing
    struct Case { int before, reply, after; };
    // The follow entry turns mode 1 into 0 and any other mode into 1, so 2 does not come back
    // after being switched twice. A reply of 0, the dismissed menu, leaves mode 1 as it was.
    for (auto c : { Case { 1, 1, 0 }, Case { 2, 1, 1 }, Case { 0, 1, 1 }, Case { 2, CurveButton::okItem, 2 }, Case { 1, 0, 1 } })
    {
        own.setCurveVisible (c.before);
        menus.reply = c.reply;
        alone.mouseUp (mouseOn (alone, { 5, 5 }, juce::ModifierKeys::rightButtonModifier));
        EXPECT_EQ (own.getCurveMode(), c.after) << c.before << " " << c.reply;
    }

    GraphButton graph (own);
    graph.setBounds (0, 0, 24, 24);
    // The graph button's follow entry toggles in the same way, here from 1 to 0.
    own.setAnalyserVisible (1);
    menus.reply = GraphButton::followItem;
    graph.mouseUp (mouseOn (graph, { 5, 5 }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (own.getAnalyserMode(), 0);
    EXPECT_TRUE (menus.texts().contains ("follow selection"));
    rows.removeChildComponent (&inList);
}

//==============================================================================
TEST (Meter, MeasuresOnlyWhileShownHoldsItsHighestAndFallsByItsStepPerSample)
{
    Meter meter;
    SSE2Buffer block (4);
    // Left peaks at 0.75 and right at 0.5, taken as absolute values. The not-a-number and infinite
    // samples sit one in each channel and must be skipped, since either would otherwise stick in
    // the highest value.
    block[0] = makePair (0.25, -0.5);
    block[1] = makePair (-0.75, 0.1);
    block[2] = makePair (0.0, std::numeric_limits<double>::quiet_NaN());
    block[3] = makePair (std::numeric_limits<double>::infinity(), 0.0);

    meter.processSamples (block);
    EXPECT_EQ (meter.getPeak (0), 0.0) << "nothing shows it: nothing measured";

    meter.addDisplay();
    // The fall per sample is one divided by the decay, so 1e12 makes it too small to show in these
    // four samples.
    meter.setDecay (1.0e12);
    meter.processSamples (block);
    EXPECT_NEAR (meter.getPeak (0), 0.75, 1e-9);
    EXPECT_NEAR (meter.getPeak (1), 0.5, 1e-9);
    EXPECT_NEAR (meter.getHighest (0), 0.75, 1e-9);

    // each pair subtracts the step before taking the sample; the highest values never fall
    meter.setDecay (1000.0);
    // Zero, negative, not-a-number and infinite decays are refused and the earlier 1000 stays in
    // force, which gives the step of 0.001.
    for (double bad : { 0.0, -5.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
        meter.setDecay (bad);
    EXPECT_DOUBLE_EQ (meter.getFallStep(), 0.001);

    SSE2Buffer quiet (100);
    meter.processSamples (quiet);
    // 100 silent samples take off 100 * 0.001 = 0.1, leaving 0.65 on the left and 0.4 on the
    // right.
    EXPECT_NEAR (meter.getPeak (0), 0.75 - 100 * 0.001, 1e-9);
    EXPECT_NEAR (meter.getPeak (1), 0.5 - 100 * 0.001, 1e-9);
    EXPECT_NEAR (meter.getHighest (0), 0.75, 1e-12);

    SSE2Buffer longQuiet (1000);
    // 1000 more steps would take off 1.0, more than the 0.65 that is left, so the peak has to stop
    // at 0.
    meter.processSamples (longQuiet);
    EXPECT_EQ (meter.getPeak (0), 0.0) << "a peak never falls below 0";

    meter.reset();
    for (int c : { 0, 1 })
    {
        EXPECT_EQ (meter.getPeak (c), 0.0);
        EXPECT_EQ (meter.getHighest (c), 0.0);
    }

    // One display was added but two are removed; the count must stop at 0. Below zero, a later
    // addDisplay would bring it just to 0 and the meter would stay off.
    meter.removeDisplay();
    meter.removeDisplay();
    EXPECT_EQ (meter.getNumDisplays(), 0);
    meter.processSamples (block);
    EXPECT_EQ (meter.getPeak (0), 0.0);

    // the element's time step: full scale falls in one second at any rate
    meter.setTimeStep (1.0 / 96000.0);
    EXPECT_DOUBLE_EQ (meter.getFallStep(), 1.0 / 96000.0);
}

TEST (Meter, TextOfAValue)
{
    struct Case { double value; const char* text; };
    // The text is 20 * log10 of the value with two decimals, so 0.5 gives -6.02. Zero has no
    // logarithm and is written as "-inf".
    for (auto c : { Case { 0.0, "-inf" }, Case { 0.5, "-6.02" }, Case { 1.0, "0.00" }, Case { 2.0, "6.02" },
                    Case { 0.1, "-20.00" } })
        EXPECT_EQ (Meter::valueToText (c.value), c.text) << c.value;
}

TEST (Meter, ASineThroughTheProductShowsItsLevelAndFallsLinearlyAfterwards)
{
    GraphPlugin p (48000.0, 480);
    // Never painted here, but needed: without a registered display the meter would measure
    // nothing.
    MeterGUI display (p.eq().getMeter());
    const double amplitude = 0.5;
    juce::MidiBuffer midi;

    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 480);
        for (int i = 0; i < 480; ++i)
        {
            // The phase counts on across blocks through block * 480 + i, so there is no jump at a
            // block edge that could raise the peak. Forty blocks give 19200 frames, or 0.4
            // seconds.
            const float v = (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * 997.0 * (block * 480 + i) / 48000.0));
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v * 0.25f);
        }
        p.plugin.frame->processBlock (buffer, midi);
    }

    auto& meter = p.eq().getMeter();
    const double level0 = 20.0 * std::log10 (meter.getPeak (0));
    const double level1 = 20.0 * std::log10 (meter.getPeak (1));
    // Amplitude 0.5 is about -6.02 dB, and the right channel at a quarter of it, 0.125, about
    // -18.06 dB. The comparison allows half a decibel.
    EXPECT_NEAR (level0, 20.0 * std::log10 (amplitude), 0.5);
    EXPECT_NEAR (level1, 20.0 * std::log10 (amplitude * 0.25), 0.5);
    EXPECT_NEAR (20.0 * std::log10 (meter.getHighest (0)), 20.0 * std::log10 (amplitude), 0.5);

    // silence: the peak falls by one step per sample, full scale per second
    const double before = meter.getPeak (0);
    // The meter may run at another rate than the host, so its own rate is derived from its time
    // step.
    const double rate = 1.0 / meter.getTimeStep();
    const int frames = 4800;
    for (int done = 0; done < frames; done += 480)
    {
        juce::AudioBuffer<float> silence (2, 480);
        silence.clear();
        p.plugin.frame->processBlock (silence, midi);
    }
    // The meter sees rate / 48000 samples for each host frame and falls 1 / rate at each, so the
    // rate cancels out: 4800 / 48000 = 0.1, from about 0.5 to about 0.4.
    EXPECT_NEAR (meter.getPeak (0), before - frames * (rate / 48000.0) / rate, 0.01);
    EXPECT_NEAR (meter.getHighest (0), amplitude, 0.06) << "the highest value is held";
}

TEST (MeterGUI, PaintsBarsOfTheLevelsAndAClickResetsTheMeter)
{
    Meter meter;
    meter.setColour (juce::Colours::red);
    MeterGUI display (meter);
    // The display registers itself with the meter when it is built, which is what allows
    // processSamples below to measure.
    EXPECT_EQ (meter.getNumDisplays(), 1);
    // Makes the fall negligible, so the bars show the sample values themselves.
    meter.setDecay (1.0e15);
    SSE2Buffer block (1);
    block[0] = makePair (0.3, 1.2);
    meter.processSamples (block);

    display.setSize (300, 20);
    auto image = paintedImage (display);
    // the first channel in the bottom half: 300 * 0.3 / 1.2 = 75 pixels
    EXPECT_TRUE (isInkOf (image.getPixelAt (70, 15), juce::Colours::red, 200));
    // Together with the pixel at 70 this brackets the bar's end at 75. The scale ends at 1.2 here,
    // the larger of the two levels, not at full scale.
    EXPECT_FALSE (isInkOf (image.getPixelAt (80, 15), juce::Colours::red, 200));
    // the second channel on top at 1.2 fills the width
    EXPECT_TRUE (isInkOf (image.getPixelAt (298, 4), juce::Colours::red, 200));

    // The click resets current and highest values alike; the checks take one of each, from
    // different channels.
    display.mouseUp (mouseOn (display, { 5, 5 }));
    EXPECT_EQ (meter.getPeak (0), 0.0);
    EXPECT_EQ (meter.getHighest (1), 0.0);

    {
        // Lives just for this block, to show that a display signs off in its destructor and leaves
        // the first one registered.
        MeterGUI second (meter);
        EXPECT_EQ (meter.getNumDisplays(), 2);
    }
    EXPECT_EQ (meter.getNumDisplays(), 1);
}

//==============================================================================
TEST (EQMasterView, TheGraphLayerIsBuiltFromTheCurveSelection)
{
    TwoInstances two;
    auto& a = two.a.eq();
    auto& list = a.getReferences();
    auto& toB = two.refTo (a, two.b.eq());
    EQMasterGUI view (a);
    view.setSize (400, 200);
    auto& graph = view.getGraph();

    // With no row selected and no curve chosen, the graph falls back to the own instance's curve,
    // and the handles edit the own scene.
    ASSERT_EQ (graph.getNumCurves(), 1) << "nothing chosen, nothing selected: the own curve";
    EXPECT_EQ (graph.getCurve (0)->getScene(), &a.getScene());
    EXPECT_EQ (graph.getHandles()->getScene(), &a.getScene());
    EXPECT_EQ (graph.getCurve (0)->getBounds(), view.getLocalBounds());

    const int rebuilds = graph.getNumRebuilds();
    // Called directly with no broadcaster, so the graph must work from the state of the list and
    // not from the sender. The rebuild count shows whether it found a difference.
    graph.changeListenerCallback (nullptr);
    EXPECT_EQ (graph.getNumRebuilds(), rebuilds) << "the same choice rebuilds nothing";

    // Selecting a row is enough to end the fallback to the own curve, although the handles stay on
    // the own scene until a curve is chosen.
    list.getSelection().selectOnly (&toB);
    graph.changeListenerCallback (nullptr);
    EXPECT_EQ (graph.getNumCurves(), 0) << "a row selected but nothing chosen";
    EXPECT_EQ (graph.getHandles()->getScene(), &a.getScene());

    list.getCurveSelection().add (&toB);
    graph.changeListenerCallback (nullptr);
    ASSERT_EQ (graph.getNumCurves(), 1);
    EXPECT_EQ (graph.getCurve (0)->getScene(), &two.b.eq().getScene());
    EXPECT_EQ (graph.getHandles()->getScene(), &two.b.eq().getScene()) << "the handles edit the other instance";

    // the frame shows while a row is selected, in the newest chosen instance's colour
    two.b.eq().setColour (juce::Colours::green);
    auto image = paintedImage (view);
    // At half height, x = 3 lies on the frame at the left edge and x = 30 well inside it.
    // Comparing the two avoids relying on an exact colour value.
    const auto frame = image.getPixelAt (3, 100);
    const auto inside = image.getPixelAt (30, 100);
    EXPECT_GT (frame.getGreen(), inside.getGreen());

    // an instance that closed gets no curve, and the handles fall back to the own scene
    auto third = std::make_unique<GraphPlugin>();
    third->plugin.frame->prepareToPlay (48000.0, 512);
    // The third instance has to be open while the list is reconciled and its reference fetched; it
    // is closed just before that reference is chosen.
    list.reconcile();
    auto& toC = two.refTo (a, third->eq());
    third.reset();
    list.getCurveSelection().add (&toC);
    graph.changeListenerCallback (nullptr);
    // B was chosen earlier and keeps its curve. The handles follow the newest choice, which has no
    // scene any more, so they return to the own scene instead of going to B.
    ASSERT_EQ (graph.getNumCurves(), 1);
    EXPECT_EQ (graph.getCurve (0)->getScene(), &two.b.eq().getScene());
    EXPECT_EQ (graph.getHandles()->getScene(), &a.getScene());
}

TEST (EQMasterView, GridContrastRepaintsWithoutRebuilding)
{
    GraphPlugin p;
    EQMasterGUI view (p.eq());
    // Taken after the view is built, so the comparison below covers nothing but the contrast
    // change.
    const int rebuilds = view.getGraph().getNumRebuilds();
    p.eq().getGridContrastOption().setValue (0.7);
    view.changeListenerCallback (nullptr);
    EXPECT_DOUBLE_EQ (view.getGrid().getContrast(), 0.7);
    EXPECT_EQ (view.getGraph().getNumRebuilds(), rebuilds);
    EXPECT_EQ (view.getAnalysers().getNumLayers(), 1) << "the own instance's spectra when nothing is chosen";
}
} // namespace pallvenor::test

namespace pallvenor::test
{
// Runs the meter on a second thread while displays are created, painted and destroyed on this one.
// While both threads are busy, the checks are upper bounds, since the exact values depend on
// timing; a lower bound follows once a display is known to have been registered for several
// blocks.
TEST (Meter, DisplaysComeAndGoWhileTheAudioThreadMeasures)
{
    Meter meter;
    meter.setDecay (48000.0);
    // Both variables are shared between the threads and therefore atomic: stop ends the loop, and
    // blocks tells this thread how far the other has come.
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&] {
        SSE2Buffer block (64);
        // The left channel stays within 0.5 and the right is a constant 0.25, which are the limits
        // checked in the loop below.
        for (int i = 0; i < 64; ++i)
            block[i] = makePair (0.5 * std::sin (i * 0.1), 0.25);
        while (! stop.load())
        {
            meter.processSamples (block);
            ++blocks;
        }
    });

    for (int round = 0; round < 200; ++round)
    {
        // Built and destroyed in every round, so the number of displays keeps switching between 1
        // and 0 while blocks are being processed.
        auto display = std::make_unique<MeterGUI> (meter);
        display->setSize (200, 20);
        (void) paintedImage (*display);
        // Every tenth round also resets the meter in the middle of the measuring, and no value may
        // exceed the input because of it.
        if (round % 10 == 0)
            meter.reset();
        EXPECT_LE (meter.getPeak (0), 0.5 + 1e-9);
        EXPECT_LE (meter.getHighest (1), 0.25 + 1e-9);
    }

    // the audio thread has certainly run a block with a display registered by now
    auto display = std::make_unique<MeterGUI> (meter);
    // Read after the display has registered. At most one block can have been under way at that
    // moment, so ten more leave several that began with the display in place.
    const int before = blocks.load();
    while (blocks.load() < before + 10)
        std::this_thread::yield();
    EXPECT_GT (meter.getHighest (1), 0.2);
    // Has to come before the join, because the loop on the other thread ends on nothing else.
    stop = true;
    audio.join();
}
} // namespace pallvenor::test

namespace pallvenor::test
{
// Follows two instances through strips, meters, the graph and the sound. A shows B's strip and
// curve, a band is added on A's graph, and the audio of both is measured to prove that the edit
// landed in B and nowhere else.
TEST (TwoInstances, EachShowsTheOthersStripCurveAndMeterAndEditsItsSound)
{
    GraphPlugin a, b;
    a.plugin.frame->prepareToPlay (48000.0, 512);
    b.plugin.frame->prepareToPlay (48000.0, 512);
    auto& toB = *a.eq().getReferences().getOrCreateReference (&b.eq());
    auto& toA = *b.eq().getReferences().getOrCreateReference (&a.eq());

    // the strips of the other instance carry its meter
    ReferenceGUI stripOfB (toB), stripOfA (toA);
    ASSERT_NE (stripOfB.getMeterDisplay(), nullptr);
    // Compared by address: the strip for B that A holds must show B's own meter, not a copy and
    // not A's.
    EXPECT_EQ (stripOfB.getMeterDisplay()->getMeter(), &b.eq().getMeter());
    EXPECT_EQ (stripOfA.getMeterDisplay()->getMeter(), &a.eq().getMeter());
    EXPECT_TRUE (b.eq().getMeter().isActive()) << "B measures while A shows its strip";

    // B's curve on A's graph, and A's graph edits B
    EditorHost host;
    EQMasterGUI view (a.eq());
    host.addAndMakeVisible (view);
    view.setBounds (0, 0, 600, 300);
    // "edit other" from the toolbar's instance menu
    InstanceMenu menu (a.eq());
    // The id is built from the reference's place among the matching ones, as the menu does it.
    // Choosing it makes B the current curve and the target of the handles.
    menu.apply (InstanceMenu::editOtherBase + a.eq().getReferences().getMatchingReferences().indexOf (&toB));
    view.getGraph().changeListenerCallback (nullptr);
    ASSERT_EQ (view.getGraph().getNumCurves(), 1);
    EXPECT_EQ (view.getGraph().getCurve (0)->getScene(), &b.eq().getScene());

    // The frequency at the middle of the graph on a logarithmic axis: the top divided by the
    // square root of the ratio between top and bottom. With a top of 20000 and a ratio of 1000 it
    // would be about 632 Hz. It matches x = 300 in a view 600 wide.
    const double hz = b.scene().getTopFrequency() / std::pow (b.scene().getFrequencyRatio(), 0.5);
    const double before = sineLevelDb (*b.plugin.frame, hz);
    const double untouched = sineLevelDb (*a.plugin.frame, hz);
    // A quarter of the way down the 300 pixel graph lies above its middle, so the peak band is a
    // boost and B's level at that frequency must rise by more than 3 dB.
    auto* added = view.getGraph().getHandles()->addBandAt ({ 300, 75 }, bandtype::peak, {});
    ASSERT_NE (added, nullptr);
    EXPECT_EQ (b.scene().getNumItems(), 1);
    EXPECT_EQ (a.scene().getNumItems(), 0);
    EXPECT_GT (sineLevelDb (*b.plugin.frame, hz), before + 3.0) << "B's sound changed";
    EXPECT_NEAR (sineLevelDb (*a.plugin.frame, hz), untouched, 0.01) << "A's did not";
    host.removeChildComponent (&view);
}
} // namespace pallvenor::test

#include "eqeditor/AnalyzerReferencesGUI.h"

namespace pallvenor::test
{
// Covers the spectra of the own instance on the master view and the menus behind the graph
// buttons. It also fixes the order of the eight graph clients of a reference, which other code may
// index.
TEST (EQAnalyserLayer, AReferenceShowsItsSpectraAndItsMenuSwitchesThem)
{
    installAnalyserDisplays();
    TwoInstances two;
    auto& a = two.a.eq();
    auto& own = two.refTo (a, a);
    auto& other = two.refTo (a, two.b.eq());
    ASSERT_EQ (own.getGraphClients().size(), 8);
    // For the mid channel the input client comes directly before the output client, at 4 and 5,
    // and the output one starts enabled.
    EXPECT_EQ (own.getGraphClients()[4]->getEnabledParameter().getName(), "enabledmidpre");
    EXPECT_EQ (own.getGraphClients()[5]->getEnabledParameter().getName(), "enabledmidpost");
    EXPECT_TRUE (own.getGraphClients()[5]->isEnabled()) << "the output's mid view shows at first";

    EQMasterGUI view (a);
    view.setSize (400, 200);
    ASSERT_EQ (view.getAnalysers().getNumLayers(), 1);
    EXPECT_EQ (view.getAnalysers().getLayer (0)->getReference(), &own);
    EXPECT_EQ (view.getAnalysers().getLayer (0)->getNumClients(), 8);
    (void) paintedImage (view);

    // a click on the analyser layer asks every display to drop its held peaks
    const auto resets = a.getAnalyserSettings().getSettings().getPeakHoldResets();
    view.getAnalysers().mouseUp (mouseOn (view.getAnalysers(), { 5, 5 }));
    EXPECT_EQ (a.getAnalyserSettings().getSettings().getPeakHoldResets(), resets + 1);

    MenuCatcher menus;
    GraphButton ownButton (own), otherButton (other);
    ownButton.setBounds (0, 0, 24, 24);
    otherButton.setBounds (0, 0, 24, 24);
    // The catcher's reply stays 0, so these clicks open menus for reading and choose nothing.
    ownButton.mouseUp (mouseOn (ownButton, { 5, 5 }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (menus.texts().contains ("input analyser"));
    EXPECT_TRUE (menus.texts().contains ("output analyser"));
    EXPECT_TRUE (menus.texts().contains ("analyser settings"));
    otherButton.mouseUp (mouseOn (otherButton, { 5, 5 }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (menus.texts().contains ("output analyser"));
    EXPECT_FALSE (menus.texts().contains ("analyser settings")) << "only on the reference to the own instance";
}
} // namespace pallvenor::test

namespace pallvenor::test
{
// Three instances and one strip, the one for B. A plain choice in the saturation menu must change
// B alone, the same choice with Alt held must change the selected instances, and either must be
// one undo step.
TEST (ReferenceStrip, TheSaturationMenuChangesItsOwnInstanceOrWithAltEverySelectedOne)
{
    GraphPlugin a, b, c;
    for (auto* p : { &a, &b, &c })
        p->plugin.frame->prepareToPlay (48000.0, 512);
    auto& list = a.eq().getReferences();
    list.reconcile();
    auto* toB = list.findReference (&b.eq());
    auto* toC = list.findReference (&c.eq());
    auto* toA = list.findReference (&a.eq());
    ASSERT_TRUE (toA != nullptr && toB != nullptr && toC != nullptr);

    EditorHost host;
    auto strip = std::make_unique<ReferenceGUI> (*toB);
    host.addAndMakeVisible (*strip);
    strip->setBounds (0, 0, 900, 38);
    MenuCatcher menus;
    // Menu ids start at the offset plus 1, so that 0 stays free for a dismissed menu; the 2 is the
    // zero-based index of the third option.
    menus.reply = ReferenceGUI::saturationOptionOffset + 1 + 2; // the third option, "Full"
    auto& input = strip->getInputSaturation();
    auto typeOf = [] (GraphPlugin& p) { return p.scene().getInputStage().getTypeParameter().getValue(); };
    // Read from A but compared with all three, which works because the instances start with the
    // same type.
    const double before = typeOf (a);

    // The event is made on the input control yet handed to the strip, which tells from the event's
    // component which menu to open.
    strip->mouseUp (mouseOn (input, { 5, 5 }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (menus.count, 1);
    EXPECT_NE (typeOf (b), before) << "the strip's own instance changes";
    EXPECT_EQ (typeOf (a), before);
    EXPECT_EQ (typeOf (c), before);
    EXPECT_EQ (host.history.getUndoDescription(), "change saturation");
    host.history.undo();
    EXPECT_EQ (typeOf (b), before);

    // Nothing had been selected for the first click. Now A, B and C all are, so Alt has more than
    // the strip's own instance to act on.
    for (auto* r : { toA, toB, toC })
        list.getSelection().addToSelection (r);
    strip->mouseUp (mouseOn (input, { 5, 5 }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::altModifier)));
    for (auto* p : { &a, &b, &c })
        EXPECT_NE (typeOf (*p), before);
    host.history.undo();
    for (auto* p : { &a, &b, &c })
        EXPECT_EQ (typeOf (*p), before) << "one undo step for all three";

    // a plain right click on the name opens no saturation menu and starts no step
    const int shown = menus.count;
    // The position is on the strip itself and not on a saturation control, so no menu may appear.
    strip->mouseUp (mouseOn (*strip, { 60, 5 }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (menus.count, shown);
    host.removeChildComponent (strip.get());
}

// Fixes the strip's layout, which counts in square cells as wide as the strip is high, and checks
// that the instance colour is used for its frame.
TEST (ReferenceStrip, TheStripLaysOutItsControlsAndFramesItselfInTheInstanceColour)
{
    GraphPlugin p;
    auto& own = *p.eq().getReferences().getOrCreateReference (&p.eq());
    ReferenceGUI strip (own);
    strip.setBounds (0, 0, 900, 48);
    EXPECT_EQ (strip.getComponentID(), "ReferenceGUI");
    // With a cell of 48 the meter starts at 13 * 48 = 624 and is 900 - 672 = 228 wide. It ends at
    // 852 and leaves one cell free on the right.
    EXPECT_EQ (strip.getMeterDisplay()->getBounds(), juce::Rectangle<int> (11 * 48 + 2 * 48, 0, 900 - 14 * 48, 48));
    EXPECT_EQ (strip.getGraphButton().getBounds(), juce::Rectangle<int> (5 * 48, 0, 48, 48));
    EXPECT_EQ (strip.getCurveButton().getComponentID(), "EQCurveSettins");
    p.eq().setColour (juce::Colours::red);
    const auto image = paintedImage (strip);
    // Row 1 lies on the frame at the top edge. Asking for red to exceed green by more than 20
    // rules out a grey or white pixel, which would also have a high red value.
    EXPECT_GT (image.getPixelAt (450, 1).getRed(), image.getPixelAt (450, 1).getGreen() + 20) << "the frame over the meter";
}

// The chooser sets which instance another descends from. The test builds the chain from A to B
// first, so that offering B as A's parent would close a loop, then picks a permitted parent and
// removes it again.
TEST (ParentChooser, OffersTheOtherInstancesButNeverACycle)
{
    GraphPlugin a, b, c;
    a.eq().setName ("A", true);
    b.eq().setName ("B", true);
    c.eq().setName ("C", true);
    // The qualified name calls EQInstance's own setParent directly, even if a derived class has
    // one of the same name.
    b.eq().EQInstance::setParent (&a.eq()); // B descends from A
    ParentChooser chooser (a.eq());
    EXPECT_EQ (chooser.getText(), "-");

    const auto menu = chooser.createMenu();
    juce::StringArray names;
    // Both start with the opposite of what is expected, so a missing "B" or "none" entry fails the
    // test instead of passing unnoticed.
    bool bEnabled = true, noneTicked = false;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        names.add (item.text);
        if (item.text == "B")
            bEnabled = item.isEnabled;
        if (item.text == "none")
            noneTicked = item.isTicked;
    }
    EXPECT_FALSE (names.contains ("A")) << "never the element itself";
    EXPECT_TRUE (names.contains ("C"));
    EXPECT_FALSE (bEnabled) << "B descends from A: choosing it would close a cycle";
    EXPECT_TRUE (noneTicked);

    int cId = 0;
    // The id is looked up by name, since it depends on how the chooser numbers the instances. It
    // stays 0 if "C" is not offered, and the parent check below would then fail.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "C")
            cId = it.getItem().itemID;
    chooser.applyMenuResult (cId);
    EXPECT_EQ (a.eq().getParentScenes(), &c.eq());
    EXPECT_EQ (chooser.getText(), "C");
    // Choosing "none" clears the parent, which leaves A without one, as at the start.
    chooser.applyMenuResult (ParentChooser::noneItem);
    EXPECT_EQ (a.eq().getParentScenes(), nullptr);
}
} // namespace pallvenor::test
