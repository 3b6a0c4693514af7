#pragma once

#include "JuceHeader.h"
#include "parameters/ParameterInterfaces.h"

namespace pallvenor
{
class ToolbarSlider;

/** A column of sliders, one per parameter of a source, the source's last parameter on top. The
    sliders are made again whenever the source sends a change message; a source that goes away
    leaves the panel empty. */
class ParameterSourceGUI : public juce::Component,
                           public juce::ChangeListener
{
public:
    explicit ParameterSourceGUI (ParameterSource& source);
    ~ParameterSourceGUI() override;

    const juce::OwnedArray<ToolbarSlider>& getSliders() const noexcept { return sliders; }

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    void rebuild();

    juce::OwnedArray<ToolbarSlider> sliders;
    juce::WeakReference<ParameterSource> source;

    JUCE_DECLARE_NON_COPYABLE (ParameterSourceGUI)
};
} // namespace pallvenor
