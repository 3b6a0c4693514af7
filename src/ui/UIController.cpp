/*
 * Ties a button's toggle state to the visibility of another component looked up by its ID. A click
 * sets the target's visibility through buttonClicked, and a visibility change heard as a component
 * listener sets the button without notification, so the two directions don't chase each other. A
 * restore runs when the parent hierarchy changes, from a stored attribute if there is one and
 * otherwise from what is shown. Attaching is tried again from paint and mouseUp, because the
 * target may not exist yet when the button is built.
 */
#include "ui/UIController.h"

#include "object/UIStateSource.h"

namespace pallvenor
{
UIController::UIController (const juce::String& id) : targetID (id)
{
}

UIController::~UIController() = default;

juce::Component* UIController::findByID (juce::Component& root, const juce::String& id)
{
    if (root.getComponentID() == id)
        return &root;

    for (int i = root.getNumChildComponents(); --i >= 0;)
        if (auto* found = findByID (*root.getChildComponent (i), id))
            return found;

    return nullptr;
}

juce::Component* UIController::findTarget (juce::Component* from)
{
    // The search is skipped while the weak pointer still holds a component; once that one is
    // deleted it reads null and the next call searches again. An empty ID is refused because
    // findByID would match the first component without an ID.
    if (target == nullptr && from != nullptr && targetID.isNotEmpty())
        target = findByID (*from->getTopLevelComponent(), targetID);

    return target.getComponent();
}

//==============================================================================
UIControllerButtonListener::UIControllerButtonListener (const juce::String& id, bool shouldInvert)
    : UIController (id), invert (shouldInvert)
{
}

void UIControllerButtonListener::buttonClicked (juce::Button* b)
{
    if (auto* t = findTarget (b))
        t->setVisible (b->getToggleState() != invert);
}

//==============================================================================
UIControllButton::UIControllButton (const juce::String& id, bool initiallyOn, const juce::String& iconName)
    : UIControllerButtonListener (id, false), button (iconName)
{
    button.setClickingTogglesState (true);
    button.setToggleState (initiallyOn, juce::dontSendNotification);
    // The wrapper takes the mouse itself, which is why cursor, hover and clicks are passed to the
    // button by hand.
    button.setInterceptsMouseClicks (false, false);
    setMouseCursor (button.getMouseCursor());
    addAndMakeVisible (button);
    button.addListener (this);
    addComponentListener (this);
}

UIControllButton::~UIControllButton()
{
    if (auto* t = followed.getComponent())
        t->removeComponentListener (this);

    removeComponentListener (this);
    button.removeListener (this);
}

void UIControllButton::resized()
{
    button.setBounds (getLocalBounds());
}

void UIControllButton::paint (juce::Graphics&)
{
    if (followed == nullptr)
        attachToTarget();
}

void UIControllButton::attachToTarget()
{
    auto* t = findTarget (this);

    if (t == nullptr || t == followed.getComponent())
        return;

    if (auto* old = followed.getComponent())
        old->removeComponentListener (this);

    followed = t;
    t->addComponentListener (this);
    button.setToggleState (t->isVisible(), juce::dontSendNotification);
    button.buttonStateChanged();
}

void UIControllButton::componentVisibilityChanged (juce::Component& c)
{
    // whoever showed or hid the target (the saved view state, another button), the button follows
    if (&c == followed.getComponent())
    {
        button.setToggleState (c.isVisible(), juce::dontSendNotification);
        button.buttonStateChanged();
    }
}

void UIControllButton::mouseEnter (const juce::MouseEvent&)
{
    button.setState (juce::Button::buttonOver);
}

void UIControllButton::mouseExit (const juce::MouseEvent&)
{
    button.setState (juce::Button::buttonNormal);
}

void UIControllButton::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    // Attaching first aligns the toggle with what is shown: with the button on but a newly found
    // target hidden, it goes off here, and the flip below turns it on and shows the target.
    attachToTarget();
    // toggles and tells every listener of the button at once, this one included
    button.setToggleState (! button.getToggleState(), juce::sendNotificationSync);
}

void UIControllButton::componentParentHierarchyChanged (juce::Component& c)
{
    // This object also listens to the target, whose hierarchy changes must not trigger a restore.
    if (&c == this)
        restoreState();
}

void UIControllButton::restoreState()
{
    UIStateSource* source = nullptr;

    for (auto* p = getParentComponent(); p != nullptr && source == nullptr; p = p->getParentComponent())
        source = dynamic_cast<UIStateSource*> (p);

    if (source == nullptr || source->getUIState() == nullptr)
        return;

    auto* state = source->getStateElement (targetID);

    if (state != nullptr && state->hasAttribute ("visible"))
        button.setToggleState (state->getBoolAttribute ("visible", button.getToggleState()), juce::dontSendNotification);
    else if (auto* t = findTarget (this))
        button.setToggleState (t->isVisible(), juce::dontSendNotification); // nothing stored: follow what is shown

    button.buttonStateChanged();
    // Called directly because the toggle was set without notification. It has to come before
    // attachToTarget, which on a first attach overwrites the toggle with the target's current
    // visibility and would lose the stored value.
    buttonClicked (&button);
    attachToTarget();
    stateRestored();
}
} // namespace pallvenor
