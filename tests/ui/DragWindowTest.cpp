#include "DragTestSupport.h"

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
struct Icon : DraggableObject
{
    juce::String getIconName() override { return "star"; }
};

/** A container window with a drag source on the left and two targets on the right. */
struct DragScene
{
    DragScene()
    {
        for (auto* c : { (juce::Component*) &source, (juce::Component*) &taker, (juce::Component*) &refuser })
            window.addAndMakeVisible (c);

        source.setBounds (10, 10, 100, 30);
        taker.setBounds (200, 10, 150, 60);
        refuser.setBounds (200, 150, 150, 60);
        refuser.answer = false;
        source.objects = { &a, &b };
    }

    TestContainer window;
    TestDragSource source;
    TestTarget taker, refuser;
    Icon a, b;
};
} // namespace

TEST (DragWindow, ADragTellsTheWindowsTargetsAndDropsOnTheOneUnderTheMouse)
{
    PALLVENOR_NEEDS_DISPLAY();
    DragScene scene;
    DesktopContainer desk (scene.window);
    auto& state = AudioDragAndDropContainer::getDragState();

    desk.pressAndMove (desk.centreOf (scene.source), desk.centreOf (scene.taker) + juce::Point<float> (10, 5));
    ASSERT_TRUE (scene.source.started);
    EXPECT_TRUE (scene.window.isDragAndDropActive());
    EXPECT_EQ (scene.window.getCurrentDragDescription().toString(), "vexodndsource");
    EXPECT_EQ (state.getSourceComponent(), &scene.source);
    EXPECT_EQ (state.getWidth(), 48) << "one row height per dragged object";
    EXPECT_EQ (state.getHeight(), 24);
    EXPECT_TRUE (state.getModifiers().isLeftButtonDown());

    EXPECT_TRUE (scene.taker.isDragging());
    EXPECT_TRUE (scene.taker.isInterested());
    EXPECT_TRUE (scene.refuser.isDragging());
    EXPECT_FALSE (scene.refuser.isInterested());
    EXPECT_NE (scene.taker.getHoveredZone(), nullptr) << "hovering lights the zone under the mouse";
    EXPECT_FALSE (AudioDragAndDropContainer::startDraggingComponent (&scene.source)) << "one drag at a time";

    desk.release (desk.centreOf (scene.taker) + juce::Point<float> (10, 5));
    ASSERT_EQ (scene.taker.drops.size(), 1u);
    EXPECT_EQ (scene.taker.drops[0].position, juce::Point<int> (85, 35));
    EXPECT_EQ (scene.taker.drops[0].objects, 2);
    EXPECT_TRUE (scene.refuser.drops.empty());

    ASSERT_TRUE (dragEnds (scene.window));
    EXPECT_FALSE (scene.taker.isDragging());
    EXPECT_FALSE (scene.taker.isInterested());
    EXPECT_FALSE (scene.refuser.isDragging());
}

TEST (DragWindow, ADropOnARefusingTargetReachesNobody)
{
    PALLVENOR_NEEDS_DISPLAY();
    DragScene scene;
    DesktopContainer desk (scene.window);

    desk.drag (scene.source, scene.refuser);
    ASSERT_TRUE (scene.source.started);
    EXPECT_TRUE (scene.refuser.drops.empty());
    EXPECT_TRUE (scene.taker.drops.empty());
    EXPECT_TRUE (dragEnds (scene.window));
}

TEST (DragWindow, ASourceDeletedDuringItsDragEndsTheDragCleanly)
{
    PALLVENOR_NEEDS_DISPLAY();
    DragScene scene;
    DesktopContainer desk (scene.window);
    auto doomed = std::make_unique<TestDragSource>();
    doomed->objects = { &scene.a };
    scene.window.addAndMakeVisible (*doomed);
    doomed->setBounds (10, 200, 100, 30);

    desk.pressAndMove (desk.centreOf (*doomed), desk.centreOf (scene.taker));
    ASSERT_TRUE (doomed->started);
    doomed.reset();

    // the mouse goes on and lets go over a target that would take the drop
    desk.mouse->send (desk.centreOf (scene.taker) + juce::Point<float> (3, 3), juce::ModifierKeys::leftButtonModifier);
    desk.release (desk.centreOf (scene.taker));
    EXPECT_TRUE (dragEnds (scene.window));
    EXPECT_EQ (AudioDragAndDropContainer::getDragState().getSourceComponent(), nullptr);
    EXPECT_FALSE (scene.taker.isDragging());

    // and the next drag works
    desk.drag (scene.source, scene.taker);
    EXPECT_TRUE (scene.source.started);
    EXPECT_EQ (scene.taker.drops.size(), 1u);
    EXPECT_TRUE (dragEnds (scene.window));
}

TEST (DragWindow, ATargetDeletedByItsOwnDropIsLeftAlone)
{
    PALLVENOR_NEEDS_DISPLAY();
    DragScene scene;
    DesktopContainer desk (scene.window);
    auto* doomed = new TestTarget();
    scene.window.addAndMakeVisible (doomed);
    doomed->setBounds (200, 230, 150, 50);
    doomed->onDrop = [doomed] { delete doomed; };

    desk.drag (scene.source, *doomed);
    EXPECT_TRUE (dragEnds (scene.window));
    EXPECT_FALSE (scene.window.getTargets().contains (doomed));
}

TEST (DragWindow, FilesFromTheDesktopReachTheTargetUnderTheMouse)
{
    PALLVENOR_NEEDS_DISPLAY();
    DragScene scene;
    DesktopContainer desk (scene.window);
    auto* peer = scene.window.getPeer();
    ASSERT_NE (peer, nullptr);

    juce::ComponentPeer::DragInfo info;
    info.files = { "/tmp/one.xml", "/tmp/two.xml" };
    info.position = desk.centreOf (scene.refuser).toInt();
    EXPECT_TRUE (peer->handleDragMove (info));
    EXPECT_TRUE (peer->handleDragDrop (info));
    pumpMessages (50);

    ASSERT_EQ (scene.refuser.drops.size(), 1u) << "files go to any target; what they do is its model's call";
    EXPECT_EQ (scene.refuser.drops[0].files, juce::StringArray ({ "/tmp/two.xml", "/tmp/one.xml" }));
    EXPECT_TRUE (scene.taker.drops.empty());
}
