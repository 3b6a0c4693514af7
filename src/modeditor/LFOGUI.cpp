/*
 * Stacks the controls of one LFO and passes presses in the wave area back to it. The constructor
 * binds each control to a parameter or the map of the LFO, so values pass between them without
 * code here. What remains is the layout and the forwarder's registration, which must end before
 * the members are destroyed.
 */
#include "modeditor/LFOGUI.h"

#include "modulation/LFO.h"
#include "object/ContextEditorSource.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
void LFOGUI::ContextForwarder::mouseDown (const juce::MouseEvent& e)
{
    if (auto* source = dynamic_cast<ContextEditorSource*> (owner.lfo.get()))
        source->mouseDown (e);
}

LFOGUI::LFOGUI (LFO& l)
    : lfo (&l),
      mapEditor (l.getShape()),
      freqSlider (&l.getFreq(), {}, true),
      tempoSlider (&l.getTempo()),
      loopEditor (&l.getLoop())
{
    addAndMakeVisible (tempoSlider);
    addAndMakeVisible (mapEditor);
    addAndMakeVisible (freqSlider);
    addAndMakeVisible (loopEditor);

    mapEditor.addMouseListener (&forwarder, true);
    // the strip's markers and regions take the clicks, the strip itself none
    loopEditor.setInterceptsMouseClicks (false, true);
}

LFOGUI::~LFOGUI()
{
    // The forwarder is the last member and so is destroyed first; the map editor must let go of it
    // before that.
    mapEditor.removeMouseListener (&forwarder);
}

LFO* LFOGUI::getLFO() const
{
    return dynamic_cast<LFO*> (lfo.get());
}

void LFOGUI::resized()
{
    const int a = TarvilLook::getLineHeight();
    const int w = getWidth(), h = getHeight();

    tempoSlider.setBounds (0, 0, w / 2, a);
    // The rate takes what the halving leaves: of 101 pixels the tempo gets 50 and the rate 51.
    freqSlider.setBounds (tempoSlider.getRight(), 0, juce::jmax (0, w - tempoSlider.getRight()), a);

    const int b = freqSlider.getHeight();
    mapEditor.setBounds (0, b, w, juce::jmax (0, h - b - loopStripHeight));
    loopEditor.setBounds (0, b + mapEditor.getHeight(), w, loopStripHeight);
}
} // namespace pallvenor
