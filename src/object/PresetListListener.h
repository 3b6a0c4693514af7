#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
class PresetListBase;

/** An object that a preset list applies its chosen presets to. */
class PresetListListener
{
public:
    virtual ~PresetListListener();

    /** Applies a preset element to this object. The default reads it as this object's content when
        the object is an XmlAble, else does nothing. With an undo manager the whole content swap is
        one undoable action, so undoing it restores exactly what was there before. */
    virtual void presetChosen (PresetListBase* list, const juce::XmlElement& element,
                               juce::UndoManager* undoManager, int mode);

    /** Only active listeners are given presets. */
    virtual bool isActive() { return true; }

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetListListener)
};
} // namespace pallvenor
