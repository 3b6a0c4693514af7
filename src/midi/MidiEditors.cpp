/*
 * Holds three process-wide function pointers, one each for controller editors, connection editors
 * and the learn dialog, and forwards requests to whichever is installed. They start null, and each
 * setter replaces the previous pointer, so passing null unplugs it again.
 */
#include "midi/MidiEditors.h"

#include <atomic>

namespace pallvenor
{
namespace
{
std::atomic<MidiEditors::ControllerEditorMaker> controllerEditorMaker { nullptr };
std::atomic<MidiEditors::ConnectionEditorMaker> connectionEditorMaker { nullptr };
std::atomic<MidiEditors::LearnOpener> learnOpener { nullptr };
} // namespace

void MidiEditors::setControllerEditorMaker (ControllerEditorMaker maker) noexcept { controllerEditorMaker = maker; }
void MidiEditors::setConnectionEditorMaker (ConnectionEditorMaker maker) noexcept { connectionEditorMaker = maker; }
void MidiEditors::setLearnOpener (LearnOpener opener) noexcept { learnOpener = opener; }

juce::Component* MidiEditors::createControllerEditor (ControllerModulationSource& source)
{
    // Loaded once into a local, so the pointer tested is the pointer called even if another thread
    // installs a different maker in between.
    auto* maker = controllerEditorMaker.load();
    return maker != nullptr ? maker (source) : nullptr;
}

juce::Component* MidiEditors::createConnectionEditor (MidiModulationConnection& connection)
{
    auto* maker = connectionEditorMaker.load();
    return maker != nullptr ? maker (connection) : nullptr;
}

void MidiEditors::openLearner (MidiRemoteHub& hub, ModulationTarget* target, juce::Component* component)
{
    if (auto* opener = learnOpener.load())
        opener (hub, target, component);
}
} // namespace pallvenor
