#pragma once

#include "JuceHeader.h"
#include "object/ShownItems.h"
#include "ui/AudioItemComp.h"
#include "ui/IconButton.h"
#include "ui/MuteSoloButtons.h"
#include "ui/ToolbarSlider.h"

#include <memory>

namespace pallvenor
{
class EnvelopeFollowerModulationSource;
class FlexibleEnvelope;
class FlexibleEnvelopeSegment;
class LFO;
class ModulationSource;

/** The one-line row of a modulation source: its icon and name. Dragging the row onto a parameter
    control connects the source there; hovering it highlights every connection of the source; its
    right-click menu "remove" removes the source with its connections as one undo step; its icon
    shows the source's editor. The source is held weakly. Message thread only. */
class ModulationSourceGUI : public AudioItemCompLight,
                            public juce::Button::Listener
{
public:
    explicit ModulationSourceGUI (ModulationSource& source);
    ~ModulationSourceGUI() override;

    ModulationSource* getSource() const;

    IconButton& getIconButton() noexcept { return *icon; }
    MuteButton& getPowerButton() noexcept { return *power; }

    /** Moves the source's connections, then the source, to the trash of the row's undo history,
        as one step "remove modulation source". Without a history nothing happens. */
    void removeSourceWithConnections();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void rowButtonClicked (juce::Button* button) override;

protected:
    /** Icon, power and the 60-pixel name column; answers the name's right edge. */
    int layOutHead();
    /** The head, then three sliders sharing what is left before the delete button. */
    void layOutHeadAndSliders (juce::Component& first, juce::Component& second, juce::Component& third);

private:
    bool isFromOwnSlider (const juce::MouseEvent& e) const;

    juce::WeakReference<ModulationSource> source;
    std::unique_ptr<IconButton> icon;
    std::unique_ptr<MuteButton> power;
    std::unique_ptr<juce::MouseListener> childHover;
    bool dragStarted = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulationSourceGUI)
    JUCE_DECLARE_NON_COPYABLE (ModulationSourceGUI)
};

/** An LFO's row with its "tempo", "freq" and "phase" sliders and a delete button. */
class LFOInlineGUI : public ModulationSourceGUI
{
public:
    explicit LFOInlineGUI (LFO& lfo);
    ~LFOInlineGUI() override;

    ToolbarSlider& getTempoSlider() noexcept { return *tempo; }
    ToolbarSlider& getFreqSlider() noexcept { return *freq; }
    ToolbarSlider& getPhaseSlider() noexcept { return *phase; }

    void resized() override;

private:
    std::unique_ptr<ToolbarSlider> tempo, freq, phase;
};

/** An envelope follower's row with its "attack", "release" and "gain" sliders and a delete button. */
class EnvelopeFollowerModulationSourceInlineUI : public ModulationSourceGUI
{
public:
    explicit EnvelopeFollowerModulationSourceInlineUI (EnvelopeFollowerModulationSource& follower);
    ~EnvelopeFollowerModulationSourceInlineUI() override;

    ToolbarSlider& getAttackSlider() noexcept { return *attack; }
    ToolbarSlider& getReleaseSlider() noexcept { return *release; }
    ToolbarSlider& getGainSlider() noexcept { return *gain; }

    void resized() override;

private:
    std::unique_ptr<ToolbarSlider> gain, attack, release;
};

/** A small picture of a flexible envelope's level over time, filled below the curve. */
class FlexibleEnvelopeOverViewUI : public juce::Component,
                                   public juce::ChangeListener
{
public:
    explicit FlexibleEnvelopeOverViewUI (FlexibleEnvelope& envelope);
    ~FlexibleEnvelopeOverViewUI() override;

    /** The outline for a picture of w x h, empty when there is nothing to draw. */
    juce::Path makeOutline (int w, int h) const;

    void paint (juce::Graphics& g) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }

private:
    FlexibleEnvelope* getEnvelope() const;

    juce::WeakReference<ModulationSource> envelope;
};

/** A flexible envelope's row: a slider per segment value shown in the macro (time before volume),
    the envelope's picture and a delete button. The sliders follow the segments' macro flags. */
class EnvelopeSegmentModulationsGUIHorz : public ModulationSourceGUI
{
public:
    explicit EnvelopeSegmentModulationsGUIHorz (FlexibleEnvelope& envelope);
    ~EnvelopeSegmentModulationsGUIHorz() override;

    int getNumSegmentSliders() const noexcept { return sliders.size(); }
    ToolbarSlider* getSegmentSlider (int index) const noexcept { return sliders[index]; }
    FlexibleEnvelopeOverViewUI& getOverview() noexcept { return *overview; }

    /** Makes the sliders again from the envelope's segments and their macro flags. */
    void rebuildSliders();

    void resized() override;
    void itemOrSelectionChanged (juce::ChangeBroadcaster* source) override;

private:
    FlexibleEnvelope* getEnvelope() const;

    juce::WeakReference<ModulationSource> envelope;
    ShownItems<FlexibleEnvelopeSegment> segments;
    juce::Array<bool> builtFlags;
    juce::OwnedArray<ToolbarSlider> sliders;
    std::unique_ptr<FlexibleEnvelopeOverViewUI> overview;
};
} // namespace pallvenor
