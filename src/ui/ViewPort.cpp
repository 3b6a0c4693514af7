/*
 * Shows owned content through a scrollable area, with a bar whose navigator can draw a miniature
 * of the content under a draggable thumb. Scroll positions are fractions from 0 to 1 of the hidden
 * length; buttons, navigator and wheel end in setScrollX or setScrollY, which clamp, save and lay
 * out again. Pixel offsets are derived from the fractions, so a resize keeps the relative
 * position. Stored UI state is read once, as soon as the view has an ID, a size and a reachable
 * state element, and nothing is saved before that. Size changes of the content come back through
 * componentMovedOrResized and updateHeight.
 */
#include "ui/ViewPort.h"

#include "object/UIStateSource.h"
#include "ui/ParameterSlider.h"
#include "ui/TarvilLook.h"
#include "ui/UIStateValues.h"

#include <cmath>

namespace pallvenor
{
namespace
{
int rowHeight()
{
    return TarvilLook::getInstance()->rowHeight;
}

bool isFinite (double v)
{
    return std::isfinite (v);
}
} // namespace

//==============================================================================
/** Hears the wheel of everything inside the ViewPort, once per turn (a listener of the ViewPort
    for all nested children is called once, where the components' own handlers pass a turn up
    through every parent). */
struct ViewPort::WheelListener : public juce::MouseListener
{
    explicit WheelListener (ViewPort& v) : owner (v) {}

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
    {
        owner.applyWheel (e, wheel);
    }

    ViewPort& owner;
};

//==============================================================================
ViewPortNavigator::ViewPortNavigator (ViewPort& v, bool mainBar)
    : viewPort (&v), content (v.getContentComponent()), main (mainBar)
{
    if (auto* c = content.getComponent())
    {
        c->addComponentListener (this);
        c->addMouseListener (this, true);
    }

    takeSnapshot();
}

ViewPortNavigator::~ViewPortNavigator()
{
    cancelPendingUpdate();

    if (auto* c = content.getComponent())
    {
        c->removeComponentListener (this);
        c->removeMouseListener (this);
    }
}

void ViewPortNavigator::takeSnapshot()
{
    auto* c = content.getComponent();

    // A bar across the scrolling direction keeps no picture, and content without a size clears the
    // old one.
    if (! main || c == nullptr || c->getWidth() < 1 || c->getHeight() < 1)
    {
        snapshot = {};
        repaint();
        return;
    }

    const int longest = juce::jmax (c->getWidth(), c->getHeight());
    // Never enlarges: content twice as long as maxSnapshotExtent is drawn at scale 0.5, shorter
    // content at 1.
    const float scale = juce::jmin (1.0f, (float) maxSnapshotExtent / (float) longest);
    snapshot = c->createComponentSnapshot (c->getLocalBounds(), true, scale);
    repaint();
}

void ViewPortNavigator::handleAsyncUpdate()
{
    takeSnapshot();
}

// Several resizes in a row collapse into one snapshot, because the pending async update runs once
// for them.
void ViewPortNavigator::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // a move is a scroll: the picture stays, only the thumb moves
    if (wasResized)
        triggerAsyncUpdate();
    else
        repaint();
}

// Scales the visible part of the content to navigator pixels. With a navigator 200 wide, content
// 1000, view 400 and offset 300, the thumb starts at 60 and is 80 wide. The result is empty when a
// component is gone or has no size, which also avoids dividing by zero.
juce::Rectangle<int> ViewPortNavigator::getThumbArea() const
{
    auto* v = viewPort.getComponent();
    auto* c = content.getComponent();

    if (v == nullptr || c == nullptr || c->getWidth() < 1 || c->getHeight() < 1 || v->getWidth() < 1
        || v->getHeight() < 1)
        return {};

    const int w = getWidth(), h = getHeight();
    const int cw = c->getWidth(), ch = c->getHeight();

    return { (int) ((double) v->getScrollOffsetX() * w / cw), (int) ((double) v->getScrollOffsetY() * h / ch),
             (int) ((juce::int64) w * v->getWidth() / cw), (int) ((juce::int64) h * v->getHeight() / ch) };
}

void ViewPortNavigator::paint (juce::Graphics& g)
{
    if (getWidth() < 1 || getHeight() < 1)
        return;

    if (snapshot.isValid())
        g.drawImage (snapshot, 0, 0, getWidth(), getHeight(), 0, 0, snapshot.getWidth(), snapshot.getHeight());

    auto* v = viewPort.getComponent();
    auto* c = content.getComponent();

    if (v == nullptr || c == nullptr || c->getHeight() == 0 || v->getHeight() == 0)
        return;

    auto& look = *TarvilLook::getInstance();
    const auto thumb = getThumbArea().toFloat();

    // everything but the thumb is veiled
    juce::Path veil;
    veil.addRectangle (getLocalBounds().toFloat());
    veil.addRoundedRectangle (thumb, 5.0f);
    // Even-odd filling leaves the thumb, covered by both shapes, as a hole.
    veil.setUsingNonZeroWinding (false);
    g.setColour (look.disabledVeilColour);
    g.fillPath (veil);

    TarvilLook::fillRoundedBox (g, thumb.getX(), thumb.getY(), thumb.getWidth(), thumb.getHeight(),
                                look.textColour.withAlpha (0.9f), 5.0f);
    look.drawBevel (g, thumb.getX(), thumb.getY(), thumb.getWidth(), thumb.getHeight(), 10.0f, 5.0f);
}

void ViewPortNavigator::mouseDown (const juce::MouseEvent& e)
{
    auto* v = viewPort.getComponent();

    if (v == nullptr)
        return;

    // The navigator also hears presses inside the content; those don't jump, they just refresh the
    // positions stored below.
    if (e.eventComponent == this)
    {
        if (v->getOrientation() == 1)
        {
            if (getWidth() > 0)
                v->setScrollX (e.position.x / (double) getWidth());
        }
        else if (getHeight() > 0)
        {
            v->setScrollY (e.position.y / (double) getHeight());
        }
    }

    // Read after the jump, so a drag that follows starts from where the press landed. The drag
    // adds to these values rather than to the current position, so rounding doesn't build up.
    pressScrollY = v->getScrollY();
    pressScrollX = v->getScrollX();
}

void ViewPortNavigator::mouseDrag (const juce::MouseEvent& e)
{
    auto* v = viewPort.getComponent();
    auto* c = content.getComponent();

    if (v == nullptr || c == nullptr || e.eventComponent != this
        || dynamic_cast<ParameterSlider*> (e.originalComponent) != nullptr || e.getDistanceFromDragStart() == 0)
        return;

    // the thumb follows the pointer: a navigator pixel stands for content / navigator pixels
    if (v->getOrientation() == 1)
    {
        const int range = c->getWidth() - v->getWidth();

        if (getWidth() > 0 && range > 0)
        {
            // With content 1000, view 400 and navigator 200 wide, 30 pixels of drag are 150
            // content pixels, a quarter of the 600 hidden ones, so 0.25 is added.
            const double moved = (double) c->getWidth() / getWidth() * std::round (e.position.x - e.mouseDownPosition.x);
            v->setScrollX (moved / range + pressScrollX);
        }
    }
    else
    {
        const int range = c->getHeight() - v->getHeight();

        if (getHeight() > 0 && range > 0)
        {
            const double moved = (double) c->getHeight() / getHeight() * std::round (e.position.y - e.mouseDownPosition.y);
            v->setScrollY (moved / range + pressScrollY);
        }
    }
}

//==============================================================================
ViewPortScrollbar::ViewPortScrollbar (ViewPort& v, int orientation) : viewPort (&v), horizontal (orientation == 1)
{
    first = std::make_unique<IconButton> (horizontal ? "left" : "top");
    second = std::make_unique<IconButton> (horizontal ? "right" : "bottom");

    for (auto* b : { first.get(), second.get() })
    {
        // Repeats every 100 ms while held; -1 turns off the speeding up.
        b->setRepeatSpeed (100, 100, -1);
        b->addListener (this);
        addAndMakeVisible (*b);
    }

    // The flag tells the navigator whether its bar runs along the scrolling direction. Orientation
    // and content of v must already be set here, so ViewPort creates its bars after them.
    navigator = std::make_unique<ViewPortNavigator> (v, horizontal == (v.getOrientation() == 1));
    addAndMakeVisible (*navigator);
}

ViewPortScrollbar::~ViewPortScrollbar()
{
    first->removeListener (this);
    second->removeListener (this);
}

void ViewPortScrollbar::resized()
{
    const int s = rowHeight();

    if (horizontal)
    {
        first->setBounds (0, 0, s, s);
        navigator->setBounds (s, 0, juce::jmax (0, getWidth() - 2 * s), s);
        second->setBounds (getWidth() - s, 0, s, s);
    }
    else
    {
        first->setBounds (0, 0, s, s);
        navigator->setBounds (0, s, s, juce::jmax (0, getHeight() - 2 * s));
        second->setBounds (0, navigator->getBottom(), s, s);
    }
}

void ViewPortScrollbar::buttonClicked (juce::Button* button)
{
    auto* v = viewPort.getComponent();
    auto* c = v != nullptr ? v->getContentComponent() : nullptr;

    if (c == nullptr)
        return;

    const int extent = horizontal ? c->getWidth() : c->getHeight();

    if (extent <= 0)
        return;

    // A fraction of the content length is added to a fraction of the scroll range, so the move is
    // shorter than 20 pixels: content 1000 in a view of 400 moves by 0.02 * 600 = 12.
    const double step = (button == first.get() ? -20.0 : 20.0) / extent;

    if (horizontal)
        v->setScrollX (v->getScrollX() + step);
    else
        v->setScrollY (v->getScrollY() + step);
}

//==============================================================================
ViewPort::ViewPort (juce::Component* contentToOwn, int o)
    : orientation (o == 1 ? 1 : 0), content (contentToOwn != nullptr ? contentToOwn : new juce::Component())
{
    // A null argument has been replaced by an empty component, so content is non-null until the
    // destructor.
    addAndMakeVisible (*content);
    content->addComponentListener (this);
    addMouseListener (content.get(), false);

    verticalBar = std::make_unique<ViewPortScrollbar> (*this, 0);
    horizontalBar = std::make_unique<ViewPortScrollbar> (*this, 1);
    addAndMakeVisible (*verticalBar);
    addAndMakeVisible (*horizontalBar);

    // The view is both the component being resized and the constrainer, which is how resizeEnd
    // gets called.
    edgeResizer = std::make_unique<juce::ResizableEdgeComponent> (this, this, juce::ResizableEdgeComponent::bottomEdge);
    addChildComponent (*edgeResizer);
    edgeResizer->addComponentListener (this);

    wheelListener = std::make_unique<WheelListener> (*this);
    addMouseListener (wheelListener.get(), true);

    triggerAsyncUpdate();
}

ViewPort::~ViewPort()
{
    cancelPendingUpdate();
    // Listeners are taken off before the children are destroyed, and the bars go before the
    // content their navigators listen to.
    removeMouseListener (wheelListener.get());
    removeMouseListener (content.get());
    content->removeComponentListener (this);
    edgeResizer->removeComponentListener (this);

    horizontalBar.reset();
    verticalBar.reset();
    content.reset();
    edgeResizer.reset();
}

int ViewPort::stripHeight() const
{
    return edgeResizer->isVisible() ? TarvilLook::getInstance()->gap : 0;
}

int ViewPort::getScrollRangeY() const
{
    return juce::jmax (0, content->getHeight() - visibleHeight());
}

int ViewPort::getScrollRangeX() const
{
    return juce::jmax (0, content->getWidth() - getWidth());
}

int ViewPort::getScrollOffsetY() const
{
    return (int) (getScrollRangeY() * scrollY);
}

int ViewPort::getScrollOffsetX() const
{
    return (int) (getScrollRangeX() * scrollX);
}

void ViewPort::setScrollY (double position)
{
    // NaN would pass through jlimit, since both of its comparisons are false, and then spoil the
    // pixel offsets.
    if (! isFinite (position))
        return;

    // The stored position must be read first; a later restore would overwrite the one being set.
    ensureRestored();
    position = juce::jlimit (0.0, 1.0, position);

    if (position == scrollY)
        return;

    scrollY = position;
    saveUIState();
    updateLayout();
}

void ViewPort::setScrollX (double position)
{
    if (! isFinite (position))
        return;

    ensureRestored();
    position = juce::jlimit (0.0, 1.0, position);

    if (position == scrollX)
        return;

    scrollX = position;
    saveUIState();
    updateLayout();
}

void ViewPort::setScrollPosition (double position)
{
    if (orientation == 1)
        setScrollX (position);
    else
        setScrollY (position);
}

// A limit of 0 means none. The resizer is shown before updateHeight runs because its strip counts
// towards the preferred height.
void ViewPort::setMaxHeight (int limit)
{
    ensureRestored();
    maxHeight = juce::jlimit (0, maxHeightLimit, limit);
    saveUIState();

    if (maxHeight >= 1)
    {
        edgeResizer->setVisible (true);
        edgeResizer->setAlwaysOnTop (true);
    }

    updateHeight();
}

// Places content, bars and resizer from the current sizes. Across the scrolling direction the
// content is fitted to the view minus the bar; along it, the content keeps its own length. A bar
// gets thickness 0 when the content fits.
void ViewPort::updateLayout()
{
    const int w = getWidth(), h = getHeight();
    const int s = rowHeight();
    const int strip = stripHeight();
    const int cw = content->getWidth(), ch = content->getHeight();

    verticalBar->setVisible (orientation == 0);
    horizontalBar->setVisible (! verticalBar->isVisible());

    const int vbar = h - strip < ch ? s : 0;
    const int hbar = w < cw ? s : 0;

    const int newWidth = orientation == 1 ? cw : juce::jmax (0, w - vbar);
    const int newHeight = orientation == 1 ? juce::jmax (0, h - hbar) : ch;

    // the ranges of the content as it was: what the positions were fractions of
    const int rangeX = juce::jmax (0, cw - w);
    const int rangeY = juce::jmax (0, ch - (h - strip));
    const int x = -(int) (rangeX * scrollX);
    // With a view 300 high, content 900, no strip and scrollY 0.5, the range is 600 and y is -300.
    const int y = -(int) (rangeY * scrollY);

    // Fitting can change the content's size, which re-enters through componentMovedOrResized. The
    // bars are placed afterwards because they read its new edges.
    content->setBounds (x, y, newWidth, newHeight);
    horizontalBar->setBounds (0, content->getBottom(), w, hbar);
    verticalBar->setBounds (content->getRight(), 0, vbar, juce::jmax (0, h - strip));
    edgeResizer->setBounds (0, h - strip, w, strip);
}

int ViewPort::getPreferredHeight() const
{
    if (orientation == 1)
        return 0;

    const int preferred = content->getHeight() + stripHeight();
    return maxHeight >= 1 ? juce::jmin (preferred, maxHeight) : preferred;
}

void ViewPort::updateHeight()
{
    if (maxHeight != 0)
        setSize (getWidth(), getPreferredHeight());

    // also when the height stays: the content may have changed beneath it
    triggerAsyncUpdate();
}

void ViewPort::resized()
{
    // An earlier restore may have been refused for lack of a size, so it is tried again here.
    ensureRestored();
    updateLayout();
}

void ViewPort::parentHierarchyChanged()
{
    restoreUIState();
}

void ViewPort::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // During an edge drag, the resizer moving along with the bottom edge sets the new height
    // limit, and updateHeight then caps the view at its preferred height. Size changes of the
    // content are ignored until the drag ends.
    if (resizing)
    {
        if (&component == edgeResizer.get())
            setMaxHeight (getHeight());
        return;
    }

    if (&component == content.get() && wasResized)
        updateHeight();
}

void ViewPort::resizeEnd()
{
    // Cleared first so that size changes caused by the next two calls take the normal path.
    resizing = false;
    setMaxHeight (getHeight());
    updateHeight();
}

bool ViewPort::applyWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (dynamic_cast<ParameterSlider*> (e.originalComponent) != nullptr)
        return false;

    // a nested ViewPort that can scroll takes the turn itself
    for (auto* c = e.originalComponent; c != nullptr && c != this; c = c->getParentComponent())
        if (auto* inner = dynamic_cast<ViewPort*> (c))
            if ((inner->orientation == 1 ? inner->getScrollRangeX() : inner->getScrollRangeY()) > 0)
                return false;

    const int range = orientation == 1 ? getScrollRangeX() : getScrollRangeY();

    if (range <= 0 || ! isFinite (wheel.deltaY) || wheel.deltaY == 0.0f)
        return false;

    // Dividing by the range makes the same turn cover about the same number of pixels in short and
    // long content.
    const double step = wheel.deltaY * wheelPixelsPerUnit / range;

    if (orientation == 1)
        setScrollX (scrollX + step);
    else
        setScrollY (scrollY - step);

    return true;
}

void ViewPort::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // When this view can scroll, the wheel listener deals with the turn, so it isn't passed to the
    // parents.
    if ((orientation == 1 ? getScrollRangeX() : getScrollRangeY()) <= 0)
        juce::Component::mouseWheelMove (e, wheel);
}

//==============================================================================
void ViewPort::ensureRestored()
{
    if (! stateRestored)
        restoreUIState();
}

void ViewPort::saveUIState()
{
    // before the stored state was read, writing would replace it
    if (! stateRestored)
        return;

    const auto id = getComponentID();

    if (id.isEmpty() || getWidth() < 1 || getHeight() < 1)
        return;

    if (auto* state = UIStateSource::getStateElementFor (this, id))
    {
        state->setAttribute ("scrollPositionX", scrollX);
        state->setAttribute ("scrollPositionY", scrollY);
        state->setAttribute ("maxHeight", maxHeight);
    }
}

void ViewPort::restoreUIState()
{
    if (stateRestored)
        return;

    const auto id = getComponentID();

    // Returning before the flag is set leaves the restore open for a later attempt.
    if (id.isEmpty() || getWidth() < 1 || getHeight() < 1)
        return;

    auto* state = UIStateSource::getStateElementFor (this, id);

    if (state == nullptr)
        return;

    // a stored value outside its range is clamped; one that is no number keeps the current one
    if (auto x = readUIStateNumber (*state, "scrollPositionX"))
        scrollX = juce::jlimit (0.0, 1.0, *x);

    if (auto y = readUIStateNumber (*state, "scrollPositionY"))
        scrollY = juce::jlimit (0.0, 1.0, *y);

    // Clamped as a double, since converting an oversized number such as 1e12 to int is undefined.
    if (auto limit = readUIStateNumber (*state, "maxHeight"))
        maxHeight = (int) juce::jlimit (0.0, (double) maxHeightLimit, *limit);

    // Set before updateHeight: its setSize can call resized, which would otherwise start the
    // restore again from within itself.
    stateRestored = true;
    updateHeight();
    verticalBar->repaint();
    horizontalBar->repaint();
}
} // namespace pallvenor
