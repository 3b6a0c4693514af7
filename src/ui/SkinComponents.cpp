/*
 * Puts two layers over a skin element: a painter that draws the current frame through a mask, and
 * a transparent control that takes the mouse. A gesture on the knob writes to the SkinComp, whose
 * change message then reaches the knob and the painter, so the element holds the value and the
 * layers follow it. They hold the element and the view through weak pointers, tested before use,
 * because either can be deleted first. BoundDrivenComponent is given the element's graphic area,
 * while the layers supply the skin's scale and offset.
 */
#include "ui/SkinComponents.h"
#include "ui/DragCursor.h"

#include "ui/Skin.h"
#include "ui/SkinComp.h"
#include "ui/SkinGUI.h"

#include <cmath>

namespace pallvenor
{
namespace
{
double scaleOf (const SkinViewComp* view)
{
    if (view != nullptr)
        if (auto* s = view->getSkin())
            return s->getScale();

    return 1.0;
}

// The skin's origin negated: bounds that start at (30, 10) give (-30, -10), so adding the offset
// to a skin position makes it relative to the skin's corner.
juce::Point<int> offsetOf (const SkinViewComp* view)
{
    if (view != nullptr)
        if (auto* s = view->getSkin())
            return -s->getBounds().getPosition();

    return {};
}
} // namespace

//==============================================================================
SkinKnob::SkinKnob (SkinComp& e) : element (&e)
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setSliderStyle (juce::Slider::LinearVertical);
    // drags move the value by the element's sensitivity instead of jumping to the mouse
    setSliderSnapsToMousePosition (false);
    setRange (0.0, 1.0, 0.0);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setMouseCursor (draggingHandCursor());
    setOpaque (false);
    addListener (this);
    e.addChangeListener (this);
    // Run once by hand so the knob starts with the element's type, value and sensitivity instead
    // of waiting for the first change message.
    changeListenerCallback (&e);
}

SkinKnob::~SkinKnob()
{
    if (auto* e = element.get())
        e->removeChangeListener (this);

    removeListener (this);
}

void SkinKnob::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* e = element.get();

    if (e == nullptr)
        return;

    setVisible (e->getType() == SkinComp::continuous || e->getType() == SkinComp::toggle);
    // Must stay silent: a notification would run sliderValueChanged, which writes to the element,
    // which announces the change and leads back here.
    setValue (e->getValue(), juce::dontSendNotification);
    setMouseDragSensitivity (juce::jmax (1, e->getSensitivity()));
}

void SkinKnob::sliderValueChanged (juce::Slider*)
{
    if (auto* e = element.get())
        e->setValue (getValue());
}

void SkinKnob::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    auto reduced = wheel;
    reduced.deltaX /= 5.0f;
    reduced.deltaY /= 5.0f;

    // the slider passes a move it does not use on to the component's default handling
    if (isEnabled())
        juce::Slider::mouseWheelMove (event, reduced);
    else
        juce::Component::mouseWheelMove (event, reduced);
}

double SkinKnob::nextSwitchValue (double value, int n)
{
    if (n <= 0 || ! std::isfinite (value))
        return value;

    // A switch with n = 2 has three positions, 0, 0.5 and 1. From 0.5 the frame is 1 and the
    // result 2 / 2 = 1; from 1 the frame is 2, and (2 + 1) % 3 wraps to 0.
    const auto frame = (int) std::floor (juce::jlimit (0.0, 1.0, value) * n);
    return ((frame + 1) % (n + 1)) / (double) n;
}

void SkinKnob::mouseUp (const juce::MouseEvent& event)
{
    if (auto* e = element.get())
    {
        // Ctrl is tested first, so a Ctrl-click on a toggle resets it and does not also step it.
        if (event.mods.isCtrlDown())
            e->setValue (e->getDefaultValue());
        else if (e->getType() == SkinComp::toggle)
            e->setValue (nextSwitchValue (e->getValue(), e->getFrameCount()));
    }

    juce::Slider::mouseUp (event);
}

//==============================================================================
SkinCompControll::SkinCompControll (SkinComp& e, SkinViewComp& v)
    : BoundDrivenComponent (&e.getGraphicArea()), element (&e), view (&v)
{
    // Transparent but still visible to JUCE, so the layer and its editor keep receiving the mouse.
    setAlpha (0.0f);
    e.addChangeListener (this);
    editor.reset (e.createEditor());

    // the control itself says whether it shows: display elements take no mouse action
    if (editor != nullptr)
        addChildComponent (*editor);

    followDriver();
    layoutEditor();
}

SkinCompControll::~SkinCompControll()
{
    if (auto* e = element.get())
        e->removeChangeListener (this);

    editor.reset();
}

double SkinCompControll::getScale() const { return scaleOf (view.getComponent()); }
juce::Point<int> SkinCompControll::getOffset() const { return offsetOf (view.getComponent()); }

void SkinCompControll::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    followDriver();

    if (source == element.get())
        layoutEditor();
}

void SkinCompControll::resized()
{
    layoutEditor();
}

void SkinCompControll::layoutEditor()
{
    auto* e = element.get();

    if (editor == nullptr || e == nullptr)
        return;

    if (e->usesControlArea())
    {
        // The control area is in skin coordinates and the editor's bounds are relative to this
        // layer, so the graphic area's corner is subtracted before scaling. With corners at x =
        // 110 and x = 100 and a scale of 1.5, the editor starts at x = 15. Fractions are rounded
        // outwards, which keeps the edges of the area clickable.
        const auto area = (e->getControlArea().getRectangle() - e->getGraphicArea().getPosition()).toDouble() * getScale();
        editor->setBounds (area.getSmallestIntegerContainer());
    }
    else
    {
        editor->setBounds (getLocalBounds());
    }
}

//==============================================================================
SkinCompGUI::SkinCompGUI (SkinComp& e, SkinViewComp& v)
    : BoundDrivenComponent (&e.getGraphicArea()), element (&e), view (&v)
{
    e.addChangeListener (this);
    followDriver();
    updateLook();
}

SkinCompGUI::~SkinCompGUI()
{
    // A repaint queued by a processor callback must not arrive after this object is gone.
    cancelPendingUpdate();

    if (auto* e = element.get())
        e->removeChangeListener (this);
}

double SkinCompGUI::getScale() const { return scaleOf (view.getComponent()); }
juce::Point<int> SkinCompGUI::getOffset() const { return offsetOf (view.getComponent()); }

void SkinCompGUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    followDriver();

    if (source == element.get())
    {
        updateLook();
        repaint();
    }
}

void SkinCompGUI::updateLook()
{
    auto* e = element.get();

    if (e == nullptr)
        return;

    setComponentID (e->getName().substring (0, 1).toUpperCase() + e->getName().substring (1));
    // JUCE may skip painting behind an opaque component, so an element whose clip shape or
    // gradient lets the background through must not claim to be opaque.
    setOpaque (! (e->getClip() != 0 || e->getGradient() > 0.0));
    setBufferedToImage (e->getType() != SkinComp::display && (juce::int64) getWidth() * getHeight() <= maxMaskPixels);

    // maskType starts at -1, which matches none of the element types, so the first call builds the
    // mask even if no resize came before.
    if (maskType != e->getType())
        resized();
}

void SkinCompGUI::resized()
{
    if (auto* e = element.get())
    {
        mask = createMask (getWidth(), getHeight(), e->getGradient(), e->getClip());
        maskType = e->getType();
    }
}

juce::Image SkinCompGUI::createMask (int w, int h, double g, int clip)
{
    // an element larger than any screen shows nothing rather than asking for gigabytes
    if (w < 1 || h < 1 || (juce::int64) w * h > maxMaskPixels)
        return {};

    g = std::isfinite (g) ? juce::jlimit (0.0, 1.0, g) : 0.0;
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics gr (image);

    // The solid part shrinks by the gradient's share of each side: w = 100 and g = 0.2 give an
    // inner width of 80, from x = 10 to 90.
    const int innerW = w - (int) std::floor (w * g), innerH = h - (int) std::floor (h * g);
    const auto inner = juce::Rectangle<int> (innerW, innerH).withCentre ({ w / 2, h / 2 });
    const auto black = juce::Colours::black, clear = juce::Colours::transparentBlack;

    // The image starts clear, and clip values other than 0, 1 and 2 leave it so, which hides the
    // element.
    if (clip == 1)
    {
        if (g != 0.0)
        {
            const auto centre = inner.toFloat().getCentre();
            juce::ColourGradient fill (black, centre, clear, { centre.x, 0.0f }, true);
            fill.addColour (1.0 - g, black);
            gr.setGradientFill (fill);
        }
        else
        {
            gr.setColour (black);
        }

        gr.fillEllipse (0.0f, 0.0f, (float) w, (float) h);
    }
    else if (clip == 0 || clip == 2)
    {
        gr.setColour (black);
        gr.fillRect (inner);

        if (g != 0.0)
        {
            // a feathered rectangle: alpha rises from the outer edge to the inner rectangle, and
            // in the corners both ramps multiply
            const auto ramp = [] (int p, int innerStart, int innerEnd, int size)
            {
                // Sampled at pixel centres: with the inner part from 10 to 90 of 100, pixel 4 gets
                // 4.5 / 10 = 0.45 and pixel 95 gets the same from the other side. Neither divisor
                // can be 0, since p lies between 0 and size - 1.
                if (p < innerStart)
                    return (p + 0.5) / innerStart;
                if (p >= innerEnd)
                    return (size - p - 0.5) / (size - innerEnd);
                return 1.0;
            };

            juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < h; ++y)
            {
                const double ry = ramp (y, inner.getY(), inner.getBottom(), h);

                for (int x = 0; x < w; ++x)
                    if (! inner.contains (x, y))
                        pixels.setPixelColour (x, y, black.withAlpha ((float) (ry * ramp (x, inner.getX(), inner.getRight(), w))));
            }
        }
    }

    return image;
}

std::pair<int, double> SkinCompGUI::frameFor (double value, int start, int end, int type)
{
    const double v = std::isfinite (value) ? juce::jlimit (0.0, 1.0, value) : 0.0;
    const double pos = v * juce::jmax (0, end - start);
    // A toggle shows frame 0 at exactly 0 and frame 1 for anything above. Other types cut off the
    // fraction: 0.25 over frames 0 to 10 gives pos 2.5, so index 2 and a blend of 0.5. At value 1
    // the index is end - start with no remainder.
    const int index = type == SkinComp::toggle ? (pos == 0.0 ? 0 : 1) : (int) pos;
    return { index, pos - index };
}

void SkinCompGUI::paint (juce::Graphics& g)
{
    auto* e = element.get();
    auto* v = view.getComponent();
    auto* s = v != nullptr ? v->getSkin() : nullptr;

    if (e == nullptr || s == nullptr)
        return;

    if (s->getProgress() < 1.0)
    {
        g.fillAll (juce::Colours::black);
        return;
    }

    if (! mask.isValid())
        return;

    const auto [index, frac] = frameFor (e->getValue(), e->getFrameRange().getStart(), e->getFrameRange().getEnd(), e->getType());
    // The mask's alpha multiplies what is drawn afterwards, so it must be set before the frames.
    g.reduceClipRegion (mask, {});

    const auto picture = e->loadImage();
    const auto design = e->getGraphicArea().getRectangle();
    const double scale = s->getScale();
    const auto target = juce::Rectangle<double> (design.getWidth() * scale, design.getHeight() * scale).toFloat();

    const auto drawFrame = [&] (int frame)
    {
        const auto top = (juce::int64) frame * design.getHeight();

        // Tested in 64 bits before the cast below; a frame that lies partly outside the strip is
        // left out instead of being stretched.
        if (! picture.isValid() || design.isEmpty() || top + design.getHeight() > picture.getHeight()
            || design.getWidth() > picture.getWidth())
            return;

        g.drawImage (picture.getClippedImage ({ 0, (int) top, design.getWidth(), design.getHeight() }), target,
                     juce::RectanglePlacement::stretchToFit);
    };

    drawFrame (index);

    if (e->usesInterpolation() && frac != 0.0)
    {
        g.setOpacity ((float) frac);
        drawFrame (index + 1);
    }
}

//==============================================================================
VEXOSkinCompParameterSlider::VEXOSkinCompParameterSlider (VEXOSkinComp& element, Parameter& p)
    : ParameterSlider (&p), skin (element.getSkin())
{
    // A display element's slider is hidden outright and takes no clicks; the others are just
    // transparent.
    setVisible (element.getType() != SkinComp::display);
    setAlpha (0.0f);
}

bool VEXOSkinCompParameterSlider::isPopupMode()
{
    auto* s = skin.get();
    return s != nullptr && s->areReadoutsVisible();
}

juce::Component* createParameterControl (VEXOSkinComp& element, Parameter& parameter)
{
    return new VEXOSkinCompParameterSlider (element, parameter);
}
} // namespace pallvenor
