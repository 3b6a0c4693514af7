/*
 * Passes a change on to both the broadcaster's listeners and a separate list, using one flag to
 * end cycles.
 */
#include "object/ChangeTransporter.h"

namespace pallvenor
{
void ChangeTransporter::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (isForwarding)
        return;

    // The flag is restored on leaving the scope, even if a listener throws.
    const juce::ScopedValueSetter<bool> guard (isForwarding, true);
    sendChangeMessage();
    ownListeners.call ([this] (juce::ChangeListener& l) { l.changeListenerCallback (this); });
}

void ChangeTransporter::addListener (juce::ChangeListener* listener)
{
    if (listener != nullptr)
        ownListeners.add (listener);
}

void ChangeTransporter::removeListener (juce::ChangeListener* listener)
{
    if (listener != nullptr)
        ownListeners.remove (listener);
}

} // namespace pallvenor
