#pragma once

#include "JuceHeader.h"
#include "ui/IconButton.h"

#include <memory>

namespace pallvenor
{
class ChannelSwitches;
class EQScenes;
class EQScenesChildren;
class EQScenesInstanceReference;
class ParameterSlider;
class ReferenceSelection;

/** A row of the five switches of a channel-switch group, left, right, side, mid and all from left
    to right, under an optional title. The owner may hide "all"; mid then takes its place. */
class ChannelSwitcherGUI : public juce::Component
{
public:
    ChannelSwitcherGUI (ChannelSwitches& switches, const juce::String& title);
    ~ChannelSwitcherGUI() override;

    enum Slot { allSlot = 0, midSlot, sideSlot, leftSlot, rightSlot, numSlots };
    ParameterSlider& getSlider (int slot) const { return *sliders[slot]; }
    juce::Label& getTitle() noexcept { return title; }

    void resized() override;

private:
    std::unique_ptr<ParameterSlider> sliders[numSlots];
    juce::Label title { "title" };

    JUCE_DECLARE_NON_COPYABLE (ChannelSwitcherGUI)
};

//==============================================================================
/** The small button of a reference strip that decides whether the referenced instance shows one
    kind of drawing (its curve, its spectra) on this instance's graph. Inside a list a left click
    chooses or unchooses the reference for that drawing; any other click opens the menu with the
    "follow selection" mode and the reference's switches. The button holds its reference weakly
    and does nothing once it is gone. */
class ReferenceModeButton : public IconButton,
                            public juce::ChangeListener
{
public:
    ~ReferenceModeButton() override;

    EQScenesInstanceReference* getReference() const;

    void mouseUp (const juce::MouseEvent& e) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonStateChanged (juce::Button*) override;
    void buttonStateChanged() override;

    /** The colours of the button now: chosen (accent), else by mode. */
    void recolour();
    juce::Colour getNormalColour() const noexcept { return normal; }
    juce::Colour getOverColour() const noexcept { return over; }
    juce::Colour getDownColour() const noexcept { return down; }

protected:
    enum class Kind { curve, graph };
    ReferenceModeButton (EQScenesInstanceReference& reference, Kind kind);

    ReferenceSelection* getSelection() const;
    int getMode() const;
    void toggleMode();
    /** The reference list's own element when the reference is to it, else null. */
    EQScenes* getOwnElementIfReferenced() const;

    virtual void showMenu() = 0;

    const Kind kind;

private:
    void applyColours();

    juce::WeakReference<EQScenesInstanceReference> reference;
    juce::WeakReference<EQScenes> ownerElement;
    juce::Colour normal, over, down;

    JUCE_DECLARE_NON_COPYABLE (ReferenceModeButton)
};

/** Whether the referenced instance's curve is drawn. */
class CurveButton : public ReferenceModeButton
{
public:
    explicit CurveButton (EQScenesInstanceReference& reference);

    /** Item ids of its menu. */
    enum { followItem = 1, switchesItem = 3000, okItem = 666 };

protected:
    void showMenu() override;
};

/** Whether the referenced instance's spectra are drawn. */
class GraphButton : public ReferenceModeButton
{
public:
    explicit GraphButton (EQScenesInstanceReference& reference);

    enum { followItem = 1, inputItem = 1000, outputItem = 2000, settingsItem = 3000, okItem = 666 };

protected:
    void showMenu() override;
};
} // namespace pallvenor
