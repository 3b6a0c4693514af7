#include "chain/ChainEditors.h"

#include <atomic>

namespace pallvenor
{
namespace
{
std::atomic<ChainEditors::ElementEditorMaker> contextEditorMaker { nullptr };
std::atomic<ChainEditors::ElementEditorMaker> chainPanelMaker { nullptr };
std::atomic<ChainEditors::ElementEditorMaker> tileMaker { nullptr };

juce::Component* make (const std::atomic<ChainEditors::ElementEditorMaker>& maker, MultiFXChainElement& element)
{
    auto m = maker.load();
    return m != nullptr ? m (element) : nullptr;
}
} // namespace

void ChainEditors::setContextEditorMaker (ElementEditorMaker maker) noexcept { contextEditorMaker = maker; }
void ChainEditors::setChainPanelMaker (ElementEditorMaker maker) noexcept { chainPanelMaker = maker; }
void ChainEditors::setTileMaker (ElementEditorMaker maker) noexcept { tileMaker = maker; }

juce::Component* ChainEditors::createContextEditor (MultiFXChainElement& element) { return make (contextEditorMaker, element); }
juce::Component* ChainEditors::createChainPanel (MultiFXChainElement& element) { return make (chainPanelMaker, element); }
juce::Component* ChainEditors::createTile (MultiFXChainElement& element) { return make (tileMaker, element); }
} // namespace pallvenor
