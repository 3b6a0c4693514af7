/*
 * Delivers integer messages to registered listeners unless a suspension is pending.
 */
#include "object/ClassMessageBroadcaster.h"

namespace pallvenor
{
void ClassMessageBroadcaster::addClassMessageListener (ClassMessageListener* listener)
{
    if (listener != nullptr)
        classListeners.add (listener);
}

void ClassMessageBroadcaster::removeClassMessageListener (ClassMessageListener* listener)
{
    if (listener != nullptr)
        classListeners.remove (listener);
}

void ClassMessageBroadcaster::broadcast (int message)
{
    // Each pending suspension swallows one message: with a count of 2, two broadcasts are dropped
    // and the third is delivered.
    if (suspendedBroadcasts > 0)
    {
        --suspendedBroadcasts;
        return;
    }

    classListeners.call ([this, message] (ClassMessageListener& l) { l.handleClassMessage (this, message); });
}

} // namespace pallvenor
