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
    /** The move buttons. */
    void buttonClicked (juce::Button* button) override;
    /** Delete takes this band only; mute and solo are the row's. */
    void rowButtonClicked (juce::Button* button) override;
    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;

    IconButton& getMovePreviousButton() noexcept { return *movePrevious; }
    IconButton& getMoveNextButton() noexcept     { return *moveNext; }
    SideChainSourceChooser& getChooser() noexcept { return *chooser; }

private:
    void move (bool later);

    std::unique_ptr<ToolbarSlider> frequency, gain, width, type, linearPhase, gainQ, boostRatio, channel, threshold,
        ratio, attack, release, bypass, range;
    std::unique_ptr<IconButton> movePrevious, moveNext;
    std::unique_ptr<BevelOverlayComp> overlay;

    JUCE_DECLARE_NON_COPYABLE (EQBandListGUI)
};
} // namespace pallvenor
