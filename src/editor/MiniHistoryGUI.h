#pragma once

#include "JuceHeader.h"
#include "editor/VEXOCommandTarget.h"

#include <memory>

namespace pallvenor
{
class IconButton;
class VEXOHistory;

/** Undo and redo buttons that follow an undo history: each is enabled only while there is
    something to undo or redo, and its text and tooltip name the transaction it would undo or
    redo. A small "clear" button in the corner forgets the whole history once the user confirms.
    The strip is also the target of two commands that click undo and redo. Message thread only;
    the history must outlive the strip. */
class MiniHistoryGUI : public juce::Component,
                       public juce::ChangeListener,
                       public juce::Button::Listener,
                       public VEXOCommandTarget
{
public:
    enum : juce::CommandID
    {
        undoCommand = 200,
        redoCommand = 201
    };

    explicit MiniHistoryGUI (VEXOHistory& history);
    ~MiniHistoryGUI() override;

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button* button) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& list) override;
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    bool perform (const InvocationInfo& info) override;

    IconButton& getUndoButton() noexcept { return *undoButton; }
    IconButton& getRedoButton() noexcept { return *redoButton; }
    juce::TextButton& getClearButton() noexcept { return clearButton; }

private:
    void update();
    void askToClear();

    VEXOHistory& history;
    std::unique_ptr<IconButton> undoButton, redoButton;
    juce::TextButton clearButton { "clear" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MiniHistoryGUI)
};
} // namespace pallvenor
