/*
 * Registers captureless lambdas that create the EQ components, so code that knows only the
 * EQEditors registry can obtain them as plain juce::Component pointers.
 */
#include "eqeditor/EQEditorsInstall.h"

#include "eq/EQEditors.h"
#include "eq/EQScene.h"
#include "eq/EQScenesChildren.h"
#include "eq/EQScenes.h"
#include "eqeditor/EQBandListGUI.h"
#include "eqeditor/EQScenesGUI.h"
#include "eqeditor/EQToolbar.h"
#include "frame/Product.h"
#include "eqeditor/ReferenceGUI.h"

namespace pallvenor
{
void installEQEditors()
{
    EQEditors::setScreenMaker ([] (EQScenes& e) -> juce::Component* { return new EQScenesGUI (e); });
    EQEditors::setToolbarMaker ([] (EQScenes& e, juce::Component*) -> juce::Component*
    {
        // The toolbar needs the product the element belongs to. Without one the maker returns
        // null, which callers have to expect.
        if (auto* product = MultiFxProduct::findProductOf (e))
            return new EQToolbar (e, *product);

        return nullptr;
    });
    EQEditors::setReferenceRowMaker ([] (EQScenesInstanceReference& r) -> juce::Component* { return new ReferenceGUI (r); });
    EQEditors::setSceneRowMaker ([] (EQScene& s) -> juce::Component* { return new EQSceneComp (s); });
    // Both makers take the same band: the list row comes first, the editor second.
    EQEditors::setBandMakers ([] (EQSceneBand& b) -> juce::Component* { return new EQBandListGUI (b); },
                              [] (EQSceneBand& b) -> juce::Component* { return new EQBandEditorGUI (b); });
}
} // namespace pallvenor
