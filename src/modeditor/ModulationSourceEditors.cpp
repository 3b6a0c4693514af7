/*
 * Registers the functions that build the large editors of LFOs, envelopes, controllers and value
 * maps, giving each new editor its starting size.
 */
#include "modeditor/ModulationSourceEditors.h"

#include "midi/MidiEditors.h"
#include "midi/MidiRemoteHub.h"
#include "modeditor/ControllerModulationSourceEditor.h"
#include "modeditor/FlexibleEnvelopeGUI.h"
#include "modeditor/LFOGUI.h"
#include "modeditor/MapEditor.h"
#include "modulation/FlexibleEnvelope.h"
#include "modulation/LFO.h"
#include "modulation/ModulationEditors.h"
#include "modulation/VeloMap.h"

namespace pallvenor
{
namespace
{
// Returns an editor the caller has to own, or null for a source that is neither an LFO nor a
// flexible envelope, so callers must be ready for null.
juce::Component* makeSourceEditor (ModulationSource& source)
{
    if (auto* lfo = dynamic_cast<LFO*> (&source))
    {
        auto* editor = new LFOGUI (*lfo);
        editor->setSize (200, 200);
        return editor;
    }

    if (auto* envelope = dynamic_cast<FlexibleEnvelope*> (&source))
    {
        auto* editor = new FlexibleEnvelopeGUIZ (*envelope);
        editor->setSize (500, 200);
        return editor;
    }

    return nullptr;
}

juce::Component* makeControllerEditor (ControllerModulationSource& source)
{
    auto* editor = new ControllerModulationSourceEditor (source);
    editor->setSize (100, 100);
    return editor;
}

juce::Component* makeMapEditor (VeloMap& map)
{
    auto* editor = new MapEditorII (map);
    // This name is also one of the two strings ModulationPane passes to its ContextEditorView.
    editor->setName ("map");
    editor->setSize (200, 200);
    return editor;
}
} // namespace

void installModulationSourceEditors()
{
    // Plain function pointers are registered, with no captured state whose lifetime would matter.
    ModulationEditors::setSourceEditorMaker (&makeSourceEditor);
    VeloMap::setEditorMaker (&makeMapEditor);
    MidiEditors::setControllerEditorMaker (&makeControllerEditor);
}
} // namespace pallvenor
