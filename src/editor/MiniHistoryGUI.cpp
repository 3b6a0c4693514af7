/*
 * Lays out undo, redo and clear buttons over a history and keeps them in step with it. Each change
 * message from the history runs update, which reads the state and descriptions afresh, so clicks
 * do not refresh the buttons themselves. Undo, redo and clearing call the history under the
 * component's lock. The two commands trigger the same buttons, so keyboard and mouse share one
 * path.
 */
#include "editor/MiniHistoryGUI.h"

#include "object/LockSource.h"
#include "object/VEXOHistory.h"
#include "services/DialogSeam.h"
#include "ui/IconButton.h"

namespace pallvenor
{
namespace
{
void setTextAndTooltip (juce::Button& button, const juce::String& text)
{
    // History messages can come often, so an unchanged label costs no repaint. Both strings must
    // match to skip.
    if (button.getButtonText() == text && button.getTooltip() == text)
        return;

    button.setButtonText (text);
    button.setTooltip (text);
    button.repaint();
}
} // namespace

MiniHistoryGUI::MiniHistoryGUI (VEXOHistory& h)
    : history (h),
      undoButton (std::make_unique<IconButton> ("leftComic")),
      redoButton (std::make_unique<IconButton> ("rightComic"))
{
    commandIds.add (undoCommand);
    commandIds.add (redoCommand);

    undoButton->setComponentID ("UndoButton");
    redoButton->setComponentID ("RedoButton");
    clearButton.setComponentID ("ClearHistoryButton");
    clearButton.setTooltip ("clear history");

    for (juce::Button* b : { (juce::Button*) undoButton.get(), (juce::Button*) redoButton.get(), (juce::Button*) &clearButton })
    {
        addAndMakeVisible (*b);
        b->addListener (this);
    }

    history.addChangeListener (this);
    // The history reports only later changes, so the first state has to be read here.
    update();
}

MiniHistoryGUI::~MiniHistoryGUI()
{
    history.removeChangeListener (this);
    undoButton.reset();
    redoButton.reset();
}

void MiniHistoryGUI::resized()
{
    const int w = getWidth(), h = getHeight();

    // A wide strip puts undo left of redo, any other shape puts redo above undo. Halves are
    // rounded down: a width of 49 gives two buttons of 24 and leaves one column free.
    if (w > h)
    {
        undoButton->setBounds (0, 0, w / 2, h);
        redoButton->setBounds (undoButton->getWidth(), 0, w / 2, h);
    }
    else
    {
        redoButton->setBounds (0, 0, w, h / 2);
        undoButton->setBounds (0, redoButton->getHeight(), w, h / 2);
    }

    // the two buttons take all the room: clearing, rare and confirmed, gets the top right corner
    const int side = juce::jmax (8, juce::jmin (w, h) / 2);
    // In a strip of 48 by 24 the side is 12, so the button covers x from 36 to 48 in the top half,
    // on top of redo.
    clearButton.setBounds (w - side, 0, side, side);
    // It overlaps another button and must lie above it to get its clicks; false leaves the
    // keyboard focus where it is.
    clearButton.toFront (false);
}

void MiniHistoryGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    update();
}

void MiniHistoryGUI::update()
{
    const bool canUndo = history.canUndo(), canRedo = history.canRedo();

    if (undoButton->isEnabled() != canUndo)
        undoButton->setEnabled (canUndo);

    if (redoButton->isEnabled() != canRedo)
        redoButton->setEnabled (canRedo);

    setTextAndTooltip (*undoButton, "undo: " + history.getUndoDescription());
    setTextAndTooltip (*redoButton, "redo: " + history.getRedoDescription());
}

void MiniHistoryGUI::buttonClicked (juce::Button* button)
{
    if (button == undoButton.get())
    {
        // Held until the block ends, so code that takes the same lock never runs halfway through
        // an undo.
        const juce::ScopedLock sl (getComponentLock (this));
        history.undo();
    }
    else if (button == redoButton.get())
    {
        const juce::ScopedLock sl (getComponentLock (this));
        history.redo();
    }
    else if (button == &clearButton)
    {
        askToClear();
    }
}

void MiniHistoryGUI::askToClear()
{
    // asked before the lock is taken, so processing goes on while the question is open
    DialogSeam::confirm ("clear history", "after this you can not undo or redo anything! procceed?",
                         [self = juce::Component::SafePointer<MiniHistoryGUI> (this)] (bool confirmed)
    {
        // The strip may have been deleted while the question was open, so it is checked before the
        // lock or the history is reached through it.
        auto* strip = self.getComponent();

        if (strip == nullptr || ! confirmed)
            return;

        const juce::ScopedLock sl (getComponentLock (strip));
        strip->history.clearHistory();
    });
}

void MiniHistoryGUI::getAllCommands (juce::Array<juce::CommandID>& list)
{
    list.addArray (commandIds);
}

void MiniHistoryGUI::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    if (id == undoCommand)
    {
        info.setInfo ("undo", "undo last action", "edit", 0);
        info.defaultKeypresses.add (juce::KeyPress::createFromDescription ("CTRL + Z"));
    }
    else if (id == redoCommand)
    {
        info.setInfo ("redo", "redo last action", "edit", 0);
        info.defaultKeypresses.add (juce::KeyPress::createFromDescription ("CTRL + Y"));
    }
    else
    {
        // An unknown id leaves info as it came.
        return;
    }

    // Active even when there is nothing to undo or redo; the click then reaches a disabled button,
    // which ignores it.
    info.setActive (true);
}

bool MiniHistoryGUI::perform (const InvocationInfo& info)
{
    // triggerClick only posts the click. perform returns before the undo has run, and the work
    // happens later in buttonClicked.
    if (info.commandID == undoCommand)
        undoButton->triggerClick();
    else if (info.commandID == redoCommand)
        redoButton->triggerClick();
    else
        return false;

    return true;
}
} // namespace pallvenor
