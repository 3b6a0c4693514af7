#pragma once

#include "JuceHeader.h"
#include "editor/FrameToolbar.h"

#include <memory>

namespace pallvenor
{
class EQScenes;
class IconButton;
class MultiFxProduct;
class ToolbarSlider;
class UIControllButton;
class UIControllerButtonListener;

/** Clears the reference list's row selection when the references pane is switched off. */
class ReferenceDeselector : public juce::Button::Listener
{
public:
    explicit ReferenceDeselector (EQScenes& scenes);
    void buttonClicked (juce::Button* b) override;

private:
    juce::WeakReference<EQScenes> scenes;
};

/** The toolbar of the EQ screen: the chain toolbar's gear, dry and wet controls, preset bar, undo
    strip and help switch, with a button that clears the edited scene's bands, the buttons that
    show and hide the screen's panes, the linear-phase switch and, on the references button's
    right click, the menu that shows or edits another instance. Its dry and wet controls and its
    preset bar serve the instance being edited: the own one, or the one chosen in that menu. */
class EQToolbar : public MultiFxToolbar
{
public:
    EQToolbar (EQScenes& scenes, MultiFxProduct& product);
    ~EQToolbar() override;

    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void buttonClicked (juce::Button* b) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The instance being edited: the one chosen for editing, else the own one. */
    EQScenes* getCurrentScenes() const;
    /** Every band of the edited scene goes, as one undo step "clear list". */
    void clearBands();

    IconButton& getClearButton() const noexcept { return *clearButton; }
    UIControllButton& getAnalyserButton() const noexcept { return *analyserButton; }
    UIControllButton& getReferencesButton() const noexcept { return *referencesButton; }
    UIControllButton& getBandListButton() const noexcept { return *bandListButton; }
    UIControllButton& getBandEditorButton() const noexcept { return *bandEditorButton; }
    UIControllButton& getGraphButton() const noexcept { return *graphButton; }
    UIControllButton& getModulationButton() const noexcept { return *modulationButton; }
    ToolbarSlider& getLinearPhaseToggle() const noexcept { return *linearPhase; }
    ToolbarSlider& getEQPower() const noexcept { return *eqPower; }

private:
    std::unique_ptr<IconButton> clearButton;
    std::unique_ptr<UIControllButton> analyserButton, referencesButton, bandListButton, bandEditorButton, graphButton,
        modulationButton;
    std::unique_ptr<ToolbarSlider> linearPhase, eqPower;
    std::unique_ptr<ReferenceDeselector> deselector;
    std::unique_ptr<UIControllerButtonListener> stripSwitcher;
    juce::WeakReference<EQScenes> scenes;

    JUCE_DECLARE_NON_COPYABLE (EQToolbar)
};
} // namespace pallvenor
