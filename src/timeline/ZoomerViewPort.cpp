/*
 * Shows the visible part of a zoomed content as a rectangle in a strip, and turns mouse work on
 * that rectangle into zoom and scroll. The data runs both ways: applyToZoomer() reads the
 * rectangle, writes factors and offsets to the Zoomer and lets the Zoomed place its content, while
 * syncFromZoomer() reads the placed content and puts the rectangle over it. A sync therefore needs
 * the content in place, which is why the view port sizes or fills its Zoomer first and calls
 * update() last.
 */
#include "timeline/ZoomerViewPort.h"

#include "timeline/ZoomMath.h"
#include "ui/DragCursor.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
namespace
{
/** A factor derived from the rectangle, kept where later divisions by it stay defined. */
float limitedFactor (double factor, float maxZoom)
{
    // The upper limit is raised to at least 1 so that it never lies below the lower one: a maximum
    // of 0, the default of an axis, gives factor 1.
    return (float) juce::jlimit (1.0, (double) juce::jmax (1.0f, maxZoom), std::isfinite (factor) ? factor : 1.0);
}
} // namespace

ZoomerNavigatorRect::ZoomerNavigatorRect (ZoomerNavigator& owner, Zoomer& z) : navigator (owner), zoomer (z)
{
    setBufferedToImage (true);
    addAndMakeVisible (border);
    border.setBorderThickness ({});
    // drags on the edges reach this too: after the border resized the rectangle, the Zoomer follows
    border.addMouseListener (this, false);
}

ZoomerNavigatorRect::~ZoomerNavigatorRect()
{
    border.removeMouseListener (this);
}

void ZoomerNavigatorRect::resized()
{
    border.setBounds (getLocalBounds());
}

void ZoomerNavigatorRect::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>&,
                                       const juce::Rectangle<int>&, bool, bool, bool, bool)
{
    auto* zoomed = zoomer.getZoomed();
    const int nw = navigator.getWidth(), nh = navigator.getHeight();
    int x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();

    // The size is settled before the position, which depends on it. With a strip 400 wide and a
    // maximum of 8 the width stays between 50 and 400; an axis that cannot zoom keeps the size
    // passed in.
    if (zoomed != nullptr && zoomed->isZoomableX())
        w = juce::jmax (juce::jmin (w, nw), zoommath::trunc (zoommath::ratio (nw, zoomed->getMaxZoomX())));
    if (zoomed != nullptr && zoomed->isZoomableY())
        h = juce::jmax (juce::jmin (h, nh), zoommath::trunc (zoommath::ratio (nh, zoomed->getMaxZoomY())));

    if (y + h > nh)
        y = nh - h;
    if (x + w > nw)
        x = nw - w;

    // Raising to 0 comes last, so a rectangle larger than the strip starts at its edge: 500 wide
    // in 400 gives -100 above and 0 here.
    bounds = { juce::jmax (x, 0), juce::jmax (y, 0), w, h };
}

void ZoomerNavigatorRect::applyToZoomer()
{
    auto* zoomed = zoomer.getZoomed();

    if (zoomed == nullptr)
        return;

    const double nw = navigator.getWidth(), nh = navigator.getHeight();
    const double rw = getWidth(), rh = getHeight();

    // an empty navigator or rectangle says nothing about an axis: it keeps its values
    if (nw > 0.0 && rw > 0.0)
    {
        // The factor is strip over rectangle, the offset the scrolled part in visible widths. In a
        // strip of 400, a rectangle at 50 and 100 wide gives 400 / 100 = 4 and -50 / 400 * 4 =
        // -0.5.
        const float zx = limitedFactor (juce::jmin ((double) zoomed->getMaxZoomX(), nw / rw), zoomed->getMaxZoomX());
        zoomer.setZoomX (zx);
        zoomer.setOffsetX ((float) (-getX() / nw * zx));
    }

    if (nh > 0.0 && rh > 0.0)
    {
        const float zy = limitedFactor (juce::jmin ((double) zoomed->getMaxZoomY(), nh / rh), zoomed->getMaxZoomY());
        zoomer.setZoomY (zy);
        zoomer.setOffsetY ((float) (-getY() / nh * zy));
    }

    if (zoomer.getWidth() > 0 && zoomer.getHeight() > 0)
        zoomed->applyZoom();
}

void ZoomerNavigatorRect::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    if (auto* look = TarvilLook::getInstance())
    {
        TarvilLook::fillRoundedBox (g, 0.0f, 0.0f, w, h, look->baseColour, 5.0f);
        look->drawShadedBox (g, 0.0f, 0.0f, w, h, 1.0f, 5.0f);
    }
}

void ZoomerNavigatorRect::mouseMove (const juce::MouseEvent&)
{
    setMouseCursor (draggingHandCursor());
}

void ZoomerNavigatorRect::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.getEventRelativeTo (&navigator).getPosition();
    lastX = at.x;
    lastY = at.y;
    // Presses on the border arrive here too. The border then resizes the rectangle itself, and
    // moving it with the dragger as well would shift it during the resize.
    pressedOnRect = e.eventComponent == this;

    if (e.mods.isLeftButtonDown())
        dragger.startDraggingComponent (this, e);
}

void ZoomerNavigatorRect::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
    {
        if (pressedOnRect)
            dragger.dragComponent (this, e, this);

        applyToZoomer();
        return;
    }

    if (! e.mods.isRightButtonDown())
        return;

    const auto at = e.getEventRelativeTo (&navigator).getPosition();
    // up zooms in horizontally, left zooms in vertically
    const float fx = 1.0f + (float) (lastY - at.y) / 100.0f;
    // 10 pixels to the left give 1.1, 10 to the right 0.9. zoomBy() multiplies, so the position is
    // stored at each event and the next factor counts only new movement.
    const float fy = 1.0f + (float) (lastX - at.x) / 100.0f;
    lastX = at.x;
    lastY = at.y;

    auto* zoomed = zoomer.getZoomed();
    auto* content = zoomed != nullptr ? zoomed->getContent() : nullptr;

    if (content == nullptr)
        return;

    // zoomBy() wants its anchor in content coordinates: 100 in a strip of 400 becomes 400 in a
    // content 1600 wide.
    const int ax = zoommath::trunc (zoommath::ratio (at.x, navigator.getWidth()) * content->getWidth());
    const int ay = zoommath::trunc (zoommath::ratio (at.y, navigator.getHeight()) * content->getHeight());
    zoomed->zoomBy (fx, fy, ax, ay);
}

void ZoomerNavigatorRect::mouseDoubleClick (const juce::MouseEvent&)
{
    if (auto* zoomed = zoomer.getZoomed())
        zoomed->resetZoom();

    navigator.syncFromZoomer();
}

//==============================================================================
ZoomerNavigator::ZoomerNavigator (Zoomer& z) : zoomer (z), rect (*this, z)
{
    addChildComponent (rect);
    zoomer.addChangeListener (this);
}

ZoomerNavigator::~ZoomerNavigator()
{
    zoomer.removeChangeListener (this);
}

void ZoomerNavigator::syncFromZoomer()
{
    auto* zoomed = zoomer.getZoomed();
    auto* content = zoomed != nullptr ? zoomed->getContent() : nullptr;

    if (content == nullptr)
    {
        rect.setVisible (false);
        rect.repaint();
        return;
    }

    // For example, a content 1600 wide at -400 in a Zoomer 400 wide puts the rectangle at 100, 100
    // wide, in a strip of 400.
    const double nw = getWidth(), nh = getHeight();
    const double cw = content->getWidth(), ch = content->getHeight();

    // a content without size is all visible
    rect.setBounds (zoommath::roundEven (zoommath::ratio (-content->getX(), cw) * nw),
                    zoommath::roundEven (zoommath::ratio (-content->getY(), ch) * nh),
                    zoommath::roundEven (zoommath::ratio (zoomer.getWidth(), cw, 1.0) * nw),
                    zoommath::roundEven (zoommath::ratio (zoomer.getHeight(), ch, 1.0) * nh));
    rect.setVisible (true);
    rect.repaint();
}

// Darkens four bands around the rectangle. They do not overlap, so the half-transparent black is
// laid on only once: left and right take the full height, the other two just the rectangle's
// width.
void ZoomerNavigator::paint (juce::Graphics& g)
{
    const auto r = rect.getBounds();
    const int w = getWidth(), h = getHeight();

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRect (0, 0, r.getX(), h);
    g.fillRect (r.getX(), 0, r.getWidth(), r.getY());
    g.fillRect (r.getX(), r.getBottom(), r.getWidth(), h - r.getBottom());
    g.fillRect (r.getRight(), 0, w - r.getRight(), h);
}

void ZoomerNavigator::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        return;

    const auto at = e.getPosition();
    const int rw = rect.getWidth(), rh = rect.getHeight();
    // Goes through checkBounds(), so a click near an end stops at the edge: at 390 in a strip of
    // 400, a rectangle 100 wide would start at 340 and is put at 300.
    rect.setBoundsForComponent (&rect, { at.x - rw / 2, at.y - rh / 2, rw, rh }, false, false, false, false);
    rect.applyToZoomer();
}

//==============================================================================
ZoomerViewPort::ZoomerViewPort() : navigator (std::make_unique<ZoomerNavigator> (zoomer))
{
    addAndMakeVisible (zoomer);
    addAndMakeVisible (*navigator);
    update();
}

ZoomerViewPort::~ZoomerViewPort()
{
    // The navigator goes while the Zoomer still lives, because its destructor takes its change
    // listener off the Zoomer.
    removeChildComponent (navigator.get());
    navigator.reset();

    if (auto* z = zoomed.get())
        z->removeChangeListener (this);

    zoomer.setZoomed (nullptr);
}

void ZoomerViewPort::setZoomed (Zoomed* newZoomed)
{
    if (auto* old = zoomed.get())
        old->removeChangeListener (this);

    zoomed = newZoomed;

    if (newZoomed != nullptr)
        newZoomed->addChangeListener (this);

    zoomer.setZoomed (newZoomed);
    update();
}

void ZoomerViewPort::resized()
{
    const int w = getWidth(), h = getHeight();
    const int s = getLookAndFeel().getDefaultScrollbarWidth();

    navigator->setBounds (0, 0, w, s);
    zoomer.setBounds (0, s, w, juce::jmax (0, h - s));
    update();
}

void ZoomerViewPort::update()
{
    if (navigator == nullptr)
        return;

    navigator->syncFromZoomer();
    navigator->refresh();
    navigator->repaint();

    auto* z = zoomed.get();
    // A maximum of exactly 1 leaves no room to zoom, so it gets no edges although the axis counts
    // as zoomable.
    const int vertical = z != nullptr && z->getMaxZoomY() > 1.0f ? 5 : 0;
    const int horizontal = z != nullptr && z->getMaxZoomX() > 1.0f ? 5 : 0;
    navigator->getRect().setBorderThickness ({ vertical, horizontal, vertical, horizontal });
}

} // namespace pallvenor
