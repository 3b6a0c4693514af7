#pragma once

#include "JuceHeader.h"
#include "ui/IconButton.h"

#include <memory>

namespace pallvenor
{
/** Shows and hides another component of the same window, found by its component ID: searched
    from the top-level parent of a given component downwards (a component before its children,
    children from the last to the first), then held weakly. Message thread only. */
class UIController : public juce::ComponentListener
{
public:
    explicit UIController (const juce::String& targetID);
    ~UIController() override;

    const juce::String& getTargetID() const noexcept { return targetID; }
    /** The target, searched from from's top-level parent when none is held. */
    juce::Component* findTarget (juce::Component* from);

    virtual void restoreState() {}
    virtual void stateRestored() {}

    /** The first component with that ID under root, root itself included. */
    static juce::Component* findByID (juce::Component& root, const juce::String& id);

protected:
    juce::String targetID;
    juce::Component::SafePointer<juce::Component> target;
};

/** As a button's listener, shows the target while the button is on and hides it while it is off;
    inverted the other way round. */
class UIControllerButtonListener : public juce::Button::Listener,
                                   public UIController
{
public:
    UIControllerButtonListener (const juce::String& targetID, bool invert);

    void buttonClicked (juce::Button* button) override;

protected:
    const bool invert;
};

/** A toggle button with an icon that shows and hides the component with the target ID. Its state
    comes from the saved view state of that component when the button is placed in a window. */
class UIControllButton : public juce::Component,
                         public UIControllerButtonListener
{
public:
    UIControllButton (const juce::String& targetID, bool initiallyOn, const juce::String& iconName);
    ~UIControllButton() override;

    IconButton& getButton() noexcept { return button; }
    bool getToggleState() const noexcept { return button.getToggleState(); }

    void resized() override;
    /** Finds the target once it is there and follows its visibility from then on. */
    void paint (juce::Graphics&) override;
    void componentVisibilityChanged (juce::Component& component) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void componentParentHierarchyChanged (juce::Component& component) override;
    void restoreState() override;

private:
    void attachToTarget();

    IconButton button;
    juce::Component::SafePointer<juce::Component> followed;

    JUCE_DECLARE_NON_COPYABLE (UIControllButton)
};
} // namespace pallvenor
