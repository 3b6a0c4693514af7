#include "modulation/ModulationEditors.h"

#include <atomic>

namespace pallvenor
{
namespace
{
std::atomic<ModulationEditors::SourceRowMaker> sourceRowMaker { nullptr };
std::atomic<ModulationEditors::ConnectionRowMaker> connectionRowMaker { nullptr };
std::atomic<ModulationEditors::SourceEditorMaker> sourceEditorMaker { nullptr };
} // namespace

void ModulationEditors::setSourceRowMaker (SourceRowMaker maker) noexcept { sourceRowMaker.store (maker); }
void ModulationEditors::setConnectionRowMaker (ConnectionRowMaker maker) noexcept { connectionRowMaker.store (maker); }
void ModulationEditors::setSourceEditorMaker (SourceEditorMaker maker) noexcept { sourceEditorMaker.store (maker); }

juce::Component* ModulationEditors::createSourceRow (ModulationSource& source)
{
    if (auto* maker = sourceRowMaker.load())
        return maker (source);

    return nullptr;
}

juce::Component* ModulationEditors::createConnectionEditor (ModulationConnection& connection)
{
    if (auto* maker = connectionRowMaker.load())
        return maker (connection);

    return nullptr;
}

juce::Component* ModulationEditors::createSourceEditor (ModulationSource& source)
{
    if (auto* maker = sourceEditorMaker.load())
        return maker (source);

    return nullptr;
}
} // namespace pallvenor
