#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** The cursor of anything that is dragged or panned. JUCE draws its dragging hand on X11 from a
    GIF whose decoder reads before its buffer; there the system's own hand shows the same thing
    without that read. */
inline juce::MouseCursor draggingHandCursor()
{
   #if JUCE_LINUX
    return juce::MouseCursor::PointingHandCursor;
   #else
    return juce::MouseCursor::DraggingHandCursor;
   #endif
}
} // namespace pallvenor
