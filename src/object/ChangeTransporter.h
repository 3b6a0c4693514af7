#pragma once

#include "object/ListenerArray.h"

namespace pallvenor
{
/** Re-broadcasts every change it hears: its own (asynchronous) change message, and a synchronous
    changeListenerCallback(this) to each of its own listeners, last registered first.

    Transporters may be chained in any shape, cycles included: a change that comes back to a
    transporter while it is still forwarding is not forwarded again, so a loop of transporters
    cannot recurse without end. */
class ChangeTransporter : public juce::ChangeListener,
                          public virtual juce::ChangeBroadcaster
{
public:
    ChangeTransporter() = default;
    ~ChangeTransporter() override = default;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void addListener (juce::ChangeListener* listener);
    void removeListener (juce::ChangeListener* listener);
    int getNumListeners() const noexcept { return ownListeners.size(); }

private:
    ListenerArray<juce::ChangeListener> ownListeners;
    bool isForwarding = false;
};

} // namespace pallvenor
