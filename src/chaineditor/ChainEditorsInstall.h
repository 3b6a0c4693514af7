#pragma once

namespace pallvenor
{
/** Installs the chain elements' context editor, chain panel and tile into the model's registry.
    The apps and the tests call it once at start, on the message thread; calling it again
    changes nothing. */
void installChainEditors();
} // namespace pallvenor
