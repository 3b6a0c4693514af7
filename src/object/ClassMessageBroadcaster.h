#pragma once

#include "object/ListenerArray.h"

#include <cstdint>

namespace pallvenor
{
class ClassMessageBroadcaster;

class ClassMessageListener
{
public:
    virtual void handleClassMessage (ClassMessageBroadcaster* source, int message) = 0;
    virtual ~ClassMessageListener() = default;
};

/** Synchronous typed messages, delivered last registered listener first. A listener may remove
    itself, or another listener, while it is being called. */
class ClassMessageBroadcaster
{
public:
    ClassMessageBroadcaster() = default;

    void addClassMessageListener (ClassMessageListener* listener);
    void removeClassMessageListener (ClassMessageListener* listener);
    int getNumClassMessageListeners() const noexcept { return classListeners.size(); }

    /** Swallowed (and the suspend count lowered by one) while the count is above zero. */
    void broadcast (int message);

    /** Swallows exactly one following broadcast. */
    void suspendNextBroadcast() noexcept { ++suspendedBroadcasts; }

    uint32_t getSuspendCount() const noexcept { return suspendedBroadcasts; }

private:
    ListenerArray<ClassMessageListener> classListeners;
    uint32_t suspendedBroadcasts = 0;

    JUCE_DECLARE_NON_COPYABLE (ClassMessageBroadcaster)
};

} // namespace pallvenor
