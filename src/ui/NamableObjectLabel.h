#pragma once

#include "object/Object.h"

namespace pallvenor
{
/** A label showing the name of a NamableObject and, when the object can be renamed, editing it:
    edits reach the object's label-listener part, so an edit renames it; renames elsewhere update the text. */
class NamableObjectLabel : public juce::Label,
                           public juce::ChangeListener
{
public:
    explicit NamableObjectLabel (NamableObject& object);
    ~NamableObjectLabel() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** An object that asks to be renamed gets the text editor as soon as the label shows. */
    void visibilityChanged() override;
    void resized() override;

    NamableObject* getObject() const { return object.get(); }

private:
    void refreshFromObject();

    /** Hands label edits to the object while it lives; registering the object itself would leave
        the label calling a dead listener once the object is gone. */
    struct Forwarder : juce::Label::Listener
    {
        explicit Forwarder (NamableObjectLabel& l) : owner (l) {}
        void labelTextChanged (juce::Label* label) override;
        void editorShown (juce::Label* label, juce::TextEditor& editor) override;
        void editorHidden (juce::Label* label, juce::TextEditor& editor) override;
        NamableObjectLabel& owner;
    };

    juce::WeakReference<NamableObject> object;
    Forwarder forwarder { *this };
};

} // namespace pallvenor
