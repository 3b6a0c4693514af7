#include "ui/SVGIcon.h"

namespace pallvenor
{
PALLVENOR_IMPLEMENT_SINGLETON (SVGIcon)

bool SVGSprites::loadIcon (const juce::String& iconName)
{
    return cache.contains (iconName);
}

juce::Path SVGSprites::getIconPath (const juce::String& iconName)
{
    return loadIcon (iconName) ? cache[iconName] : juce::Path();
}

std::unique_ptr<juce::Drawable> SVGSprites::createIconDrawable (const juce::String& iconName, int sizeInPixels,
                                                                juce::Colour colour)
{
    if (iconName.isEmpty())
        return {};

    auto path = getIconPath (iconName);
    const auto side = (float) juce::jmax (1, sizeInPixels);

    if (! path.isEmpty())
        path.applyTransform (path.getTransformToScaleToFit (0.0f, 0.0f, side, side, true));

    auto drawable = std::make_unique<juce::DrawablePath>();
    drawable->setPath (path);
    drawable->setFill (colour);
    return drawable;
}

std::unique_ptr<juce::Drawable> SVGSprites::createIconDrawable (const juce::String& iconName, juce::Colour colour,
                                                                juce::Colour outlineColour)
{
    auto drawable = createIconDrawable (iconName, standardIconSize, colour);

    if (auto* path = dynamic_cast<juce::DrawablePath*> (drawable.get()))
    {
        path->setStrokeFill (outlineColour);
        path->setStrokeThickness (1.0f);
    }

    return drawable;
}

} // namespace pallvenor
