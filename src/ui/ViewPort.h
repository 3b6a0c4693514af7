#pragma once

#include "JuceHeader.h"
#include "ui/IconButton.h"

#include <memory>

namespace pallvenor
{
class ViewPort;

/** A miniature of a ViewPort's content with the visible part marked; pressing it jumps there,
    dragging it scrolls. It draws a cached
    snapshot of the content, refreshed only when the content changes size or children. */
class ViewPortNavigator : public juce::Component,
                          public juce::ComponentListener,
                          public juce::AsyncUpdater
{
public:
    /** mainBar: the navigator of the bar along the ViewPort's direction; the other bar is never
        shown, and its navigator takes no snapshots. */
    ViewPortNavigator (ViewPort& viewPort, bool mainBar);
    ~ViewPortNavigator() override;

    /** The visible part of the content in navigator pixels. */
    juce::Rectangle<int> getThumbArea() const;
    const juce::Image& getSnapshot() const noexcept { return snapshot; }

    void paint (juce::Graphics& g) override;
    void resized() override {}
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    /** The ViewPort's wheel handler scrolls; the navigator only keeps the turn from travelling
        further up. */
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentChildrenChanged (juce::Component&) override { triggerAsyncUpdate(); }
    void handleAsyncUpdate() override;

    /** The longest side of the snapshot image: a long list is drawn scaled down instead of into
        an image of its full size. */
    static constexpr int maxSnapshotExtent = 2048;

private:
    void takeSnapshot();

    juce::Component::SafePointer<ViewPort> viewPort;
    juce::Component::SafePointer<juce::Component> content;
    juce::Image snapshot;
    double pressScrollY = 0.0, pressScrollX = 0.0;
    bool main;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewPortNavigator)
};

/** One scroll bar of a ViewPort: two repeating arrow buttons around a navigator. */
class ViewPortScrollbar : public juce::Component,
                          public juce::Button::Listener
{
public:
    /** orientation 1 makes a horizontal bar ("left" and "right"), else a vertical one ("top" and
        "bottom"). */
    ViewPortScrollbar (ViewPort& viewPort, int orientation);
    ~ViewPortScrollbar() override;

    void resized() override;
    void paint (juce::Graphics&) override {}
    void buttonClicked (juce::Button* button) override;

    IconButton& getFirstButton() noexcept { return *first; }
    IconButton& getSecondButton() noexcept { return *second; }
    ViewPortNavigator& getNavigator() noexcept { return *navigator; }
    bool isHorizontal() const noexcept { return horizontal; }

private:
    std::unique_ptr<IconButton> first, second;
    std::unique_ptr<ViewPortNavigator> navigator;
    juce::Component::SafePointer<ViewPort> viewPort;
    bool horizontal;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewPortScrollbar)
};

/** The editors' scrolling container: owns one content component and scrolls it along one main
    direction with its own scroll bars. Positions are fractions of the scroll range, so a position
    keeps its meaning when the content grows or shrinks. With a component ID, the positions and
    the height limit live in the UI state of the editor window and come back with it. Message
    thread only. */
class ViewPort : public juce::Component,
                 public juce::ComponentListener,
                 public juce::AsyncUpdater,
                 public juce::ComponentBoundsConstrainer
{
public:
    /** Takes ownership of content. orientation 0 scrolls up and down, 1 left and right. */
    ViewPort (juce::Component* content, int orientation);
    ~ViewPort() override;

    juce::Component* getContentComponent() const noexcept { return content.get(); }
    int getOrientation() const noexcept { return orientation; }

    double getScrollY() const noexcept { return scrollY; }
    double getScrollX() const noexcept { return scrollX; }
    /** Along the main direction. */
    double getScrollPosition() const noexcept { return orientation == 1 ? scrollX : scrollY; }

    /** Clamped to 0..1 (a non-finite value is ignored); a change is stored in the UI state and
        laid out. */
    void setScrollY (double position);
    void setScrollX (double position);
    void setScrollPosition (double position);

    /** The content's pixel offsets for the current positions. */
    int getScrollOffsetY() const;
    int getScrollOffsetX() const;
    /** Width for a horizontal ViewPort, else height. */
    int getVisibleExtent() const noexcept { return orientation == 1 ? getWidth() : getHeight(); }

    /** Height limit in pixels, 0 for none; a limit of at least 1 shows the draggable bottom edge. */
    void setMaxHeight (int limit);
    int getMaxHeight() const noexcept { return maxHeight; }

    /** Places the content for the current size and positions, and the bars beside it. */
    virtual void updateLayout();
    /** With a height limit, takes the preferred height; otherwise lays out later. */
    void updateHeight();
    /** The content's height (plus the edge strip), capped by the limit; 0 for a horizontal one. */
    int getPreferredHeight() const;

    void saveUIState();
    void restoreUIState();
    bool hasRestoredUIState() const noexcept { return stateRestored; }

    ViewPortScrollbar& getVerticalBar() noexcept { return *verticalBar; }
    ViewPortScrollbar& getHorizontalBar() noexcept { return *horizontalBar; }
    juce::ResizableEdgeComponent& getEdgeResizer() noexcept { return *edgeResizer; }

    /** How far a wheel unit scrolls, in content pixels (a notch is about 0.2 units on Linux). */
    static constexpr double wheelPixelsPerUnit = 256.0;
    /** The largest height limit kept. */
    static constexpr int maxHeightLimit = 100000;

    /** The pixels the content can move along each axis; 0 when it fits. */
    int getScrollRangeY() const;
    int getScrollRangeX() const;

    /** Scrolls by a wheel turn over anything inside the ViewPort, once per turn; false when the
        turn belongs to a control or a nested ViewPort, or there is nothing to scroll. */
    bool applyWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);

    void resized() override;
    void handleAsyncUpdate() override { updateLayout(); }
    void parentHierarchyChanged() override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void resizeStart() override { resizing = true; }
    void resizeEnd() override;
    /** A turn that scrolled nothing here goes on to the parents. */
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    struct WheelListener;
    int stripHeight() const;
    int visibleHeight() const { return getHeight() - stripHeight(); }
    void ensureRestored();

    double scrollY = 0.0;
    double scrollX = 0.0;
    int orientation;
    int maxHeight = 0;
    bool resizing = false;
    bool stateRestored = false;
    std::unique_ptr<juce::ResizableEdgeComponent> edgeResizer;
    std::unique_ptr<juce::Component> content;
    std::unique_ptr<ViewPortScrollbar> verticalBar;
    std::unique_ptr<ViewPortScrollbar> horizontalBar;
    std::unique_ptr<WheelListener> wheelListener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewPort)
};
} // namespace pallvenor
