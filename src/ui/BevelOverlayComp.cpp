/*
 * Draws a bevel sized to the component from a cached image, and draws nothing while there is no
 * look instance.
 */
#include "ui/BevelOverlayComp.h"

#include "ui/TarvilLook.h"

namespace pallvenor
{
BevelOverlayComp::BevelOverlayComp()
{
    setInterceptsMouseClicks (false, false);
    setBufferedToImage (true);
}

void BevelOverlayComp::paintOverChildren (juce::Graphics& g)
{
    if (auto* look = TarvilLook::getInstance())
        look->drawBevel (g, 0.0f, 0.0f, (float) getWidth(), (float) getHeight(), 10.0f, 5.0f);
}
} // namespace pallvenor
