#pragma once

#include "JuceHeader.h"
#include "parameters/ParameterControl.h"
#include "services/HelpSource.h"

#include <memory>

namespace pallvenor
{
class Parameter;
class BevelOverlayComp;

/** The standard control of a parameter: a label that paints a value bar and the title or value
    text, and changes the value by a vertical drag, the wheel, typed text after a double click,
    a click on a two-option switch or Ctrl+click (the default). A right click opens the
    parameter's context menu. One slider may drive several parameters; every gesture applies to
    all of them and ends as one undo step in the history found among its parents, made under
    the lock found there. */
class ParameterSlider : public juce::Label,
                        public juce::Slider::Listener,
                        public juce::ChangeListener,
                        public juce::Timer,
                        public HelpCompSource,
                        public ParameterControl
{
public:
    ParameterSlider (Parameter* parameter, const juce::String& title = {}, bool showValueAlways = false);
    ~ParameterSlider() override;

    /** Whether a click opens the value pop-up instead of acting at once. */
    virtual bool isPopupMode();

    void setParameter (Parameter* parameter);
    /** A further parameter driven by the slider's gestures (the slider does not follow it). */
    void attachParameter (Parameter* parameter);
    /** Lets go of every attached parameter; the main one stays. */
    void detachExtraParameters();
    /** The main parameter while it lives, else the first remaining one; null when none is left. */
    Parameter* getParameter() const;
    juce::Array<juce::WeakReference<Parameter>> getParameters() const { return parameters; }
    /** The fixed title, else the main parameter's long name. */
    juce::String getTitleText() const override;
    void setIcon (const juce::String& name);

    void beginGesture();
    void endGesture();
    /** Sets every driven parameter through the history, each under the lock. */
    void setValueOfAll (double value) override;

    juce::Component& getControlComponent() override { return *this; }
    int getNumControlledParameters() const override { return parameters.size(); }

    void disablePopups() noexcept { popupsDisabled = true; }
    void setIconOnHover() noexcept { iconOnHover = true; }

    /** The bar and the drags follow a travel over the main parameter's range: proportion =
        fraction of the range ^ skew, 1 being linear. The main parameter sets it up through its
        prepareValueEditor hook; a new main parameter starts linear. */
    void setSkewFactorFromMidPoint (double valueAtMiddle) override;
    double getSkewFactor() const noexcept { return skew; }
    /** Where a value of the main parameter lies along the travel, 0..1. */
    double valueToProportionOfLength (double value) const;
    /** The main parameter's value at a proportion 0..1 of the travel. */
    double proportionOfLengthToValue (double proportion) const;

    bool isRecentlyChanged() const noexcept { return recentlyChanged; }
    bool isWheelGestureOpen() const noexcept { return wheelGestureOpen; }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    juce::Component* createHelpComponent() override;

protected:
    void textEditorReturnKeyPressed (juce::TextEditor& ed) override;
    void editorShown (juce::TextEditor* textEditor) override;

private:
    bool isSwitch() const;
    void refresh();
    void notifyInteraction (const juce::MouseEvent& e, bool started);
    /** Opens the parameter's value pop-up, where one exists. */
    void showPopup (bool withTextEntry);
    void restartPopupHideTimer();
    /** The host hears one gesture per press, drag or typed edit of the driven parameters. */
    void openHostGesture();
    void closeHostGesture();
    /** One drag or wheel step of a driven parameter, along the travel, from the gesture's start. */
    void moveFromGestureStart (Parameter& p, double direction, const juce::MouseEvent& e, double step);
    double proportionOfFraction (double fraction) const noexcept;
    double fractionOfProportion (double proportion) const noexcept;

    juce::WeakReference<Parameter> parameter;
    juce::Array<juce::WeakReference<Parameter>> parameters;
    juce::Array<juce::WeakReference<Parameter>> gestureParameters;
    juce::String title, iconName;
    juce::Path icon;
    std::unique_ptr<BevelOverlayComp> overlay;
    const bool showValueAlways;
    bool recentlyChanged = false;
    bool wheelGestureOpen = false;
    bool popupsDisabled = false;
    bool iconOnHover = false;
    bool enteringText = false;
    double skew = 1.0;

    JUCE_DECLARE_NON_COPYABLE (ParameterSlider)
};
} // namespace pallvenor
