#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
class MultiFXChainElement;
class Parameter;
class ToolbarSlider;

/** The editor of an element that has none of its own: a centred grid of square sliders, one per
    parameter, made again only when the element's parameters change. Message thread only. */
class MultiFXEditor : public juce::Component,
                      public juce::ChangeListener
{
public:
    explicit MultiFXEditor (MultiFXChainElement& element);
    ~MultiFXEditor() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void resized() override;

    int getNumSliders() const noexcept { return sliders.size(); }
    ToolbarSlider* getSlider (int index) const noexcept { return sliders[index]; }

    /** The side of one grid cell for n sliders in an area of w x h (0 when nothing fits). */
    static int getCellSize (int w, int h);

private:
    void rebuild();

    juce::OwnedArray<ToolbarSlider> sliders; // in parameter order
    juce::WeakReference<MultiFXChainElement> element;

    JUCE_DECLARE_NON_COPYABLE (MultiFXEditor)
};
} // namespace pallvenor
