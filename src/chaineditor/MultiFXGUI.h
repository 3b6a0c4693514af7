#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
class MultiFXChainElement;
class Parameter;
class ToolbarSlider;

/** The compact panel of an element in a chain view: one row of square sliders for the element's
    first parameters, made again only when those parameters change. Message thread only. */
class MultiFXGUI : public juce::Component,
                   public juce::ChangeListener
{
public:
    explicit MultiFXGUI (MultiFXChainElement& element);
    ~MultiFXGUI() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void resized() override;

    int getNumSliders() const noexcept { return sliders.size(); }
    ToolbarSlider* getSlider (int index) const noexcept { return sliders[index]; }

    /** The side of one slider, and the panel's height. */
    static int getSliderSize();

private:
    void rebuild();

    juce::OwnedArray<ToolbarSlider> sliders; // in parameter order
    juce::WeakReference<MultiFXChainElement> element;

    JUCE_DECLARE_NON_COPYABLE (MultiFXGUI)
};
} // namespace pallvenor
