#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
class ControllerModulationSource;
class ModulationSource;

/** The editor of a MIDI controller source: one button that shows and chooses whether the
    controller sends absolute values or encoder steps. The choice is not undoable. It holds the
    source weakly: a source deleted behind it leaves the button showing its last text and doing
    nothing. Message thread. */
class ControllerModulationSourceEditor : public juce::Button::Listener,
                                         public juce::ChangeListener,
                                         public juce::Component
{
public:
    enum MenuIds
    {
        absoluteId = 1,
        encoderId = 2
    };

    explicit ControllerModulationSourceEditor (ControllerModulationSource& source);
    ~ControllerModulationSourceEditor() override;

    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The mode menu, its current mode ticked. */
    juce::PopupMenu createModeMenu() const;
    /** What choosing id in the mode menu does (0: nothing). */
    void applyModeMenuResult (int id);

    juce::TextButton& getModeButton() noexcept { return modeButton; }
    ControllerModulationSource* getSource() const;

private:
    void showMode();

    juce::TextButton modeButton { "mode" };
    juce::WeakReference<ModulationSource> source;

    JUCE_DECLARE_NON_COPYABLE (ControllerModulationSourceEditor)
};
} // namespace pallvenor
