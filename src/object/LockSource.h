#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** An object or component that guards a model with a lock: lists, the instance registry, list
    readers, the frame editor (the processing lock) and pop-up hosts. */
class LockSource
{
public:
    virtual ~LockSource() = default;

    virtual juce::CriticalSection& getLock() = 0;

    /** The process-wide lock used where no LockSource is found. */
    static juce::CriticalSection& getDefaultLock() noexcept;
};

/** The lock of the nearest ancestor of component (its parent first, not the component itself)
    that is a LockSource, else the process-wide default lock. Editors hold it around every change
    they make to the model, so those never overlap the processing that holds the same lock. */
juce::CriticalSection& getComponentLock (juce::Component* component);
} // namespace pallvenor
