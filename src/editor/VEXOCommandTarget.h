#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** The application commands the maker's editors answer. */
namespace commands
{
enum : juce::CommandID
{
    remove = 3,
    selectAll = 4,
    save = 5,
    saveAs = 6,
    newDocument = 7,
    open = 8,
    undo = 9,
    redo = 10,
    group = 11,
    quit = 12,
    preferences = 13,
    togglePlayback = 14,
    toggleFullScreen = 15
};
} // namespace commands

/** A command target that serves a fixed list of command ids, chosen by its owner at construction,
    and describes every command of the shared table. Message thread only. */
class VEXOCommandTarget : public juce::ApplicationCommandTarget
{
public:
    VEXOCommandTarget() = default;

    /** The first command target among the parents of the component this target is, or null. */
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& list) override;
    /** Asks the next target; without one the command is disabled. */
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override;

    /** Name, description, category and default key of a command of the table; other ids leave
        the info as it is. Every command of the table is enabled. */
    static void fillCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info);

    const juce::Array<juce::CommandID>& getCommandIds() const noexcept { return commandIds; }

protected:
    /** Filled by the owner's constructor, never changed afterwards. */
    juce::Array<juce::CommandID> commandIds;
};
} // namespace pallvenor
