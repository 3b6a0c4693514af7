#pragma once

#include "JuceHeader.h"
#include "ui/AudioItemComp.h"
#include "ui/ToolbarSlider.h"

#include <memory>

namespace pallvenor
{
class BevelOverlayComp;
class EQScene;
class EQScenes;
class EQSceneBand;
class IconButton;
class ListItem;
class MuteButton;
class Parameter;
class SoloButton;

/** The undo names and menu ids of the band editor and the band list rows. */
namespace bandedit
{
inline const char* const deleteBands = "delete bands";
inline const char* const deleteBand = "delete band";
inline const char* const moveBand = "move band";

/** Outside the modulation entries' ids (100..999 and the multiples of 1000). */
constexpr int detectorItem = 1;
constexpr int noneItem = 1000, externalItem = 1001, detectorChoice = 1002;
} // namespace bandedit

/** The parameter of band to that stands where changed stands in band from: the same index in the
    parameter lists, or the channel, which the band keeps outside its list. Null when none. */
Parameter* sameParameterOf (EQSceneBand& from, Parameter* changed, EQSceneBand& to);

/** The bands selected in band's list, last selected first; the band alone when it is in no list. */
juce::Array<EQSceneBand*> selectedBandsOf (EQSceneBand& band);

/** The detector's threshold of a band. A right click offers the threshold's modulation and the
    band-pass detector switch. */
class DynamicBandThresholdSlider : public ToolbarSlider
{
public:
    explicit DynamicBandThresholdSlider (EQSceneBand& band);
    void mouseUp (const juce::MouseEvent& e) override;

private:
    juce::WeakReference<EQSceneBand> band;
};

/** A band's "ratio". A right click offers the ratio's modulation. */
class DynamicBandRatioSlider : public ToolbarSlider
{
public:
    explicit DynamicBandRatioSlider (EQSceneBand& band);
    void mouseUp (const juce::MouseEvent& e) override;

private:
    juce::WeakReference<EQSceneBand> band;
};

/** Shows where a dynamic band takes its key signal from, and lets a click choose it: another
    instance of the process, the host's side chain, the band-pass detector or the band's own input. */
class SideChainSourceChooser : public juce::Label,
                               public juce::ChangeListener
{
public:
    explicit SideChainSourceChooser (EQSceneBand& band);
    ~SideChainSourceChooser() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** The choice menu as it stands now. */
    juce::PopupMenu createMenu();
    /** Applies a choice of the menu (0: dismissed, nothing changes). */
    void applyChoice (int id);

private:
    juce::WeakReference<EQSceneBand> band;

    JUCE_DECLARE_NON_COPYABLE (SideChainSourceChooser)
};

/** What the band rows and the band editor share: the band's value controls bound to the same
    parameters of every selected band, and the key-source chooser enabled only for a dynamic band. */
class EQBandControls
{
public:
    explicit EQBandControls (EQSceneBand& band);
    virtual ~EQBandControls();

    EQSceneBand* getBand() const;
    EQScene* getScene() const;
    /** The EQ element of the band's scene, or null. */
    EQScenes* getElement() const;

protected:
    /** Binds every parameter slider child of owner to the selection. */
    void bindToSelection (juce::Component& owner);
    void refreshChooser();
    void startListening (juce::ChangeListener& listener);
    void stopListening (juce::ChangeListener& listener);
    void strokeOutline (juce::Graphics& g, juce::Component& owner, float thickness);
    /** The IDs and tips of the row parts a band's editor and its list row share. */
    static void nameRowParts (AudioItemComp& row);

    juce::WeakReference<EQSceneBand> band;
    juce::WeakReference<EQScene> scene;
    std::unique_ptr<SideChainSourceChooser> chooser;
    juce::Array<juce::WeakReference<juce::ChangeBroadcaster>> watched;
};

/** The one-row editor of a band: power, solo, name, frequency, gain, width, type, channel, the
    dynamics (threshold, ratio, attack, release, key source, bypass, range), the linear-phase
    switch and delete. Every control gesture applies to all bands selected in the band's list,
    as one undo step. Message thread. */
class EQBandEditorGUI : public AudioItemComp,
                        public EQBandControls,
                        public juce::ChangeListener
{
public:
    explicit EQBandEditorGUI (EQSceneBand& band);
    ~EQBandEditorGUI() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** Delete takes the selection, mute carries the band's state to it; solo is the row's. */
    void rowButtonClicked (juce::Button* button) override;
    /** The listen gesture; a press or release does not change the selection here. */
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;

    ToolbarSlider& getFrequencyControl() noexcept { return *frequency; }
    ToolbarSlider& getGainControl() noexcept      { return *gain; }
    ToolbarSlider& getWidthControl() noexcept     { return *width; }
    DynamicBandThresholdSlider& getThresholdControl() noexcept { return *threshold; }
    DynamicBandRatioSlider& getRatioControl() noexcept { return *ratio; }
    SideChainSourceChooser& getChooser() noexcept { return *chooser; }

private:
    void deleteSelected();
    void muteSelected();
    void listen (bool on);

    std::unique_ptr<ToolbarSlider> frequency, gain, width, linearPhase, channel, type, bypass, attack, release, range;
    std::unique_ptr<DynamicBandThresholdSlider> threshold;
    std::unique_ptr<DynamicBandRatioSlider> ratio;
    std::unique_ptr<BevelOverlayComp> overlay;
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE (EQBandEditorGUI)
};
} // namespace pallvenor
