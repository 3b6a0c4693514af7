/*
 * Stacks three layers over the same area: grid, analysers and graph. The analyser and graph layers
 * turn a reference selection into a list of chosen references and rebuild their children only when
 * that list differs from the one last shown. Both use the same fallback to the element's own
 * reference, so they agree on what an empty choice means. The element is held weakly, and
 * callbacks and destructors check it before they touch its broadcasters.
 */
#include "eqeditor/EQMasterGUI.h"

#include "analysis/AnalyserSettings.h"
#include "eq/EQScenes.h"
#include "eq/EQScenesChildren.h"
#include "eqeditor/EQBandGraph.h"
#include "eqeditor/EQBandGraphDotPane.h"
#include "eqeditor/GritComp.h"
#include "eqeditor/ReferenceGUI.h"
#include "frame/UIStateComponentManager.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
namespace
{
EQScenes* elementOf (EQInstance* instance)
{
    // Gives null for a null instance as well as for one of another type, so callers need a single
    // check.
    return dynamic_cast<EQScenes*> (instance);
}

/** The chosen references, or the own one when none is chosen and no row is selected. */
juce::Array<EQScenesInstanceReference*> chosenOrOwn (EQScenes& e, ReferenceSelection& selection)
{
    auto& list = e.getReferences();
    auto chosen = selection.getReferences();

    // With a row selected but nothing chosen the result stays empty, and the layer then shows no
    // curve or spectrum.
    if (chosen.isEmpty() && list.getSelection().getNumSelected() == 0)
        if (auto* own = list.getOrCreateReference (&e))
            chosen.add (own);

    return chosen;
}
} // namespace

//==============================================================================
EQGraphicEditors::EQGraphicEditors (EQScenes& e) : element (&e)
{
    setComponentID ("EQGraph");
    stateManager = std::make_unique<UIStateComponentManager> (*this);
    // Both selections are watched because chosenOrOwn depends on both: selecting a row can switch
    // the own reference off without any change to the curve choice.
    e.getReferences().getCurveSelection().addChangeListener (this);
    e.getReferences().getSelection().addChangeListener (this);
    rebuild();
}

EQGraphicEditors::~EQGraphicEditors()
{
    if (auto* e = element.get())
    {
        e->getReferences().getCurveSelection().removeChangeListener (this);
        e->getReferences().getSelection().removeChangeListener (this);
    }

    handles.reset();
    fills.reset();
    curves.clear();
}

void EQGraphicEditors::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rebuild();
}

void EQGraphicEditors::rebuild()
{
    auto* e = element.get();

    if (e == nullptr)
        return;

    auto& list = e->getReferences();
    const auto chosen = chosenOrOwn (*e, list.getCurveSelection());

    // The flag matters on the first call: the choice may be empty and so equal the initial empty
    // list, yet the fills and handles still have to be created.
    if (built && chosen == shown)
        return;

    built = true;
    ++rebuilds;
    // These raw pointers are kept for comparison only and are not dereferenced later.
    shown = chosen;
    curves.clear();

    // Later children lie on top, so counting down puts the first chosen curve in front: three
    // references are added as 2, 1, 0. A reference that leads to no EQ element gets no curve, so
    // there can be fewer curves than references.
    for (int i = chosen.size(); --i >= 0;)
        if (auto* other = elementOf (chosen.getUnchecked (i)->findReferencedScenes()))
            addAndMakeVisible (curves.add (new EQBandGraph (&other->getScene(), e)));

    fills = std::make_unique<EQBandFills> (&list.getBandReader(), e);
    addAndMakeVisible (*fills);

    // The handles edit the newest chosen instance, or the own element if that one cannot be
    // resolved. They are added last so that they lie above curves and fills and receive the mouse
    // first.
    auto* newest = list.getCurveSelection().getNewest();
    auto* edited = newest != nullptr ? elementOf (newest->findReferencedScenes()) : nullptr;
    handles.reset();
    handles = std::make_unique<EQBandGraphDotPane> (&(edited != nullptr ? edited : e)->getScene(), e);
    addAndMakeVisible (*handles);
    // The new children have no size yet, and the unchanged bounds of this component would not
    // trigger a layout.
    resized();
}

void EQGraphicEditors::resized()
{
    const auto area = getLocalBounds();

    if (fills != nullptr)
        fills->setBounds (area);
    if (handles != nullptr)
        handles->setBounds (area);
    for (auto* c : curves)
        c->setBounds (area);
}

//==============================================================================
EQAnalysers::EQAnalysers (EQScenes& e) : element (&e)
{
    setComponentID ("Analyser");
    stateManager = std::make_unique<UIStateComponentManager> (*this);
    e.getReferences().addChangeListener (this);
    e.getReferences().getSelection().addChangeListener (this);
    e.getReferences().getAnalyserSelection().addChangeListener (this);
    rebuild();
    // Includes nested children, so a click that lands on a spectrum layer also reaches mouseUp.
    addMouseListener (this, true);
}

EQAnalysers::~EQAnalysers()
{
    removeMouseListener (this);

    if (auto* e = element.get())
    {
        e->getReferences().removeChangeListener (this);
        e->getReferences().getSelection().removeChangeListener (this);
        e->getReferences().getAnalyserSelection().removeChangeListener (this);
    }

    layers.clear();
}

void EQAnalysers::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rebuild();
}

void EQAnalysers::rebuild()
{
    auto* e = element.get();

    if (e == nullptr)
        return;

    const auto chosen = chosenOrOwn (*e, e->getReferences().getAnalyserSelection());

    if (built && chosen == shown)
        return;

    built = true;
    shown = chosen;
    layers.clear();
    auto* settings = &e->getAnalyserSettings().getSettings();

    // Counts down as the graph does, so the first chosen reference ends up in front. The layers
    // share one settings object, which is why a single peak reset in mouseUp serves them all.
    for (int i = chosen.size(); --i >= 0;)
        addAndMakeVisible (layers.add (new EQSceneReferenceGUI (*chosen.getUnchecked (i), settings)));

    resized();
}

void EQAnalysers::resized()
{
    for (auto* layer : layers)
        layer->setBounds (getLocalBounds());
}

void EQAnalysers::mouseUp (const juce::MouseEvent&)
{
    if (auto* e = element.get())
        e->getAnalyserSettings().getSettings().resetPeakHold();
}

//==============================================================================
EQMasterGUI::EQMasterGUI (EQScenes& e) : element (&e)
{
    grid = std::make_unique<GritComp> (&e.getScene());
    analysers = std::make_unique<EQAnalysers> (e);
    graph = std::make_unique<EQGraphicEditors> (e);
    // The order of these calls is the stacking order, from the grid at the back to the graph in
    // front.
    addAndMakeVisible (*grid);
    addAndMakeVisible (*analysers);
    addAndMakeVisible (*graph);

    e.getGridContrastOption().addChangeListener (this);
    e.getReferences().getSelection().addChangeListener (this);
    e.getReferences().getCurveSelection().addChangeListener (this);
    changeListenerCallback (nullptr);
}

EQMasterGUI::~EQMasterGUI()
{
    if (auto* e = element.get())
    {
        e->getGridContrastOption().removeChangeListener (this);
        e->getReferences().getSelection().removeChangeListener (this);
        e->getReferences().getCurveSelection().removeChangeListener (this);
    }

    graph.reset();
    analysers.reset();
    grid.reset();
}

void EQMasterGUI::resized()
{
    for (auto* c : { (juce::Component*) grid.get(), (juce::Component*) analysers.get(), (juce::Component*) graph.get() })
        c->setBounds (getLocalBounds());
}

void EQMasterGUI::paint (juce::Graphics& g)
{
    g.fillAll (TarvilLook::getInstance()->darkColour);
}

void EQMasterGUI::paintOverChildren (juce::Graphics& g)
{
    auto* e = element.get();

    if (e == nullptr || e->getReferences().getSelection().getNumSelected() == 0)
        return;

    // Follows the same choice as the graph's handles, so the frame colour belongs to the instance
    // whose bands are being edited.
    auto* newest = e->getReferences().getCurveSelection().getNewest();
    auto* shownInstance = newest != nullptr ? elementOf (newest->findReferencedScenes()) : nullptr;

    if (shownInstance == nullptr)
        shownInstance = e;

    juce::Path frame;
    frame.addRoundedRectangle (0.0f, 0.0f, (float) getWidth(), (float) getHeight(), 10.0f, 10.0f, true, true, true, true);
    g.setColour (shownInstance->getColour().withAlpha (0.2f));
    // The stroke is centred on the component's edge, so about 10 of its 20 pixels fall inside and
    // are visible.
    g.strokePath (frame, juce::PathStrokeType (20.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void EQMasterGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();

    // Runs for selection changes too, where setting the contrast again just repeats the current
    // value; the repaint above is what updates the frame.
    if (auto* e = element.get())
        grid->setContrast (e->getGridContrastOption().getValue());

    grid->repaint();
}
} // namespace pallvenor
