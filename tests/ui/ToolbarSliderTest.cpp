/*
 * Checks which drags a toolbar slider accepts and how a drop turns into connections of its
 * parameter. Two tests call the slider's drag methods directly; the other two put the scene's
 * window into a desktop container and play the whole gesture, so they ask for a display first. The
 * dragged objects sit in state reached through static calls, which outlives a scene, so the test
 * that fills it by hand also empties it at its end.
 */
#include "DragTestSupport.h"
#include "modulation/ModulationTestSupport.h"

#include "object/HistorySource.h"
#include "object/TaggedItems.h"
#include "ui/ToolbarSlider.h"

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
struct ModWindow : juce::Component, AudioDragAndDropContainer, HistorySource
{
    ModWindow() { setSize (400, 200); }
    VEXOHistory* getHistory() override { return &history; }
    VEXOHistory history;
};

/** A slider of a modulatable parameter in a window, two sources to drag. */
struct SliderScene
{
    SliderScene()
    {
        window.addAndMakeVisible (slider);
        window.addAndMakeVisible (source);
        slider.setBounds (200, 20, 120, 24);
        source.setBounds (10, 20, 100, 24);
    }

    SourceDetails internalDrag() const
    {
        // The details carry the address of the shared drag state, so the slider sees whatever
        // dragState put there last.
        return SourceDetails ("vexodndsource", &AudioDragAndDropContainer::getDragState(), {});
    }

    void dragState (std::initializer_list<DraggableObject*> objects)
    {
        // Clearing first keeps objects of an earlier call from being judged along with the new
        // ones.
        AudioDragAndDropContainer::resetDragState();
        for (auto* o : objects)
            AudioDragAndDropContainer::addDraggedItem (o);
    }

    // Has to stay the first member: the parameter and both sources are made from it, and the
    // slider below takes the parameter's address.
    Graph graph;
    SimpleParameter& parameter = graph.makeTarget<SimpleParameter> ("cutoff", 0.0, 1.0, 0.5);
    TestSource* first = graph.sources.add();
    TestSource* second = graph.sources.add();
    ModWindow window;
    ToolbarSlider slider { &parameter, "cutoff" };
    TestDragSource source;
};
} // namespace

TEST (ToolbarSlider, TakesOnlyModulationSourcesItsParameterCanConnect)
{
    SliderScene scene;
    SimpleTaggedItem tag ("preset", "x");

    scene.dragState ({ &tag });
    EXPECT_FALSE (scene.slider.isInterestedInDragSource (scene.internalDrag())) << "no source among the dragged";

    scene.dragState ({ &tag, scene.first });
    EXPECT_TRUE (scene.slider.isInterestedInDragSource (scene.internalDrag()));

    // The drag state still holds the tag and the first source. Once that source is connected
    // nothing connectable is left, so the same drag is now refused.
    scene.parameter.connectToSource (scene.first, 0, nullptr);
    EXPECT_FALSE (scene.slider.isInterestedInDragSource (scene.internalDrag())) << "already connected";

    scene.dragState ({ scene.first, scene.second });
    EXPECT_TRUE (scene.slider.isInterestedInDragSource (scene.internalDrag())) << "one of them can connect";
    AudioDragAndDropContainer::resetDragState();
}

TEST (ToolbarSlider, DesktopFilesConnectNothingAndLeaveNoStep)
{
    SliderScene scene;
    scene.slider.filesDropped ({ "/tmp/a.xml" }, 5, 5);
    EXPECT_TRUE (scene.parameter.getConnections().isEmpty());
    EXPECT_FALSE (scene.window.history.canUndo());
}

TEST (ToolbarSlider, TwoSourcesDroppedThroughTheWindowConnectAsOneUndoStep)
{
    PALLVENOR_NEEDS_DISPLAY();
    SliderScene scene;
    scene.source.objects = { scene.first, scene.second };
    DesktopContainer desk (scene.window);

    // The button stays down after this call, so the slider's interest can be checked before the
    // release makes the drop.
    desk.pressAndMove (desk.centreOf (scene.source), desk.centreOf (scene.slider));
    ASSERT_TRUE (scene.source.started);
    EXPECT_TRUE (scene.slider.isInterested());
    desk.release (desk.centreOf (scene.slider));
    EXPECT_TRUE (dragEnds (scene.window));

    EXPECT_EQ (scene.parameter.getConnections().size(), 2);
    EXPECT_TRUE (scene.parameter.hasConnectionFrom (scene.first, -1));
    EXPECT_TRUE (scene.parameter.hasConnectionFrom (scene.second, -1));
    EXPECT_EQ (scene.window.history.getUndoDescription(), "add modulation");
    EXPECT_DOUBLE_EQ (scene.parameter.getValue(), 0.5) << "the drop is no value gesture";

    // With a transaction for each source, this undo would leave one connection behind and canUndo
    // would still be true.
    ASSERT_TRUE (scene.window.history.undo());
    EXPECT_TRUE (scene.parameter.getConnections().isEmpty()) << "one undo removes both";
    EXPECT_FALSE (scene.window.history.canUndo());

    ASSERT_TRUE (scene.window.history.redo());
    EXPECT_EQ (scene.parameter.getConnections().size(), 2);
}

TEST (ToolbarSlider, ARefusedDropConnectsNothing)
{
    PALLVENOR_NEEDS_DISPLAY();
    SliderScene scene;
    SimpleTaggedItem tag ("preset", "x");
    scene.source.objects = { &tag };
    DesktopContainer desk (scene.window);

    desk.drag (scene.source, scene.slider);
    // Shows that the drag did begin, so the missing connection comes from the refusal and not from
    // a gesture that never started.
    ASSERT_TRUE (scene.source.started);
    EXPECT_TRUE (dragEnds (scene.window));
    EXPECT_TRUE (scene.parameter.getConnections().isEmpty());
    EXPECT_FALSE (scene.window.history.canUndo());
}
