/*
 * Zooms and pans a content component by resizing and moving it inside its parent. Zoom is a factor
 * and offset a fraction of the parent's size; applyZoom() turns both into bounds, and
 * checkBounds() limits those as well as the bounds of a pan. Wheel events go through zoomBy(),
 * which keeps the point under the mouse in place, while a middle-button drag moves the content
 * first and derives the offsets from where it lands. With a zoomer attached, its zoom and offset
 * are the ones read; the local copies serve without one.
 */
#include "timeline/Zoomed.h"

#include "services/ModifierSeam.h"
#include "timeline/ZoomMath.h"
#include "timeline/Zoomer.h"
#include "ui/DragCursor.h"

#include <cmath>

namespace pallvenor
{
RectComp::RectComp()
{
    // the band lies over the content and must not take its mouse events
    setInterceptsMouseClicks (false, false);
}

void RectComp::paint (juce::Graphics& g)
{
    g.drawRect (getLocalBounds(), 1);
}

//==============================================================================
Zoomed::Zoomed (juce::Component& c) : content (&c)
{
    // With true, events of nested children arrive too, so the handlers convert positions with
    // getEventRelativeTo() before using them.
    c.addMouseListener (this, true);
    c.addComponentListener (this);
}

Zoomed::~Zoomed()
{
    if (zoomer != nullptr)
        zoomer->zoomedDeleted (*this);

    if (auto* c = content.getComponent())
    {
        c->removeMouseListener (this);
        c->removeComponentListener (this);
        c->removeChildComponent (&rubberBand);
    }

    // Weak references to this object must read null from here on, before its members are
    // destroyed.
    masterReference.clear();
}

void Zoomed::setMaxZoomX (float newMax)
{
    if (! std::isfinite (newMax) || newMax < 0.0f || newMax == maxZoomX)
        return;

    // Nothing is resized here; applyZoom() reads the new maximum when it next runs.
    maxZoomX = newMax;
    sendChangeMessage();
}

void Zoomed::setMaxZoomY (float newMax)
{
    if (! std::isfinite (newMax) || newMax < 0.0f || newMax == maxZoomY)
        return;

    maxZoomY = newMax;
    sendChangeMessage();
}

int Zoomed::getVisibleWidth() const
{
    auto* c = content.getComponent();
    return c != nullptr ? c->getParentWidth() : 0;
}

int Zoomed::getVisibleHeight() const
{
    auto* c = content.getComponent();
    return c != nullptr ? c->getParentHeight() : 0;
}

int Zoomed::getBaseWidth() const
{
    // The base is the size at zoom 1: the parent's on a zoomable axis, the content's own on a
    // fixed one, which applyZoom() therefore asks to keep.
    if (isZoomableX())
        return getVisibleWidth();

    auto* c = content.getComponent();
    return c != nullptr ? c->getWidth() : 0;
}

int Zoomed::getBaseHeight() const
{
    if (isZoomableY())
        return getVisibleHeight();

    auto* c = content.getComponent();
    return c != nullptr ? c->getHeight() : 0;
}

float Zoomed::getOffsetX() const { return zoomer != nullptr ? zoomer->getOffsetX() : offsetX; }
float Zoomed::getOffsetY() const { return zoomer != nullptr ? zoomer->getOffsetY() : offsetY; }
float Zoomed::getZoomX() const { return zoomer != nullptr ? zoomer->getZoomX() : zoomX; }
float Zoomed::getZoomY() const { return zoomer != nullptr ? zoomer->getZoomY() : zoomY; }

void Zoomed::setOffsetX (float value)
{
    if (! std::isfinite (value))
        return;

    offsetX = value;
    if (zoomer != nullptr)
        zoomer->setOffsetX (value);
}

void Zoomed::setOffsetY (float value)
{
    if (! std::isfinite (value))
        return;

    offsetY = value;
    if (zoomer != nullptr)
        zoomer->setOffsetY (value);
}

void Zoomed::setZoomX (float value)
{
    if (! std::isfinite (value))
        return;

    zoomX = value;
    if (zoomer != nullptr)
        zoomer->setZoomX (value);
}

void Zoomed::setZoomY (float value)
{
    if (! std::isfinite (value))
        return;

    zoomY = value;
    if (zoomer != nullptr)
        zoomer->setZoomY (value);
}

void Zoomed::applyZoom()
{
    auto* c = content.getComponent();

    if (zoomer == nullptr || c == nullptr)
        return;

    const int baseW = getBaseWidth();
    const int baseH = getBaseHeight();

    if (baseW <= 0 || baseH <= 0)
        return;

    // With a base of 800, offset -0.5 and zoom 2 give x = -400 and w = 1600.
    const int x = zoommath::trunc ((double) getOffsetX() * baseW);
    const int y = zoommath::trunc ((double) getOffsetY() * baseH);
    const double w = isZoomableX() ? baseW * (double) juce::jmin (getMaxZoomX(), getZoomX()) : (double) baseW;
    const double h = isZoomableY() ? baseH * (double) juce::jmin (getMaxZoomY(), getZoomY()) : (double) baseH;

    setBoundsForComponent (c, { x, y, juce::jmax (zoommath::roundEven (w), baseW), juce::jmax (zoommath::roundEven (h), baseH) },
                           false, false, false, false);
}

void Zoomed::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>&, const juce::Rectangle<int>& limits,
                          bool, bool, bool, bool)
{
    const int hostW = zoomer != nullptr ? zoomer->getWidth() : limits.getWidth();
    const int hostH = zoomer != nullptr ? zoomer->getHeight() : limits.getHeight();

    int w = juce::jlimit (0, zoommath::maxExtent, bounds.getWidth());
    int h = juce::jlimit (0, zoommath::maxExtent, bounds.getHeight());
    // Content larger than the host may slide only until its far edge meets the host's: with 1600
    // in 800, x stays within -800 to 0. Content that fits is pinned to 0.
    int x = w > hostW ? juce::jlimit (hostW - w, 0, bounds.getX()) : 0;
    int y = h > hostH ? juce::jlimit (hostH - h, 0, bounds.getY()) : 0;

    if (isZoomableX())
        w = juce::jmax (w, juce::jmin (getVisibleWidth(), zoommath::maxExtent));
    if (isZoomableY())
        h = juce::jmax (h, juce::jmin (getVisibleHeight(), zoommath::maxExtent));

    bounds = { x, y, w, h };
}

void Zoomed::zoomBy (float fx, float fy, int anchorX, int anchorY)
{
    auto* c = content.getComponent();

    if (c == nullptr)
        return;

    if (! std::isfinite (fx))
        fx = 1.0f;
    if (! std::isfinite (fy))
        fy = 1.0f;

    const float oldX = getZoomX(), oldY = getZoomY();
    // an axis whose maximum is below 1 stays at 1: a factor of 0 would divide by zero on the next step
    const float newX = juce::jmin (juce::jmax (1.0f, oldX * fx), juce::jmax (1.0f, getMaxZoomX()));
    const float newY = juce::jmin (juce::jmax (1.0f, oldY * fy), juce::jmax (1.0f, getMaxZoomY()));

    if (newX == oldX && newY == oldY)
        return;

    // the anchor measured on a content one pixel wide (or less) has nowhere to be stretched to
    const int cw = c->getWidth(), ch = c->getHeight();
    // Stretches the anchor so that the last pixel counts as the full width: in 800 pixels, 799
    // becomes 800, and zooming there holds the right edge.
    const double spanX = cw > 1 ? (double) zoommath::roundEven ((double) anchorX / (cw - 1) * cw) : (double) anchorX;
    const double spanY = ch > 1 ? (double) zoommath::roundEven ((double) anchorY / (ch - 1) * ch) : (double) anchorY;
    // The content moves back by as much as the anchor's distance from its left or top edge grows.
    // Going from zoom 1 to 2 at anchor 200 of 800 gives dx = -200: the point moves to 400 in the
    // content and stays at 200 on screen.
    const int dx = -zoommath::roundEven ((zoommath::ratio (newX, oldX, 1.0) - 1.0) * spanX);
    const int dy = -zoommath::roundEven ((zoommath::ratio (newY, oldY, 1.0) - 1.0) * spanY);

    setZoomX (newX);
    setZoomY (newY);

    // The offsets build on the position the content had before the zoom, so they must be worked
    // out before applyZoom() moves it.
    const int visibleW = getVisibleWidth(), visibleH = getVisibleHeight();

    if (visibleW > 0)
        setOffsetX ((float) ((double) (c->getX() + (double) dx) / visibleW));
    if (visibleH > 0)
        setOffsetY ((float) ((double) (c->getY() + (double) dy) / visibleH));

    applyZoom();

    if (zoomer != nullptr)
        zoomer->sendChangeMessage();
}

void Zoomed::resetZoom()
{
    setZoomX (1.0f);
    setZoomY (1.0f);
    setOffsetX (0.0f);
    setOffsetY (0.0f);
    applyZoom();
}

//==============================================================================
bool Zoomed::isPanGesture (const juce::MouseEvent& e)
{
    return e.mods.isMiddleButtonDown() || ModifierSeam::isKeyCurrentlyDown (juce::KeyPress::spaceKey);
}

void Zoomed::mouseDown (const juce::MouseEvent& e)
{
    auto* c = content.getComponent();

    if (c == nullptr || ! isPanGesture (e))
        return;

    if (e.mods.isCtrlDown())
    {
        const auto origin = e.getEventRelativeTo (c).getPosition();
        rubberBandOriginX = origin.x;
        rubberBandOriginY = origin.y;
        // The band joins the content now but stays hidden until the first drag gives it a size.
        rubberBand.setVisible (false);
        c->addChildComponent (rubberBand);
        return;
    }

    // the content's own cursor comes back when the pan ends
    if (pannedContent == nullptr)
    {
        // Saved only once per pan: a second press during it would otherwise store the hand as the
        // content's cursor.
        cursorBeforePan = c->getMouseCursor();
        pannedContent = c;
    }

    c->setMouseCursor (draggingHandCursor());
    dragger.startDraggingComponent (c, e);
}

void Zoomed::mouseDrag (const juce::MouseEvent& e)
{
    auto* c = content.getComponent();

    if (c != nullptr && zoomer != nullptr && isPanGesture (e))
    {
        if (e.mods.isCtrlDown())
        {
            const auto at = e.getEventRelativeTo (c).getPosition();

            if (rubberBand.getParentComponent() != c)
                c->addChildComponent (rubberBand);

            // Works for a drag in any direction: from (300, 200) to (100, 250) the band sits at
            // (100, 200), 200 wide and 50 high.
            rubberBand.setBounds (juce::jmin (rubberBandOriginX, at.x), juce::jmin (rubberBandOriginY, at.y),
                                  std::abs (at.x - rubberBandOriginX), std::abs (at.y - rubberBandOriginY));
            rubberBand.setVisible (true);
            rubberBand.toFront (false);
        }
        else if (e.mods.isMiddleButtonDown())
        {
            // Passing this object as the constrainer applies checkBounds(), so the offsets below
            // are read from where the content landed, not from the mouse.
            dragger.dragComponent (c, e, this);

            const float oldX = getOffsetX(), oldY = getOffsetY();
            const int visibleW = getVisibleWidth(), visibleH = getVisibleHeight();

            if (visibleW > 0)
                setOffsetX ((float) c->getX() / (float) visibleW);
            if (visibleH > 0)
                setOffsetY ((float) c->getY() / (float) visibleH);

            // Pushing against an edge changes no offset, so the zoomer then sends no message.
            if (getOffsetX() != oldX || getOffsetY() != oldY)
                zoomer->sendChangeMessage();
        }
    }

    sendChangeMessage();
}

void Zoomed::mouseUp (const juce::MouseEvent&)
{
    // The cursor returns to the component it was taken from; clearing the pointer afterwards lets
    // the next press save again.
    if (auto* c = pannedContent.getComponent())
        c->setMouseCursor (cursorBeforePan);

    pannedContent = nullptr;

    if (auto* parent = rubberBand.getParentComponent())
        parent->removeChildComponent (&rubberBand);

    rubberBand.setVisible (false);
}

void Zoomed::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto* c = content.getComponent();

    if (c == nullptr)
        return;

    // A deltaY of 0.25 gives a factor of 1.25. At -1 or below the factor is 0 or negative, and
    // zoomBy() then settles at a zoom of 1.
    const float factor = 1.0f + wheel.deltaY;
    const auto anchor = e.getEventRelativeTo (c).getPosition();

    if (e.mods.isShiftDown())
        zoomBy (1.0f, factor, anchor.x, anchor.y);
    else
        zoomBy (factor, 1.0f, anchor.x, anchor.y);

    sendChangeMessage();
}

void Zoomed::componentMovedOrResized (juce::Component&, bool, bool)
{
    // Also runs for moves made by applyZoom(), so listeners hear of a new zoom without a separate
    // call there.
    sendChangeMessage();
}

} // namespace pallvenor
