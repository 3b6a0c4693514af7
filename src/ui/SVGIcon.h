#pragma once

#include "JuceHeader.h"
#include "object/Singleton.h"

#include <memory>

namespace pallvenor
{
/** Icons by name (case-sensitive), drawn from the icon sheet. A name without a picture shows no
    icon. The sheet itself is not loaded yet: until it is, no name is known. */
class SVGSprites
{
public:
    SVGSprites() = default;
    virtual ~SVGSprites() = default;

    /** True when an icon of that name exists (it is then cached). */
    bool loadIcon (const juce::String& iconName);

    /** A copy of the named icon's path; empty for an unknown name. */
    juce::Path getIconPath (const juce::String& iconName);

    /** A new drawable of the named icon fitted into a square of sizeInPixels, filled with colour;
        null for an empty name, an empty path for an unknown one. */
    std::unique_ptr<juce::Drawable> createIconDrawable (const juce::String& iconName, int sizeInPixels,
                                                        juce::Colour colour);

    /** A new drawable of the named icon at the standard icon size, filled with colour and
        outlined with outlineColour; null for an empty name. */
    std::unique_ptr<juce::Drawable> createIconDrawable (const juce::String& iconName, juce::Colour colour,
                                                        juce::Colour outlineColour);

    static constexpr int standardIconSize = 24;

private:
    juce::HashMap<juce::String, juce::Path> cache;
};

/** The process-wide icon set. */
class SVGIcon : public juce::DeletedAtShutdown,
                public SVGSprites
{
public:
    SVGIcon() = default;
    ~SVGIcon() override { clearSingletonInstance(); }

    PALLVENOR_DECLARE_SINGLETON (SVGIcon)
};

} // namespace pallvenor
