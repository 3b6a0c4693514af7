#include "services/HelpSource.h"

namespace pallvenor
{
HelpRenderer::HelpRenderer() = default;

HelpRenderer::~HelpRenderer()
{
    delay.stopTimer();
}

void HelpRenderer::showHelpText (juce::Component*) {}
void HelpRenderer::showHelpComponent (HelpCompSource*) {}
void HelpRenderer::editHelpComponentValue() {}
void HelpRenderer::clearHelpComponent() {}
int HelpRenderer::getHelpDelayMs() { return 500; }

void HelpRenderer::requestHelpText (juce::Component* component)
{
    pendingSource = nullptr;
    pendingComponent = component;

    if (component != nullptr)
        delay.startTimer (juce::jmax (1, getHelpDelayMs()));
    else
        delay.stopTimer();
}

void HelpRenderer::requestHelpComponent (HelpCompSource* source)
{
    pendingComponent = nullptr;
    pendingSource = source;

    if (source != nullptr)
        delay.startTimer (juce::jmax (1, getHelpDelayMs()));
    else
        delay.stopTimer();
}

void HelpRenderer::showPendingHelp()
{
    delay.stopTimer();
    // what is shown may request again: the pending pair is taken before it is shown
    const auto component = pendingComponent;
    const auto source = pendingSource;
    pendingComponent = nullptr;
    pendingSource = nullptr;

    if (auto* c = component.getComponent())
        showHelpText (c);

    if (auto* s = source.get())
        showHelpComponent (s);
}

HelpRenderer* HelpRenderer::findFor (juce::Component* component)
{
    for (auto* c = component != nullptr ? component->getParentComponent() : nullptr; c != nullptr;
         c = c->getParentComponent())
        if (auto* renderer = dynamic_cast<HelpRenderer*> (c))
            return renderer;

    return nullptr;
}

void editParentHelpComponentValue (juce::Component* component)
{
    if (auto* renderer = HelpRenderer::findFor (component))
        renderer->editHelpComponentValue();
}
} // namespace pallvenor
