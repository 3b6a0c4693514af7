#pragma once

#include "JuceHeader.h"
#include "modulation/DrawableMap.h"

namespace pallvenor
{
/** Shows a drawable map (value 1 at the top) and lets the user draw it with the left button;
    the right button offers generated shapes. Every finished edit that changed the values is
    one undo step "change map" in the history found from the graph. Message thread. */
class VeloMapGraph : public juce::Component,
                     public juce::ChangeListener
{
public:
    /** Menu ids of the right-button menu; the shapes are the drawable map's own numbers. */
    static constexpr int flipId = 100;

    VeloMapGraph() = default;
    ~VeloMapGraph() override;

    void setMap (DrawableMap* map);
    DrawableMap* getMap() const { return map.get(); }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }

private:
    void drawLine (juce::Point<int> from, juce::Point<int> to);
    void applyMenuResult (int result);
    void recordIfChanged();

    juce::WeakReference<DrawableMap> map;
    juce::Array<double> snapshot;
    juce::Point<int> lastPosition;

    JUCE_DECLARE_NON_COPYABLE (VeloMapGraph)
};

} // namespace pallvenor
