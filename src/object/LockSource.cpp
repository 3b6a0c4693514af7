#include "object/LockSource.h"

namespace pallvenor
{
namespace
{
// Made at program start, before any thread can ask for it.
juce::CriticalSection defaultLock;
} // namespace

juce::CriticalSection& LockSource::getDefaultLock() noexcept
{
    return defaultLock;
}

juce::CriticalSection& getComponentLock (juce::Component* component)
{
    for (auto* c = component != nullptr ? component->getParentComponent() : nullptr; c != nullptr;
         c = c->getParentComponent())
        if (auto* source = dynamic_cast<LockSource*> (c))
            return source->getLock();

    return LockSource::getDefaultLock();
}
} // namespace pallvenor
