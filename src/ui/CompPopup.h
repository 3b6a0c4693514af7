#pragma once

#include "JuceHeader.h"
#include "object/HistorySource.h"
#include "object/LockSource.h"
#include "object/Singleton.h"

#include <memory>

namespace pallvenor
{
class Parameter;
class ParameterSlider;

/** The one process-wide pop-up window: a translucent borderless desktop window that shows one
    component just below the control that asked for it, fades in and out, follows the control
    when it moves and closes a second after the mouse has left it. It lives on the desktop, not
    in the editor, so it hands its content the undo history and the lock of the control's
    surroundings. It never outlives its control: when the control goes, the pop-up hides and
    drops its content. Message thread only. */
namespace detail
{
/** Makes sure the desktop exists before the pop-up: objects deleted at shutdown go in the reverse
    order of their making, and the desktop must still be there when the pop-up leaves it. */
struct DesktopMadeFirst
{
    DesktopMadeFirst() { juce::Desktop::getInstance(); }
};
} // namespace detail

class CompPopup : private detail::DesktopMadeFirst,
                  public juce::DeletedAtShutdown,
                  public juce::Component,
                  public juce::Timer,
                  public juce::ChangeListener,
                  public juce::ComponentListener,
                  public LockSource,
                  public HistorySource
{
public:
    CompPopup();
    ~CompPopup() override;

    /** Shows component (owned from now on; null keeps the current content) under anchor (null
        keeps the current anchor). */
    void showFor (juce::Component* component, juce::Component* anchor);

    void show();
    void hide();
    /** 0 hides at once; otherwise the pop-up hides after that many milliseconds. */
    void hideAfter (int milliseconds);
    void startHideTimer (int milliseconds);
    void stopHideTimer();

    juce::Component* getContent() const;
    juce::Component* getAnchor() const { return anchor.getComponent(); }
    float getTargetAlpha() const noexcept { return targetAlpha; }

    /** Where the pop-up goes for content of that size under the anchor: centred under it,
        touching its bottom edge, kept inside the display the anchor is on. */
    static juce::Rectangle<int> placeUnder (juce::Rectangle<int> anchorOnScreen, int width, int height,
                                            juce::Rectangle<int> screenArea);

    VEXOHistory* getHistory() override;
    juce::CriticalSection& getLock() override;

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged (juce::Component& component) override;
    void componentBeingDeleted (juce::Component& component) override;

    PALLVENOR_DECLARE_SINGLETON (CompPopup)

private:
    /** Gone at once, without a fade, and the content dropped: its control no longer exists. */
    void closeForGoneAnchor();
    void forgetAnchor();

    float targetAlpha = 0.0f;
    juce::Component::SafePointer<juce::Component> anchor;

    JUCE_DECLARE_NON_COPYABLE (CompPopup)
};

/** The name of one parameter above a value field for it, shown by the pop-up so that a small
    control can be read and edited in a larger field. */
class ParameterPopup : public juce::Component,
                       public juce::Button::Listener,
                       public LockSource,
                       public HistorySource
{
public:
    ParameterPopup (Parameter* parameter, juce::Component* anchor);
    ~ParameterPopup() override;

    /** Sizes the pop-up to the parameter's name (wrapped at 250 pixels) and value text. */
    void resizeToFit();

    Parameter* getParameter() const;
    /** The control whose history and lock the pop-up's edits use (null keeps the current one). */
    void setAnchor (juce::Component* anchor);
    ParameterSlider& getSlider() noexcept { return *slider; }
    juce::Label& getTitle() noexcept { return title; }

    VEXOHistory* getHistory() override;
    juce::CriticalSection& getLock() override;

    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent&) override {}
    void buttonClicked (juce::Button* button) override;

private:
    juce::Label title;
    std::unique_ptr<ParameterSlider> slider;
    juce::DrawableButton expandButton { "expand", juce::DrawableButton::ImageOnButtonBackground };
    juce::ComponentDragger dragger;
    std::unique_ptr<juce::Component> extraEditor;
    juce::Component::SafePointer<juce::Component> anchor;
    juce::WeakReference<Parameter> parameter;

    JUCE_DECLARE_NON_COPYABLE (ParameterPopup)
};

/** Shows the pop-up for a parameter under anchor, reusing the one on show when it is for the
    same parameter. With edit, its value field opens its text editor and the pop-up stays. */
void showParameterPopup (Parameter* parameter, juce::Component* anchor, bool edit);

} // namespace pallvenor
