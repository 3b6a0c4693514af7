#pragma once

#include "JuceHeader.h"
#include "modulation/Loop.h"

namespace pallvenor
{
class LoopGUI;

/** The pixel for a fraction of a width: bounded so that damaged positions never overflow an int. */
int pixelFor (double fraction, int width) noexcept;

/** One marker of a loop: a 10-pixel handle dragged sideways, with undo. Message thread. */
class MarkerGUI : public juce::ChangeListener,
                  public juce::Component
{
public:
    explicit MarkerGUI (Marker* marker, int lineOffset = 0);
    ~MarkerGUI() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** Follows the marker's position across the parent's width. */
    virtual void place();

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void parentSizeChanged() override { place(); }

    Marker* getMarker() const { return marker.get(); }
    int getLineOffset() const noexcept { return lineOffset; }

    static constexpr int handleWidth = 10;

private:
    juce::WeakReference<Marker> marker;
    const int lineOffset;
    double dragStart = 0.0;

    JUCE_DECLARE_NON_COPYABLE (MarkerGUI)
};

/** The start of a region: its line on the left edge. */
class RegionStartMarkerGUI : public MarkerGUI
{
public:
    explicit RegionStartMarkerGUI (Marker* m) : MarkerGUI (m, 0) {}
};

/** The end of a region: its line on the right edge. */
class RegionEndMarkerGUI : public MarkerGUI
{
public:
    explicit RegionEndMarkerGUI (Marker* m) : MarkerGUI (m, handleWidth - 1) {}
};

/** One region of a loop: a strip along its top (the first region) or its bottom edge that drags
    the region keeping its length, and the two marker editors of its ends, shown as children of
    the loop editor. Message thread. */
class RegionGUI : public juce::Component,
                  public juce::ChangeListener,
                  public juce::Timer
{
public:
    RegionGUI (Region* region, LoopGUI* loopEditor);
    ~RegionGUI() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void place();

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    bool hitTest (int x, int y) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    void parentSizeChanged() override { place(); }

    Region* getRegion() const { return region.get(); }
    MarkerGUI& getStartMarkerEditor() noexcept { return startMarkerEditor; }
    MarkerGUI& getEndMarkerEditor() noexcept { return endMarkerEditor; }
    float getHighlight() const noexcept { return highlight; }

    bool isFirst = false;
    static constexpr int stripHeight = 10;

private:
    juce::WeakReference<Region> region;
    juce::Component::SafePointer<juce::Component> loopEditor;
    RegionStartMarkerGUI startMarkerEditor;
    RegionEndMarkerGUI endMarkerEditor;
    float dragStart = 0.0f;
    float highlight = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (RegionGUI)
};

/** The editor of a loop: its markers and regions, dragged with undo; a right-button drag picks
    a range and a double-click a position, which the loop hands to its listeners. It takes no
    clicks itself: it listens to the mouse of its marker and region editors. Message thread. */
class LoopGUI : public juce::Component,
                public juce::ChangeListener,
                public ClassMessageListener
{
public:
    explicit LoopGUI (Loop* loop);
    ~LoopGUI() override;

    void setLoop (Loop* newLoop);
    Loop* getLoop() const { return loop.get(); }

    /** Rebuilds when markers or regions came or went; otherwise only re-places, so that the
        editor under the mouse survives a drag. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void handleClassMessage (ClassMessageBroadcaster*, int) override {}
    void rebuild();

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void moved() override {}
    void childBoundsChanged (juce::Component*) override { repaint(); }

    /** Hands a picked range (fractions of the loop) to the loop's listeners. */
    virtual void rangeSelected (float start, float end);

    int getNumMarkerEditors() const noexcept { return markerEditors.size(); }
    MarkerGUI* getMarkerEditor (int index) const noexcept { return markerEditors[index]; }
    int getNumRegionEditors() const noexcept { return regionEditors.size(); }
    RegionGUI* getRegionEditor (int index) const noexcept { return regionEditors[index]; }

    bool isRangeActive() const noexcept { return rangeActive; }
    juce::Range<int> getRangeInPixels() const noexcept;

private:
    juce::WeakReference<Loop> loop;
    bool rangeActive = false;
    int rangeStart = 0, rangeWidth = 0;
    juce::OwnedArray<RegionGUI> regionEditors;
    juce::OwnedArray<MarkerGUI> markerEditors;
    juce::Array<Marker*> shownMarkers;
    juce::Array<Region*> shownRegions;

    JUCE_DECLARE_NON_COPYABLE (LoopGUI)
};

} // namespace pallvenor
