#include "ui/TarvilLook.h"

#include <cmath>

namespace pallvenor
{
PALLVENOR_IMPLEMENT_SINGLETON (TarvilLook)

TarvilLook::TarvilLook() = default;

TarvilLook::~TarvilLook()
{
    clearSingletonInstance();
}

void TarvilLook::drawBevel (juce::Graphics& g, float x, float y, float w, float h, float depth, float corner) const
{
    if (corner < 0.0f)
        corner = 5.0f;

    const auto dark = baseColour.withMultipliedBrightness (0.5f);
    const auto light = baseColour.withMultipliedBrightness (1.5f);
    const auto lighter = baseColour.withMultipliedBrightness (2.0f);
    const float d = juce::jmin (std::abs (depth), h);

    juce::Graphics::ScopedSaveState saved (g);

    if (depth > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (light, 0.0f, y, dark, 0.0f, y + h, false));
        g.drawRoundedRectangle (x, y, w, h, corner, 1.0f);
        g.setGradientFill (juce::ColourGradient (dark.withAlpha (0.0f), 0.0f, y + h - d, dark.withAlpha (0.2f), 0.0f, y + h, false));
        g.fillRoundedRectangle (x, y, w, h, corner);
        g.setGradientFill (juce::ColourGradient (lighter.withAlpha (0.2f), 0.0f, y, lighter.withAlpha (0.0f), 0.0f, y + d, false));
        g.fillRoundedRectangle (x, y, w, h, corner);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (dark, 0.0f, y, light, 0.0f, y + h, false));
        g.drawRoundedRectangle (x, y, w, h, corner, 1.0f);

        if (d > 0.0f)
        {
            g.setGradientFill (juce::ColourGradient (dark.withAlpha (0.1f), 0.0f, y, dark.withAlpha (0.0f), 0.0f, y + d, false));
            g.fillRoundedRectangle (x, y, w, h, corner);
        }
    }
}

void TarvilLook::fillRoundedBox (juce::Graphics& g, float x, float y, float w, float h, juce::Colour colour, float corner)
{
    if (corner < 0.0f)
        corner = 5.0f;

    g.setColour (colour);

    if (corner == 0.0f)
        g.fillRect (x, y, w, h);
    else
        g.fillRoundedRectangle (x, y, w, h, corner);
}

juce::Font TarvilLook::getScaledFont (float height) const
{
    if (height == 0.0f)
        height = (float) rowHeight;

    // a NaN height (an empty layout divided) must not reach the font
    float size = juce::jmin (0.8f * height, 12.0f);

    if (! std::isfinite (size))
        size = 12.0f;

    return juce::Font (juce::jlimit (0.1f, 10000.0f, size), juce::Font::plain);
}

void TarvilLook::drawAreaText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                               juce::Justification justification, float minimumHorizontalScale, float fontHeight) const
{
    const auto r = area.reduced (2.0f);

    if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
        return;

    if (minimumHorizontalScale != 1.0f)
        g.setFont (getScaledFont (juce::jmin (r.getWidth(), r.getHeight())));

    if (fontHeight >= 0.0f)
        g.setFont (juce::Font (juce::jlimit (0.1f, 10000.0f, fontHeight), juce::Font::plain));

    g.setColour (textColour);

    if (r.getHeight() > r.getWidth())
    {
        auto turn = juce::AffineTransform::translation (r.getWidth(), 0.0f)
                        .rotated (juce::MathConstants<float>::halfPi, r.getWidth(), 0.0f)
                        .translated (area.getWidth() / 4.0f, 0.0f);

        juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (turn);
        g.drawText (text, (int) r.getX(), (int) r.getY(), (int) r.getHeight(), (int) r.getWidth(), justification, true);
        return;
    }

    const float lines = minimumHorizontalScale == 1.0f ? r.getHeight() / g.getCurrentFont().getHeight()
                                                       : r.getHeight() / (float) rowHeight;

    g.drawFittedText (text, r.toNearestInt(), justification, juce::jmax (1, juce::roundToInt (lines)), minimumHorizontalScale);
}

} // namespace pallvenor
