#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** A typed listener list (pointers, not owned) called synchronously from the last registered
    listener to the first. During a call a listener may remove itself or any other listener: a
    removed listener that has not been called yet is not called, and nobody is called twice.
    Listeners added during a call are first called by the next call. Not locked: use it on one
    thread (or under the owner's lock). */
template <typename ListenerType>
class ListenerArray
{
public:
    ListenerArray() = default;

    void add (ListenerType* listener)
    {
        if (listener != nullptr)
            listeners.addIfNotAlreadyThere (listener);
    }

    void remove (ListenerType* listener)
    {
        const int index = listeners.indexOf (listener);

        if (index < 0)
            return;

        listeners.remove (index);

        // calls in progress (nested ones included) keep pointing at their next listener
        for (auto& next : activeCalls)
            if (index < next)
                --next;
    }

    bool contains (ListenerType* listener) const noexcept { return listeners.contains (listener); }
    int size() const noexcept { return listeners.size(); }
    bool isEmpty() const noexcept { return listeners.isEmpty(); }
    ListenerType* operator[] (int index) const noexcept { return listeners[index]; }
    void clear() { listeners.clearQuick(); activeCalls.fill (0); }

    template <typename Callback>
    void call (Callback&& callback)
    {
        const int slot = activeCalls.size();
        activeCalls.add (listeners.size());

        for (;;)
        {
            int& next = activeCalls.getReference (slot);

            if (--next < 0)
                break;

            next = juce::jmin (next, listeners.size() - 1);

            if (next < 0)
                break;

            callback (*listeners.getUnchecked (next));
        }

        activeCalls.removeLast();
    }

private:
    juce::Array<ListenerType*> listeners;
    juce::Array<int> activeCalls;

    JUCE_DECLARE_NON_COPYABLE (ListenerArray)
};

} // namespace pallvenor
