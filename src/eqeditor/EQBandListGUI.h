#pragma once

#include "eqeditor/EQBandEditorGUI.h"

namespace pallvenor
{
/** The row of one band in the band list: six lines with the move buttons, name and delete; mute,
    solo, type, channel and phase; frequency, gain and width; gain-Q interaction and boost ratio;
    the dynamics with the key source; attack, release and range. Its controls edit this band
    only; delete removes this band only. Message thread. */
class EQBandListGUI : public AudioItemComp,
                      public EQBandControls,
                      public juce::ChangeListener,
                      public juce::Button::Listener
{
public:
    explicit EQBandListGUI (EQSceneBand& band);
    ~EQBandListGUI() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button* button) override;
    /** A drag on a value control changes the value; elsewhere it drags the band. */
    void mouseDrag (const juce::MouseEvent& e) override;
    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;

    IconButton& getMovePreviousButton() noexcept { return *movePrevious; }
    IconButton& getMoveNextButton() noexcept     { return *moveNext; }
    IconButton& getDeleteButton() noexcept       { return *deleteButton; }
    SideChainSourceChooser& getChooser() noexcept { return *chooser; }
    juce::Label* getNameLabel() noexcept         { return nameLabel; }

private:
    void move (bool later);

    std::unique_ptr<ToolbarSlider> frequency, gain, width, type, linearPhase, gainQ, boostRatio, channel, threshold,
        ratio, attack, release, bypass, range;
    std::unique_ptr<IconButton> movePrevious, moveNext, deleteButton;
    std::unique_ptr<MuteButton> muteButton;
    std::unique_ptr<SoloButton> soloButton;
    std::unique_ptr<BevelOverlayComp> overlay;
    juce::Label* nameLabel = nullptr;

    JUCE_DECLARE_NON_COPYABLE (EQBandListGUI)
};
} // namespace pallvenor
