/*
 * Keeps one function pointer per kind of editor and forwards each create call to the pointer
 * stored for it. A set call replaces what later create calls use; components already made are not
 * touched. Since only function pointers cross this point, the code here names no concrete editor
 * class.
 */
#include "eq/EQEditors.h"

#include <atomic>

namespace pallvenor
{
namespace
{
std::atomic<EQEditors::ScreenMaker> screenMaker { nullptr };
std::atomic<EQEditors::ToolbarMaker> toolbarMaker { nullptr };
std::atomic<EQEditors::ReferenceRowMaker> referenceRowMaker { nullptr };
std::atomic<EQEditors::SceneRowMaker> sceneRowMaker { nullptr };
std::atomic<EQEditors::BandMaker> bandRowMaker { nullptr }, bandEditorMaker { nullptr };
} // namespace

void EQEditors::setScreenMaker (ScreenMaker maker) noexcept { screenMaker = maker; }
void EQEditors::setToolbarMaker (ToolbarMaker maker) noexcept { toolbarMaker = maker; }
void EQEditors::setReferenceRowMaker (ReferenceRowMaker maker) noexcept { referenceRowMaker = maker; }
void EQEditors::setSceneRowMaker (SceneRowMaker maker) noexcept { sceneRowMaker = maker; }

// Both arguments have the same type, so the compiler cannot catch them swapped: the row maker
// comes first.
void EQEditors::setBandMakers (BandMaker rowMaker, BandMaker editorMaker) noexcept
{
    bandRowMaker = rowMaker;
    bandEditorMaker = editorMaker;
}

juce::Component* EQEditors::createScreen (EQScenes& element)
{
    // Loaded once into a local, so the null test and the call see the same pointer even if a
    // setter runs in between. The other create methods do the same.
    auto maker = screenMaker.load();
    return maker != nullptr ? maker (element) : nullptr;
}

juce::Component* EQEditors::createToolbar (EQScenes& element, juce::Component* productSide)
{
    auto maker = toolbarMaker.load();
    return maker != nullptr ? maker (element, productSide) : nullptr;
}

juce::Component* EQEditors::createReferenceRow (EQScenesInstanceReference& reference)
{
    auto maker = referenceRowMaker.load();
    return maker != nullptr ? maker (reference) : nullptr;
}

juce::Component* EQEditors::createSceneRow (EQScene& scene)
{
    auto maker = sceneRowMaker.load();
    return maker != nullptr ? maker (scene) : nullptr;
}

juce::Component* EQEditors::createBandRow (EQSceneBand& band)
{
    auto maker = bandRowMaker.load();
    return maker != nullptr ? maker (band) : nullptr;
}

juce::Component* EQEditors::createBandEditor (EQSceneBand& band)
{
    auto maker = bandEditorMaker.load();
    return maker != nullptr ? maker (band) : nullptr;
}
} // namespace pallvenor
