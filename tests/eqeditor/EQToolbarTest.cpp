/*
 * Tests the toolbar by calling mouse handlers on its controls and then comparing parameters, undo
 * history, layout and the measured level of a sine. ToolbarOnProduct holds a prepared product, a
 * host that supplies the undo history, and the toolbar as the host's child. Edits made through the
 * toolbar land in the host's history, while bands set up with GraphPlugin::add() do not, so an
 * undo in a test reverts toolbar actions alone. Tests with a second product declare it before the
 * fixture, so it outlives the toolbar that may point at it.
 */
#include "eqeditor/GraphTestSupport.h"

#include "editor/PresetListGUI.h"
#include "eq/EQScenesChildren.h"
#include "eqeditor/EQToolbar.h"
#include "eqeditor/InstanceMenu.h"
#include "services/MenuSeam.h"
#include "ui/ParameterSlider.h"
#include "ui/ToolbarSlider.h"
#include "ui/UIController.h"
#include "ui/UiTestSupport.h"

namespace pallvenor::test
{
namespace
{
/** A toolbar of a product as the editor window holds it, with the window's history and lock. */
struct ToolbarOnProduct
{
    ToolbarOnProduct()
    {
        host.setSize (900, 28);
        toolbar = std::make_unique<EQToolbar> (p.eq(), *p.plugin.product);
        host.addAndMakeVisible (*toolbar);
        toolbar->setBounds (0, 0, 900, 28);
    }

    // Runs before the members are destroyed, so the host lets go of the toolbar first; then the
    // toolbar, the host and the product go, in that order.
    ~ToolbarOnProduct() { host.removeChildComponent (toolbar.get()); }

    // Calls the handlers directly, so neither a window on the desktop nor hit testing is involved.
    void click (juce::Component& c, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        c.mouseDown (mouseOn (c, { 5, 5 }, mods));
        c.mouseUp (mouseOn (c, { 5, 5 }, mods));
    }

    /** A vertical drag on a slider, from its middle, by dy pixels (up is negative). */
    void drag (juce::Component& c, int dy)
    {
        const juce::Point<float> start (10.0f, 14.0f);
        c.mouseDown (mouseOn (c, start, start, juce::ModifierKeys::leftButtonModifier));
        // The press position goes along with the event, so the distance dragged is dy even when
        // the point lies far outside the 28-pixel control.
        c.mouseDrag (mouseOn (c, start.translated (0.0f, (float) dy), start, juce::ModifierKeys::leftButtonModifier));
        c.mouseUp (mouseOn (c, start.translated (0.0f, (float) dy), start, juce::ModifierKeys::leftButtonModifier));
    }

    GraphPlugin p;
    EditorHost host;
    std::unique_ptr<EQToolbar> toolbar;
};

// The frequency at position 0.5 of the logarithmic axis. A top of 22050 Hz and a ratio of 2205
// would give 22050 / sqrt (2205), about 470 Hz.
double bandHz (GraphPlugin& p) { return p.scene().getTopFrequency() / std::pow (p.scene().getFrequencyRatio(), 0.5); }
} // namespace

TEST (EQToolbar, LaysOutItsControlsInOneRow)
{
    ToolbarOnProduct t;
    auto& bar = *t.toolbar;
    EXPECT_EQ (bar.getComponentID(), "GlobalMenu");
    EXPECT_EQ (bar.getGear().getBounds(), juce::Rectangle<int> (0, 0, 28, 28));
    EXPECT_EQ (bar.getDryControl()->getBounds(), juce::Rectangle<int> (28, 0, 28, 28));
    EXPECT_EQ (bar.getWetControl()->getBounds(), juce::Rectangle<int> (56, 0, 28, 28));
    EXPECT_EQ (bar.getClearButton().getBounds(), juce::Rectangle<int> (84, 0, 28, 28));
    ASSERT_NE (bar.getPresetBar(), nullptr);
    // The four squares before it take 4 x 28 = 112 pixels; the bar then ends at 112 + 360 = 472,
    // where the band list button starts.
    EXPECT_EQ (bar.getPresetBar()->getBounds(), juce::Rectangle<int> (112, 0, 360, 28));
    EXPECT_EQ (bar.getBandListButton().getX(), 472);
    EXPECT_EQ (bar.getReferencesButton().getX(), 584);
    EXPECT_EQ (bar.getModulationButton().getBounds(), juce::Rectangle<int> (612, 0, 28, 28));
    EXPECT_EQ (bar.getLinearPhaseToggle().getX(), 640);
    // Ends at 668 + 176 = 844, where the help switch starts.
    EXPECT_EQ (bar.getUndoStrip().getBounds(), juce::Rectangle<int> (668, 0, 176, 28));
    EXPECT_EQ (bar.getHelpToggle()->getX(), 844);
    EXPECT_FALSE (bar.getEQPower().isVisible());
    EXPECT_EQ (bar.getEQPower().getComponentID(), "EQPower");
    EXPECT_EQ (bar.getPresetBar()->getPresetList(), t.p.eq().getPresetList()) << "the element's own presets";

    // too narrow for the undo strip: the help switch follows the linear-phase switch
    bar.setBounds (0, 0, 500, 28);
    EXPECT_EQ (bar.getUndoStrip().getWidth(), 0);
    EXPECT_EQ (bar.getHelpToggle()->getX(), bar.getLinearPhaseToggle().getRight());
}

TEST (EQToolbar, ClearBandsSilencesTheBandsAsOneUndoStep)
{
    ToolbarOnProduct t;
    // add() records into a temporary history of its own, so the host's history holds none of these
    // three additions.
    for (double x : { 0.3, 0.5, 0.7 })
        t.p.add (bandtype::peak, x, 0.4);
    const double hz = bandHz (t.p);
    const double boosted = sineLevelDb (*t.p.plugin.frame, hz);
    // Makes sure there is a boost to lose; without it the 0 dB expected after clearing would prove
    // nothing.
    ASSERT_GT (boosted, 3.0);

    t.click (t.toolbar->getClearButton());
    EXPECT_EQ (t.p.scene().getNumItems(), 0);
    EXPECT_NEAR (sineLevelDb (*t.p.plugin.frame, hz), 0.0, 0.05);
    EXPECT_EQ (t.host.history.getUndoDescription(), "clear list");
    t.host.history.undo();
    // All three bands return with a single undo, and the level below shows that they are heard
    // again, not merely listed.
    EXPECT_EQ (t.p.scene().getNumItems(), 3);
    EXPECT_NEAR (sineLevelDb (*t.p.plugin.frame, hz), boosted, 0.05);
}

TEST (EQToolbar, DryAndWetMixTheSignalEachAsOneUndoStep)
{
    ToolbarOnProduct t;
    t.p.add (bandtype::peak, 0.5, 0.4);
    const double hz = bandHz (t.p);
    const double boosted = sineLevelDb (*t.p.plugin.frame, hz);
    auto& eq = t.p.eq();
    auto* wet = dynamic_cast<ParameterSlider*> (t.toolbar->getWetControl());
    auto* dry = dynamic_cast<ParameterSlider*> (t.toolbar->getDryControl());
    ASSERT_TRUE (wet != nullptr && dry != nullptr);
    EXPECT_EQ (wet->getParameter(), &eq.getWetParameter());
    EXPECT_EQ (dry->getParameter(), &eq.getDryParameter());

    t.drag (*wet, 600); // all the way down
    EXPECT_LT (eq.getWetParameter().getValue(), 0.01);
    // Also shows that the dry level starts at zero, as nothing has touched it yet.
    EXPECT_LT (sineLevelDb (*t.p.plugin.frame, hz), -40.0) << "no wet, no dry: silence";
    EXPECT_TRUE (t.host.history.canUndo());

    t.drag (*dry, -600); // all the way up
    EXPECT_GT (eq.getDryParameter().getValue(), 0.99);
    // The dry path goes round the band, so the sine comes out at its input level and not at the
    // boosted one.
    EXPECT_NEAR (sineLevelDb (*t.p.plugin.frame, hz), 0.0, 0.1) << "the dry signal alone";

    t.host.history.undo();
    EXPECT_LT (eq.getDryParameter().getValue(), 0.01) << "one undo takes the dry drag back";
    // The wet level is still down, so the two drags were recorded as separate steps and come back
    // in reverse order.
    EXPECT_LT (eq.getWetParameter().getValue(), 0.01);
    t.host.history.undo();
    EXPECT_GT (eq.getWetParameter().getValue(), 0.99);
    EXPECT_NEAR (sineLevelDb (*t.p.plugin.frame, hz), boosted, 0.05);
}

TEST (EQToolbar, TheLinearPhaseSwitchMakesNewBandsLinearPhaseAsOneUndoStep)
{
    ToolbarOnProduct t;
    auto& option = t.p.eq().getLinearPhaseOption();
    ASSERT_EQ (option.getValue(), 0.0);
    t.click (t.toolbar->getLinearPhaseToggle());
    EXPECT_EQ (option.getValue(), 1.0);

    // Adds the band through the scene because GraphPlugin::add() sets the linear-phase parameter
    // itself and would overwrite what the switch decided. The null history keeps the switch as the
    // step that undo() reverts below.
    auto* band = t.p.eq().getScene().addBand (0.5, 0.4, nullptr, bandtype::peak);
    ASSERT_NE (band, nullptr);
    EXPECT_TRUE (band->isLinearPhase());
    // The band came after the fixture's own prepareToPlay(), so the frame is prepared again before
    // its latency is read.
    t.p.plugin.frame->prepareToPlay (48000.0, 512);
    EXPECT_GT (t.p.plugin.frame->getLatencySamples(), 0) << "the linear-phase band delays the signal";

    t.host.history.undo();
    EXPECT_EQ (option.getValue(), 0.0);
    auto* minimum = t.p.eq().getScene().addBand (0.3, 0.4, nullptr, bandtype::peak);
    ASSERT_NE (minimum, nullptr);
    EXPECT_FALSE (minimum->isLinearPhase());
}

TEST (EQToolbar, TheReferencesButtonTogglesThePaneAndTheStripAndItsRightClickOpensTheInstanceMenu)
{
    GraphPlugin other;
    ToolbarOnProduct t;
    // Both products exist by now, so the updated list can hold a reference to the other one.
    t.p.eq().getReferences().reconcile();
    juce::Component pane, strip;
    // The toolbar is handed no pointer to these two; they are plain siblings in the host that
    // carry the expected component IDs.
    pane.setComponentID ("ReferencesList");
    strip.setComponentID ("EQMasterUI");
    t.host.addChildComponent (pane);
    t.host.addAndMakeVisible (strip);

    int menus = 0;
    // Answering 0 dismisses the menu, so it is counted but no item is carried out.
    MenuSeam::setHandler ([&] (const juce::PopupMenu&, MenuSeam::ResultCallback answer) { ++menus; answer (0); });
    auto& button = t.toolbar->getReferencesButton();
    button.mouseUp (mouseOn (button, { 5, 5 }, juce::ModifierKeys::rightButtonModifier));
    // The same click is given to the button and then to the toolbar; the count of one shows that
    // just one of the two opens the menu.
    t.toolbar->mouseUp (mouseOn (button, { 5, 5 }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (menus, 1);
    EXPECT_FALSE (pane.isVisible()) << "a right click does not toggle the pane";

    button.mouseUp (mouseOn (button, { 5, 5 }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (pane.isVisible());
    EXPECT_FALSE (strip.isVisible()) << "the own strip gives way to the references";

    auto& list = t.p.eq().getReferences();
    // Selects something first, so that the cleared selection can be noticed after the pane is
    // switched off.
    list.getSelection().selectOnly (list.findReference (&other.eq()));
    button.mouseUp (mouseOn (button, { 5, 5 }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (pane.isVisible());
    EXPECT_TRUE (strip.isVisible());
    EXPECT_EQ (list.getSelection().getNumSelected(), 0) << "switching the pane off clears the selection";
    // The handler captures the local counter by reference, so it must be gone before the test
    // returns.
    MenuSeam::setHandler ({});
    t.host.removeChildComponent (&pane);
    t.host.removeChildComponent (&strip);
}

TEST (EQToolbar, EditingAnotherInstanceMovesTheControlsAndPresetsToItAndFramesThem)
{
    GraphPlugin other;
    ToolbarOnProduct t;
    auto& list = t.p.eq().getReferences();
    list.reconcile();
    other.eq().setColour (juce::Colours::red);
    auto* toOther = list.findReference (&other.eq());
    ASSERT_NE (toOther, nullptr);

    InstanceMenu menu (t.p.eq());
    // Item ids for other instances are the base plus the index in the matching references: index 0
    // gives editOtherBase itself, index 1 the next id.
    menu.apply (InstanceMenu::editOtherBase + list.getMatchingReferences().indexOf (toOther));
    pumpMessages (50);
    EXPECT_EQ (t.toolbar->getCurrentScenes(), &other.eq());
    auto* wet = dynamic_cast<ParameterSlider*> (t.toolbar->getWetControl());
    EXPECT_EQ (wet->getParameter(), &other.eq().getWetParameter());
    EXPECT_EQ (t.toolbar->getPresetBar()->getPresetList(), other.eq().getPresetList());

    // the other instance's bands go with the clear button
    other.add (bandtype::peak, 0.5, 0.4);
    // Both products get a band, so clearing the wrong one would show in the counts below.
    t.p.add (bandtype::peak, 0.5, 0.4);
    t.toolbar->clearBands();
    EXPECT_EQ (other.scene().getNumItems(), 0);
    EXPECT_EQ (t.p.scene().getNumItems(), 1);

    auto image = paintedImage (*t.toolbar);
    // A pixel at the left edge, half way down the 28-pixel row. On a grey background red and green
    // would be equal, so a lead of more than 20 means the red frame is there.
    const auto edge = image.getPixelAt (2, 14);
    EXPECT_GT (edge.getRed(), edge.getGreen() + 20) << "the edited instance's colour frames the controls";

    menu.apply (InstanceMenu::doneItem);
    pumpMessages (50);
    EXPECT_EQ (t.toolbar->getCurrentScenes(), &t.p.eq());
    // Read through the pointer fetched before the switch back, so the control has to stay in place
    // and change its parameter rather than be replaced.
    EXPECT_EQ (wet->getParameter(), &t.p.eq().getWetParameter());
}
} // namespace pallvenor::test
