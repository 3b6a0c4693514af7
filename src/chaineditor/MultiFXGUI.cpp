/*
 * Shows an element's quick parameters as a row of square sliders and sizes itself to fit them.
 * Construction and change messages run rebuild, which updates the sliders and then sees to it that
 * resized places them.
 */
#include "chaineditor/MultiFXGUI.h"

#include "chain/MultiFXChainElement.h"
#include "chaineditor/ParameterSliders.h"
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

void MultiFXGUI::rebuild()
{
    auto* e = element.get();
    const auto parameters = e != nullptr ? e->getQuickParameters() : juce::Array<Parameter*>();

    updateParameterSliders (*this, sliders, parameters);

    const int s = getSliderSize();
    const int w = s * sliders.size();

    // setSize does not call resized when the size stays the same, so sliders replaced by an equal
    // number of new ones would be left without bounds.
    if (getWidth() == w && getHeight() == s)
        resized();
    else
        setSize (w, s);
}

void MultiFXGUI::resized()
{
    const int h = getHeight();

    // The height doubles as the cell width: at height 24 the third slider starts at x = 48.
    for (int i = 0; i < sliders.size(); ++i)
        sliders.getUnchecked (i)->setBounds (i * h, 0, h, h);
}
} // namespace pallvenor
