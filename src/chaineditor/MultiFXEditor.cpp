/*
 * Keeps one slider per parameter of an element and places them as a centred grid of square cells.
 * Construction and each change message run rebuild, which brings the sliders in line with the
 * element's parameters and then lays them out. The element is held weakly, so a rebuild after its
 * end works with an empty list.
 */
#include "chaineditor/MultiFXEditor.h"

#include "chain/MultiFXChainElement.h"
#include "chaineditor/ParameterSliders.h"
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

void MultiFXEditor::rebuild()
{
    auto* e = element.get();
    const auto parameters = e != nullptr ? e->getParameters() : juce::Array<Parameter*>();

    updateParameterSliders (*this, sliders, parameters);

    // Called directly because new sliders do not change this component's own size, so nothing else
    // would give them bounds.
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

    // A cell is at most a third of the width, so w / e is at least 3 and the division below never
    // meets a zero. Rows round up: 7 sliders at 3 per row take 3 rows.
    const int perRow = juce::jmin (n, w / e);
    const int rows = (n + perRow - 1) / perRow;
    const int left = (w - e * perRow) / 2;
    int x = left;
    int y = (h - e * rows) / 2;

    for (int i = 0; i < n; ++i)
    {
        if (i > 0)
        {
            // x + 2 * e is the right edge of the next cell. With w = 100 and e = 30, left is 5 and
            // cells start at 5, 35 and 65; the next would end at 125, so it wraps.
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
