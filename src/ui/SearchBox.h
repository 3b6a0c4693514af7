#pragma once

#include "JuceHeader.h"
#include "ui/IconButton.h"

namespace pallvenor
{
/** The search field of a list: a text field that shows "search" while empty, and a square clear
    button at its right. Text filters listen to the field; clearing it shows every item again. */
class SearchBox : public juce::Component,
                  public juce::Button::Listener
{
public:
    SearchBox();
    ~SearchBox() override;

    /** Registers a listener of the text field (a text filter); null is ignored. */
    void addTextListener (juce::TextEditor::Listener* listener);
    void removeTextListener (juce::TextEditor::Listener* listener);

    juce::TextEditor& getTextField() noexcept { return textField; }
    IconButton& getClearButton() noexcept { return clearButton; }

    void resized() override;
    void buttonClicked (juce::Button* button) override;

private:
    juce::TextEditor textField;
    IconButton clearButton { "delete" };

    JUCE_DECLARE_NON_COPYABLE (SearchBox)
};
} // namespace pallvenor
