#pragma once

#include "JuceHeader.h"
#include "ui/BoundsDriver.h"
#include "ui/ParameterSlider.h"

namespace pallvenor
{
class Skin;
class SkinComp;
class VEXOSkinComp;
class SkinViewComp;
class Parameter;

/** The mouse control of an element that is bound to nothing: an invisible vertical slider whose
    value is the element's. */
class SkinKnob : public juce::Slider,
                 public juce::Slider::Listener,
                 public juce::ChangeListener
{
public:
    explicit SkinKnob (SkinComp& element);
    ~SkinKnob() override;

    void paint (juce::Graphics&) override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void sliderValueChanged (juce::Slider*) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void mouseUp (const juce::MouseEvent& event) override;

    /** The value a click on a switch of n frames steps to from value: the next frame, and 0
        after the last. Without frames the value stays. */
    static double nextSwitchValue (double value, int n);

private:
    juce::WeakReference<SkinComp> element;
};

/** The invisible layer over an element that carries its mouse control. */
class SkinCompControll : public BoundDrivenComponent
{
public:
    SkinCompControll (SkinComp& element, SkinViewComp& view);
    ~SkinCompControll() override;

    double getScale() const override;
    juce::Point<int> getOffset() const override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void resized() override;

    juce::Component* getEditor() const noexcept { return editor.get(); }

private:
    void layoutEditor();

    juce::WeakReference<SkinComp> element;
    juce::Component::SafePointer<SkinViewComp> view;
    std::unique_ptr<juce::Component> editor;
};

/** Paints an element's current frame inside its clipping mask. */
class SkinCompGUI : public BoundDrivenComponent,
                    public juce::AudioProcessorListener,
                    public juce::AsyncUpdater
{
public:
    SkinCompGUI (SkinComp& element, SkinViewComp& view);
    ~SkinCompGUI() override;

    double getScale() const override;
    juce::Point<int> getOffset() const override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    // processors may call these from the audio thread: the repaint waits for the message thread
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { triggerAsyncUpdate(); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { triggerAsyncUpdate(); }
    void handleAsyncUpdate() override { repaint(); }

    /** Elements whose shown size exceeds this many pixels get no mask and show nothing. */
    static constexpr juce::int64 maxMaskPixels = (juce::int64) 1 << 24;

    /** The mask for an element of this size: alpha where the element shows. */
    static juce::Image createMask (int width, int height, double gradient, int clip);
    const juce::Image& getMask() const noexcept { return mask; }

    /** The frame index and the blend fraction towards the next frame for a value. */
    static std::pair<int, double> frameFor (double value, int start, int end, int type);

private:
    void updateLook();

    juce::WeakReference<SkinComp> element;
    juce::Component::SafePointer<SkinViewComp> view;
    juce::Image mask;
    int maskType = -1;
};

/** The invisible control of an element bound to a parameter: the parameter's own slider, whose
    read-outs appear only when the skin's settings show them. */
class VEXOSkinCompParameterSlider : public ParameterSlider
{
public:
    VEXOSkinCompParameterSlider (VEXOSkinComp& element, Parameter& parameter);

    bool isPopupMode() override;
    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override {}

private:
    juce::WeakReference<Skin> skin;
};

/** The control of an element bound to a parameter (owned by the caller). */
juce::Component* createParameterControl (VEXOSkinComp& element, Parameter& parameter);
} // namespace pallvenor
