/*
 * Shows one piece of content in a fading desktop window placed under an anchor component. showFor
 * takes over the content and the anchor, show places the window and fades it in, and hide fades it
 * out, either directly or from a one-shot timer that mouse movement starts and stops. The
 * targetAlpha field records which way the last fade was sent, so repeated calls can tell whether a
 * new one is due. ParameterPopup is content for this window, and showParameterPopup reuses it
 * while the parameter stays the same.
 */
#include "ui/CompPopup.h"

#include "object/VEXOHistory.h"
#include "parameters/Parameter.h"
#include "ui/ParameterSlider.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
namespace
{
constexpr float shownAlpha = 0.7f;
constexpr int fadeMilliseconds = 500;

juce::ComponentAnimator& animator()
{
    return juce::Desktop::getInstance().getAnimator();
}

bool desktopHasDisplay()
{
    return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}
} // namespace

PALLVENOR_IMPLEMENT_SINGLETON (CompPopup)

CompPopup::CompPopup()
{
    setAlpha (0.0f);
    setFocusContainerType (FocusContainerType::none);
    setInterceptsMouseClicks (false, false);
    setAlwaysOnTop (true);
}

CompPopup::~CompPopup()
{
    // Timer, animator and listeners are all cut off before the content is deleted, so none of them
    // calls back into a half-destroyed window.
    stopTimer();
    animator().cancelAnimation (this, false);
    animator().removeChangeListener (this);
    forgetAnchor();

    if (auto* content = getContent())
        content->removeComponentListener (this);

    deleteAllChildren();
    clearSingletonInstance();
}

juce::Component* CompPopup::getContent() const
{
    // showFor clears out other children before adding one, so the content is child 0.
    return getNumChildComponents() > 0 ? getChildComponent (0) : nullptr;
}

void CompPopup::forgetAnchor()
{
    if (auto* old = anchor.getComponent())
        old->removeComponentListener (this);

    anchor = nullptr;
}

// The window takes ownership of the component. A null component keeps the present content and a
// null anchor keeps the present anchor, so either can be changed alone.
void CompPopup::showFor (juce::Component* component, juce::Component* newAnchor)
{
    if (component != nullptr)
    {
        if (auto* old = getContent(); old != nullptr && old != component)
            old->removeComponentListener (this);

        // the previous content goes, unless it is being shown again
        for (int i = getNumChildComponents(); --i >= 0;)
            if (auto* child = getChildComponent (i); child != component)
            {
                // Removing the child doesn't delete it, so the delete has to follow.
                removeChildComponent (child);
                delete child;
            }

        if (component->getParentComponent() != this)
            addAndMakeVisible (component);

        component->setTopLeftPosition (0, 0);
        component->addComponentListener (this);
        // The listener reports only later resizes, so the size the content already has is taken
        // over here.
        setSize (component->getWidth(), component->getHeight());
    }

    if (newAnchor != nullptr && newAnchor != anchor.getComponent())
    {
        forgetAnchor();
        anchor = newAnchor;
        newAnchor->addComponentListener (this);
    }

    show();
}

// Centres the window on the anchor, with its top at the anchor's bottom edge. An anchor at x 100
// and 40 wide with a window 100 wide gives 100 + (40 - 100) / 2 = 70. With the anchor at x 10 the
// result is -20, which a screen starting at 0 moves to 0. An empty screen rectangle means no
// limit.
juce::Rectangle<int> CompPopup::placeUnder (juce::Rectangle<int> a, int width, int height, juce::Rectangle<int> screen)
{
    juce::Rectangle<int> target (a.getX() + (a.getWidth() - width) / 2, a.getBottom(), width, height);

    // left to itself the pop-up would hang off the screen beside or below a control at its edge
    if (! screen.isEmpty())
        target = target.constrainedWithin (screen);

    return target;
}

void CompPopup::show()
{
    auto* content = getContent();
    auto* a = anchor.getComponent();

    // without a display there is no desktop to show it on, and without a control nowhere to go
    if (content == nullptr || a == nullptr || ! desktopHasDisplay())
        return;

    const auto anchorOnScreen = a->getScreenBounds();
    juce::Rectangle<int> screen;

    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (anchorOnScreen))
        screen = display->userArea;

    const auto target = placeUnder (anchorOnScreen, content->getWidth(), content->getHeight(), screen);

    // While fully transparent the window jumps to its place; otherwise the animation slides it
    // there from where it stands.
    if (getAlpha() == 0.0f)
        setBounds (target);

    setFocusContainerType (FocusContainerType::focusContainer);

    if (! isOnDesktop())
        addToDesktop (juce::ComponentPeer::windowIsTemporary);

    // A window opened since the pop-up last showed lies above it in the desktop's order, and the
    // mouse would go to that window wherever the two overlap.
    if (targetAlpha == 0.0f)
        toFront (false);

    setInterceptsMouseClicks (true, true);
    stopHideTimer();
    // Hearing the content and its nested children makes mouseEnter cancel the hide when the
    // pointer moves from the window onto a control inside it.
    content->addMouseListener (this, true);
    // A hide may have left this registered to switch the window invisible at the end of its fade;
    // showing again calls that off.
    animator().removeChangeListener (this);

    const bool alreadyGoingThere = animator().isAnimating (this) && animator().getComponentDestination (this) == target;

    // Covers a window that is hidden or fading out, and one whose anchor has moved since.
    // Animating without a proxy component also makes the window visible again after
    // changeListenerCallback hid it.
    if (targetAlpha == 0.0f || ! alreadyGoingThere)
    {
        targetAlpha = shownAlpha;
        animator().animateComponent (this, target, shownAlpha, fadeMilliseconds, false, 1.0, 1.0);
    }
    else if (isVisible())
    {
        animator().animateComponent (this, target, getAlpha(), fadeMilliseconds, false, 1.0, 1.0);
    }
}

void CompPopup::hide()
{
    setFocusContainerType (FocusContainerType::none);
    setInterceptsMouseClicks (false, false);

    // A fade out already under way, or finished, isn't started afresh by a second call.
    if (targetAlpha == 0.0f)
        return;

    targetAlpha = 0.0f;
    animator().animateComponent (this, getBounds(), 0.0f, fadeMilliseconds, false, 1.0, 1.0);
    // The window stays visible while it fades; this listener is what finally hides it, in
    // changeListenerCallback.
    animator().addChangeListener (this);
}

void CompPopup::hideAfter (int milliseconds)
{
    if (milliseconds <= 0)
        hide();
    else
        startHideTimer (milliseconds);
}

void CompPopup::startHideTimer (int milliseconds)
{
    // Starting a running timer restarts its count, so the latest request decides when the window
    // hides.
    startTimer (juce::jmax (1, milliseconds));
}

void CompPopup::stopHideTimer()
{
    stopTimer();
}

void CompPopup::timerCallback()
{
    // A JUCE timer repeats until stopped, and one hide is enough.
    stopTimer();
    hide();
}

void CompPopup::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The animator is shared by the whole desktop and also sends messages for other components and
    // for starting fades. Only zero alpha with no animation left means this window's own fade is
    // over.
    if (getAlpha() == 0.0f && ! animator().isAnimating (this))
    {
        setVisible (false);
        animator().removeChangeListener (this);
    }
}

// Closes at once, without a fade, as there is no longer a control to belong to. The alpha and
// targetAlpha both go back to zero, so the next show places the window directly and fades it in
// from nothing.
void CompPopup::closeForGoneAnchor()
{
    stopTimer();
    animator().cancelAnimation (this, false);
    animator().removeChangeListener (this);
    targetAlpha = 0.0f;
    setAlpha (0.0f);
    setVisible (false);
    setFocusContainerType (FocusContainerType::none);
    setInterceptsMouseClicks (false, false);

    // The content may be what is running now (its own menu can close the editor), so it goes
    // from the message loop; hidden and deaf to clicks until then.
    if (auto* content = getContent())
    {
        content->removeComponentListener (this);
        removeChildComponent (content);
        // The captured pointer is the content's last owner, so the content is deleted when the
        // message is discarded after its empty call. It is a shared_ptr because a std::function
        // needs a copyable capture.
        juce::MessageManager::callAsync ([doomed = std::shared_ptr<juce::Component> (content)] {});
    }
}

// The window takes its size from the content and its place from the anchor. A moved anchor goes
// back through show, which works out the target afresh, but only while the window is visible.
void CompPopup::componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized)
{
    if (&component == getContent() && wasResized)
        setSize (component.getWidth(), component.getHeight());

    if (&component == anchor.getComponent() && wasMoved && isVisible())
        show();
}

void CompPopup::componentVisibilityChanged (juce::Component& component)
{
    // isShowing also takes the parents into account, so an anchor inside a hidden parent counts as
    // hidden.
    if (&component == anchor.getComponent() && ! component.isShowing())
        hide();
}

void CompPopup::componentBeingDeleted (juce::Component& component)
{
    if (&component == anchor.getComponent())
    {
        forgetAnchor();
        closeForGoneAnchor();
    }
    else if (&component == getContent())
    {
        component.removeComponentListener (this);
    }
}

VEXOHistory* CompPopup::getHistory()
{
    // The window sits on the desktop, outside the anchor's parents, so the lookup starts from the
    // anchor instead.
    return VEXOHistory::findFor (anchor.getComponent());
}

juce::CriticalSection& CompPopup::getLock()
{
    return getComponentLock (anchor.getComponent());
}

void CompPopup::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void CompPopup::mouseEnter (const juce::MouseEvent&)
{
    stopHideTimer();
}

void CompPopup::mouseExit (const juce::MouseEvent&)
{
    // Leaving gives one second to come back before the fade of half a second begins; mouseEnter
    // stops the count.
    startHideTimer (1000);
}

//==============================================================================
ParameterPopup::ParameterPopup (Parameter* p, juce::Component* anchorComponent)
    : slider (std::make_unique<ParameterSlider> (p, juce::String(), true)),
      anchor (anchorComponent),
      parameter (p)
{
    slider->setName ({});
    slider->disablePopups();
    addAndMakeVisible (*slider);
    addAndMakeVisible (title);
    addAndMakeVisible (expandButton);

    // no parameter supplies an extra editor yet, so there is nothing to expand
    expandButton.setEnabled (false);

    // Presses on the title are reported here, which lets it serve as the handle for dragging the
    // window.
    title.addMouseListener (this, false);
    title.setJustificationType (juce::Justification::centred);
    expandButton.addListener (this);
    // showFor copies the content's size, so it has to be right before this component is handed
    // over.
    resizeToFit();
}

ParameterPopup::~ParameterPopup()
{
    expandButton.removeListener (this);
    title.removeMouseListener (this);
}

// Null keeps the former anchor, in line with showFor.
void ParameterPopup::setAnchor (juce::Component* newAnchor)
{
    if (newAnchor != nullptr)
        anchor = newAnchor;
}

Parameter* ParameterPopup::getParameter() const
{
    return parameter.get();
}

// Works out the size from the texts as they are now. The call to setSize also reaches the
// surrounding window, which listens for its content's resizes. A parameter that is gone counts as
// empty texts.
void ParameterPopup::resizeToFit()
{
    auto* p = parameter.get();
    const auto name = p != nullptr ? p->getLongName() : juce::String();
    const auto value = p != nullptr ? p->getValueText() : juce::String();
    const juce::Font font;

    juce::AttributedString nameText (name);
    nameText.setFont (font);
    nameText.setJustification (juce::Justification::horizontallyJustified);
    nameText.setWordWrap (juce::AttributedString::byWord);
    juce::TextLayout nameLayout;
    // This layout only measures: it wraps the name at 250 pixels, so a long name can't widen the
    // window without limit. The label itself draws the text.
    nameLayout.createLayout (nameText, 250.0f);
    const int nameWidth = (int) std::ceil (nameLayout.getWidth());
    title.setText (name, juce::dontSendNotification);

    const int valueWidth = (int) std::ceil (font.getStringWidthFloat (value));
    const int s = TarvilLook::getInstance()->rowHeight;
    const bool expandable = expandButton.isEnabled();

    // With a name 120 wide, a value 60 wide, rows of 20 and no expand button, the width is 120 +
    // 10 = 130 and the height 2 * 20 = 40.
    int width = juce::jmax (nameWidth, valueWidth) + 10 + (expandable ? s : 0);
    int height = 2 * s;

    if (expandButton.getToggleState() && extraEditor != nullptr)
        height += extraEditor->getHeight();

    setSize (width, height);
}

void ParameterPopup::resized()
{
    const int s = TarvilLook::getInstance()->rowHeight;
    // With the button disabled the title takes the full width, which puts the button just past the
    // right edge, out of sight.
    const int b = expandButton.isEnabled() ? s : 0;
    title.setBounds (0, 0, getWidth() - b, s);
    expandButton.setBounds (title.getRight(), title.getY(), s, s);
    slider->setBounds (0, title.getBottom(), getWidth(), s);

    if (extraEditor != nullptr && extraEditor->isVisible())
        extraEditor->setBounds (0, slider->getBottom(), getWidth(), extraEditor->getHeight());
}

VEXOHistory* ParameterPopup::getHistory()
{
    return VEXOHistory::findFor (anchor.getComponent());
}

juce::CriticalSection& ParameterPopup::getLock()
{
    return getComponentLock (anchor.getComponent());
}

void ParameterPopup::mouseDown (const juce::MouseEvent& e)
{
    // This component hears its own mouse events as well as the title's, so the source is checked.
    // The thing dragged is the parent, the window itself, and the event is converted to its
    // coordinates.
    if (e.eventComponent == &title)
        if (auto* window = getParentComponent())
            dragger.startDraggingComponent (window, e.getEventRelativeTo (window));
}

void ParameterPopup::mouseDrag (const juce::MouseEvent& e)
{
    if (e.eventComponent == &title)
        if (auto* window = getParentComponent())
            dragger.dragComponent (window, e.getEventRelativeTo (window), nullptr);
}

void ParameterPopup::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent == &title)
        if (auto* window = getParentComponent())
            dragger.startDraggingComponent (window, e.getEventRelativeTo (window));
}

void ParameterPopup::buttonClicked (juce::Button* button)
{
    if (button == &expandButton)
        resizeToFit();
}

//==============================================================================
void showParameterPopup (Parameter* parameter, juce::Component* anchor, bool edit)
{
    auto* popup = CompPopup::getInstance();

    if (popup == nullptr || parameter == nullptr)
        return;

    // The cast gives null both for no content and for content of another kind; either way a new
    // ParameterPopup is made below.
    auto* shown = dynamic_cast<ParameterPopup*> (popup->getContent());

    if (shown != nullptr && shown->getParameter() == parameter)
    {
        // The content keeps its own anchor for finding the history and the lock, so it must be
        // updated along with the window's.
        shown->setAnchor (anchor);
        popup->showFor (nullptr, anchor);
    }
    else
        popup->showFor (shown = new ParameterPopup (parameter, anchor), anchor);

    // The text editor opens only after showFor has put the slider in the window. Stopping the
    // timer afterwards keeps a pending hide from closing the window during typing.
    if (edit)
    {
        shown->getSlider().showEditor();
        popup->stopHideTimer();
    }
}

} // namespace pallvenor
