/*
 * Checks how context editor sources find a manager through their component's ancestors, come to
 * the top of its current stack, and leave it again. A press is played by bringToFrontFrom, which
 * walks up from a component to the nearest ContextEditorManager::Source. Manager, stack and source
 * refer to one another without owning each other, so much of the code destroys them in different
 * orders and checks that no entry is left behind.
 */
#include "object/ContextEditorManager.h"
#include "object/ContextEditorSource.h"

#include <gtest/gtest.h>

#include <memory>

namespace pallvenor
{
namespace
{
// A component that offers a manager to its children. The manager is declared before the stack
// because the stack registers with it on construction and leaves it on destruction, and it must
// exist at both moments.
struct FrameComp : juce::Component, ContextEditorManager::Source
{
    FrameComp() { manager.setCurrentStack (&stack); }
    ContextEditorManager* getContextEditorManager() override { return &manager; }

    ContextEditorManager manager;
    ContextEditorStack stack { manager };
};

struct Item : ContextEditorSource
{
    juce::Component* createContextEditor() override { return new juce::Component(); }
    juce::String getContextEditorCategory() override { return "item"; }
};

// Lists sources from bottom to top: the last entry is the current one.
juce::Array<ContextEditorSource*> sourcesOf (const ContextEditorStack& s) { return s.getSources(); }

TEST (ContextEditorStack, BringingToFrontMovesWithoutDuplicatingAndRemovalReportsTheTop)
{
    ContextEditorManager manager;
    ContextEditorStack stack (manager);
    Item a, b;

    // Null counts as the top of an empty stack.
    EXPECT_TRUE (stack.isOnTop (nullptr));
    stack.bringToFront (&a);
    stack.bringToFront (&b);
    stack.bringToFront (&a);
    EXPECT_EQ (sourcesOf (stack), (juce::Array<ContextEditorSource*> { &b, &a }));
    EXPECT_TRUE (stack.isOnTop (&a));

    Item absent;
    EXPECT_FALSE (manager.removeSource (&absent));
    EXPECT_EQ (sourcesOf (stack).size(), 2);
    // Here a is on top, and once it is gone b is, so both removals return true; the absent source
    // got false and changed nothing.
    EXPECT_TRUE (manager.removeSource (&a));
    EXPECT_TRUE (manager.removeSource (&b));
    EXPECT_TRUE (sourcesOf (stack).isEmpty());
}

TEST (ContextEditorManager, StacksRegisterAndLeaveAndCurrentStackIsWeak)
{
    ContextEditorManager manager;
    {
        ContextEditorStack stack (manager);
        EXPECT_EQ (manager.getNumStacks(), 1);
        manager.setCurrentStack (&stack);
        EXPECT_EQ (manager.getCurrentStack(), &stack);
    }
    // The stack's destructor has taken it off the manager, and the current stack reads as null,
    // not as a stale pointer.
    EXPECT_EQ (manager.getNumStacks(), 0);
    EXPECT_EQ (manager.getCurrentStack(), nullptr);
}

TEST (ContextEditorSource, PressBringsTheSourceToTheFrontOfTheNearestManager)
{
    FrameComp frame;
    juce::Component panel, rowA, rowB;
    // The panel is no manager source, so the search from a row has to pass through it to reach the
    // frame.
    frame.addChildComponent (panel);
    panel.addChildComponent (rowA);
    panel.addChildComponent (rowB);

    Item a, b;
    a.bringToFrontFrom (&rowA);
    EXPECT_TRUE (a.isCurrent());
    b.bringToFrontFrom (&rowB);
    EXPECT_TRUE (b.isCurrent());
    EXPECT_FALSE (a.isCurrent());
    a.bringToFrontFrom (&rowA);
    EXPECT_EQ (sourcesOf (frame.stack), (juce::Array<ContextEditorSource*> { &b, &a }));
    EXPECT_EQ (a.getContextEditorManager(), &frame.manager);
}

TEST (ContextEditorSource, WithoutAManagerAncestorNothingHappens)
{
    FrameComp frame;
    juce::Component loose;
    Item a;
    a.bringToFrontFrom (&loose);
    a.bringToFrontFrom (nullptr);
    a.bringToFrontFrom (&frame);            // the component itself is not asked
    EXPECT_FALSE (a.isCurrent());
    EXPECT_EQ (a.getContextEditorManager(), nullptr);
    EXPECT_TRUE (sourcesOf (frame.stack).isEmpty());
}

TEST (ContextEditorSource, DestroyedSourceLeavesEveryStack)
{
    FrameComp frame;
    juce::Component row;
    frame.addChildComponent (row);
    Item keep;
    keep.bringToFrontFrom (&row);
    {
        Item gone;
        gone.bringToFrontFrom (&row);
        EXPECT_TRUE (gone.isCurrent());
    }
    // The destructor of the inner item removed its entry, and the item beneath it becomes current
    // again.
    EXPECT_EQ (sourcesOf (frame.stack), (juce::Array<ContextEditorSource*> { &keep }));
    EXPECT_TRUE (keep.isCurrent());
}

TEST (ContextEditorSource, ParentChangesFindTheManagerAndMovingToAnotherFrameUnregisters)
{
    FrameComp first, second;
    juce::Component row;
    Item a;
    // As a component listener the source hears when the row gets a new parent, and looks for a
    // manager then, without a press.
    row.addComponentListener (&a);

    first.addChildComponent (row);
    EXPECT_EQ (a.getContextEditorManager(), &first.manager);
    EXPECT_FALSE (a.isCurrent());           // found, not brought to the front
    a.bringToFrontFrom (&row);
    EXPECT_TRUE (a.isCurrent());

    first.removeChildComponent (&row);      // a row taken out keeps its object's editor
    EXPECT_TRUE (a.isCurrent());

    // Only finding a different manager ends the old registration; having none, as just before,
    // does not.
    second.addChildComponent (row);
    EXPECT_EQ (a.getContextEditorManager(), &second.manager);
    EXPECT_TRUE (sourcesOf (first.stack).isEmpty());

    // The row outlives a, which is declared after it, so it must drop the listener first.
    row.removeComponentListener (&a);
}

TEST (ContextEditorSource, ManagerGoneBeforeStackAndSourceIsSafe)
{
    // Held by pointers so that the order of destruction can be chosen: manager, then source, then
    // stack.
    auto manager = std::make_unique<ContextEditorManager>();
    auto stack = std::make_unique<ContextEditorStack> (*manager);
    manager->setCurrentStack (stack.get());

    struct Host : juce::Component, ContextEditorManager::Source
    {
        ContextEditorManager* getContextEditorManager() override { return m; }
        ContextEditorManager* m = nullptr;
    } host;
    host.m = manager.get();
    juce::Component row;
    host.addChildComponent (row);

    auto item = std::make_unique<Item>();
    item->bringToFrontFrom (&row);
    ASSERT_TRUE (item->isCurrent());

    manager.reset();
    // The stack still exists, but without its manager no source counts as current.
    EXPECT_FALSE (item->isCurrent());
    item.reset();                           // must leave the surviving stack
    EXPECT_TRUE (stack->getSources().isEmpty());
}
} // namespace
} // namespace pallvenor
