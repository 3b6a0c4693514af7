#pragma once

#include "JuceHeader.h"
#include "modulation/AutomationLoop.h"
#include "timeline/LoopSegmentGUI.h"

namespace pallvenor
{
class AutomationLoopGUI;

/** One node of an automation loop: a dot dragged in both directions with its selected fellows,
    removed by a double-click. Message thread. */
class AutomationNodeGUI : public juce::Component,
                          public juce::ChangeListener
{
public:
    explicit AutomationNodeGUI (AutomationNode* node);
    ~AutomationNodeGUI() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** Centres the dot on the node's position and value across the parent. */
    void place();

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void parentHierarchyChanged() override {}
    void parentSizeChanged() override {}

    AutomationNode* getNode() const { return node.get(); }

    /** What a move changed. */
    struct Moved
    {
        bool value = false, position = false;
    };

    /** The node's state at the start of a drag, kept by every node editor of the loop editor. */
    void beginGesture();
    /** Moves the node by fractions of the editor from where the gesture began. */
    Moved moveBy (double dx, double dy, bool snap);
    /** Records what the gesture changed of the node, in the current transaction. */
    void commitGesture (juce::UndoManager* history);

private:
    AutomationLoopGUI* getLoopEditor() const;

    juce::WeakReference<AutomationNode> node;
    bool selectResult = false;
    float startValue = 0.0f;
    double startPosition = 0.0;
    bool gestureOpen = false;

    JUCE_DECLARE_NON_COPYABLE (AutomationNodeGUI)
};

/** The editor of an automation loop's node curve: one dot and one segment editor per node; a
    double-click adds a node, a lasso selects nodes, the selection is dragged together. The
    selection belongs to the loop, so every editor of a loop shares it. Message thread. */
class AutomationLoopGUI : public juce::AsyncUpdater,
                          public juce::Component,
                          public juce::ChangeListener,
                          public juce::LassoSource<AutomationNode*>
{
public:
    explicit AutomationLoopGUI (AutomationLoop* loop);
    ~AutomationLoopGUI() override;

    void handleAsyncUpdate() override { relayout(); }
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The loop's segment editor for the node (a LoopSegmentGUI when the loop offers none). */
    virtual LoopSegmentGUI* createSegmentEditor (AutomationNode* node);

    void rebuild();
    void relayout();

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override { relayout(); }
    void childBoundsChanged (juce::Component*) override {}

    void findLassoItemsInArea (juce::Array<AutomationNode*>& results, const juce::Rectangle<int>& area) override;
    juce::SelectedItemSet<AutomationNode*>& getLassoSelection() override;

    AutomationLoop* getLoop() const { return loop.get(); }
    int getNumNodeEditors() const noexcept { return nodeEditors.size(); }
    AutomationNodeGUI* getNodeEditor (int index) const noexcept { return nodeEditors[index]; }
    AutomationNodeGUI* getNodeEditorFor (const AutomationNode* node) const noexcept;
    int getNumSegmentEditors() const noexcept { return segmentEditors.size(); }
    LoopSegmentGUI* getSegmentEditor (int index) const noexcept { return segmentEditors[index]; }
    int indexOfSegmentEditor (const LoopSegmentGUI* editor) const noexcept { return segmentEditors.indexOf (editor); }
    int indexOfNodeEditor (const AutomationNodeGUI* editor) const noexcept { return nodeEditors.indexOf (editor); }

    /** The node size of the loop, 16 pixels without one. */
    int getNodeSize() const noexcept;

private:
    juce::WeakReference<AutomationLoop> loop;
    juce::LassoComponent<AutomationNode*> lasso;
    bool lassoActive = false;
    juce::OwnedArray<AutomationNodeGUI> nodeEditors;
    juce::OwnedArray<LoopSegmentGUI> segmentEditors;
    juce::Array<AutomationNode*> shownNodes;
    juce::SelectedItemSet<AutomationNode*> noSelection;

    JUCE_DECLARE_NON_COPYABLE (AutomationLoopGUI)
};

/** Makes the automation loops answer LoopSegmentGUIs for their nodes. */
void installTimelineEditors();

} // namespace pallvenor
