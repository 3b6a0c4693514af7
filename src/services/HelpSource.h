#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** A component that supplies its own display for the editor's inline help bar. */
class HelpCompSource
{
public:
    /** A new component for the help bar (owned by the caller). */
    virtual juce::Component* createHelpComponent() = 0;
    virtual ~HelpCompSource() { masterReference.clear(); }

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (HelpCompSource)
};

/** The part of the editor window that shows help components; controls find it among their parents. */
class HelpRenderer
{
public:
    virtual ~HelpRenderer() = default;

    /** Shows the source's help component after the help delay; null cancels a pending request. */
    virtual void requestHelpComponent (HelpCompSource* source) = 0;
    /** Shows the source's help component at once. */
    virtual void showHelpComponent (HelpCompSource* source) = 0;
    virtual void clearHelpComponent() = 0;

    /** The nearest ancestor of component (not the component itself) that is one; null when none. */
    static HelpRenderer* findFor (juce::Component* component)
    {
        for (auto* c = component != nullptr ? component->getParentComponent() : nullptr; c != nullptr;
             c = c->getParentComponent())
            if (auto* renderer = dynamic_cast<HelpRenderer*> (c))
                return renderer;

        return nullptr;
    }
};
} // namespace pallvenor
