/*
 * Builds an editor window around a product whose editor holds one slider that takes drops, then
 * checks that the slider finds the window as its outermost drag container and is registered there
 * as a target. The product keeps a pointer to the slider so that the test can reach it.
 */
#include "common/TestSupport.h"
#include "editor/VEXOFrameGUI.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"
#include "parameters/SimpleParameter.h"
#include "ui/ToolbarSlider.h"

#include <gtest/gtest.h>

namespace pallvenor
{
namespace
{
/** An editor that holds a slider that takes drops. */
struct SliderEditor : public juce::Component
{
    explicit SliderEditor (Parameter& p) : slider (&p, "drop here")
    {
        addAndMakeVisible (slider);
        setSize (300, 200);
    }

    ToolbarSlider slider;
};

struct SliderProduct : public Product
{
    explicit SliderProduct (VEXOFrame& f) : Product (f, "Pallvenor") {}

    juce::Component* createEditor() override
    {
        auto* editor = new SliderEditor (parameter);
        slider = &editor->slider;
        return editor;
    }

    SimpleParameter parameter { "depth", 0.0, 1.0, 0.0 };
    // Null until createEditor() has run, and valid only while that editor lives, which owns the
    // slider.
    ToolbarSlider* slider = nullptr;
};
} // namespace

TEST (FrameDrag, TheEditorWindowIsTheDragContainerOfEverythingInIt)
{
    MultiFxFrame frame;
    auto* product = new SliderProduct (frame);
    // The window is given only the frame, so the product must already be there; building the
    // window calls createEditor().
    auto window = std::make_unique<VEXOFrameGUI> (frame);
    ASSERT_NE (product->slider, nullptr);

    AudioDragAndDropContainer* container = window.get();
    EXPECT_EQ (AudioDragAndDropContainer::findOutermost (product->slider), container);
    EXPECT_EQ (product->slider->getContainer(), container);
    EXPECT_TRUE (container->getTargets().contains (product->slider));
    EXPECT_FALSE (container->isInterestedInFileDrag ({ "/tmp/a.xml" })) << "files go to the targets under the mouse";

    window.reset();
    test::pumpMessages (20);
}
} // namespace pallvenor
