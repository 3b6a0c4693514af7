/*
 * The label and its object update each other: edits go out through the forwarder, and names come
 * back through changeListenerCallback. Both directions check the weak reference, so the label may
 * outlive its object and then merely stops being editable.
 */
#include "ui/NamableObjectLabel.h"

namespace pallvenor
{
NamableObjectLabel::NamableObjectLabel (NamableObject& o)
    : juce::Label ("name"), object (&o)
{
    o.addChangeListener (this);
    addListener (&forwarder);
    refreshFromObject();
}

NamableObjectLabel::~NamableObjectLabel()
{
    // The forwarder is a member and dies before the Label base, so it must be off the listener
    // list by then.
    removeListener (&forwarder);

    if (auto* o = object.get())
        o->removeChangeListener (this);
}

void NamableObjectLabel::Forwarder::labelTextChanged (juce::Label* label)
{
    if (auto* o = owner.object.get())
        o->labelTextChanged (label);
}

void NamableObjectLabel::Forwarder::editorShown (juce::Label* label, juce::TextEditor& editor)
{
    if (auto* o = owner.object.get())
        o->editorShown (label, editor);
}

void NamableObjectLabel::Forwarder::editorHidden (juce::Label* label, juce::TextEditor& editor)
{
    if (auto* o = owner.object.get())
        o->editorHidden (label, editor);
}

void NamableObjectLabel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshFromObject();
}

void NamableObjectLabel::visibilityChanged()
{
    juce::Label::visibilityChanged();

    auto* o = object.get();

    if (o == nullptr || ! o->isRenameRequested() || ! isVisible() || ! o->canBeRenamed())
        return;

    // Cleared before the editor opens, so that showing the label again does not start a second
    // rename.
    o->setRenameRequested (false);
    grabKeyboardFocus();
    showEditor();
}

void NamableObjectLabel::resized()
{
    juce::Label::resized();

    if (auto* textEditor = getCurrentTextEditor())
        textEditor->setBounds (getLocalBounds());
}

void NamableObjectLabel::refreshFromObject()
{
    if (auto* o = object.get())
    {
        // Label::setText closes an open editor, so an unchanged name must not reach it.
        if (getText() != o->getName())
            setText (o->getName(), juce::dontSendNotification);

        // Editing starts on a double click, and losing focus keeps the typed text.
        setEditable (false, o->canBeRenamed(), false);
    }
    else
    {
        setEditable (false);
    }
}

} // namespace pallvenor
