#include "object/ClassMessageBroadcaster.h"

namespace pallvenor
{
void ClassMessageBroadcaster::addClassMessageListener (ClassMessageListener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void ClassMessageBroadcaster::removeClassMessageListener (ClassMessageListener* listener)
{
    if (listener != nullptr)
        listeners.remove (listener);
}

void ClassMessageBroadcaster::broadcast (int message)
{
    if (suspendCount > 0)
    {
        --suspendCount;
        return;
    }

    listeners.call ([this, message] (ClassMessageListener& l) { l.handleClassMessage (this, message); });
}

} // namespace pallvenor
