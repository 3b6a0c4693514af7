#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** An enabled flag shared by parameters and other model objects. */
class EnableAbleObject : public virtual juce::ChangeBroadcaster
{
public:
    EnableAbleObject() = default;
    ~EnableAbleObject() override { masterReference.clear(); }

    bool isEnabled() const noexcept { return enabled; }

    /** Sends one change message when the flag changes. */
    void setEnabled (bool shouldBeEnabled)
    {
        if (shouldBeEnabled == enabled)
            return;

        enabled = shouldBeEnabled;
        sendChangeMessage();
    }

private:
    bool enabled = true;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EnableAbleObject)
};

/** Switches an object's enabled flag as one undoable step. Fails once the object is gone. */
class UndoableEnablement : public juce::UndoableAction
{
public:
    UndoableEnablement (EnableAbleObject* object, bool newState)
        : target (object), oldState (object != nullptr && object->isEnabled()), newEnabled (newState) {}

    bool perform() override { return apply (newEnabled); }
    bool undo() override { return apply (oldState); }

private:
    bool apply (bool state)
    {
        auto* object = target.get();

        if (object == nullptr)
            return false;

        object->setEnabled (state);
        return true;
    }

    juce::WeakReference<EnableAbleObject> target;
    bool oldState, newEnabled;
};
} // namespace pallvenor
