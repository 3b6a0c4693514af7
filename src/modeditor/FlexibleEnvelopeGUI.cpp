/*
 * Draws and edits a flexible envelope as a zoomable curve beside a list of its segments, under a
 * preset bar. The curve, the list and each row listen to the model for themselves and refresh from
 * it, so edits travel through the envelope and not from one view to another. Constructors call
 * their own change callback once to take the initial state. Envelope and segments are held weakly
 * and cast back at each use, so a view that outlives its model draws no marks or fill and ignores
 * clicks.
 */
#include "modeditor/FlexibleEnvelopeGUI.h"

#include "editor/PresetListGUI.h"
#include "modulation/FlexibleEnvelope.h"
#include "timeline/ZoomerViewPort.h"
#include "ui/SimpleStrecher.h"
#include "ui/TarvilLook.h"

#include <cmath>

namespace pallvenor
{
namespace
{
// Shared by the marks on the curve and the fill of a selected row.
const juce::Colour accent { 0xff6c96c4 };

/** x of a node across width: truncated, and bounded so that a damaged position cannot overflow. */
int nodeX (const AutomationNode& node, int width)
{
    const double p = node.getPosition();
    // A width of 300 and a position of 0.335 give pixel 100; a NaN or infinite position gives 0.
    // The limit comes before the cast because casting a double beyond the range of int is
    // undefined.
    return std::isfinite (p) ? (int) juce::jlimit (-1.0e6, 1.0e6, (double) width * p) : 0;
}
} // namespace

//==============================================================================
FlexibleEnvelopeGUI::FlexibleEnvelopeGUI (FlexibleEnvelope& e)
    : nodeEditor (&e.getLoop()),
      ruler (e.getLoop()),
      envelope (&e)
{
    addAndMakeVisible (nodeEditor);
    addAndMakeVisible (ruler);
    e.addChangeListener (this);
    changeListenerCallback (&e);
}

FlexibleEnvelopeGUI::~FlexibleEnvelopeGUI()
{
    if (auto* e = envelope.get())
        e->removeChangeListener (this);
}

FlexibleEnvelope* FlexibleEnvelopeGUI::getEnvelope() const
{
    return dynamic_cast<FlexibleEnvelope*> (envelope.get());
}

void FlexibleEnvelopeGUI::resized()
{
    const int w = getWidth(), h = getHeight();
    // The ruler keeps its 10 pixels and the node editor takes the rest: a height of 50 gives 40
    // and 10, one below 10 leaves the node editor empty.
    nodeEditor.setBounds (0, 0, w, juce::jmax (0, h - rulerHeight));
    ruler.setBounds (0, nodeEditor.getBottom(), w, rulerHeight);
}

void FlexibleEnvelopeGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // the maxima set themselves again after any change, each telling the zoomer
    if (zoomed.getMaxZoomX() != maxZoomX)
    {
        zoomed.setMaxZoomX (maxZoomX);
        zoomed.sendChangeMessage();
    }

    if (zoomed.getMaxZoomY() != maxZoomY)
    {
        zoomed.setMaxZoomY (maxZoomY);
        zoomed.sendChangeMessage();
    }

    // The sustain and release marks are painted by this component from the segments' state, so a
    // change to the envelope has to redraw it.
    repaint();
}

void FlexibleEnvelopeGUI::paintOverChildren (juce::Graphics& g)
{
    auto* e = getEnvelope();

    if (e == nullptr)
        return;

    // The first segment carrying each flag wins. One segment may fill several roles, so these
    // pointers can be equal.
    FlexibleEnvelopeSegment *s = nullptr, *end = nullptr, *r = nullptr;

    for (int i = 0; i < e->getNumSegments(); ++i)
        if (auto* segment = e->getSegment (i))
        {
            if (s == nullptr && segment->isSustainStart())
                s = segment;
            if (end == nullptr && segment->isSustainEnd())
                end = segment;
            if (r == nullptr && segment->isRelease())
                r = segment;
        }

    const int w = getWidth();
    const int h = nodeEditor.getHeight();
    const auto veil = accent.withAlpha (0.5f);

    // A region needs two different segments. With a width of 200 and positions 0.25 and 0.75 it
    // covers x from 50 up to 150; the min and max keep the rectangle valid if the end lies left of
    // the start.
    if (s != nullptr && end != nullptr && s != end)
    {
        const int xs = nodeX (*s, w), xe = nodeX (*end, w);
        g.setColour (veil);
        g.fillRect (juce::Rectangle<int>::leftTopRightBottom (juce::jmin (xs, xe), 0, juce::jmax (xs, xe), h));

        // With aligned edges a one pixel line marks the level held through the sustain: value 0.25
        // in a height of 80 is drawn at y 20. It starts at xs with width xe - xs, hence the check
        // on their order.
        if (e->alignSustainEdges && xe > xs)
        {
            const double v = juce::jlimit (0.0, 1.0, s->getValue());
            g.fillRect (xs, (int) ((double) h * v), xe - xs, 1);
        }
    }

    // Set again because the block above, which also sets it, may have been skipped.
    g.setColour (veil);

    for (auto* mark : { s, end })
        if (mark != nullptr && h > 0)
            g.fillRect (nodeX (*mark, w), 0, 1, h);

    if (r != nullptr)
    {
        const int xr = nodeX (*r, w);

        // A release node at the right edge leaves nothing to fade over. Otherwise the tint runs
        // from half opaque at the node to transparent at the edge.
        if (xr < w)
        {
            g.setGradientFill (juce::ColourGradient (veil, (float) xr, 0.0f, accent.withAlpha (0.0f), (float) w, 0.0f, false));
            g.fillRect (juce::Rectangle<int>::leftTopRightBottom (xr, 0, w, h));
        }
    }
}

//==============================================================================
SegmentModulationsGUI::SegmentModulationsGUI (FlexibleEnvelopeSegment& s)
    : timeSlider (&s.getTime()),
      volumeSlider (&s.getVol()),
      nameLabel (s),
      segment (&s),
      envelope (s.getEnvelope())
{
    for (juce::Component* c : { (juce::Component*) &nameLabel, (juce::Component*) &timeSlider, (juce::Component*) &clockButton,
                                (juce::Component*) &volumeSlider, (juce::Component*) &volumeButton })
        addAndMakeVisible (c);

    // a press on the name selects the row as a press beside it would
    nameLabel.addMouseListener (this, false);
    // A click must not flip the button itself: buttonClicked() changes the segment's flag, and
    // changeListenerCallback() sets the button from it.
    clockButton.setClickingTogglesState (false);
    volumeButton.setClickingTogglesState (false);
    clockButton.addListener (this);
    volumeButton.addListener (this);

    // The selection belongs to the envelope's loop, not to the segment, so the row listens to
    // both: one for its fill, the other for its buttons.
    if (auto* e = s.getEnvelope())
        e->getLoop().getNodeSelection().addChangeListener (this);

    s.addChangeListener (this);
    changeListenerCallback (nullptr);
}

SegmentModulationsGUI::~SegmentModulationsGUI()
{
    clockButton.removeListener (this);
    volumeButton.removeListener (this);
    nameLabel.removeMouseListener (this);

    // The envelope and the segment may go independently, so each is checked before its listener is
    // removed.
    if (auto* e = dynamic_cast<FlexibleEnvelope*> (envelope.get()))
        e->getLoop().getNodeSelection().removeChangeListener (this);

    if (auto* s = getSegment())
        s->removeChangeListener (this);
}

FlexibleEnvelopeSegment* SegmentModulationsGUI::getSegment() const
{
    return dynamic_cast<FlexibleEnvelopeSegment*> (segment.get());
}

void SegmentModulationsGUI::resized()
{
    const int h = getHeight(), w = getWidth();
    // Two square buttons are set aside and the rest is split into sevenths: 3 for the name, 2 for
    // each slider. At 340 by 20 a unit is 42, giving 126, 84, 20 and 84; the last button takes the
    // remaining 26, including what the division dropped.
    const int u = juce::jmax (0, (w - 2 * h) / 7);
    int x = 0;

    const auto place = [&] (juce::Component& c, int width)
    {
        c.setBounds (x, 0, width, h);
        x += width;
    };

    place (nameLabel, 3 * u);
    place (timeSlider, 2 * u);
    place (clockButton, h);
    place (volumeSlider, 2 * u);
    place (volumeButton, juce::jmax (0, w - x));
}

void SegmentModulationsGUI::buttonClicked (juce::Button* button)
{
    auto* s = getSegment();

    if (s == nullptr)
        return;

    if (button == &clockButton)
        s->setTimeInMacro (! s->isTimeInMacro());
    else if (button == &volumeButton)
        s->setVolumeInMacro (! s->isVolumeInMacro());
}

void SegmentModulationsGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (auto* s = getSegment())
    {
        // Sent without notification, as a notified toggle would reach buttonClicked() and flip the
        // segment's flag again.
        clockButton.setToggleState (s->isTimeInMacro(), juce::dontSendNotification);
        volumeButton.setToggleState (s->isVolumeInMacro(), juce::dontSendNotification);
        clockButton.buttonStateChanged();
        volumeButton.buttonStateChanged();
        repaint();
    }
}

void SegmentModulationsGUI::paint (juce::Graphics& g)
{
    auto* s = getSegment();
    auto* e = dynamic_cast<FlexibleEnvelope*> (envelope.get());

    if (s == nullptr || e == nullptr || ! e->getLoop().getNodeSelection().isSelected (s))
        return;

    g.fillAll (accent);
}

//==============================================================================
int EnvelopeSegmentModulationsGUI::Rows::getNumRows()
{
    return owner.shown.size();
}

juce::Component* EnvelopeSegmentModulationsGUI::Rows::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // An index out of range yields an empty reference, so a row the list asks for too late gets no
    // component.
    auto* s = dynamic_cast<FlexibleEnvelopeSegment*> (owner.shown[row].get());

    // the list asks again on every scroll and resize: a row already showing the segment stays
    if (auto* shownRow = dynamic_cast<SegmentModulationsGUI*> (existing); shownRow != nullptr && s != nullptr
                                                                          && shownRow->getSegment() == s)
        return existing;

    // The list hands over the old component, so one that is not returned must be deleted here.
    delete existing;
    return s != nullptr ? new SegmentModulationsGUI (*s) : nullptr;
}

EnvelopeSegmentModulationsGUI::EnvelopeSegmentModulationsGUI (FlexibleEnvelope& e)
    : juce::ListBox ("segemnts", nullptr),
      envelope (&e)
{
    setModel (&rows);
    setOpaque (false);
    setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00000000));
    setRowHeight (juce::jmax (1, TarvilLook::getLineHeight()));
    e.addChangeListener (this);
    changeListenerCallback (&e);
}

EnvelopeSegmentModulationsGUI::~EnvelopeSegmentModulationsGUI()
{
    if (auto* e = envelope.get())
        e->removeChangeListener (this);

    // the rows go while the model still lives
    setModel (nullptr);
}

SegmentModulationsGUI* EnvelopeSegmentModulationsGUI::getRow (int row) const
{
    return dynamic_cast<SegmentModulationsGUI*> (getComponentForRowNumber (row));
}

void EnvelopeSegmentModulationsGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* e = dynamic_cast<FlexibleEnvelope*> (envelope.get());

    if (e == nullptr)
        return;

    juce::Array<juce::WeakReference<AutomationNode>> now;

    for (int i = 0; i < e->getNumSegments(); ++i)
        now.add (e->getSegment (i));

    // Compared by identity and order: two segments swapped count as a change, while a new value in
    // the same segment does not and leaves the rows, with any edit in progress, alone. A deleted
    // segment reads as null here and no longer matches a live one.
    bool same = now.size() == shown.size();

    for (int i = 0; same && i < now.size(); ++i)
        same = now.getReference (i).get() == shown.getReference (i).get();

    if (same)
        return;

    // Must come before updateContent(), which asks the model for its row count and components,
    // both read from this array.
    shown = now;
    updateContent();
}

//==============================================================================
FlexibleEnvelopeGUIZ::FlexibleEnvelopeGUIZ (FlexibleEnvelope& e)
    : curve (e),
      layout (std::make_unique<SimpleStrecher> (false))
{
    layout->setComponentID ("Envelope");

    auto* list = new EnvelopeSegmentModulationsGUI (e);
    auto* port = new ZoomerViewPort();
    // Kept as safe pointers, which turn null once the components are deleted, so the getters never
    // return a dangling one.
    segmentList = list;
    viewPort = port;
    layout->addRow (list, -0.2, -0.8, 120.0);
    // the curve takes what the list leaves, so a new editor gives the list its 120 pixels
    layout->addRow (port, -0.2, -0.8, -0.8, true);
    // The curve is a member of this editor, so the destructor has to take it back out of the
    // viewport.
    port->setZoomed (&curve.getZoomed());

    presetBar = std::make_unique<PresetListGUI> (e.getPresets());
    addAndMakeVisible (*presetBar);
    addAndMakeVisible (*layout);
}

FlexibleEnvelopeGUIZ::~FlexibleEnvelopeGUIZ()
{
    // the viewport lets go of the curve before either goes
    if (auto* port = viewPort.getComponent())
        port->setZoomed (nullptr);

    layout.reset();
    viewPort = nullptr;
    presetBar.reset();
}

void FlexibleEnvelopeGUIZ::resized()
{
    const int a = TarvilLook::getLineHeight();
    presetBar->setBounds (0, 0, getWidth(), a);
    // The preset bar is one text line high; an editor shorter than that gives the layout a height
    // of 0, not a negative one.
    layout->setBounds (0, presetBar->getBottom(), getWidth(), juce::jmax (0, getHeight() - presetBar->getBottom()));
}
} // namespace pallvenor
