/*
 * Joins a text field and a clear button into one control; filters register directly with the
 * field, so typing and clearing reach them the same way.
 */
#include "ui/SearchBox.h"

#include "ui/TarvilLook.h"

namespace pallvenor
{
SearchBox::SearchBox()
{
    auto* look = TarvilLook::getInstance();
    const auto text = look != nullptr ? look->textColour : juce::Colours::white;

    textField.setTextToShowWhenEmpty ("search", juce::Colours::white.withAlpha (0.2f));
    textField.setColour (juce::TextEditor::textColourId, text);
    addAndMakeVisible (textField);

    clearButton.setComponentID ("FilterClearButton");
    clearButton.addListener (this);
    addAndMakeVisible (clearButton);
}

SearchBox::~SearchBox() { clearButton.removeListener (this); }

void SearchBox::addTextListener (juce::TextEditor::Listener* listener)
{
    if (listener != nullptr)
        textField.addListener (listener);
}

void SearchBox::removeTextListener (juce::TextEditor::Listener* listener)
{
    if (listener != nullptr)
        textField.removeListener (listener);
}

void SearchBox::resized()
{
    const int w = getWidth(), h = getHeight();
    // At 200 x 24 the field gets 176 pixels and the button the last 24; a box narrower than its
    // height leaves the field no width.
    textField.setBounds (0, 0, juce::jmax (0, w - h), h);
    clearButton.setBounds (textField.getRight(), 0, h, h);
}

void SearchBox::buttonClicked (juce::Button* button)
{
    // The true sends a text change, without which listeners would keep the old filter.
    if (button == &clearButton)
        textField.setText ({}, true);
}
} // namespace pallvenor
