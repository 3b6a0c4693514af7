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

void NamableObjectLabel::refreshFromObject()
{
    if (auto* o = object.get())
    {
        setText (o->getName(), juce::dontSendNotification);
        setEditable (false, o->canBeRenamed(), false);
    }
    else
    {
        setEditable (false);
    }
}

} // namespace pallvenor
