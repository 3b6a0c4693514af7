#pragma once

#include "JuceHeader.h"
#include "modulation/Marker.h"
#include "object/XmlAbleList.h"

namespace pallvenor
{
class AutomationLoop;

/** The shape of the segment that starts at a node; the numbers are the stored ones. */
enum class NodeShape : int
{
    linear = 0,
    exponential = 1,
    flex = 2,
    sine = 3
};

/** A point of an automation curve: a marker whose position is a fraction of its loop's length,
    with a value in 0..1 and the shape of the segment that runs from it to the next node. Tables
    and envelopes output 1 - value (editors draw value 1 at the top). Message thread. */
class AutomationNode : public Marker,
                       public XmlAbleListItem
{
public:
    PALLVENOR_XMLABLE_TYPE (typekey::AutomationNode)

    explicit AutomationNode (AutomationLoop* owningLoop);
    ~AutomationNode() override;

    /** The node's value (not its position, which getPosition() answers). */
    double getValue() const noexcept { return value.getValue(); }
    /** Clamped to 0..1; answers false when that changes nothing. Not undoable. */
    bool setValue (float newValue);

    double getCurve() const noexcept { return curve.getValue(); }
    /** Limited to the curve's range, not undoable. */
    void setCurve (double newCurve);

    NodeShape getMode() const noexcept { return mode; }
    void setMode (NodeShape newMode);

    void setFixed (bool shouldBeFixed = true) noexcept { fixed = shouldBeFixed; }
    bool isFixed() const noexcept { return fixed; }

    /** The stored range of the position (a value map pins its end nodes with it). */
    void setPositionRange (double minimum, double maximum);

    bool isSelected() const;
    AutomationNode* getPrevious() const;
    AutomationNode* getNext() const;
    /** The next node's value, or this node's own for the last one. */
    float getNextValue() const;
    /** The next node's position, or 1 for the last one. */
    double getNextPosition() const;

    /** The segment's shape at x (clamped to 0..1), running from 0 at 0 to 1 at 1. rising: the
        segment goes to a higher value. Real-time safe. */
    double shape (double x, bool rising) const noexcept;

    SimpleParameter& getValueParameter() noexcept { return value; }
    SimpleParameter& getCurveParameter() noexcept { return curve; }
    AutomationLoop* getLoop() const;

    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    /** Malformed numbers keep the defaults, positions land inside the stored range, an unknown
        shape keeps the current one. */
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

    void ownerListChanged (List* newOwner) override;

private:
    SimpleParameter curve { "curve", 0.01, 0.99, 0.5 };
    SimpleParameter value { "value", 0.0, 1.0, 0.0 };
    NodeShape mode = NodeShape::flex;
    bool fixed = false;
    juce::WeakReference<AutomationLoop> loop;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AutomationNode)
};

/** Told about edits of an automation loop. */
class AutomationLoopListener
{
public:
    virtual ~AutomationLoopListener() = default;
    virtual void loopChanged() {}
    /** The node was clicked without being dragged. */
    virtual void nodeMenu (AutomationNode*, const juce::MouseEvent&) {}
    /** A drag of the node was committed. */
    virtual void nodeDragged (AutomationNode*) {}
    virtual void loopHook() {}
};

/** An editable curve: a sequence that owns its nodes in position order and renders them into
    tables. Edits run on the message thread; renderTable() takes no lock and allocates nothing. */
class AutomationLoop : public juce::AsyncUpdater,
                       public virtual Sequence,
                       public XmlAbleList<AutomationNode>,
                       public juce::ChangeListener
{
public:
    PALLVENOR_XMLABLE_TYPE (typekey::AutomationLoop)

    /** The most nodes a read makes when the loop sets no limit of its own. */
    static constexpr int maxNodesRead = 1024;
    /** The longest loop, in beats, that a read accepts. */
    static constexpr double maxLength = 1.0e6;

    AutomationLoop();
    ~AutomationLoop() override;

    /** Tells every listener, last registered first, that the loop changed. */
    void handleAsyncUpdate() override;

    /** A segment editor for the node (owned by the caller), from the maker the editor floor
        installs; null without one. */
    virtual juce::Component* createSegmentEditor (AutomationNode* node);
    using SegmentEditorMaker = juce::Component* (*) (AutomationLoop&, AutomationNode&);
    static void setSegmentEditorMaker (SegmentEditorMaker maker) noexcept;

    double getLength() const override { return length; }
    /** Lengths that are not finite and positive are ignored; longer ones are limited. */
    void setLength (double beats);

    /** Adds a node at the clamped position, undoably in a transaction "add node" with a history.
        Nothing, and no transaction, once the node limit is reached. */
    AutomationNode* addNode (float value, double position, bool snap, juce::UndoManager* history);

    /** Writes 1 - the curve into table[0..size-1] segment by segment; entries no segment reaches
        keep their contents. Nodes outside 0..1 never write outside the table, and a pair out of
        order (during a drag) is skipped. Real-time safe. */
    void renderTable (double* table, int size) const noexcept;

    /** Grows the loop, when its nodes span more than it, so that they fit with room to spare. */
    void fitLengthToNodes();

    /** Stable sort by position; sends the list's change message. */
    void sortNodes();
    bool isSorted() const noexcept;

    int getNumNodes() const noexcept { return items.size(); }
    AutomationNode* getNode (int index) const noexcept;

    void setNodeLimit (int limit) noexcept { nodeLimit = juce::jmax (0, limit); }
    int getNodeLimit() const noexcept { return nodeLimit; }

    void addLoopListener (AutomationLoopListener* l) { listeners.addIfNotAlreadyThere (l); }
    void removeLoopListener (AutomationLoopListener* l) { listeners.removeAllInstancesOf (l); }
    const juce::Array<AutomationLoopListener*>& getLoopListeners() const noexcept { return listeners; }

    juce::SelectedItemSet<AutomationNode*>& getNodeSelection() noexcept { return nodeSelection; }

    bool rippleHorizontal = false, rippleVertical = false, growable = true;
    int handleMargin = 16;

    //==============================================================================
    AutomationNode* createItem (const juce::XmlElement* xml) override;
    bool acceptsItem (ListItem* item) const override;
    void insertItem (ListItem* item, int index) override;
    void removeItem (ListItem* item) override;
    int getMaxNumItemsRead() const override { return nodeLimit > 0 ? nodeLimit : maxNodesRead; }

    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    /** Replaces every node by those stored (through the trash with a history). */
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

protected:
    /** Whether a stored child is one of this loop's nodes. */
    virtual bool isNodeElement (const juce::XmlElement& child) const;

private:
    int nodeLimit = 0;
    juce::Array<AutomationLoopListener*> listeners;
    double length = 100.0;
    juce::SelectedItemSet<AutomationNode*> nodeSelection;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AutomationLoop)
    JUCE_DECLARE_NON_COPYABLE (AutomationLoop)
};

} // namespace pallvenor
