#pragma once

namespace pallvenor
{
/** Installs the editors of modulation sources and value maps (LFOs, envelopes, controllers, maps)
    into the model's registries. The apps and the tests call it once at start, on the message
    thread; calling it again changes nothing. */
void installModulationSourceEditors();
} // namespace pallvenor
