#pragma once

#include "JuceHeader.h"
#include "timeline/Zoomed.h"
#include "timeline/Zoomer.h"

#include <memory>

namespace pallvenor
{
class ZoomerNavigator;

/** The visible part of a zoomed content, drawn in the navigator: dragged to scroll, resized at its
    edges to zoom, right-dragged to zoom about the mouse, double-clicked to reset. It is its own
    constrainer, for dragging and for its border alike. Message thread only. */
class ZoomerNavigatorRect : public juce::ComponentBoundsConstrainer,
                            public juce::Component
{
public:
    ZoomerNavigatorRect (ZoomerNavigator& navigator, Zoomer& zoomer);
    ~ZoomerNavigatorRect() override;

    /** The width of the resizing edges; 0 switches an axis's edges off. */
    void setBorderThickness (juce::BorderSize<int> thickness) { border.setBorderThickness (thickness); }
    juce::BorderSize<int> getBorderThickness() const { return border.getBorderThickness(); }
    juce::ResizableBorderComponent& getBorder() noexcept { return border; }

    /** Writes the Zoomer's factors and offsets from where the rectangle lies in the navigator and
        applies them. */
    void applyToZoomer();

    /** Never wider than the navigator nor narrower than its width over the maximum zoom; never
        outside it. */
    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    ZoomerNavigator& navigator;
    Zoomer& zoomer;
    juce::ResizableBorderComponent border { this, this };
    juce::ComponentDragger dragger;
    /** In the navigator's coordinates, which stay put while the rectangle moves under the mouse. */
    int lastX = 0, lastY = 0;
    bool pressedOnRect = false;

    JUCE_DECLARE_NON_COPYABLE (ZoomerNavigatorRect)
};

/** The strip above a Zoomer that shows which part of the content is visible. */
class ZoomerNavigator : public juce::ChangeListener,
                        public juce::ChangeBroadcaster,
                        public juce::Component
{
public:
    explicit ZoomerNavigator (Zoomer& zoomer);
    ~ZoomerNavigator() override;

    ZoomerNavigatorRect& getRect() noexcept { return rect; }
    Zoomer& getZoomer() noexcept { return zoomer; }

    /** Places the rectangle where the Zoomer's content lies (hidden without a content). */
    void syncFromZoomer();
    void refresh() { repaint(); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { refresh(); }
    void paint (juce::Graphics& g) override;
    /** A click beside the rectangle centres it there. */
    void mouseUp (const juce::MouseEvent& e) override;

private:
    Zoomer& zoomer;
    ZoomerNavigatorRect rect;

    JUCE_DECLARE_NON_COPYABLE (ZoomerNavigator)
};

/** What a time-line editor puts on screen: a navigator strip on top and the Zoomer below, showing
    whichever Zoomed it is given. Message thread only. */
class ZoomerViewPort : public juce::Component,
                       public juce::ChangeListener,
                       public juce::ComponentListener
{
public:
    ZoomerViewPort();
    ~ZoomerViewPort() override;

    /** Shows the Zoomed (not owned; null shows nothing). */
    void setZoomed (Zoomed* newZoomed);
    Zoomed* getZoomed() const noexcept { return zoomed.get(); }

    Zoomer& getZoomer() noexcept { return zoomer; }
    ZoomerNavigator& getNavigator() noexcept { return *navigator; }

    /** Re-places the navigator's rectangle and sets its resizing edges from the maxima. */
    void update();

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { update(); }

private:
    Zoomer zoomer;
    std::unique_ptr<ZoomerNavigator> navigator;
    juce::WeakReference<Zoomed> zoomed;

    JUCE_DECLARE_NON_COPYABLE (ZoomerViewPort)
};

} // namespace pallvenor
