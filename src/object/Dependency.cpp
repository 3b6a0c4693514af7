/*
 * Finds out whether one object reaches another through its dependencies. Nodes wait in an explicit
 * list rather than in nested calls, so a long chain of nodes does not deepen the call stack;
 * dependencies of other types answer through their own dependsOn().
 */
#include "object/Dependency.h"

#include <vector>

namespace pallvenor
{
bool DependecyNode::dependsOn (Dependency* object)
{
    if (object == nullptr)
        return false;

    juce::SortedSet<DependecyNode*> expanded;
    std::vector<DependecyNode*> pending { this };
    expanded.add (this);

    while (! pending.empty())
    {
        auto* node = pending.back();
        pending.pop_back();

        const auto dependencies = node->getDependencies();

        for (int i = dependencies.size(); --i >= 0;)
        {
            auto* d = dependencies.getUnchecked (i);

            if (d == nullptr)
                continue;

            // Compared before the expanded check: with A naming B and B naming A, asking A about
            // itself gives true, although A was marked at the start.
            if (d == object)
                return true;

            if (auto* child = dynamic_cast<DependecyNode*> (d))
            {
                if (! expanded.contains (child))
                {
                    expanded.add (child);
                    pending.push_back (child);
                }
            }
            else if (d->dependsOn (object))
            {
                return true;
            }
        }
    }

    return false;
}
} // namespace pallvenor
