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

ModifierSeam::KeyProvider& ModifierSeam::currentKeyProvider()
{
    static KeyProvider provider;
    return provider;
}

bool ModifierSeam::isKeyCurrentlyDown (int keyCode)
{
    if (auto& provider = currentKeyProvider())
        return provider (keyCode);

    // the live query reads the X display and would crash without one
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return false;

    return juce::KeyPress::isKeyCurrentlyDown (keyCode);
}

void ModifierSeam::setKeyProvider (KeyProvider provider)
{
    currentKeyProvider() = std::move (provider);
}

ModifierSeam::ScopedKeysDown::ScopedKeysDown (juce::Array<int> keyCodes)
{
    setKeyProvider ([keyCodes] (int keyCode) { return keyCodes.contains (keyCode); });
}

ModifierSeam::ScopedKeysDown::~ScopedKeysDown()
{
    setKeyProvider ({});
}

} // namespace pallvenor
