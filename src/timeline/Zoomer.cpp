#include "timeline/Zoomer.h"

#include <cmath>

namespace pallvenor
{
Zoomer::Zoomer() = default;

Zoomer::~Zoomer()
{
    if (zoomed != nullptr)
        zoomed->setZoomer (nullptr);

    juce::Logger::writeToLog ("~Zoomer() end");
}

void Zoomer::setZoomed (Zoomed* newZoomed)
{
    if (newZoomed == zoomed)
        return;

    if (zoomed != nullptr)
    {
        if (auto* oldContent = zoomed->getContent())
            removeChildComponent (oldContent);

        zoomed->setZoomer (nullptr);
    }

    zoomed = newZoomed;

    if (zoomed == nullptr)
        return;

    // a Zoomed moving over from another Zoomer leaves that one first
    if (auto* previous = zoomed->getZoomer())
        previous->setZoomed (nullptr);

    // start from the Zoomed's own state, not from what the previous one left here
    offsetX = zoomed->offsetX;
    offsetY = zoomed->offsetY;
    zoomX = zoomed->zoomX;
    zoomY = zoomed->zoomY;
    zoomed->setZoomer (this);

    if (auto* c = zoomed->getContent())
    {
        c->setVisible (true);
        addChildComponent (c);
    }

    zoomed->applyZoom();
    sendChangeMessage();
}

void Zoomer::zoomedDeleted (Zoomed& gone)
{
    if (zoomed != &gone)
        return;

    if (auto* c = gone.getContent())
        removeChildComponent (c);

    zoomed = nullptr;
}

void Zoomer::zoomBy (float fx, float fy, int anchorX, int anchorY)
{
    if (zoomed != nullptr)
        zoomed->zoomBy (fx, fy, anchorX, anchorY);
}

namespace
{
// A stored place or scale that is not finite would poison every later conversion.
void setIfFinite (float& field, float value) noexcept
{
    if (std::isfinite (value))
        field = value;
}
} // namespace

void Zoomer::setOffsetX (float value) noexcept { setIfFinite (offsetX, value); }
void Zoomer::setOffsetY (float value) noexcept { setIfFinite (offsetY, value); }
void Zoomer::setZoomX (float value) noexcept { setIfFinite (zoomX, value); }
void Zoomer::setZoomY (float value) noexcept { setIfFinite (zoomY, value); }

void Zoomer::resized()
{
    if (zoomed != nullptr)
        zoomed->applyZoom();

    repaint();
}

} // namespace pallvenor
