#pragma once

#include "JuceHeader.h"
#include "modulation/Region.h"

namespace pallvenor
{
/** A part that collects markers and regions, for the loop editor to draw and drag. Its length
    is borrowed from another part (0 without one). Markers and regions that the loop makes
    itself (createMarkerAt, createRegion, readXml) belong to it and go with it; those added from
    outside stay their owners'. Message thread. */
class Loop : public Part,
             public ClassMessageListener,
             public juce::AsyncUpdater,
             public ClassMessageBroadcaster
{
public:
    /** Picks made in the loop's editor. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void rangePicked (double start, double end, juce::Component* sender) { juce::ignoreUnused (start, end, sender); }
        virtual void positionPicked (double position, juce::Component* sender) { juce::ignoreUnused (position, sender); }
        /** A drag or click of one of the loop's markers (or a region's) ended. */
        virtual void markerReleased (Marker* marker, const juce::MouseEvent& e) { juce::ignoreUnused (marker, e); }
        /** Lets the first listener draw into a region's editor, over its own painting. */
        virtual void paintRegion (Region* region, juce::Graphics& g, juce::Rectangle<int> area) { juce::ignoreUnused (region, g, area); }
    };

    /** The most markers and regions one read makes. */
    static constexpr int maxItemsRead = 1024;

    Loop();
    ~Loop() override;

    double getLength() const override;
    /** Snaps as the part it borrows its length from; unchanged without one. */
    double snap (double valueInLengthUnits) const override;
    /** Borrows another part's length; the loop itself or null leaves it without one. */
    void setLengthSource (Part* source);

    void handleClassMessage (ClassMessageBroadcaster*, int) override {}
    void handleAsyncUpdate() override {}

    /** Makes markers ("marker", "position") and regions ("region", "start", "length") from the
        children, in order; missing numbers read as 0, a child with a number that is not finite
        is skipped. There is no writer of this form. */
    virtual void readXml (const juce::XmlElement& element);
    virtual juce::String getTypeName() const { return "loop"; }

    void addMarker (Marker* marker);
    /** A marker of the loop's own, snapping through the loop, at the clamped position. */
    Marker* createMarkerAt (double position);
    void removeMarker (Marker* marker);

    /** A region of the loop's own, with the loop as its part. */
    Region* createRegion (double start, double length);
    void addRegion (Region* region);
    void removeRegion (Region* region);

    int getNumMarkers() const noexcept { return markers.size(); }
    Marker* getMarker (int index) const noexcept { return markers[index]; }
    int getNumRegions() const noexcept { return regions.size(); }
    Region* getRegion (int index) const noexcept { return regions[index]; }

    void addLoopListener (Listener* l) { loopListeners.addIfNotAlreadyThere (l); }
    void removeLoopListener (Listener* l) { loopListeners.removeAllInstancesOf (l); }

    /** Tells the loop listeners, last registered first. */
    void broadcastRange (double start, double end, juce::Component* sender);
    void broadcastPosition (double position, juce::Component* sender);
    void broadcastMarkerReleased (Marker* marker, const juce::MouseEvent& e);
    const juce::Array<Listener*>& getLoopListeners() const noexcept { return loopListeners; }

    /** The editor showing the loop now, set and cleared by that editor; null without one. */
    void setEditor (juce::Component* editorShowingLoop) { editor = editorShowingLoop; }
    juce::Component* getEditor() const noexcept { return editor.getComponent(); }

private:
    juce::WeakReference<Part> lengthSource;
    juce::Array<Region*> regions;
    juce::Array<Marker*> markers;
    juce::Array<Listener*> loopListeners;
    juce::OwnedArray<Marker> ownMarkers;
    juce::OwnedArray<Region> ownRegions;
    juce::Component::SafePointer<juce::Component> editor;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Loop)
    JUCE_DECLARE_NON_COPYABLE (Loop)
};

} // namespace pallvenor
