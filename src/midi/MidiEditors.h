#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
class ControllerModulationSource;
class MidiModulationConnection;
class MidiRemoteHub;
class ModulationTarget;

/** Where the editors of the MIDI layer plug in: the model makes them through these, and the
    editor floor installs the makers. Without a maker nothing is made. */
struct MidiEditors
{
    using ControllerEditorMaker = juce::Component* (*) (ControllerModulationSource&);
    using ConnectionEditorMaker = juce::Component* (*) (MidiModulationConnection&);
    using LearnOpener = void (*) (MidiRemoteHub&, ModulationTarget*, juce::Component*);

    static void setControllerEditorMaker (ControllerEditorMaker maker) noexcept;
    static void setConnectionEditorMaker (ConnectionEditorMaker maker) noexcept;
    static void setLearnOpener (LearnOpener opener) noexcept;

    /** A new editor of the controller source (owned by the caller), or null. */
    static juce::Component* createControllerEditor (ControllerModulationSource& source);
    /** A new editor of the MIDI connection (owned by the caller), or null. */
    static juce::Component* createConnectionEditor (MidiModulationConnection& connection);
    /** Opens the learn dialog that connects the controller it learns to target, over the
        editor that holds component; nothing without an opener. */
    static void openLearner (MidiRemoteHub& hub, ModulationTarget* target, juce::Component* component);
};
} // namespace pallvenor
