/*
 * Links a colour selector to a swatch, its listeners and, optionally, one colourable object. A
 * move in the selector arrives as a change message and goes through applyColour to the listeners
 * first, then to the object, by way of the undo history if one is found. A change message from the
 * object runs the other way and updates the selector silently, so the two directions don't feed
 * each other. The stepOpen flag groups the changes of one opening into one transaction.
 */
#include "ui/ColorPickerButton.h"

#include "object/VEXOHistory.h"
#include "services/MenuSeam.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
namespace
{
/** An object's colour change, undoable; nothing happens once the object is gone. */
class ColourChange : public juce::UndoableAction
{
public:
    ColourChange (ColorableObject& o, juce::Colour from, juce::Colour to) : object (&o), oldColour (from), newColour (to) {}

    bool perform() override { return apply (newColour); }
    bool undo() override { return apply (oldColour); }

private:
    bool apply (juce::Colour c)
    {
        // The weak reference is to the base type, so the cast regains the setter. False tells the
        // undo manager that the step could not be carried out.
        if (auto* o = dynamic_cast<ColorableObject*> (object.get()))
        {
            o->setColour (c);
            return true;
        }

        return false;
    }

    juce::WeakReference<ColoredObject> object;
    juce::Colour oldColour, newColour;
};
} // namespace

ColorPickerButton::ColorPickerButton (juce::Colour colour) : selector (std::make_unique<juce::ColourSelector>())
{
    auto& look = *TarvilLook::getInstance();
    selector->setColour (juce::ColourSelector::backgroundColourId, look.darkColour);
    selector->setColour (juce::ColourSelector::labelTextColourId, look.textColour);

    // the selector's sliders take their thumbs from themselves, not from the selector
    for (auto* child : selector->getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            slider->setColour (juce::Slider::thumbColourId, look.accentColour);

    selector->setSize (300, 300);
    // Set without notification and before listening, so the starting colour isn't announced as a
    // change.
    selector->setCurrentColour (colour, juce::dontSendNotification);
    selector->addChangeListener (this);
    setBufferedToImage (true);
}

ColorPickerButton::ColorPickerButton (ColorableObject& colourable) : ColorPickerButton (colourable.getColour())
{
    object = &colourable;

    // Not every colourable object need be a broadcaster; without one the swatch just doesn't hear
    // outside changes.
    if ((objectBroadcaster = dynamic_cast<juce::ChangeBroadcaster*> (&colourable)) != nullptr)
        objectBroadcaster->addChangeListener (this);
}

ColorPickerButton::~ColorPickerButton()
{
    // The broadcaster pointer is raw and belongs to the same object, so the weak reference must be
    // checked before it is used.
    if (object.get() != nullptr && objectBroadcaster != nullptr)
        objectBroadcaster->removeChangeListener (this);

    selector->removeChangeListener (this);
}

void ColorPickerButton::addColourListener (ColorListener* listener)
{
    if (listener != nullptr)
        colourListeners.add (listener);
}

void ColorPickerButton::applyColour (juce::Colour colour)
{
    auto* colourable = dynamic_cast<ColorableObject*> (object.get());

    // Going backwards lets a dead entry be removed without shifting those still to be visited.
    for (int i = colourListeners.size(); --i >= 0;)
    {
        auto* listener = colourListeners.getReference (i).get();

        if (listener == nullptr)
        {
            colourListeners.remove (i);
            continue;
        }

        // the object itself changes through the history below
        if (listener == static_cast<ColorListener*> (colourable))
            continue;

        listener->colourChanged (colour);
    }

    if (colourable == nullptr || colourable->getColour() == colour)
        return;

    if (auto* history = VEXOHistory::findFor (this))
    {
        // Only the first change opens a transaction. A drag through 40 different colours performs
        // 40 actions that one undo takes back together.
        if (! stepOpen)
            history->beginNewTransaction ("change colour");

        stepOpen = true;
        history->perform (new ColourChange (*colourable, colourable->getColour(), colour));
    }
    else
    {
        colourable->setColour (colour);
    }
}

void ColorPickerButton::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == selector.get())
        applyColour (selector->getCurrentColour());
    else if (auto* o = object.get(); o != nullptr && source == objectBroadcaster)
        selector->setCurrentColour (o->getColour(), juce::dontSendNotification);

    repaint();
}

void ColorPickerButton::paint (juce::Graphics& g)
{
    auto& look = *TarvilLook::getInstance();
    const auto w = (float) getWidth(), h = (float) getHeight();
    // The dark box lies beneath so that a translucent colour has a fixed ground to show through
    // to.
    TarvilLook::fillRoundedBox (g, 0.0f, 0.0f, w, h, look.darkColour, 5.0f);
    TarvilLook::fillRoundedBox (g, 0.0f, 0.0f, w, h, selector->getCurrentColour(), 5.0f);
    look.drawBevel (g, 0.0f, 0.0f, w, h, 10.0f, 5.0f);
}

void ColorPickerButton::mouseUp (const juce::MouseEvent& e)
{
    // On a mouse up the modifiers still include the button being released, so this picks out right
    // clicks.
    if (! e.mods.isRightButtonDown())
        return;

    // one opening of the selector is one undo step
    stepOpen = false;

    juce::PopupMenu menu;
    // Passed by reference, the selector stays owned by this button; false keeps a click inside it
    // from triggering the menu item and closing the menu.
    menu.addCustomItem (1, *selector, 300, 300, false);

    // The safe pointer lets the callback run harmlessly after the button is gone.
    juce::Component::SafePointer<ColorPickerButton> self (this);
    MenuSeam::show (menu, juce::PopupMenu::Options().withTargetComponent (this), [self] (int) {
        if (self != nullptr)
            self->stepOpen = false;
    });
}
} // namespace pallvenor
