#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** Something other objects can depend on, so that choosers can refuse choices that would make
    an object depend on itself. */
class Dependency
{
public:
    virtual ~Dependency() { masterReference.clear(); }

    virtual bool dependsOn (Dependency* object) = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (Dependency)
};

/** A dependency with a list of its own dependencies (an EQ element: its parent instance). */
class DependecyNode : public Dependency
{
public:
    virtual juce::Array<Dependency*> getDependencies() { return {}; }

    /** True when object is among the dependencies or anything they depend on, walked from the
        last dependency to the first. Nodes met on the way are expanded only once, so lists that
        name their own node or form a cycle (two states naming each other as parent) end. */
    bool dependsOn (Dependency* object) override;
};
} // namespace pallvenor
