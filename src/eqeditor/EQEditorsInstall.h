#pragma once

namespace pallvenor
{
/** Installs the EQ element's screen, toolbar and rows into the model's registry. The apps and the
    tests call it once at start, on the message thread; calling it again changes nothing. */
void installEQEditors();
} // namespace pallvenor
