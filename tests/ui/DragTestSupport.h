#pragma once

#include "PaintChecks.h"
#include "ui/AudioDragAndDropContainer.h"
#include "ui/DrovankDragAndDropTarget.h"

#include <functional>
#include <memory>
#include <vector>

namespace pallvenor::test
{
using SourceDetails = juce::DragAndDropTarget::SourceDetails;

/** A window-like component that is a drag container. */
struct TestContainer : juce::Component, AudioDragAndDropContainer
{
    TestContainer() { setSize (400, 300); }
};

/** A drop target that records what reaches it. */
struct TestTarget : juce::Component, DrovankDragAndDropTarget
{
    struct Drop
    {
        juce::Point<int> position;
        juce::StringArray files;
        int objects = 0;
    };

    TestTarget() : DrovankDragAndDropTarget (static_cast<juce::Component&> (*this)) {}

    bool isInterestedInState (DrovankTreeItemDragAndDropComponent&) override { return answer; }
    bool acceptsTreeItems() override { return treeItems; }
    bool acceptsChainElements() override { return chainElements; }

    void objectsDropped (int x, int y, DrovankTreeItemDragAndDropComponent& state) override
    {
        drops.push_back ({ { x, y }, state.getDraggedFiles(), state.getDraggedObjects().size() });
        if (onDrop)
            onDrop();
    }

    void paint (juce::Graphics& g) override
    {
        if (paintZones)
            paintDropZones (g);
    }

    void setZones (const juce::Array<DropZone*>& newZones) { zones = newZones; }
    void setDragFlags (bool isDragging, bool isInterested)
    {
        dragging = isDragging;
        interested = isInterested;
    }

    bool answer = true, treeItems = true, chainElements = true, paintZones = false;
    std::vector<Drop> drops;
    std::function<void()> onDrop;
};

/** A component that drags its objects once the mouse moves with a button down. */
struct TestDragSource : juce::Component
{
    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (e.mouseWasDraggedSinceMouseDown() && ! started)
            started = AudioDragAndDropContainer::startDraggingObjects (this, objects, e.mods);

        if (onDrag)
            onDrag();
    }

    juce::Array<DraggableObject*> objects;
    bool started = false;
    std::function<void()> onDrag;
};

/** A container on the desktop, driven through its peer. */
struct DesktopContainer
{
    explicit DesktopContainer (juce::Component& content, int w = 400, int h = 300) : root (content)
    {
        root.setBounds (100, 100, w, h);
        root.addToDesktop (0);
        root.setVisible (true);
        pumpMessages (50);
        mouse = std::make_unique<PeerMouse> (root);
    }

    ~DesktopContainer()
    {
        mouse.reset();
        if (root.isOnDesktop())
            root.removeFromDesktop();
    }

    juce::Point<float> centreOf (juce::Component& c) const
    {
        return root.getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    /** Press on from, move in steps to to, holding the buttons; no release. */
    void pressAndMove (juce::Point<float> from, juce::Point<float> to,
                       juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        mouse->move (from);
        juce::ModifierKeys::currentModifiers = buttons;
        mouse->down (from, buttons);

        for (int i = 1; i <= 8; ++i)
            mouse->send (from + (to - from) * ((float) i / 8.0f), buttons);
    }

    void release (juce::Point<float> at)
    {
        juce::ModifierKeys::currentModifiers = {};
        mouse->up (at);
    }

    /** A whole drag from one component to another. */
    void drag (juce::Component& from, juce::Component& to,
               juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        pressAndMove (centreOf (from), centreOf (to), buttons);
        release (centreOf (to));
    }

    juce::Component& root;
    std::unique_ptr<PeerMouse> mouse;
};

/** Waits for the framework to retire the drag image (it does so on a timer). */
inline bool dragEnds (AudioDragAndDropContainer& container)
{
    return pumpUntil ([&container] { return ! container.isDragAndDropActive(); }, 3000);
}
} // namespace pallvenor::test
