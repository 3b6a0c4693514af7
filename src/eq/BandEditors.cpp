/*
 * Keeps two process-wide atomic function pointers, one for rows and one for editors; setMakers
 * fills them, and each creator loads its pointer once and returns null while it is unset.
 */
#include "eq/BandEditors.h"

#include <atomic>

namespace pallvenor
{
namespace
{
std::atomic<BandEditors::Maker> rows { nullptr }, editors { nullptr };
} // namespace

void BandEditors::setMakers (Maker rowMaker, Maker editorMaker) noexcept
{
    rows.store (rowMaker);
    editors.store (editorMaker);
}

juce::Component* BandEditors::createRow (EQSceneBand& band)
{
    auto* maker = rows.load();
    return maker != nullptr ? maker (band) : nullptr;
}

juce::Component* BandEditors::createEditor (EQSceneBand& band)
{
    auto* maker = editors.load();
    return maker != nullptr ? maker (band) : nullptr;
}
} // namespace pallvenor
