#pragma once

#include "JuceHeader.h"

#include <functional>

namespace pallvenor
{
/** The live state of the modifier keys, read where a click's meaning depends on the keys held at
    that moment. Tests install a provider: juce's live query needs a display. Message thread only. */
class ModifierSeam
{
public:
    using Provider = std::function<juce::ModifierKeys()>;

    /** The keys held now (the installed provider's answer when there is one). */
    static juce::ModifierKeys getCurrentModifiersRealtime();

    /** Replaces the live query (an empty provider restores it). */
    static void setProvider (Provider provider);

    using KeyProvider = std::function<bool (int keyCode)>;

    /** Whether the key is held now (the installed provider's answer when there is one). */
    static bool isKeyCurrentlyDown (int keyCode);

    /** Replaces the live key query (an empty provider restores it). */
    static void setKeyProvider (KeyProvider provider);

    /** Answers fixed keys while it exists, then restores the live query. */
    struct ScopedKeys
    {
        explicit ScopedKeys (juce::ModifierKeys keys);
        ~ScopedKeys();
        JUCE_DECLARE_NON_COPYABLE (ScopedKeys)
    };

    /** Answers that exactly these keys are held while it exists, then restores the live query. */
    struct ScopedKeysDown
    {
        explicit ScopedKeysDown (juce::Array<int> keyCodes);
        ~ScopedKeysDown();
        JUCE_DECLARE_NON_COPYABLE (ScopedKeysDown)
    };

private:
    static Provider& currentProvider();
    static KeyProvider& currentKeyProvider();
};

} // namespace pallvenor
