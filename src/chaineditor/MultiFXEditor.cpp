#include "chaineditor/MultiFXEditor.h"

#include "chain/MultiFXChainElement.h"
#include "ui/TarvilLook.h"
#include "ui/ToolbarSlider.h"

namespace pallvenor
{
MultiFXEditor::MultiFXEditor (MultiFXChainElement& e) : element (&e)
{
    e.addChangeListener (this);
    rebuild();
}

MultiFXEditor::~MultiFXEditor()
{
    if (auto* e = element.get())
        e->removeChangeListener (this);
}

void MultiFXEditor::changeListenerCallback (juce::ChangeBroadcaster*) { rebuild(); }

bool MultiFXEditor::showsParameters (const juce::Array<Parameter*>& parameters) const
{
    if (parameters.size() != sliders.size())
        return false;

    for (int i = 0; i < sliders.size(); ++i)
        if (sliders.getUnchecked (i)->getParameter() != parameters.getUnchecked (i))
            return false;

    return true;
}

void MultiFXEditor::rebuild()
{
    auto* e = element.get();
    const auto parameters = e != nullptr ? e->getParameters() : juce::Array<Parameter*>();

    // the element passes on every value change of its parameters: a slider being dragged
    // has to outlive them, so only a change of the parameters themselves makes new ones
    if (! showsParameters (parameters))
    {
        sliders.clear();

        // made last first, as the other editors of the element make theirs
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

    resized();
}

int MultiFXEditor::getCellSize (int w, int h)
{
    return juce::jmin (3 * TarvilLook::getLineHeight(), (int) (h / 3.0), (int) (w / 3.0));
}

void MultiFXEditor::resized()
{
    const int n = sliders.size();
    const int w = getWidth(), h = getHeight();
    const int e = getCellSize (w, h);

    // below three pixels a side no cell fits
    if (n == 0 || e < 1)
        return;

    const int perRow = juce::jmin (n, w / e);
    const int rows = (n + perRow - 1) / perRow;
    const int left = (w - e * perRow) / 2;
    int x = left;
    int y = (h - e * rows) / 2;

    for (int i = 0; i < n; ++i)
    {
        if (i > 0)
        {
            if (w >= x + 2 * e)
            {
                x += e;
            }
            else
            {
                x = left;
                y += e;
            }
        }

        sliders.getUnchecked (i)->setBounds (x, y, e, e);
    }
}
} // namespace pallvenor
