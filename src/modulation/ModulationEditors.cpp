#include "modulation/ModulationEditors.h"

#include <atomic>

namespace pallvenor
{
namespace
{
std::atomic<ModulationEditors::SourceRowMaker> sourceRowMaker { nullptr };
std::atomic<ModulationEditors::ConnectionRowMaker> connectionRowMaker { nullptr };
} // namespace

void ModulationEditors::setSourceRowMaker (SourceRowMaker maker) noexcept { sourceRowMaker.store (maker); }
void ModulationEditors::setConnectionRowMaker (ConnectionRowMaker maker) noexcept { connectionRowMaker.store (maker); }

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
} // namespace pallvenor
