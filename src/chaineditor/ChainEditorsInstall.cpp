/*
 * Registers three makers with ChainEditors, for the context editor, the chain panel and the tile
 * of an element. Each is a lambda without captures that builds a new component per call.
 */
#include "chaineditor/ChainEditorsInstall.h"

#include "chain/ChainEditors.h"
#include "chaineditor/MultiFXChainElemtGUI.h"
#include "chaineditor/MultiFXEditorII.h"
#include "chaineditor/MultiFXGUI.h"
#include "eq/EQScenes.h"
#include "eqeditor/EQScenesGUI.h"

namespace pallvenor
{
void installChainEditors()
{
    ChainEditors::setContextEditorMaker ([] (MultiFXChainElement& e) -> juce::Component*
    {
        // If this is null, the cast below yields null too and the null is passed on.
        auto* own = e.createMainEditor();

        // the screen sits inside the context editor, which is sized by whoever shows it
        if (auto* screen = dynamic_cast<EQScenesGUI*> (own))
            screen->getBorder().setVisible (false);

        return new MultiFXEditorII (e, own);
    });

    ChainEditors::setChainPanelMaker ([] (MultiFXChainElement& e) -> juce::Component*
    {
        auto* panel = new MultiFXGUI (e);

        // EQ scenes keep the panel's width but get the slider size as height.
        if (dynamic_cast<EQScenes*> (&e) != nullptr)
            panel->setSize (panel->getWidth(), MultiFXGUI::getSliderSize());

        return panel;
    });

    ChainEditors::setTileMaker ([] (MultiFXChainElement& e) -> juce::Component* { return new MultiFXChainElemtGUI (e); });
}
} // namespace pallvenor
