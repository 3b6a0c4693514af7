#pragma once

#include "JuceHeader.h"

#include <memory>

namespace pallvenor
{
class IconButton;
class MultiFXChainElement;
class PresetListGUI;

/** The context editor of a chain element: a settings button and the element's preset bar on the
    top line, the element's editor below them with the modulation connections of the element
    underneath, and, while the element is expanded, the element's settings over a dimmed editor.
    The expanded flag is the element's, so every context editor of one element agrees.
    The element is held weakly: once it is gone the editor shows what it had and does nothing.
    Message thread only. */
class MultiFXEditorII : public juce::Component,
                        public juce::Button::Listener,
                        public juce::ChangeListener,
                        private juce::ComponentListener
{
public:
    /** Only paints: the look's background, at the alpha the editor gives it. */
    class BackDrop : public juce::Component
    {
    public:
        BackDrop();
        void paint (juce::Graphics& g) override;
    };

    /** editor: the element's own editor (taken over), or null for a grid of its parameters. */
    MultiFXEditorII (MultiFXChainElement& element, juce::Component* editor);
    ~MultiFXEditorII() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void resized() override;

    MultiFXChainElement* getElement() const;
    /** Null for an element without presets. */
    PresetListGUI* getPresetBar() const noexcept { return presetBar.get(); }
    juce::Component& getEditor() const noexcept { return *editor; }
    BackDrop& getBackDrop() const noexcept { return *backdrop; }
    IconButton& getSettingsButton() const noexcept { return *settingsButton; }
    juce::PropertyPanel& getPropertyPanel() const noexcept { return *propertyPanel; }
    juce::Component& getModulationList() const noexcept { return *modulationList; }

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    juce::WeakReference<MultiFXChainElement> element;
    std::unique_ptr<PresetListGUI> presetBar;
    std::unique_ptr<juce::Component> editor;
    std::unique_ptr<BackDrop> backdrop;
    std::unique_ptr<IconButton> settingsButton;
    std::unique_ptr<juce::PropertyPanel> propertyPanel;
    std::unique_ptr<juce::Component> modulationList;
    bool panelFilled = false;

    JUCE_DECLARE_NON_COPYABLE (MultiFXEditorII)
};
} // namespace pallvenor
