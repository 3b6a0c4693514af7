/*
 * Keeps the installed row maker in one atomic pointer; createComponent() loads it once, so a
 * concurrent setComponentMaker() cannot change it between test and call.
 */
#include "items/AudioItemEditors.h"

#include <atomic>

namespace pallvenor
{
namespace
{
std::atomic<AudioItemEditors::ComponentMaker> componentMaker { nullptr };
} // namespace

void AudioItemEditors::setComponentMaker (ComponentMaker maker) noexcept { componentMaker.store (maker); }

juce::Component* AudioItemEditors::createComponent (AudioItem& item)
{
    if (auto* maker = componentMaker.load())
        return maker (item);

    return nullptr;
}
} // namespace pallvenor
