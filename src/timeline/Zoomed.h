#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
class Zoomer;

/** The rubber band shown while Ctrl-dragging over a zoomed content: a 1-pixel outline in the
    graphics context's default colour. */
class RectComp : public juce::Component
{
public:
    RectComp();
    void paint (juce::Graphics& g) override;
};

/** Makes a component zoomable and scrollable inside a Zoomer. Not a component itself: it listens
    to the content's mouse events (its children's too), keeps a zoom factor and an offset per axis
    and places the content in its Zoomer.

    Offsets are fractions of the base size (the visible size on a zoomable axis, the content's own
    size otherwise), zero or negative when scrolled. While a Zoomer shows it, the Zoomer's copy of
    offsets and factors is the one that counts: every setter writes both, every getter reads the
    Zoomer's. Message thread only. */
class Zoomed : public juce::MouseListener,
               public juce::ComponentListener,
               public juce::ChangeBroadcaster,
               public juce::ChangeListener,
               public juce::ComponentBoundsConstrainer
{
public:
    /** Listens to the content (not owned) and all its nested children. */
    explicit Zoomed (juce::Component& content);
    ~Zoomed() override;

    juce::Component* getContent() const noexcept { return content.getComponent(); }
    Zoomer* getZoomer() const noexcept { return zoomer; }

    /** Largest factor of an axis; 1 or more makes the axis zoomable and sized from the Zoomer.
        Values that are not finite or are negative are ignored. Sends a change message when the
        maximum changed. */
    void setMaxZoomX (float newMax);
    void setMaxZoomY (float newMax);

    virtual float getMaxZoomY() const { return maxZoomY; }
    virtual float getMaxZoomX() const { return maxZoomX; }
    /** The size of the content's parent, the Zoomer. */
    virtual int getVisibleWidth() const;
    virtual int getVisibleHeight() const;
    virtual bool keepsAspectRatio() const { return false; }
    virtual juce::Image getNavigatorImage() { return {}; }

    bool isZoomableX() const { return getMaxZoomX() >= 1.0f; }
    bool isZoomableY() const { return getMaxZoomY() >= 1.0f; }

    /** The width the offsets and factors of the x axis refer to: the visible width on a zoomable
        axis, else the content's width. */
    int getBaseWidth() const;
    int getBaseHeight() const;

    /** Multiplies the factors, limited to 1..maximum, keeping the content point at the anchor (in
        content coordinates) under the mouse. Nothing, and no message, when neither factor changes. */
    void zoomBy (float fx, float fy, int anchorX, int anchorY);

    /** Factors 1 and offsets 0, then applyZoom(). */
    void resetZoom();

    /** Places and sizes the content in the Zoomer from the offsets and factors (nothing without a
        Zoomer or while it has no size). */
    void applyZoom();

    float getOffsetX() const;
    float getOffsetY() const;
    float getZoomX() const;
    float getZoomY() const;
    /** Values that are not finite are ignored. */
    void setOffsetX (float value);
    void setOffsetY (float value);
    void setZoomX (float value);
    void setZoomY (float value);

    RectComp& getRubberBand() noexcept { return rubberBand; }

    //==============================================================================
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    /** Keeps the content covering the Zoomer: a content wider than the Zoomer cannot leave a gap at
        either side, a narrower one sits at 0; a zoomable axis is never smaller than the visible
        size. */
    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

private:
    friend class Zoomer;
    /** Called by the Zoomer that starts or stops showing this. */
    void setZoomer (Zoomer* newZoomer) noexcept { zoomer = newZoomer; }

    /** Panning and the rubber band answer only to the middle button or a held space bar. */
    static bool isPanGesture (const juce::MouseEvent& e);

    juce::Component::SafePointer<juce::Component> content;
    float offsetX = 0.0f, offsetY = 0.0f;
    float zoomX = 1.0f, zoomY = 1.0f;
    float maxZoomX = 0.0f, maxZoomY = 0.0f;
    Zoomer* zoomer = nullptr;

    RectComp rubberBand;
    int rubberBandOriginX = 0, rubberBandOriginY = 0;
    juce::Component::SafePointer<juce::Component> pannedContent;
    juce::MouseCursor cursorBeforePan;
    juce::ComponentDragger dragger;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Zoomed)
    JUCE_DECLARE_NON_COPYABLE (Zoomed)
};

} // namespace pallvenor
