#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** An object that makes its own editor. */
class UISource : public virtual juce::ChangeBroadcaster
{
public:
    ~UISource() override { masterReference.clear(); }

    /** A new editor of the object; the caller owns it. */
    virtual juce::Component* createUI() = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (UISource)
};
} // namespace pallvenor
