#include "chaineditor/MultiFXGUI.h"

#include "chain/MultiFXChainElement.h"
#include "ui/TarvilLook.h"
#include "ui/ToolbarSlider.h"

namespace pallvenor
{
MultiFXGUI::MultiFXGUI (MultiFXChainElement& e) : element (&e)
{
    e.addChangeListener (this);
    rebuild();
}

MultiFXGUI::~MultiFXGUI()
{
    if (auto* e = element.get())
        e->removeChangeListener (this);
}

void MultiFXGUI::changeListenerCallback (juce::ChangeBroadcaster*) { rebuild(); }

int MultiFXGUI::getSliderSize() { return (int) (TarvilLook::getLineHeight() * 1.2); }

bool MultiFXGUI::showsParameters (const juce::Array<Parameter*>& parameters) const
{
    if (parameters.size() != sliders.size())
        return false;

    for (int i = 0; i < sliders.size(); ++i)
        if (sliders.getUnchecked (i)->getParameter() != parameters.getUnchecked (i))
            return false;

    return true;
}

void MultiFXGUI::rebuild()
{
    auto* e = element.get();
    const auto parameters = e != nullptr ? e->getQuickParameters() : juce::Array<Parameter*>();

    // the element passes on every value change of its parameters: a slider being dragged
    // has to outlive them, so only a change of the parameters themselves makes new ones
    if (! showsParameters (parameters))
    {
        sliders.clear();

        juce::Array<ToolbarSlider*> made;

        for (int i = parameters.size(); --i >= 0;)
        {
            auto* slider = new ToolbarSlider (parameters.getUnchecked (i));
            addAndMakeVisible (slider);
            made.insert (0, slider);
        }

        for (auto* slider : made)
            sliders.add (slider);
    }

    const int s = getSliderSize();
    const int w = s * sliders.size();

    if (getWidth() == w && getHeight() == s)
        resized();
    else
        setSize (w, s);
}

void MultiFXGUI::resized()
{
    const int h = getHeight();

    for (int i = 0; i < sliders.size(); ++i)
        sliders.getUnchecked (i)->setBounds (i * h, 0, h, h);
}
} // namespace pallvenor
