/*
 * Drags the first slider of two kinds of editor with a simulated mouse, and checks that the same
 * slider object stays in place while its value rises at each step. Messages are pumped between the
 * steps, so that an update queued by a value change gets its chance to replace the slider in the
 * middle of the drag. Afterwards the parameter is moved from code, and the slider must stay again.
 * The table pairs each way of making an editor with the way to fetch its slider, so one loop
 * covers both.
 */
#include "ChainEditorTestSupport.h"

#include "chaineditor/MultiFXEditor.h"
#include "chaineditor/MultiFXGUI.h"
#include "ui/ToolbarSlider.h"

#include <gtest/gtest.h>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
/** The slider editors of an element, each made for the window and giving its first slider. */
struct SliderEditorCase
{
    const char* name;
    // Gives a new component that the caller owns; the test puts it into a unique_ptr.
    std::function<juce::Component* (MultiFXChainElement&)> make;
    // Casts without a check, so it may only be given a component that make of the same case
    // returned.
    std::function<ToolbarSlider* (juce::Component&)> firstSlider;
};

const SliderEditorCase sliderEditorCases[] = {
    { "generic editor",
      [] (MultiFXChainElement& e) -> juce::Component* { auto* c = new MultiFXEditor (e); c->setBounds (0, 0, 300, 200); return c; },
      [] (juce::Component& c) { return static_cast<MultiFXEditor&> (c).getSlider (0); } },
    { "compact panel",
      [] (MultiFXChainElement& e) -> juce::Component* { auto* c = new MultiFXGUI (e); c->setTopLeftPosition (20, 20); return c; },
      [] (juce::Component& c) { return static_cast<MultiFXGUI&> (c).getSlider (0); } },
};
} // namespace

TEST (SliderEditors, ADragFollowsTheMouseOnTheSameSliderWithMessagesRunningBetweenSteps)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    for (const auto& c : sliderEditorCases)
    {
        SCOPED_TRACE (c.name);
        ChainScope scope;
        EditorHost window;
        window.setSize (400, 300);
        MultiFXChain chain;
        auto* e = ChainScope::add (chain);
        ASSERT_NE (e, nullptr);
        std::unique_ptr<juce::Component> editor (c.make (*e));
        window.addAndMakeVisible (*editor);
        DesktopContainer desk (window, 400, 300);

        // Turns null if the slider is deleted, so a replacement fails the comparisons below even
        // if it were built at the same address.
        juce::Component::SafePointer<ToolbarSlider> slider (c.firstSlider (*editor));
        ASSERT_NE (slider.getComponent(), nullptr);
        auto* p = e->getParameters()[0];
        ASSERT_EQ (slider->getParameter(), p);

        // pressed, then moved up a few pixels at a time with the message loop turning in between
        const auto from = desk.centreOf (*slider);
        desk.mouse->move (from);
        // This JUCE state is shared by the whole process, so it is set by hand for the simulated
        // button and cleared again after the drag.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::leftButtonModifier;
        desk.mouse->down (from, juce::ModifierKeys::leftButtonModifier);
        pumpMessages (20);
        // Read after the press, so that a change made by the press itself does not count as the
        // first step.
        double last = p->getNormalisedValue();

        for (int i = 1; i <= 6; ++i)
        {
            // Offsets count from the point of the press, and y grows downwards: step 1 is 3 pixels
            // above it and step 6 is 18.
            desk.mouse->send (from - juce::Point<float> (0.0f, 3.0f * (float) i), juce::ModifierKeys::leftButtonModifier);
            pumpMessages (30);
            ASSERT_EQ (slider.getComponent(), c.firstSlider (*editor)) << "step " << i << ": the slider under the mouse is kept";
            EXPECT_GT (p->getNormalisedValue(), last) << "step " << i << ": the value follows the mouse";
            last = p->getNormalisedValue();
        }

        juce::ModifierKeys::currentModifiers = {};
        // The same 18 pixels as the last step, so the release adds no movement and the value must
        // stay equal to last.
        desk.mouse->up (from - juce::Point<float> (0.0f, 18.0f));
        pumpMessages (20);
        EXPECT_EQ (slider.getComponent(), c.firstSlider (*editor));
        EXPECT_DOUBLE_EQ (p->getNormalisedValue(), last);

        // changes at the host's automation rate leave the sliders where they are
        for (int i = 0; i < 40; ++i)
        {
            // Runs from 0 in steps of 0.025 up to 0.975, starting with a jump down from where the
            // drag ended.
            p->setNormalisedValue ((double) i / 40.0);
            pumpMessages (2);
        }
        pumpMessages (30);
        EXPECT_EQ (slider.getComponent(), c.firstSlider (*editor));
        EXPECT_EQ (slider->getParameter(), p);

        window.removeFromDesktop();
    }
}
