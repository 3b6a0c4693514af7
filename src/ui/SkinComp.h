#pragma once

#include "JuceHeader.h"
#include "object/ListItem.h"
#include "object/Object.h"
#include "parameters/ParameterInterfaces.h"
#include "ui/BoundsDriver.h"

namespace pallvenor
{
class Skin;
class Parameter;

/** One live picture of a skin: a knob, switch or display drawn from a vertical strip of frames,
    whose frame follows a value in 0..1. Owned by its skin's element list; the name is the id the
    skin file gives, which also names the element's picture. */
class SkinComp : public juce::ComponentBoundsConstrainer,
                 public ListItem,
                 public SimpleNamableObject,
                 public juce::ChangeListener
{
public:
    enum Type { display = 0, continuous = 1, toggle = 2 };

    explicit SkinComp (Skin* owningSkin);
    ~SkinComp() override;

    /** The mouse control placed over the element (owned by the caller), or null. */
    virtual juce::Component* createEditor();
    virtual double getDefaultValue();
    virtual juce::Range<int> getFrameRange() const { return { start, end }; }
    /** Stores the value (0..1; anything else is limited, non-finite values ignored) and announces it. */
    virtual void setValue (double newValue);
    virtual double getValue() const { return value; }
    virtual int getFrameCount() const { return end - start; }

    /** Reads the element's attributes from the skin file; what is out of range is limited. */
    void readFromXml (const juce::XmlElement& element);

    /** The picture strip, loaded on first request from the skin's folder. */
    juce::Image loadImage();

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    int getType() const noexcept { return type; }
    int getClip() const noexcept { return clip; }
    int getSensitivity() const { return (int) sensitivity.getValue(); }
    double getGradient() const { return (double) gradient.getValue(); }
    bool usesInterpolation() const { return (bool) interpolation.getValue(); }
    bool usesControlArea() const { return (bool) useControlArea.getValue(); }
    int getParameterIndex() const noexcept { return parameterIndex; }
    juce::String getTitle() const { return title; }
    juce::String getHelp() const { return help; }
    Skin* getSkin() const;
    /** value x (end - start) + start. */
    double getValueInFrames() const { return getValue() * (end - start) + start; }

    BoundsDriver& getGraphicArea() noexcept { return graphicArea; }
    BoundsDriver& getControlArea() noexcept { return controlArea; }

    /** Frames and coordinates a skin file may give; beyond them values are limited. */
    static constexpr int maxFrame = 65536;
    static constexpr int maxCoordinate = 16384;
    static juce::Rectangle<int> limitArea (juce::Rectangle<int> r);

protected:
    BoundsDriver graphicArea { { 0, 0, 20, 20 } };
    BoundsDriver controlArea { { 0, 0, 20, 20 } };
    juce::Value interpolation { false };
    juce::Value useControlArea { false };
    juce::Value sensitivity { 100 };
    juce::Value gradient { 0.0 };
    juce::String help, title;
    juce::Image picture;
    bool pictureLoaded = false;
    juce::WeakReference<Skin> skin;
    int start = 0, end = 0;
    int parameterIndex = 0;
    double value = 0.0;
    int type = 0;
    int clip = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SkinComp)
};

/** A skin element bound to one of the product's parameters. */
class VEXOSkinComp : public SkinComp,
                     public ParameterListener
{
public:
    explicit VEXOSkinComp (Skin* owningSkin);
    ~VEXOSkinComp() override;

    juce::Component* createEditor() override;
    double getDefaultValue() override;
    void setValue (double newValue) override;
    double getValue() const override;

    /** Follows the parameter. The element shows the parameter's long name when the skin gives no
        title; the parameter itself is not renamed, so a skin never changes what hosts see. */
    void setParameter (Parameter* parameter);
    Parameter* getParameter() const;

    void parameterChanged (Parameter* parameter, juce::UndoManager* history) override;

private:
    juce::WeakReference<Parameter> parameter;
};
} // namespace pallvenor
