/*
 * Supplies the shared parts of a command target: the ids it serves, where requests go next, and
 * the texts and default key behind an id. A query for a command's info climbs the parent
 * components until a target overrides the answer or the chain ends. An override can call the
 * static table lookup instead, as VEXOFrameGUI does for ids other than undo and redo.
 */
#include "editor/VEXOCommandTarget.h"

namespace pallvenor
{
juce::ApplicationCommandTarget* VEXOCommandTarget::getNextCommandTarget()
{
    return findFirstTargetParentComponent();
}

void VEXOCommandTarget::getAllCommands (juce::Array<juce::CommandID>& list)
{
    // Appends, so ids already in the caller's list stay in front.
    list.addArray (commandIds);
}

void VEXOCommandTarget::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    // commandIds is not consulted here, so a subclass that answers its own ids must override this.
    if (auto* next = getNextCommandTarget())
        next->getCommandInfo (id, info);
    else
        info.setActive (false);
}

void VEXOCommandTarget::fillCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    struct Entry
    {
        juce::CommandID id;
        const char* name;
        const char* description;
        const char* category;
        int key;
        int modifiers;
    };

    using K = juce::KeyPress;
    using M = juce::ModifierKeys;

    // Undo and redo have no row, as their texts follow the history: id 9 or 10 runs through the
    // loop and matches nothing.
    static const Entry table[] = {
        { commands::remove, "remove", "removes the currently selected items", "edit", K::deleteKey, 0 },
        { commands::selectAll, "select all", "selects all items in current editor", "edit", 'a', M::commandModifier },
        { commands::save, "save", "saves content of selected editor", "file", 's', M::commandModifier },
        { commands::saveAs, "save as", "saves content of selected editor, always prompting for file", "file", 's',
          M::commandModifier | M::shiftModifier },
        { commands::newDocument, "new", "blanks the currently selected editor", "file", 'n', M::commandModifier },
        { commands::open, "open", "loads content for selected editor from file", "file", 'o', M::commandModifier },
        { commands::group, "group", "group selected items", "edit", 'y', M::commandModifier },
        { commands::quit, "quit", "quit", "file", 'q', M::commandModifier },
        { commands::preferences, "preferences", "edit preferences", "file", 'p', M::commandModifier },
        { commands::togglePlayback, "toggle playback", "toggles play / pause", "transport", ' ', 0 },
        { commands::toggleFullScreen, "toggle fullscreen", "toggles fusslcreen", "view", K::F11Key, 0 },
    };

    for (const auto& entry : table)
    {
        if (entry.id != id)
            continue;

        info.setInfo (entry.name, entry.description, entry.category, 0);
        // addDefaultKeypress appends, so an info filled twice would otherwise list its key twice.
        info.defaultKeypresses.clear();
        info.addDefaultKeypress (entry.key, juce::ModifierKeys (entry.modifiers));
        return;
    }
}
} // namespace pallvenor
