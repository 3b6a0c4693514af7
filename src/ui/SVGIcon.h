#pragma once

#include "JuceHeader.h"
#include "object/Singleton.h"

#include <memory>

namespace pallvenor
{
/** Icons by name (case-sensitive), taken from an icon sheet: an SVG document whose first layer
    ("g") holds one path per icon, named by its "id". A name the sheet lacks gives an empty path,
    and a sheet that does not parse gives no icons at all. */
class SVGSprites
{
public:
    /** Sprites without a sheet: no name is known. */
    SVGSprites();
    /** Sprites from the sheet's SVG text. */
    explicit SVGSprites (const juce::String& sheetText);
    virtual ~SVGSprites();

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
    /** The cached path of the name, loading it from the sheet first; null when the sheet lacks it. */
    const juce::Path* find (const juce::String& iconName);

    std::unique_ptr<juce::XmlElement> sheet;
    juce::HashMap<juce::String, juce::Path*> cache { 101 };
    juce::OwnedArray<juce::Path> paths;
    // element factories ask for icons while a host restores state, which may be off the message thread
    juce::CriticalSection cacheLock;

    JUCE_DECLARE_NON_COPYABLE (SVGSprites)
};

/** The process-wide icon set, from the sheet compiled into the program. */
class SVGIcon : public juce::DeletedAtShutdown,
                public SVGSprites
{
public:
    SVGIcon();
    ~SVGIcon() override { clearSingletonInstance(); }

    /** The SVG text of the compiled-in sheet. */
    static juce::String getSheetText();

    PALLVENOR_DECLARE_SINGLETON (SVGIcon)
};

/** Shows one icon, filled in the look's text colour, fitted into the centred square of its bounds. */
class SVGComp : public juce::Component
{
public:
    explicit SVGComp (const juce::String& iconName);
    void paint (juce::Graphics& g) override;

    const juce::String& getIconName() const noexcept { return iconName; }

private:
    juce::String iconName;
};

} // namespace pallvenor
