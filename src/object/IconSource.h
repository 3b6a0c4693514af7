#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** An object that names an icon of the icon set ("star" for tags). A name without a picture
    shows no icon. */
class IconSource
{
public:
    virtual ~IconSource() = default;

    virtual juce::String getIconName() = 0;
};

/** An object that can be dragged between the system's own components; the drag image shows its icon.
    The drag state holds it weakly: an object deleted during a drag (an undo by key) drops out of it. */
class DraggableObject : public virtual IconSource
{
private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (DraggableObject)
};
} // namespace pallvenor
