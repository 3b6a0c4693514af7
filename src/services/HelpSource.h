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

/** The part of a window that shows help for what the mouse is over, after a delay. A request
    replaces the one pending before it; what it names is held weakly, so a component deleted
    before the delay ends shows nothing. The display operations do nothing here: a renderer
    that shows nothing still stops the requests of the components inside it. Message thread only. */
class HelpRenderer
{
public:
    HelpRenderer();
    virtual ~HelpRenderer();

    /** Shows the component's help text. */
    virtual void showHelpText (juce::Component* component);
    /** Shows the source's help component at once. */
    virtual void showHelpComponent (HelpCompSource* source);
    /** Lets the user type the value of what the help component shows. */
    virtual void editHelpComponentValue();
    /** Removes what the help display shows. */
    virtual void clearHelpComponent();
    /** The delay between a request and the display. */
    virtual int getHelpDelayMs();

    /** Shows the component's help text after the delay; null cancels a pending request. */
    void requestHelpText (juce::Component* component);
    /** Shows the source's help component after the delay; null cancels a pending request. */
    virtual void requestHelpComponent (HelpCompSource* source);

    /** Shows what is pending now (the delay's end) and forgets it. */
    void showPendingHelp();
    bool isHelpPending() const noexcept { return delay.isTimerRunning(); }

    /** The nearest ancestor of component (not the component itself) that is one; null when none. */
    static HelpRenderer* findFor (juce::Component* component);

private:
    struct Delay : public juce::Timer
    {
        explicit Delay (HelpRenderer& r) : renderer (r) {}
        void timerCallback() override { renderer.showPendingHelp(); }
        HelpRenderer& renderer;
    };

    juce::WeakReference<HelpCompSource> pendingSource;
    juce::Component::SafePointer<juce::Component> pendingComponent;
    Delay delay { *this };

    JUCE_DECLARE_NON_COPYABLE (HelpRenderer)
};

/** editHelpComponentValue of the nearest HelpRenderer among the component's parents, if any. */
void editParentHelpComponentValue (juce::Component* component);
} // namespace pallvenor
