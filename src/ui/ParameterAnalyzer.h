#pragma once

#include "JuceHeader.h"
#include "ui/IconButton.h"
#include "ui/ParameterSlider.h"

#include <memory>

namespace pallvenor
{
/** What the help bar shows for a parameter slider: the parameter's icon, its help title, a slider
    of its own that never opens pop-ups, and its help text. A parameter already gone when the
    panel is made leaves it empty. */
class ParameterAnalyzer : public juce::Component
{
public:
    explicit ParameterAnalyzer (Parameter* parameter);
    void resized() override;

    /** Null when the parameter was gone. */
    ParameterSlider* getSlider() const noexcept { return slider.get(); }
    IconButton& getIcon() noexcept { return icon; }
    juce::Label& getTitleLabel() noexcept { return title; }
    juce::Label& getTextLabel() noexcept { return text; }
    /** The whole help text, also when the label shows "..." because it does not fit. */
    const juce::String& getHelpText() const noexcept { return helpText; }

private:
    IconButton icon { "star" };
    juce::Label title, text;
    juce::WeakReference<Parameter> parameter;
    std::unique_ptr<ParameterSlider> slider;
    juce::String helpText;
};
} // namespace pallvenor
