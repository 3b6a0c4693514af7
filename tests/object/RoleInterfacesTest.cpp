/*
 * Checks three small role interfaces through minimal implementations. The lock tests build
 * component trees and compare lock addresses, the dependency tests build graphs of nodes and ask
 * what is reachable, and the property tests add rows to a panel and search it for them. Nothing is
 * locked or drawn; only the lookup and the resulting structure matter.
 */
#include "object/Dependency.h"
#include "object/LockSource.h"
#include "object/PropertySource.h"

#include <gtest/gtest.h>

#include <memory>

namespace pallvenor
{
namespace
{
// Serves both as a parent in the tree and as an owner of a lock, so the address returned tells
// which ancestor was found.
struct LockingComponent : juce::Component, LockSource
{
    juce::CriticalSection& getLock() override { return lock; }
    juce::CriticalSection lock;
};

TEST (ComponentLock, NearestLockSourceAncestorWinsAndTheComponentItselfIsNotAsked)
{
    LockingComponent outer, inner;
    juce::Component middle, leaf;
    // Builds the chain outer, middle, inner, leaf. Middle has no lock of its own, so a search
    // starting at inner must pass over it to reach outer.
    outer.addChildComponent (middle);
    middle.addChildComponent (inner);
    inner.addChildComponent (leaf);

    EXPECT_EQ (&getComponentLock (&leaf), &inner.lock);
    EXPECT_EQ (&getComponentLock (&inner), &outer.lock);   // itself skipped
    EXPECT_EQ (&getComponentLock (&middle), &outer.lock);
    EXPECT_EQ (&getComponentLock (&outer), &LockSource::getDefaultLock());

    // Without a parent there is no ancestor to ask, so the same component now gets the shared
    // default lock.
    inner.removeChildComponent (&leaf);
    EXPECT_EQ (&getComponentLock (&leaf), &LockSource::getDefaultLock());
}

TEST (ComponentLock, ComponentsWithoutLockSourceShareTheDefaultLock)
{
    juce::Component a, b, child;
    b.addChildComponent (child);

    EXPECT_EQ (&getComponentLock (&a), &getComponentLock (&child));
    EXPECT_EQ (&getComponentLock (&a), &LockSource::getDefaultLock());
    EXPECT_EQ (&getComponentLock (nullptr), &LockSource::getDefaultLock());
}

// Counts how often its list is requested, which lets a test measure the work done by a search and
// not just its answer.
struct Node : DependecyNode
{
    juce::Array<Dependency*> getDependencies() override { ++asked; return dependencies; }
    juce::Array<Dependency*> dependencies;
    int asked = 0;
};

// A dependency without a list of its own; it answers for a single target.
struct Leaf : Dependency
{
    bool dependsOn (Dependency* object) override { return object == target; }
    Dependency* target = nullptr;
};

TEST (DependecyNode, DependsOnDirectAndTransitiveDependencies)
{
    Node a, b, c, unrelated;
    a.dependencies.add (&b);
    b.dependencies.add (&c);

    EXPECT_TRUE (a.dependsOn (&b));
    EXPECT_TRUE (a.dependsOn (&c));      // only through b
    EXPECT_FALSE (c.dependsOn (&a));
    EXPECT_FALSE (a.dependsOn (&unrelated));
    EXPECT_FALSE (a.dependsOn (&a));     // not listed, no cycle
    EXPECT_FALSE (a.dependsOn (nullptr));
}

TEST (DependecyNode, CyclesAndSelfListingsEnd)
{
    Node a, b, outside;
    a.dependencies.add (&b);
    b.dependencies.add (&a);             // two states naming each other as parent

    // True because the walk from a through b arrives at a again. In the chain tested before, a was
    // not reachable from itself and the answer was false.
    EXPECT_TRUE (a.dependsOn (&a));
    EXPECT_TRUE (a.dependsOn (&b));
    // The two queries above also requested lists, so the counters restart here. An unreachable
    // target forces a walk over the whole cycle, and a sum of 2 shows that no node was visited
    // again.
    a.asked = b.asked = 0;
    EXPECT_FALSE (a.dependsOn (&outside));
    EXPECT_EQ (a.asked + b.asked, 2);    // each node expanded once

    Node band, scene;
    band.dependencies.add (&scene);
    band.dependencies.add (&band);       // a band depends on its scene and on itself
    EXPECT_TRUE (band.dependsOn (&band));
    EXPECT_TRUE (band.dependsOn (&scene));
    EXPECT_FALSE (band.dependsOn (&outside));
}

TEST (DependecyNode, AsksPlainDependenciesAndSkipsNullEntries)
{
    Node a;
    Leaf leaf;
    Node target;
    leaf.target = &target;
    a.dependencies.add (nullptr);
    a.dependencies.add (&leaf);

    EXPECT_TRUE (a.dependsOn (&leaf));
    // The target is in no list. It is found because the search asks the leaf, which is not a node,
    // through its own dependsOn().
    EXPECT_TRUE (a.dependsOn (&target));
    EXPECT_FALSE (a.dependsOn (&a));
}

TEST (DependecyNode, WeakReferencesSeeAVanishedDependency)
{
    // Declared outside the block so that it outlives the node and can be read afterwards.
    juce::WeakReference<Dependency> ref;
    {
        Node n;
        ref = &n;
        EXPECT_EQ (ref.get(), static_cast<Dependency*> (&n));
    }
    EXPECT_EQ (ref.get(), nullptr);
}

struct Rows : PropertySource
{
    // Creates new components on each call and keeps none of them; once added, they belong to the
    // panel.
    juce::Array<juce::PropertyComponent*> getPropertyComponents() override
    {
        juce::Array<juce::PropertyComponent*> result;
        for (int i = 0; i < count; ++i)
            result.add (new juce::TextPropertyComponent (juce::Value (juce::var (i)), "row " + juce::String (i), 10, false));
        return result;
    }
    int count = 0;
};

TEST (PropertySource, NoRowsLeaveThePanelUnchanged)
{
    Rows rows;
    juce::PropertyPanel panel;
    // With a count of 0 not even an empty titled section may appear.
    rows.addPropertiesTo (panel);
    EXPECT_TRUE (panel.isEmpty());
    EXPECT_TRUE (panel.getSectionNames().isEmpty());
    EXPECT_EQ (rows.getPropertySectionName(), "properties");
}

TEST (PropertySource, RowsGoIntoOneOpenSectionWithHeightAndLabelColourSet)
{
    Rows rows;
    rows.count = 3;
    juce::PropertyPanel panel;
    panel.setSize (300, 400);
    rows.addPropertiesTo (panel);

    ASSERT_EQ (panel.getSectionNames(), juce::StringArray ("properties"));
    EXPECT_TRUE (panel.isSectionOpen (0));

    int found = 0;
    // A std::function is used because the lambda calls itself. The rows lie several levels below
    // the panel, so the whole component tree is searched.
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        if (auto* row = dynamic_cast<juce::PropertyComponent*> (&c))
        {
            ++found;
            EXPECT_EQ (row->getPreferredHeight(), 20);
            EXPECT_EQ (row->findColour (juce::PropertyComponent::labelTextColourId), juce::Colours::white);
        }
        for (auto* child : c.getChildren())
            visit (*child);
    };
    visit (panel);
    EXPECT_EQ (found, 3);
}
} // namespace
} // namespace pallvenor
