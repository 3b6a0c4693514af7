/*
 * Looks icons up by name in a parsed SVG sheet and hands them out as path copies or as coloured
 * drawables. Every lookup goes through find(), which fills a cache on first use and is called with
 * cacheLock held. SVGIcon feeds the compiled-in sheet to this lookup, and SVGComp paints from that
 * shared set.
 */
#include "ui/SVGIcon.h"

#include "IconSheet.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
PALLVENOR_IMPLEMENT_SINGLETON (SVGIcon)

SVGSprites::SVGSprites() = default;

SVGSprites::SVGSprites (const juce::String& sheetText)
{
    juce::XmlDocument document (sheetText);
    sheet = document.getDocumentElement();
}

SVGSprites::~SVGSprites() = default;

// The caller must hold cacheLock. The returned pointer belongs to paths, whose growth moves only
// pointers, so cached entries stay valid.
const juce::Path* SVGSprites::find (const juce::String& iconName)
{
    if (auto* cached = cache[iconName])
        return cached;

    if (sheet == nullptr || iconName.isEmpty())
        return nullptr;

    // only the first layer holds icons (exact tag: JUCE's name lookup ignores case)
    juce::XmlElement* layer = nullptr;

    for (auto* child = sheet->getFirstChildElement(); child != nullptr; child = child->getNextElement())
        if (child->getTagName() == "g")
        {
            layer = child;
            break;
        }

    if (layer == nullptr)
        return nullptr;

    for (auto* icon = layer->getFirstChildElement(); icon != nullptr; icon = icon->getNextElement())
    {
        // Only direct children of the layer are compared; with duplicate ids the first one wins.
        if (icon->getStringAttribute ("id") != iconName)
            continue;

        // An icon with no path data is cached as an empty path, so loadIcon() still reports it as
        // found.
        auto* path = paths.add (new juce::Path (juce::Drawable::parseSVGPath (icon->getStringAttribute ("d"))));
        cache.set (iconName, path);
        return path;
    }

    // not cached: the next request searches the sheet again
    return nullptr;
}

bool SVGSprites::loadIcon (const juce::String& iconName)
{
    const juce::ScopedLock sl (cacheLock);
    return find (iconName) != nullptr;
}

juce::Path SVGSprites::getIconPath (const juce::String& iconName)
{
    const juce::ScopedLock sl (cacheLock);

    // The copy is made under the lock, so callers can transform their path without touching the
    // cached one.
    if (auto* path = find (iconName))
        return *path;

    return {};
}

std::unique_ptr<juce::Drawable> SVGSprites::createIconDrawable (const juce::String& iconName, int sizeInPixels,
                                                                juce::Colour colour)
{
    if (iconName.isEmpty())
        return {};

    auto path = getIconPath (iconName);
    const auto side = (float) juce::jmax (1, sizeInPixels);

    // Proportions are kept and the result is centred: a 48 x 24 path at size 24 is halved to 24 x
    // 12, with 6 pixels free above and below.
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

    // An empty name gave a null drawable, which the cast passes on as null.
    if (auto* path = dynamic_cast<juce::DrawablePath*> (drawable.get()))
    {
        path->setStrokeFill (outlineColour);
        path->setStrokeThickness (1.0f);
    }

    return drawable;
}

//==============================================================================
SVGIcon::SVGIcon() : SVGSprites (getSheetText()) {}

juce::String SVGIcon::getSheetText()
{
    return juce::String::fromUTF8 (PallvenorIconSheet::icons_svg, PallvenorIconSheet::icons_svgSize);
}

//==============================================================================
SVGComp::SVGComp (const juce::String& name) : iconName (name) {}

void SVGComp::paint (juce::Graphics& g)
{
    auto* look = TarvilLook::getInstance();
    auto* icons = SVGIcon::getInstance();

    if (look == nullptr || icons == nullptr)
        return;

    // The square takes the shorter side: bounds of 100 x 40 give a 40 pixel square starting at x =
    // 30.
    const auto bounds = getLocalBounds().toFloat();
    const auto side = juce::jmin (bounds.getWidth(), bounds.getHeight());
    const auto square = juce::Rectangle<float> (side, side).withCentre (bounds.getCentre());
    auto path = icons->getIconPath (iconName);

    if (path.isEmpty() || side <= 0.0f)
        return;

    g.setColour (look->textColour);
    g.fillPath (path, path.getTransformToScaleToFit (square, true));
}

} // namespace pallvenor
