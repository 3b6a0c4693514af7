#pragma once

#include "JuceHeader.h"
#include "modulation/AutomationLoop.h"

namespace pallvenor
{
class AutomationLoopGUI;

/** The curve from one node of an automation loop to the next, inside an AutomationLoopGUI: its
    handle bends the curve, a right click offers the shape and mirrors the loop's values. Only
    the handle takes the mouse. Message thread. */
class LoopSegmentGUI : public juce::Component,
                       public juce::ChangeListener
{
public:
    explicit LoopSegmentGUI (AutomationNode* node);
    ~LoopSegmentGUI() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** Spans the node to the next one (the last node's runs to the right edge), margin included. */
    virtual void updateBounds();

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;

    AutomationNode* getNode() const { return node.get(); }
    juce::Rectangle<int> getHandle() const noexcept { return handle; }
    /** The curve in this editor's coordinates, as painted. */
    juce::Path getCurvePath() const;
    /** The part of the curve over the columns xs (this editor's x), as paint() builds it for its
        clip: a deep zoom makes the segment far wider than what is shown. */
    juce::Path getCurvePath (juce::Range<int> xs) const;

    /** Menu ids of the shape menu. */
    enum MenuItem
    {
        linearItem = 1,
        exponentialItem,
        flexItem,
        sineItem,
        mirrorItem
    };

private:
    AutomationLoopGUI* getLoopEditor() const;
    bool isRising() const;
    void showShapeMenu();
    void mirrorValues();

    juce::WeakReference<AutomationNode> node;
    int lastMouseY = 0;
    bool selectResult = false;
    juce::Rectangle<int> handle;

    JUCE_DECLARE_NON_COPYABLE (LoopSegmentGUI)
};

} // namespace pallvenor
