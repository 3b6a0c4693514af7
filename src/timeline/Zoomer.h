#pragma once

#include "JuceHeader.h"
#include "timeline/Zoomed.h"

namespace pallvenor
{
/** The clipping host of a zoomed content. It keeps its own copy of the offsets and factors,
    which is the state that counts while it shows a Zoomed; the navigator writes it directly.
    Message thread only. */
class Zoomer : public juce::Component,
               public juce::ChangeListener,
               public juce::ChangeBroadcaster
{
public:
    Zoomer();
    ~Zoomer() override;

    /** Takes the old content out and shows the new one (not owned; null shows nothing). */
    void setZoomed (Zoomed* newZoomed);
    Zoomed* getZoomed() const noexcept { return zoomed; }

    /** Forwards to the current Zoomed. */
    void zoomBy (float fx, float fy, int anchorX, int anchorY);

    float getOffsetX() const noexcept { return offsetX; }
    float getOffsetY() const noexcept { return offsetY; }
    float getZoomX() const noexcept { return zoomX; }
    float getZoomY() const noexcept { return zoomY; }
    /** Write only this copy; values that are not finite are ignored. */
    void setOffsetX (float value) noexcept;
    void setOffsetY (float value) noexcept;
    void setZoomX (float value) noexcept;
    void setZoomY (float value) noexcept;

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

private:
    friend class Zoomed;
    /** A Zoomed that is deleted while shown takes itself out. */
    void zoomedDeleted (Zoomed& gone);

    Zoomed* zoomed = nullptr;
    float offsetX = 0.0f, offsetY = 0.0f;
    float zoomX = 1.0f, zoomY = 1.0f;

    JUCE_DECLARE_NON_COPYABLE (Zoomer)
};

} // namespace pallvenor
