#include "services/ModifierSeam.h"

namespace pallvenor
{
ModifierSeam::Provider& ModifierSeam::currentProvider()
{
    static Provider provider;
    return provider;
}

juce::ModifierKeys ModifierSeam::getCurrentModifiersRealtime()
{
    if (auto& provider = currentProvider())
        return provider();

    return juce::ModifierKeys::getCurrentModifiersRealtime();
}

void ModifierSeam::setProvider (Provider provider)
{
    currentProvider() = std::move (provider);
}

ModifierSeam::ScopedKeys::ScopedKeys (juce::ModifierKeys keys)
{
    setProvider ([keys] { return keys; });
}

ModifierSeam::ScopedKeys::~ScopedKeys()
{
    setProvider ({});
}

} // namespace pallvenor
