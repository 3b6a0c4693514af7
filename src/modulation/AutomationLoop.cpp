/*
 * Keeps an editable curve as nodes in position order and turns it into tables of 1 - value.
 * Editing a node sends a change message; the loop listens to the nodes in its list, sorts them
 * again if they ended up out of order, and calls its listeners. Inserting or removing a node asks
 * for an asynchronous update instead, so a burst of such changes can end in one call. The loop's
 * selection holds plain pointers, so nodes are deselected whenever they leave the loop or die. A
 * node's own shape() and the loop's table rendering share one set of segment formulas, so both
 * give the same curve.
 */
#include "modulation/AutomationLoop.h"

#include "object/StoredNumbers.h"
#include "parameters/ParameterText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pallvenor
{
namespace
{
// Answers nothing for a missing attribute, so each caller picks its own fallback: 0 for "minpos"
// but 1 for "maxpos", for example.
std::optional<double> readFinite (const juce::XmlElement& element, const char* attribute)
{
    if (! element.hasAttribute (attribute))
        return std::nullopt;

    return parametertext::readNumber (element.getStringAttribute (attribute));
}

// Shared by all loops. While it is null, createSegmentEditor() answers null.
AutomationLoop::SegmentEditorMaker segmentEditorMaker = nullptr;

// The list holds nodes only, never null; a reference cast says so to the optimiser as well.
AutomationNode& nodeOf (ListItem* item) noexcept
{
    return static_cast<AutomationNode&> (*item);
}
} // namespace

//==============================================================================
AutomationNode::AutomationNode (AutomationLoop* owningLoop) : Marker (owningLoop), loop (owningLoop)
{
}

AutomationNode::~AutomationNode()
{
    // Weak references to the node turn null before any part of it is torn down.
    masterReference.clear();

    if (auto* l = loop.get())
        l->getNodeSelection().deselect (this);

    // the loop must still see a whole node while it lets go of it
    leaveOwnerList();
}

bool AutomationNode::setValue (float newValue)
{
    // NaN has to be refused before the clamp, whose comparisons would let it through.
    if (! std::isfinite (newValue))
        return false;

    // With the value at 0.4, setting 1.5 stores 1 and answers true; setting 2 afterwards clamps to
    // 1 again, changes nothing and answers false.
    const double v = juce::jlimit (0.0, 1.0, (double) newValue);

    if (v == value.getValue())
        return false;

    value.setValue (v);
    sendChangeMessage();
    return true;
}

void AutomationNode::setCurve (double newCurve)
{
    // The loop does not listen to the curve parameter, only to the node and its value parameter,
    // so the node's own message is what tells the loop about a new curve.
    curve.setValue (newCurve);
    sendChangeMessage();
}

void AutomationNode::setMode (NodeShape newMode)
{
    if (newMode != mode)
    {
        mode = newMode;
        sendChangeMessage();
    }
}

void AutomationNode::setPositionRange (double minimum, double maximum)
{
    setMinimum (minimum);
    setMaximum (maximum);
}

AutomationLoop* AutomationNode::getLoop() const
{
    return loop.get();
}

bool AutomationNode::isSelected() const
{
    auto* l = loop.get();
    return l != nullptr && l->getNodeSelection().isSelected (const_cast<AutomationNode*> (this));
}

AutomationNode* AutomationNode::getPrevious() const
{
    auto* l = loop.get();

    // A node keeps its loop reference while it sits in another list, such as the trash, where it
    // has no neighbours in the loop.
    if (l == nullptr || getOwnerList() != l)
        return nullptr;

    // For the first node this asks for index -1, which getNode() answers with null.
    return l->getNode (l->indexOf (const_cast<AutomationNode*> (this)) - 1);
}

AutomationNode* AutomationNode::getNext() const
{
    auto* l = loop.get();

    if (l == nullptr || getOwnerList() != l)
        return nullptr;

    const int index = l->indexOf (const_cast<AutomationNode*> (this));
    // The check matters here: an index of -1 for a node not found would become 0 and wrongly
    // answer the first node.
    return index >= 0 ? l->getNode (index + 1) : nullptr;
}

float AutomationNode::getNextValue() const
{
    auto* next = getNext();
    return (float) (next != nullptr ? next->getValue() : getValue());
}

double AutomationNode::getNextPosition() const
{
    auto* next = getNext();
    return next != nullptr ? next->getPosition() : 1.0;
}

namespace
{
/** The segment shapes, with the node's mode and curve read once per segment. */
inline double shapeOf (NodeShape mode, double c, double x, bool rising) noexcept
{
    // Written as a negated comparison so that NaN also ends up as 0.
    if (! (x > 0.0))
        x = 0.0;
    else if (x > 1.0)
        x = 1.0;

    switch (mode)
    {
        case NodeShape::linear:
            return x;
        case NodeShape::exponential:
            // The two forms mirror each other in time. Halfway, rising gives 2 - sqrt(2), about
            // 0.586, and falling about 0.414; going from 0 to 1 or from 1 to 0, the value is
            // therefore about 0.586 at the midpoint both ways.
            return rising ? 1.0 - (std::exp2 (1.0 - x) - 1.0) : std::exp2 (x) - 1.0;
        case NodeShape::flex:
            // The curve c is the height at the midpoint: x = 0.5 and c = 0.25 give 0.5 / (-3 *
            // -0.5 + 0.5) = 0.25. At c = 0.5 the line is straight. c must stay off 0 and 1, where
            // the formula divides by zero or degenerates; the parameter's range of 0.01 to 0.99
            // sees to that.
            return x / ((1.0 - 1.0 / c) * (x - 1.0) + x);
        case NodeShape::sine:
            return (std::cos (x * juce::MathConstants<double>::pi - juce::MathConstants<double>::pi) + 1.0) * 0.5;
    }

    return 0.0;
}
} // namespace

double AutomationNode::shape (double x, bool rising) const noexcept
{
    return shapeOf (mode, curve.getValue(), x, rising);
}

void AutomationNode::writeXmlContent (juce::XmlElement& element, int) const
{
    element.setAttribute ("id", getIdText());
    setStoredNumber (element, "minpos", SimpleParameter::getMinimum());
    setStoredNumber (element, "maxpos", SimpleParameter::getMaximum());
    setStoredNumber (element, "pos", getPosition());
    setStoredNumber (element, "value", getValue());
    element.setAttribute ("fixed", fixed ? 1 : 0);
    setStoredNumber (element, "curve", getCurve());
    // Stored as the enum's number, so renumbering NodeShape would change the shapes of saved
    // curves.
    element.setAttribute ("mode", (int) mode);
}

void AutomationNode::readXmlContent (const juce::XmlElement& element, int, juce::UndoManager*)
{
    juce::Uuid storedId;

    // A missing or unreadable id leaves the node with the id it already has.
    if (parseIdText (element.getStringAttribute ("id"), storedId))
        setId (storedId);

    setSnapping (false);

    // a missing end of the range means the whole loop: files without it keep their positions
    double lo = readFinite (element, "minpos").value_or (0.0);
    double hi = readFinite (element, "maxpos").value_or (1.0);
    lo = juce::jlimit (0.0, 1.0, lo);
    hi = juce::jlimit (0.0, 1.0, hi);

    // A crossed range, such as 0.8 to 0.3, is dropped for the whole loop rather than swapped.
    if (lo > hi)
    {
        lo = 0.0;
        hi = 1.0;
    }

    setPositionRange (lo, hi);
    setPosition (readFinite (element, "pos").value_or (0.0), true);

    // a position stored before the range was narrowed still has to land inside it
    if (getPosition() < lo || getPosition() > hi)
        Parameter::setValue (juce::jlimit (lo, hi, getPosition()));

    setValue ((float) readFinite (element, "value").value_or (0.0));
    fixed = element.getIntAttribute ("fixed", 0) != 0;
    curve.setValue (readFinite (element, "curve").value_or (0.0));

    if (element.hasAttribute ("mode"))
    {
        const int stored = element.getIntAttribute ("mode");

        // Compared as an integer before the cast, so a number outside 0 to 3 never becomes a mode.
        if (stored >= (int) NodeShape::linear && stored <= (int) NodeShape::sine && (NodeShape) stored != mode)
            mode = (NodeShape) stored;
    }

    sendChangeMessage();
}

void AutomationNode::ownerListChanged (List* newOwner)
{
    // Covers a node that lives on outside its loop, for instance in the trash: it must not stay
    // selected there.
    if (auto* l = loop.get(); l != nullptr && newOwner != l)
        l->getNodeSelection().deselect (this);
}

//==============================================================================
AutomationLoop::AutomationLoop() = default;

AutomationLoop::~AutomationLoop()
{
    // Cleared first, so that nodes destroyed later with the base list find no loop and leave the
    // selection, by then already gone, alone.
    masterReference.clear();
    cancelPendingUpdate();

    for (auto* item : items)
    {
        if (auto* node = dynamic_cast<AutomationNode*> (item))
        {
            // Has to be done here: once this destructor has finished, the base class can no longer
            // reach this class's removeItem().
            node->removeChangeListener (this);
            node->getValueParameter().removeChangeListener (this);
        }
    }

    nodeSelection.deselectAll();
}

void AutomationLoop::handleAsyncUpdate()
{
    // Runs backwards so that a listener may remove itself during the call. If several go at once,
    // the index can lie past the end, where the array answers null.
    for (int i = listeners.size(); --i >= 0;)
        if (auto* l = listeners[i])
            l->loopChanged();
}

juce::Component* AutomationLoop::createSegmentEditor (AutomationNode* node)
{
    return segmentEditorMaker != nullptr && node != nullptr ? segmentEditorMaker (*this, *node) : nullptr;
}

void AutomationLoop::setSegmentEditorMaker (SegmentEditorMaker maker) noexcept
{
    segmentEditorMaker = maker;
}

void AutomationLoop::setLength (double beats)
{
    // Nodes are not moved. Their positions are fractions, so going from 4 to 8 beats takes a node
    // at 0.5 from beat 2 to beat 4.
    if (std::isfinite (beats) && beats > 0.0)
        length = juce::jmin (beats, maxLength);
}

AutomationNode* AutomationLoop::getNode (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, items.size()) ? &nodeOf (items.getUnchecked (index)) : nullptr;
}

AutomationNode* AutomationLoop::addNode (float value, double position, bool snap, juce::UndoManager* history)
{
    // A limit of 0 means no limit.
    if (nodeLimit > 0 && items.size() >= nodeLimit)
        return nullptr;

    auto* node = createItem (nullptr);
    node->setSnapping (snap);
    // The position must be set before the node joins the list, because insertItem() files it by
    // position and ignores the index.
    node->setPosition ((float) position, true);
    node->setValue (value);

    if (history != nullptr)
        history->beginNewTransaction ("add node");

    // Until the list takes the node, this method owns it and must delete it on failure.
    if (! node->moveToList (this, -1, history) || node->getOwnerList() != this)
    {
        delete node;
        return nullptr;
    }

    return node;
}

void AutomationLoop::renderTable (double* table, int size) const noexcept
{
    if (table == nullptr || size <= 0)
        return;

    const double n = (double) size;
    // positions this far out only come from damaged data; bounded so the indices stay integers
    constexpr double farOut = 1.0e6;

    for (int i = 0; i + 1 < items.size(); ++i)
    {
        const auto& a = nodeOf (items.getUnchecked (i));
        const auto& b = nodeOf (items.getUnchecked (i + 1));
        const double pa = a.getPosition(), pb = b.getPosition();

        if (! std::isfinite (pa) || ! std::isfinite (pb) || pb < pa)
            continue;

        // With 100 entries, nodes at 0.25 and 0.75 give start 25 and end 75. Entries 25 to 74 are
        // written; 75 belongs to the next segment.
        const auto start = (std::int64_t) (n * juce::jlimit (-farOut, farOut, pa));
        const auto end = (std::int64_t) (n * juce::jlimit (-farOut, farOut, pb));
        const std::int64_t span = end - start;

        if (span <= 0)
            continue;

        const double va = a.getValue(), vb = b.getValue();
        const bool rising = vb > va;
        const double c = a.getCurve();
        // Clips to the table without bending the curve: a start of -25 makes k begin at 25, which
        // writes table[0] with the shape already 25 steps in.
        const std::int64_t first = juce::jmax ((std::int64_t) 0, -start);
        const std::int64_t last = juce::jmin (span, (std::int64_t) size - start);

        // one loop per shape, so the shape is not chosen again for every entry; k / span stays in 0..1
        const auto fill = [&] (auto&& shapeAt)
        {
            for (std::int64_t k = first; k < last; ++k)
                table[start + k] = 1.0 - (va + shapeAt ((double) k / (double) span) * (vb - va));
        };

        // The fixed arguments are ones the shape ignores: only flex reads the curve and only
        // exponential reads the direction.
        switch (a.getMode())
        {
            case NodeShape::linear:      fill ([] (double x) { return shapeOf (NodeShape::linear, 0.5, x, false); }); break;
            case NodeShape::exponential: fill ([rising] (double x) { return shapeOf (NodeShape::exponential, 0.5, x, rising); }); break;
            case NodeShape::flex:        fill ([c] (double x) { return shapeOf (NodeShape::flex, c, x, false); }); break;
            case NodeShape::sine:        fill ([] (double x) { return shapeOf (NodeShape::sine, 0.5, x, false); }); break;
        }
    }
}

void AutomationLoop::fitLengthToNodes()
{
    auto* firstNode = getNode (0);
    auto* lastNode = getNode (items.size() - 1);

    if (firstNode == nullptr || lastNode == nullptr)
        return;

    // Read before any node moves, since the loop below shifts the first node too.
    const double p0 = firstNode->getPosition();
    const double p1 = lastNode->getPosition();
    const double L = length;
    // Growth starts once the nodes span more than 1/1.2, about 83 percent, of the loop. Nodes at 0
    // and 1 in 100 beats give a length of 120.
    const float d = (float) ((p1 - p0) * 1.2 * L);
    const double e = juce::jmax ((double) d, 0.1);

    if (! (L < e) || ! std::isfinite (e))
        return;

    length = juce::jmin (e, maxLength);

    for (auto* item : items)
    {
        auto& node = nodeOf (item);
        // Keeps the distances in beats while the first node moves to 0: after growing from 100 to
        // 120 beats, a node at 1 lands at 100 / 120, about 0.833, still beat 100.
        node.setPosition ((node.getPosition() - p0) * L / length, false);
        node.sendChangeMessage();
    }
}

bool AutomationLoop::isSorted() const noexcept
{
    // Nodes at equal positions count as sorted.
    for (int i = 0; i + 1 < items.size(); ++i)
        if (nodeOf (items.getUnchecked (i + 1)).getPosition() < nodeOf (items.getUnchecked (i)).getPosition())
            return false;

    return true;
}

void AutomationLoop::sortNodes()
{
    {
        const juce::ScopedLock sl (getLock());
        // Stable, so nodes sharing a position keep their order and a vertical step in the curve is
        // not turned round.
        std::stable_sort (items.begin(), items.end(), [] (ListItem* x, ListItem* y)
                          { return nodeOf (x).getPosition() < nodeOf (y).getPosition(); });
    }

    sendChangeMessage();
}

AutomationNode* AutomationLoop::createItem (const juce::XmlElement*)
{
    return new AutomationNode (this);
}

bool AutomationLoop::acceptsItem (ListItem* item) const
{
    return dynamic_cast<AutomationNode*> (item) != nullptr;
}

void AutomationLoop::insertItem (ListItem* item, int)
{
    auto* node = dynamic_cast<AutomationNode*> (item);

    if (node == nullptr || items.contains (item))
        return;

    node->addChangeListener (this);
    node->getValueParameter().addChangeListener (this);

    // after every node at the same position: a new node at an existing position follows it
    const auto at = std::upper_bound (items.begin(), items.end(), node->getPosition(), [] (double p, ListItem* other)
                                      { return p < nodeOf (other).getPosition(); });

    XmlAbleList<AutomationNode>::insertItem (item, (int) (at - items.begin()));
    triggerAsyncUpdate();
}

void AutomationLoop::removeItem (ListItem* item)
{
    if (auto* node = dynamic_cast<AutomationNode*> (item))
    {
        // Undoes what insertItem() set up, so a node in the trash no longer reports to this loop.
        node->removeChangeListener (this);
        node->getValueParameter().removeChangeListener (this);
        nodeSelection.deselect (node);
    }

    XmlAbleList<AutomationNode>::removeItem (item);
    triggerAsyncUpdate();
}

void AutomationLoop::writeXmlContent (juce::XmlElement& element, int mode) const
{
    setStoredNumber (element, "length", length);
    XmlAbleList<AutomationNode>::writeXmlContent (element, mode);
}

bool AutomationLoop::isNodeElement (const juce::XmlElement& child) const
{
    return child.getTagName() == AutomationNode::getStaticXmlTypeName();
}

void AutomationLoop::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    if (const auto stored = readFinite (element, "length"))
        setLength (*stored);

    // Done before the nodes go, as the selection would otherwise point at deleted ones.
    nodeSelection.deselectAll();
    deleteAllItems (history);

    // a history without a trash cannot take them: they go now
    if (! items.isEmpty())
        deleteAllItemsNow();

    const int limit = getMaxNumItemsRead();

    for (auto* child : element.getChildIterator())
    {
        // Counts nodes rather than children, so elements of other kinds do not use up the limit.
        if (items.size() >= limit)
            break;

        if (! child->isTextElement() && isNodeElement (*child))
            createItemFromXml (history, child, mode);
    }

    // Called directly so that listeners hear of the new content before the read returns; an update
    // already triggered by the insertions still follows.
    handleAsyncUpdate();
    sendChangeMessage();
}

void AutomationLoop::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // an undone drag or a stored edit can leave nodes out of order
    if (! isSorted())
        sortNodes();

    handleAsyncUpdate();
}

} // namespace pallvenor
