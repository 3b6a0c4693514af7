#pragma once

#include "JuceHeader.h"

#include <memory>

namespace pallvenor
{
/** What model code needs of the editor's look: the icons of the menus it builds and the
    highlight colour of its list rows. The UI installs the provider at start; without one,
    menus show no icons and rows no highlight. Message thread only. */
class LookSeam
{
public:
    enum class IconTint
    {
        normal,
        highlighted
    };

    class Provider
    {
    public:
        virtual ~Provider() = default;

        /** True when an icon of that name exists. */
        virtual bool hasIcon (const juce::String& iconName) = 0;

        /** The named icon at the look's icon size, filled in the tint's colour. */
        virtual std::unique_ptr<juce::Drawable> createIcon (const juce::String& iconName, IconTint tint) = 0;

        /** The named icon at the standard size, filled in the icon colour and outlined in the
            highlight colour. */
        virtual std::unique_ptr<juce::Drawable> createOutlinedIcon (const juce::String& iconName) = 0;

        /** Selected rows and ticked items. */
        virtual juce::Colour getHighlightColour() = 0;
    };

    /** The provider is not owned; null removes it. */
    static void setProvider (Provider* provider) noexcept;
    static Provider* getProvider() noexcept;
};
} // namespace pallvenor
