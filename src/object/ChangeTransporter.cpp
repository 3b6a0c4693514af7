#include "object/ChangeTransporter.h"

namespace pallvenor
{
void ChangeTransporter::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (forwarding)
        return;

    const juce::ScopedValueSetter<bool> guard (forwarding, true);
    sendChangeMessage();
    listeners.call ([this] (juce::ChangeListener& l) { l.changeListenerCallback (this); });
}

void ChangeTransporter::addListener (juce::ChangeListener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void ChangeTransporter::removeListener (juce::ChangeListener* listener)
{
    if (listener != nullptr)
        listeners.remove (listener);
}

} // namespace pallvenor
