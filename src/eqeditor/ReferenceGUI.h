#pragma once

#include "JuceHeader.h"
#include "ui/AudioItemComp.h"

#include <memory>

namespace pallvenor
{
class AnalyserSettings;
class AnalyzerClient;
class ColoredObject;
class ColorPickerButton;
class CurveButton;
class EQScene;
class EQScenes;
class EQScenesInstanceReference;
class GraphButton;
class Meter;
class MuteButton;
class NamableObjectLabel;
class ParameterSlider;
class SoloButton;
class ToolbarSlider;

/** The display of an instance's peak meter. Horizontal (wider than high): the second channel in
    the top half, the first in the bottom half, each as its highest value (faint) under its
    current peak (in the meter's colour), full width being 1.2, with both highest values as text.
    Vertical: two columns of the current peaks. A click resets the meter. The meter measures only
    while a display shows it. */
class MeterGUI : public juce::Component,
                 public juce::ChangeListener,
                 public juce::Timer,
                 public juce::SettableTooltipClient
{
public:
    explicit MeterGUI (Meter& meter);
    ~MeterGUI() override;

    Meter* getMeter() const;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

private:
    juce::WeakReference<ColoredObject> meter;
    double textFor[2] { -1.0, -1.0 };
    int textHeight = -1;
    juce::Image textImage;

    JUCE_DECLARE_NON_COPYABLE (MeterGUI)
};

//==============================================================================
/** The name of an instance's parent instance ("-" without one); a click offers the other
    instances as parent, those that descend from the instance disabled, and "none". */
class ParentChooser : public juce::Label,
                      public juce::ChangeListener
{
public:
    explicit ParentChooser (EQScenes& element);
    ~ParentChooser() override;

    enum { noneItem = 1, firstInstanceItem = 2 };

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** The chooser's menu as it would be shown now. */
    juce::PopupMenu createMenu() const;
    void applyMenuResult (int result);

private:
    juce::WeakReference<EQScenes> element;

    JUCE_DECLARE_NON_COPYABLE (ParentChooser)
};

//==============================================================================
/** The one-line strip of a referenced instance: its colour, name, main switches and amounts, its
    meter and the buttons that decide whether its curve and spectra appear on this instance's
    graph. On the EQ screen's top it shows the own instance; in the references pane one strip
    per reference. */
class ReferenceGUI : public AudioItemComp,
                     public juce::ChangeListener
{
public:
    explicit ReferenceGUI (EQScenesInstanceReference& reference);
    ~ReferenceGUI() override;

    EQScenesInstanceReference* getReference() const;
    /** The instance the reference resolves to now, or null. */
    EQScenes* getInstance() const;
    /** The element whose reference list holds the reference. */
    EQScenes* getOwnerElement() const;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** A click selecting the row: the list's selection, then the curve and analyser selections of
        the modes that follow the selection. */
    void selectWithModifiers (const juce::ModifierKeys& mods);

    /** Menu item offsets and ids. */
    enum { saturationOptionOffset = 1000, audibleCurvesItem = 4, listenItem = 1, okItem = 666 };

    MeterGUI* getMeterDisplay() const noexcept { return meter.get(); }
    CurveButton& getCurveButton() const noexcept { return *curveButton; }
    GraphButton& getGraphButton() const noexcept { return *graphButton; }
    ToolbarSlider& getInputSaturation() const noexcept { return *inputSaturation; }
    ToolbarSlider& getOutputSaturation() const noexcept { return *outputSaturation; }
    ToolbarSlider& getCurveBypass() const noexcept { return *curveBypass; }
    ToolbarSlider& getBypass() const noexcept { return *bypass; }
    ToolbarSlider& getScale() const noexcept { return *scale; }
    ParameterSlider& getMonitorVolume() const noexcept { return *monitorVolume; }

private:
    /** The references an action on the strip applies to: its own, or with Alt the selected ones
        of the list (all of them when fewer than two are selected). */
    juce::Array<EQScenesInstanceReference*> concernedReferences (bool alt) const;
    bool isLinkedSlider (juce::Component* c) const;
    void linkSlider (ParameterSlider& slider, bool alt);
    void showSaturationMenu (bool input, bool alt);
    void switchSaturation (bool input, bool alt);
    void showCurveSwitches();
    void showListenSwitches();
    void updateMeterTiming();

    juce::WeakReference<EQScenesInstanceReference> reference;
    juce::WeakReference<EQScenes> owner;
    juce::WeakReference<EQScenes> instance;
    juce::WeakReference<AnalyserSettings> ownerSettings;

    std::unique_ptr<ToolbarSlider> saturationSwitch, curveBypass, inputSaturation, outputSaturation;
    std::unique_ptr<ColorPickerButton> colour;
    std::unique_ptr<MuteButton> muteButton;
    std::unique_ptr<SoloButton> soloButton;
    std::unique_ptr<MeterGUI> meter;
    std::unique_ptr<NamableObjectLabel> name;
    std::unique_ptr<ToolbarSlider> lock, gain, scale, bypass;
    std::unique_ptr<GraphButton> graphButton;
    std::unique_ptr<CurveButton> curveButton;
    std::unique_ptr<ParentChooser> parentChooser;
    std::unique_ptr<ParameterSlider> monitorVolume;

    // the value of a slider's parameter when a press on it began, for a right press that may
    // have switched it
    double valueAtPress = 0.0;

    JUCE_DECLARE_NON_COPYABLE (ReferenceGUI)
};

//==============================================================================
/** The list row of an EQ scene: its name, remove and duplicate ("D") buttons. */
class EQSceneComp : public juce::Component,
                    public juce::Button::Listener
{
public:
    explicit EQSceneComp (EQScene& scene);
    ~EQSceneComp() override;

    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void buttonClicked (juce::Button* b) override;

private:
    juce::WeakReference<EQScene> scene;
    std::unique_ptr<NamableObjectLabel> name;
    juce::TextButton duplicate { "D" };

    JUCE_DECLARE_NON_COPYABLE (EQSceneComp)
};

//==============================================================================
/** The spectra of one reference on the EQ graph, drawn with the analyser settings of the
    instance that holds the reference, repainted at the settings' refresh rate. */
class EQSceneReferenceGUI : public juce::Component,
                            public juce::ChangeListener,
                            public juce::Timer
{
public:
    EQSceneReferenceGUI (EQScenesInstanceReference& reference, AnalyserSettings* settings);
    ~EQSceneReferenceGUI() override;

    EQScenesInstanceReference* getReference() const;
    int getRepaintInterval() const noexcept { return interval; }
    int getNumClients() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;

private:
    juce::WeakReference<EQScenesInstanceReference> reference;
    juce::WeakReference<AnalyserSettings> settings;
    juce::CriticalSection lock;
    juce::Array<juce::WeakReference<AnalyzerClient>> clients;
    int interval = 50;

    JUCE_DECLARE_NON_COPYABLE (EQSceneReferenceGUI)
};

/** 1000 / the refresh rate, in whole milliseconds (at least 1). */
int refreshIntervalOf (const AnalyserSettings* settings);
} // namespace pallvenor
