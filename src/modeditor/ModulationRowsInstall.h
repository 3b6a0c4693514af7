#pragma once

namespace pallvenor
{
/** Installs the rows of modulation sources and connections into the model's registry. The apps
    and the tests call it once at start, on the message thread; calling it again changes nothing. */
void installModulationRows();
} // namespace pallvenor
