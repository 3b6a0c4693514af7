#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** Keeps a component's visibility in the UI state of the nearest UIStateSource above it, and
    restores it the first time the component is placed under one. */
class UIStateComponentManager : public juce::ComponentListener
{
public:
    explicit UIStateComponentManager (juce::Component& component);
    ~UIStateComponentManager() override;

    void componentVisibilityChanged (juce::Component& component) override;
    void componentParentHierarchyChanged (juce::Component& component) override;

    bool hasRestored() const noexcept { return restored; }

private:
    juce::Component::SafePointer<juce::Component> watched;
    bool restored = false;

    JUCE_DECLARE_NON_COPYABLE (UIStateComponentManager)
};
} // namespace pallvenor
