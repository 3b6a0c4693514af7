/*
 * Registers three maker functions through which rows for modulation sources, connections and MIDI
 * connections are built, all returned as plain components.
 */
#include "modeditor/ModulationRowsInstall.h"

#include "modeditor/ModulationConnectionGUI.h"
#include "modeditor/ModulationSourceGUI.h"
#include "midi/MidiEditors.h"
#include "midi/MidiModulation.h"
#include "modulation/EnvelopeFollower.h"
#include "modulation/FlexibleEnvelope.h"
#include "modulation/LFO.h"
#include "modulation/ModulationConnection.h"
#include "modulation/ModulationEditors.h"

namespace pallvenor
{
void installModulationRows()
{
    // The concrete type of the source picks the row. A source that matches none of the casts gets
    // the general row at the end, so this maker does not return null.
    ModulationEditors::setSourceRowMaker ([] (ModulationSource& s) -> juce::Component*
    {
        if (auto* lfo = dynamic_cast<LFO*> (&s))
            return new LFOInlineGUI (*lfo);
        if (auto* follower = dynamic_cast<EnvelopeFollowerModulationSource*> (&s))
            return new EnvelopeFollowerModulationSourceInlineUI (*follower);
        if (auto* envelope = dynamic_cast<FlexibleEnvelope*> (&s))
            return new EnvelopeSegmentModulationsGUIHorz (*envelope);
        return new ModulationSourceGUI (s);
    });

    // As with the other makers, the row is a raw new pointer that its receiver has to own.
    ModulationEditors::setConnectionRowMaker ([] (ModulationConnection& c) -> juce::Component*
    {
        return new ModulationConnectionGUI (c);
    });

    MidiEditors::setConnectionEditorMaker ([] (MidiModulationConnection& c) -> juce::Component*
    {
        return new MidiModulationConnectionGUI (c);
    });
}
} // namespace pallvenor
