#pragma once

#include "JuceHeader.h"

#include <memory>

namespace pallvenor::modulationmenu
{
/** Source items: (provider index + 1) * 100 + source index; creator items: (creator index + 1) * 1000. */
constexpr int sourcesPerProvider = 100;
constexpr int maxProviders = 9;

constexpr int sourceItemId (int providerIndex, int sourceIndex) { return (providerIndex + 1) * 100 + sourceIndex; }
constexpr int creatorItemId (int creatorIndex) { return (creatorIndex + 1) * 1000; }

/** A menu icon from the icon sheet in the look's icon colour; null for an empty name. */
std::unique_ptr<juce::Drawable> icon (const juce::String& name);
} // namespace pallvenor::modulationmenu
