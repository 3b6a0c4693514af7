/*
 * Checks buttons that show or hide a component found by its ID, and that follow the component when
 * its visibility changes elsewhere. A small window holds both the targets and the XML that keeps
 * their saved state. Mouse events are handed straight to the buttons, so no display is involved.
 */
#include "ui/UIController.h"
#include "object/UIStateSource.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace pallvenor::test
{
namespace
{
struct Window : juce::Component, UIStateSource
{
    juce::XmlElement* getUIState() override { return &state; }
    juce::XmlElement state { "uistate" };
};
} // namespace

TEST (UIControllButton, ALeftClickTogglesItAndShowsOrHidesItsTarget)
{
    Window window;
    juce::Component pane, other;
    pane.setComponentID ("BandList");
    // Added hidden to match a button that starts off, while the target of the inverted listener
    // starts visible.
    window.addChildComponent (pane);
    window.addAndMakeVisible (other);
    UIControllButton button ("BandList", false, "eqlist");
    UIControllerButtonListener inverted ("Other", true);
    other.setComponentID ("Other");
    button.getButton().addListener (&inverted);
    window.addAndMakeVisible (button);
    button.setBounds (0, 0, 24, 24);

    button.mouseUp (mouseOn (button, { 5, 5 }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (button.getToggleState());
    EXPECT_TRUE (pane.isVisible());
    EXPECT_FALSE (other.isVisible()) << "an inverted listener hides its target while the button is on";

    button.mouseUp (mouseOn (button, { 5, 5 }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (button.getToggleState()) << "only the left button toggles";

    button.mouseUp (mouseOn (button, { 5, 5 }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (pane.isVisible());
    EXPECT_TRUE (other.isVisible());

    // the pane shown by someone else: the button follows
    pane.setVisible (true);
    EXPECT_TRUE (button.getToggleState());
    // The listener was declared after the button and is destroyed before it, so it has to leave
    // the button's list first.
    button.getButton().removeListener (&inverted);
    window.removeChildComponent (&button);
}

TEST (UIControllButton, TakesTheSavedStateWhenPlacedAndATargetMissingEverywhereChangesNothingElse)
{
    Window window;
    juce::Component pane;
    pane.setComponentID ("Analyser");
    window.addAndMakeVisible (pane);
    // Stored before the button exists, because the button reads it on being added to the window.
    // The pane is visible until then, so its hiding comes from this 0.
    window.getStateElement ("Analyser")->setAttribute ("visible", 0);

    UIControllButton button ("Analyser", true, "graph");
    window.addAndMakeVisible (button);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_FALSE (pane.isVisible());

    UIControllButton lonely ("Nowhere", false, "eye");
    window.addAndMakeVisible (lonely);
    lonely.setBounds (0, 0, 24, 24);
    lonely.mouseUp (mouseOn (lonely, { 5, 5 }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (lonely.getToggleState());
    window.removeChildComponent (&button);
    window.removeChildComponent (&lonely);
}
} // namespace pallvenor::test
