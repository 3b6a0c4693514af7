/*
 * Provides a lightweight EQ instance for tests of the instance registry, with its group, lock,
 * colour and a single integer of state open for a test to set.
 */
#pragma once

#include "eq/EQInstance.h"
#include "eq/EQInstanceList.h"
#include "object/Object.h"

namespace pallvenor::test
{
/** A registered instance with nothing but what the registry needs; named and registered as the
    EQ element is at the end of its construction. */
class FakeInstance : public EQInstance, public SimpleNamableObject
{
public:
    explicit FakeInstance (const juce::String& wantedName = "EQ", double group = 1.0, bool registerNow = true)
        : referenceGroup (group)
    {
        // Named before it is registered, so the name is already unique when the registry first
        // sees the instance.
        setName (wantedName);

        if (registerNow)
            registerInstance();
    }

    // Also runs for an instance built with registerNow false, which may never have been
    // registered.
    ~FakeInstance() override { unregisterInstance(); }

    using SimpleNamableObject::setName;

    void setName (const juce::String& wanted, bool forceNotify) override
    {
        SimpleNamableObject::setName (makeUniqueName (wanted), forceNotify);
        instanceNameChanged();
    }

    double getReferenceGroup() const override { return referenceGroup; }
    bool isLockedAgainstStates() const override { return locked; }

    void writeInstanceState (juce::XmlElement& element) const override
    {
        element.setAttribute ("value", stateValue);
    }

    void readInstanceState (const juce::XmlElement& element, juce::UndoManager*) override
    {
        // A missing attribute keeps the current value.
        stateValue = element.getIntAttribute ("value", stateValue);
    }

    juce::Colour getInstanceColour() const override { return colour; }

    void setInstanceColour (juce::Colour c) override
    {
        colour = c;
        // Listeners hear of a colour set through here, but not of one written straight to the
        // field.
        sendChangeMessage();
    }

    juce::Colour colour { 0xff112233 };
    double referenceGroup;
    bool locked = false;
    int stateValue = 0;
};
} // namespace pallvenor::test
