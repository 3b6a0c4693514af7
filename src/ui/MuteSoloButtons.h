#pragma once

#include "ui/IconButton.h"

namespace pallvenor
{
class MuteSoloItem;

/** The mute switch of a list item. In power mode (the default) the lit icon means audible; after
    useMuteIcon the lit icon means muted. A click toggles the mute flag as an undo step "toggle
    mute" of the history found above the button, made under the lock found there. */
class MuteButton : public IconButton,
                   public juce::ChangeListener
{
public:
    enum class Mode
    {
        power,
        mute
    };

    explicit MuteButton (MuteSoloItem& item);
    ~MuteButton() override;

    void useMuteIcon();
    Mode getMode() const noexcept { return mode; }

    void mouseUp (const juce::MouseEvent& e) override;
    void paintOverChildren (juce::Graphics& g) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    Mode mode = Mode::power;
    juce::WeakReference<MuteSoloItem> item;

    JUCE_DECLARE_NON_COPYABLE (MuteButton)
};

/** The solo switch of a list item: lit while soloed. Solo follows the list's exclusive rule and
    is not undoable. */
class SoloButton : public IconButton,
                   public juce::ChangeListener
{
public:
    explicit SoloButton (MuteSoloItem& item);
    ~SoloButton() override;

    void mouseUp (const juce::MouseEvent& e) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    juce::WeakReference<MuteSoloItem> item;

    JUCE_DECLARE_NON_COPYABLE (SoloButton)
};
} // namespace pallvenor
