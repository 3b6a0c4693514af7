/*
 * Shows a parameter as a bar with text or an icon, and turns dragging, clicks, the wheel and typed
 * text into new values. Input is bracketed by beginGesture and endGesture, which handle the undo
 * change and the host gesture together, and values are written under the component's lock. The
 * main parameter is held on its own and also in the list of parameters; attached ones move along,
 * but only the main one is listened to. Its changes lead to refresh, which shows the value for a
 * while before the timer brings the title back.
 */
#include "ui/ParameterSlider.h"

#include "ui/ParameterAnalyzer.h"
#include "object/LockSource.h"
#include "object/VEXOHistory.h"
#include "parameters/Parameter.h"
#include "ui/BevelOverlayComp.h"
#include "ui/CompPopup.h"
#include "ui/ParameterGroup.h"
#include "ui/SVGIcon.h"
#include "ui/TarvilLook.h"

#include <cmath>

namespace pallvenor
{
namespace
{
// Painting and resizing rely on this, so a TarvilLook must exist before a slider is given a size.
TarvilLook& look()
{
    return *TarvilLook::getInstance();
}

/** Where value v sits between the parameter's ends; an empty or inverted range sits at 0. */
double fractionOf (const Parameter& p, double v)
{
    const double range = p.getMaximum() - p.getMinimum();

    // Written as a negated comparison so that a NaN range is caught too.
    if (! (range > 0.0) || ! std::isfinite (range))
        return 0.0;

    // In a range of 0 to 12, the value 3 gives 0.25 and 20 is held at 1.
    const double x = (v - p.getMinimum()) / range;
    return std::isfinite (x) ? juce::jlimit (0.0, 1.0, x) : 0.0;
}

// Choices shown by name are picked by click or menu, so dragging and the wheel pass over them
// unless the slider is fully transparent.
bool showsOptionNames (const Parameter& p)
{
    return p.getNumOptions() > 0 && ! p.isOptionTextOff();
}
} // namespace

//==============================================================================
ParameterSlider::ParameterSlider (Parameter* p, const juce::String& titleText, bool valueAlways)
    : title (titleText),
      overlay (std::make_unique<BevelOverlayComp>()),
      showValueAlways (valueAlways)
{
    if (p != nullptr)
    {
        setComponentID (p->getDisplayName());
        setTooltip (p->getHelpText());
        setText (p->getValueText(), juce::dontSendNotification);
    }

    // Only a double click may open the editor; a single click is kept for switching and menus.
    setEditable (false, true, false);
    setOpaque (true);
    setBufferedToImage (true);
    setRepaintsOnMouseActivity (true);
    addAndMakeVisible (*overlay);

    setParameter (p);
}

ParameterSlider::~ParameterSlider()
{
    stopTimer();
    // A slider deleted in mid-drag must still end the gesture it opened on its parameters.
    closeHostGesture();

    if (auto* p = parameter.get())
        p->removeChangeListener (this);

    overlay.reset();
}

//==============================================================================
void ParameterSlider::setParameter (Parameter* p)
{
    // Null goes on even if there was no parameter before, so the constructor reaches the refresh
    // at the end in either case.
    if (p == parameter.get() && p != nullptr)
        return;

    if (auto* old = parameter.get())
    {
        parameters.removeAllInstancesOf (juce::WeakReference<Parameter> (old));
        old->removeChangeListener (this);
    }

    parameter = p;

    if (p != nullptr)
    {
        // The main parameter goes in front unless it was already attached, in which case it keeps
        // its place. Other attached parameters stay in the list.
        if (! parameters.contains (juce::WeakReference<Parameter> (p)))
            parameters.insert (0, p);

        p->addChangeListener (this);
    }

    // Back to linear first, so the last parameter's skew does not carry over to the new one.
    skew = 1.0;
    if (p != nullptr)
        p->prepareValueEditor (*this);

    refresh();
}

void ParameterSlider::setSkewFactorFromMidPoint (double valueAtMiddle)
{
    skew = 1.0;

    if (auto* p = getParameter())
    {
        const double range = p->getMaximum() - p->getMinimum();
        // An empty range divides by zero here, but the result is not used: the test below checks
        // the range first.
        const double fraction = (valueAtMiddle - p->getMinimum()) / range;

        // Solves fraction^skew = 0.5. In a range of 0 to 100 with 25 at the middle, the fraction
        // is 0.25 and the skew 0.5, as 0.25^0.5 is 0.5. A midpoint at or beyond either end leaves
        // the slider linear.
        if (range > 0.0 && std::isfinite (range) && fraction > 0.0 && fraction < 1.0)
            skew = std::log (0.5) / std::log (fraction);
    }

    repaint();
}

double ParameterSlider::proportionOfFraction (double fraction) const noexcept
{
    return skew == 1.0 ? fraction : std::pow (juce::jlimit (0.0, 1.0, fraction), skew);
}

double ParameterSlider::fractionOfProportion (double proportion) const noexcept
{
    // A proportion that is not finite counts as 0, since clamping alone would not remove NaN.
    const double t = juce::jlimit (0.0, 1.0, std::isfinite (proportion) ? proportion : 0.0);
    return skew == 1.0 ? t : std::pow (t, 1.0 / skew);
}

double ParameterSlider::valueToProportionOfLength (double value) const
{
    auto* p = getParameter();
    return p != nullptr ? proportionOfFraction (fractionOf (*p, value)) : 0.0;
}

double ParameterSlider::proportionOfLengthToValue (double proportion) const
{
    auto* p = getParameter();

    if (p == nullptr)
        return 0.0;

    // The inverse of valueToProportionOfLength for values inside the range: with skew 0.5 over 0
    // to 100, a proportion of 0.5 gives 0.5^2 = 0.25 and so 25.
    return p->getMinimum() + (p->getMaximum() - p->getMinimum()) * fractionOfProportion (proportion);
}

void ParameterSlider::moveFromGestureStart (Parameter& p, double direction, const juce::MouseEvent& e, double step)
{
    if (skew == 1.0)
    {
        p.setNormalisedFromGestureStart (direction, e, step);
        return;
    }

    // Steps are taken along the visible length, not the value. With skew 0.5, a start at 0.25 sits
    // at 0.5; moving by 0.1 gives 0.6, which is stored as 0.36. Counting from the gesture's start
    // keeps repeated drag events from adding up.
    p.setNormalisedValue (fractionOfProportion (proportionOfFraction (p.getGestureStart()) + direction * step));
}

void ParameterSlider::attachParameter (Parameter* p)
{
    // A parameter listed twice would be moved twice by one input, so duplicates are refused. No
    // listener is added, so a change to an attached parameter alone does not refresh the slider.
    if (p != nullptr && ! parameters.contains (juce::WeakReference<Parameter> (p)))
        parameters.add (p);
}

void ParameterSlider::detachExtraParameters()
{
    parameters.clear();
    if (auto* p = parameter.get())
        parameters.add (p);
}

// Falls back on the first living attached parameter once the main one is gone. Code that reads the
// main reference directly does not, so painting can go on where refresh and pop-ups no longer act.
Parameter* ParameterSlider::getParameter() const
{
    if (auto* p = parameter.get())
        return p;

    for (auto& entry : parameters)
        if (auto* p = entry.get())
            return p;

    return nullptr;
}

juce::String ParameterSlider::getTitleText() const
{
    if (title.isNotEmpty())
        return title;

    if (auto* p = parameter.get())
    {
        // A text converter may supply a long name of its own, which goes before the parameter's.
        if (auto* converter = p->getTextConverter())
            return converter->getLongName (*p);

        return p->getLongName();
    }

    return {};
}

void ParameterSlider::setIcon (const juce::String& name)
{
    // refresh sets the icon each time it runs; without this test each value change would load and
    // fit the path again.
    if (name == iconName)
        return;

    iconName = name;

    if (name.isNotEmpty())
    {
        if (auto* icons = SVGIcon::getInstance())
            icon = icons->getIconPath (name);

        // The path arrives in its own size, and resized fits it to the slider.
        resized();
    }
    else
    {
        icon.clear();
    }
}

bool ParameterSlider::isPopupMode()
{
    // An icon or disablePopups overrules the group's wish.
    return ParameterGroup::popupsWantedFor (this) && icon.isEmpty() && ! popupsDisabled;
}

void ParameterSlider::showPopup (bool withTextEntry)
{
    if (auto* p = parameter.get())
        showParameterPopup (p, this, withTextEntry);
}

void ParameterSlider::restartPopupHideTimer()
{
    // a pop-up under the mouse stays: it closes once the mouse has left it
    if (auto* popup = CompPopup::getInstanceWithoutCreating())
        if (! popup->isMouseOver (true))
            popup->startHideTimer (1000);
}

//==============================================================================
void ParameterSlider::beginGesture()
{
    // May run again within one press: the undo change is begun afresh, while the host gesture
    // stays the one already open.
    for (int i = parameters.size(); --i >= 0;)
        if (auto* p = parameters.getReference (i).get())
            p->beginUndoableChange();

    openHostGesture();
}

void ParameterSlider::endGesture()
{
    auto* history = VEXOHistory::findFor (this);

    // The undo changes are committed while the host gesture is still open, so the host sees the
    // whole edit inside it.
    for (int i = 0; i < parameters.size(); ++i)
        if (auto* p = parameters.getReference (i).get())
            p->commitUndoableChange (history);

    closeHostGesture();
}

void ParameterSlider::openHostGesture()
{
    // one gesture from the press to the release, however often the undo step is begun meanwhile
    if (! gestureParameters.isEmpty())
        return;

    for (int i = parameters.size(); --i >= 0;)
    {
        if (auto* p = parameters.getReference (i).get())
        {
            // Remembers who was told of the start, so the end reaches those same parameters even
            // if the slider's list changes in between.
            gestureParameters.add (p);
            p->beginChangeGesture();
        }
    }
}

void ParameterSlider::closeHostGesture()
{
    // The list is emptied before anyone is told, so a nested call finds nothing open and no end is
    // sent twice.
    const auto open = std::move (gestureParameters);
    gestureParameters.clear();

    for (auto& weak : open)
        if (auto* p = weak.get())
            p->endChangeGesture();
}

void ParameterSlider::setValueOfAll (double value)
{
    auto* history = VEXOHistory::findFor (this);

    for (int i = parameters.size(); --i >= 0;)
    {
        if (auto* p = parameters.getReference (i).get())
        {
            // Taken anew for each parameter, so the lock is free between two writes.
            const juce::ScopedLock sl (getComponentLock (this));
            p->setValue (value, history);
        }
    }
}

void ParameterSlider::sliderDragEnded (juce::Slider*)
{
    // Commits the main parameter only; attached ones and the host gesture are left as they are.
    if (auto* p = parameter.get())
        p->commitUndoableChange (VEXOHistory::findFor (this));
}

//==============================================================================
void ParameterSlider::refresh()
{
    if (auto* p = parameter.get())
    {
        setBufferedToImage (true);
        setInterceptsMouseClicks (true, true);
        setMouseCursor (juce::MouseCursor::PointingHandCursor);

        const auto name = p->getIconName();

        // A parameter without an icon name leaves an icon set by other code in place.
        if (name.isNotEmpty())
            setIcon (name);

        setEnabled (p->isEnabled());
        setText (p->getValueText(), juce::dontSendNotification);
    }

    // Each refresh restarts the 500 ms during which paint shows the value in place of the title.
    recentlyChanged = true;
    startTimer (500);
    repaint();
}

void ParameterSlider::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}

void ParameterSlider::timerCallback()
{
    // Ends a run of wheel steps, so the next step starts a new undo transaction.
    if (wheelGestureOpen)
    {
        restartPopupHideTimer();
        wheelGestureOpen = false;
    }

    recentlyChanged = false;
    repaint();
    stopTimer();
}

juce::Component* ParameterSlider::createHelpComponent()
{
    if (auto* p = parameter.get())
        return new ParameterAnalyzer (p);

    return nullptr;
}

//==============================================================================
void ParameterSlider::resized()
{
    const int w = getWidth(), h = getHeight();

    // Without an area there is nothing to fit the icon to; the next real size does it.
    if (w < 1 || h < 1)
        return;

    setFont (look().getScaledFont ((float) h));
    overlay->setBounds (0, 0, w, h);

    if (auto* openEditor = getCurrentTextEditor())
        openEditor->setBounds (getLocalBounds());

    // Leaves a tenth free on each side: a 100 by 20 slider fits its icon into 80 by 16 at 10, 2.
    // The path is changed in place, so each resize fits the result of the last.
    if (! icon.isEmpty())
        icon.applyTransform (icon.getTransformToScaleToFit (0.1f * (float) w, 0.1f * (float) h, 0.8f * (float) w,
                                                            0.8f * (float) h, true, juce::Justification::centred));
}

bool ParameterSlider::isSwitch() const
{
    auto* p = parameter.get();
    return p != nullptr && p->hasOptionsMenu() && p->getNumOptions() == 2;
}

void ParameterSlider::paint (juce::Graphics& g)
{
    auto* main = getParameter();

    // A fully transparent slider paints nothing yet still takes the mouse, and the input methods
    // test for that same alpha.
    if (main == nullptr || getAlpha() == 0.0f)
        return;

    auto& lf = look();
    const float w = (float) getWidth(), h = (float) getHeight();
    const bool hovered = isMouseOverOrDragging (true);

    // An opaque component must cover its whole area, so the rounded box, which may leave the
    // corners bare, is only for the other case.
    if (isOpaque())
        g.fillAll (lf.baseColour);
    else
        TarvilLook::fillRoundedBox (g, 0.0f, 0.0f, w, h, lf.baseColour, -1.0f);

    const double n = proportionOfFraction (fractionOf (*main, main->getValue()));
    // The bar grows from the auxiliary value if one is in use, and otherwise from the minimum.
    const double o = main->isAuxiliaryValueUsed() ? proportionOfFraction (fractionOf (*main, main->getAuxiliaryValue())) : 0.0;
    juce::Colour colour = lf.textColour;

    // Two states need no bar; the colour alone tells them apart.
    if (isSwitch())
    {
        colour = main->getValue() != 0.0 ? lf.accentColour : lf.textColour;
    }
    else
    {
        g.setColour (lf.accentColour);

        if (h > w)
        {
            // y runs downwards, so the bar is measured from the bottom. At h 100 with o 0.5 and n
            // 0.7, y0 is 50 and the bar covers 30 to 50.
            const float y0 = h - h * (float) o;

            if (n > o)
                g.fillRect (juce::Rectangle<float> (2.0f, y0 - (float) (n - o) * h, w - 4.0f, (float) (n - o) * h));
            else if (o > n)
                g.fillRect (juce::Rectangle<float> (2.0f, y0, w - 4.0f, (float) (o - n) * h));

            if (w > 0.0f)
                g.fillRect (juce::Rectangle<float> (0.0f, (float) (int) y0, w, 1.0f));
        }
        else
        {
            // At w 200 with o 0.5, x0 is 100: n 0.7 fills 100 to 140, and n 0.3 fills 60 to 100.
            const float x0 = w * (float) o;

            if (n > o)
                g.fillRect (juce::Rectangle<float> (x0, 2.0f, w * (float) n - x0, h - 4.0f));
            else if (o > n)
                g.fillRect (juce::Rectangle<float> (x0 - (float) (o - n) * w, 2.0f, (float) (o - n) * w, h - 4.0f));

            // Marks the starting point even when the bar has no length; the cast puts the line on
            // a whole pixel.
            if (h > 0.0f)
                g.fillRect (juce::Rectangle<float> ((float) (int) x0, 0.0f, 1.0f, h));
        }
    }

    if (! showValueAlways && ! icon.isEmpty() && (! iconOnHover || hovered))
    {
        g.setColour (colour);
        g.setOpacity (0.8f);
        g.fillPath (icon);
        g.setOpacity (1.0f);
    }
    else
    {
        juce::String text;

        if (! hovered && ! recentlyChanged && ! showValueAlways)
        {
            text = getTitleText();
        }
        else
        {
            bool allEqual = true;

            for (auto& entry : parameters)
                if (auto* p = entry.get())
                    allEqual = allEqual && p->getValue() == main->getValue();

            // With parameters at different values no single value would be true for all, so the
            // title stays.
            text = allEqual ? main->getValueText() : getTitleText();
        }

        lf.drawAreaText (g, text, { 0.0f, 0.0f, w, h }, juce::Justification::centred, 0.0f, -1.0f);
    }

    // The veils come after bar and text in order to tint them, with the disabled one on top.
    if (main->isAnyConnectionHighlighted())
        TarvilLook::fillRoundedBox (g, 0.0f, 0.0f, w, h, lf.accentColour.withAlpha (0.3f), -1.0f);

    if (hovered)
        TarvilLook::fillRoundedBox (g, 0.0f, 0.0f, w, h, lf.accentVeilColour, -1.0f);

    if (! isEnabled())
        TarvilLook::fillRoundedBox (g, 0.0f, 0.0f, w, h, lf.disabledVeilColour, -1.0f);
}

//==============================================================================
void ParameterSlider::mouseEnter (const juce::MouseEvent&)
{
    refresh();

    if (auto* p = parameter.get())
        p->setConnectionsHighlighted (true);

    if (auto* help = HelpRenderer::findFor (this))
        help->requestHelpComponent (this);
}

void ParameterSlider::mouseExit (const juce::MouseEvent&)
{
    if (auto* help = HelpRenderer::findFor (this))
        help->requestHelpComponent (nullptr);

    if (auto* p = parameter.get())
        p->setConnectionsHighlighted (false);
}

void ParameterSlider::notifyInteraction (const juce::MouseEvent& e, bool started)
{
    // a listener may remove a parameter or the slider's entries: walk a copy
    const auto entries = parameters;

    auto tell = [&] (Parameter& p)
    {
        // Walks downwards so that a listener removing itself does not make the loop skip another.
        for (int j = p.getNumInteractionListeners(); --j >= 0;)
            if (auto* listener = p.getInteractionListener (j))
                started ? listener->interactionStarted (&p, e) : listener->interactionEnded (&p, e);
    };

    if (started)
    {
        for (int i = entries.size(); --i >= 0;)
            if (auto* p = entries.getReference (i).get())
                tell (*p);
    }
    else
    {
        // The end runs in the opposite order to the start, so interactions nest: the first
        // parameter told of a start is the last told of its end.
        for (int i = 0; i < entries.size(); ++i)
            if (auto* p = entries.getReference (i).get())
                tell (*p);
    }
}

void ParameterSlider::mouseDown (const juce::MouseEvent& e)
{
    if (auto* help = HelpRenderer::findFor (this))
        help->showHelpComponent (this);

    notifyInteraction (e, true);
    beginGesture();

    // Opened before anything is changed, so the edits of one press undo as one step under the
    // slider's title.
    if (auto* history = VEXOHistory::findFor (this))
        history->beginNewTransaction (getTitleText());

    if (isPopupMode() && e.mods.isLeftButtonDown())
        showPopup (false);
}

void ParameterSlider::mouseDrag (const juce::MouseEvent& e)
{
    const int dy = juce::roundToInt (e.position.y - e.mouseDownPosition.y);

    if (dy == 0)
        return;

    for (int i = parameters.size(); --i >= 0;)
    {
        auto* p = parameters.getReference (i).get();

        if (p == nullptr || (getAlpha() != 0.0f && showsOptionNames (*p)))
            continue;

        const double step = p->getStepSize (e.mods.getRawFlags(), false);
        const juce::ScopedLock sl (getComponentLock (this));
        // Up is a negative dy, so the sign is turned: 10 pixels up give a direction of 10. The
        // distance is always taken from the press, not from the last event.
        moveFromGestureStart (*p, -dy, e, step);
    }
}

void ParameterSlider::mouseUp (const juce::MouseEvent& e)
{
    restartPopupHideTimer();

    // Committing a value or opening the menu may delete this slider, so it is checked before the
    // last calls.
    juce::Component::SafePointer<ParameterSlider> self (this);
    auto* main = getParameter();
    bool commit = false;

    if (main != nullptr && e.mods.isCtrlDown())
    {
        beginGesture();
        const juce::ScopedLock sl (getComponentLock (this));
        // Ctrl comes before all other cases and resets the main parameter only; attached ones keep
        // their values.
        main->setValue (main->getDefault());
        commit = true;
    }
    else if (isSwitch())
    {
        beginGesture();

        for (int i = parameters.size(); --i >= 0;)
        {
            auto* p = parameters.getReference (i).get();

            if (p == nullptr || p->getNumOptions() == 0)
                continue;

            const auto& options = p->getOptions();
            const juce::ScopedLock sl (getComponentLock (this));
            // Each parameter flips by its own value, so switches that differed still differ
            // afterwards. A value that is neither option goes to the first one.
            p->setValue (p->getValue() == options.getFirst()->value ? options.getLast()->value
                                                                    : options.getFirst()->value);
        }

        commit = true;
    }
    else if (main != nullptr && juce::roundToInt (e.position.getDistanceFrom (e.mouseDownPosition)) == 0
             && (e.mods.isRightButtonDown() || main->getNumOptions() > 0))
    {
        // the menu answers later, through its own weak references
        main->showContextMenu (*this);
    }
    else
    {
        // Rounded as in mouseDrag, so a release commits when the pointer ends at least a pixel
        // above or below the press.
        commit = juce::roundToInt (e.position.y - e.mouseDownPosition.y) != 0;
    }

    if (commit)
        endGesture();

    if (self != nullptr)
    {
        // a press that changed nothing (or opened a menu) still ends its gesture
        closeHostGesture();
        // Pairs with the start sent in mouseDown, and comes after the host gesture has ended.
        notifyInteraction (e, false);
    }
}

void ParameterSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    beginGesture();
    auto* main = getParameter();

    if (isPopupMode())
    {
        // The pop-up with a text entry takes the place of the label's own editor.
        showPopup (true);
    }
    else if (getAlpha() == 0.0f || getWidth() <= getHeight())
    {
        if (auto* help = HelpRenderer::findFor (this))
            help->clearHelpComponent();
    }
    else if (! e.mods.isShiftDown() && ! (main != nullptr && main->hasOptionsMenu()))
    {
        // Typing is offered only on a visible slider that is wider than tall, without Shift and
        // without an options menu.
        juce::Label::mouseDoubleClick (e);
    }

    endGesture();
}

void ParameterSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Sideways scrolling and events from child components are left alone.
    if (wheel.deltaX != 0.0f || wheel.deltaY == 0.0f || e.eventComponent != this)
        return;

    auto* main = getParameter();

    if (main == nullptr || (getAlpha() != 0.0f && showsOptionNames (*main)))
        return;

    beginGesture();
    // Only the sign of the wheel counts; the size of the step comes from the parameter and the
    // modifier keys.
    const double direction = wheel.deltaY < 0.0f ? -1.0 : 1.0;

    // Steps following each other share one undo transaction until the timer clears the flag.
    if (! wheelGestureOpen)
        VEXOHistory::beginNewTransactionFor ("change \"" + getTitleText() + "\"", this);

    for (int i = parameters.size(); --i >= 0;)
    {
        if (auto* p = parameters.getReference (i).get())
        {
            const double step = p->getStepSize (e.mods.getRawFlags(), true);
            const juce::ScopedLock sl (getComponentLock (this));
            moveFromGestureStart (*p, direction, e, step);
        }
    }

    // Every wheel event is a complete gesture, as the wheel has no release that could end it
    // later.
    endGesture();
    wheelGestureOpen = true;

    if (isPopupMode())
        showPopup (false);
}

//==============================================================================
void ParameterSlider::editorShown (juce::TextEditor* textEditor)
{
    if (auto* p = getParameter())
        p->prepareValueEditor (*this);

    juce::Label::editorShown (textEditor);
}

void ParameterSlider::textEditorReturnKeyPressed (juce::TextEditor& ed)
{
    // closing the editor loses its focus, which reports the same text once more
    if (enteringText || getCurrentTextEditor() == nullptr)
        return;

    const juce::ScopedValueSetter<bool> entering (enteringText, true);
    // Copied before the editor closes, then read by each parameter's own reader, so the same text
    // may give different values. A parameter without a reader keeps its value.
    const auto typed = ed.getText();
    beginGesture();

    for (int i = parameters.size(); --i >= 0;)
    {
        auto* p = parameters.getReference (i).get();

        if (p == nullptr)
            continue;

        if (auto* reader = p->getTextReader())
        {
            const juce::ScopedLock sl (getComponentLock (this));
            p->setValue (reader->parseText (*p, typed));
        }
    }

    juce::Component::SafePointer<ParameterSlider> self (this);
    juce::Label::textEditorReturnKeyPressed (ed);

    // Nothing is left to do for a deleted slider: its destructor has closed the host gesture.
    if (self == nullptr)
        return;

    // text that changed nothing must not stay on show as if it were the value
    if (auto* p = getParameter())
        setText (p->getValueText(), juce::dontSendNotification);

    endGesture();
}
} // namespace pallvenor
