/*
 * The constructor fills the parts from the parameter and the documentation tool, and resized
 * arranges them as icon, title, text and slider. Without a parameter there is no slider, which is
 * also the sign for resized to do nothing.
 */
#include "ui/ParameterAnalyzer.h"

#include "parameters/Parameter.h"
#include "services/DocTool.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
namespace
{
juce::Font helpFont()
{
    if (auto* look = TarvilLook::getInstance())
        return look->getScaledFont (0.0f);

    return juce::Font (12.0f);
}

int columnWidth()
{
    if (auto* look = TarvilLook::getInstance())
        return look->unitWidth;

    return 30;
}
} // namespace

ParameterAnalyzer::ParameterAnalyzer (Parameter* p) : parameter (p)
{
    if (p == nullptr)
        return;

    // With values always on, this slider prints the value where others at rest print their title.
    slider = std::make_unique<ParameterSlider> (p, juce::String(), true);
    slider->disablePopups();

    const auto iconName = p->getIconName();
    icon.setIcon (iconName.isNotEmpty() ? iconName : juce::String ("star"));

    auto* docs = DocTool::getInstance();
    const auto name = p->getDisplayName();

    if (docs != nullptr)
        title.setText (docs->getHelpTitle (name), juce::dontSendNotification);

    // The parameter's own help wins; the documentation, looked up by display name, only fills in
    // when that is empty.
    helpText = p->getHelpText();

    if (helpText.isEmpty() && docs != nullptr)
        helpText = docs->getResolvedText (name);

    text.setText (helpText, juce::dontSendNotification);

    for (auto* label : { &title, &text })
    {
        label->setJustificationType (juce::Justification::centred);
        label->setFont (helpFont());
        // Keeps the labels from squeezing long text; resized replaces help that does not fit.
        label->setMinimumHorizontalScale (1.0f);
    }

    icon.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (icon);
    addAndMakeVisible (title);
    addAndMakeVisible (*slider);
    addAndMakeVisible (text);
}

void ParameterAnalyzer::resized()
{
    if (slider == nullptr)
        return;

    const int w = getWidth(), h = getHeight();
    const int s = 3 * columnWidth();
    const int lh = TarvilLook::getInstance() != nullptr ? TarvilLook::getInstance()->rowHeight : 24;

    icon.setBounds (0, 0, h, h);
    slider->setBounds (w - s, 0, s, h);

    // Up to two rows high, all parts share one line. With w 600, h 24 and s 90, the title covers
    // 24 to 114, the text 114 to 510 and the slider 510 to 600.
    if (h <= 2 * lh)
    {
        title.setBounds (h, 0, s, h);
        text.setBounds (h + s, 0, juce::jmax (0, w - s - h - s), h);
    }
    else
    {
        // a tall bar: the title spans from the icon to the slider, the text fills the rest below
        title.setBounds (h, 0, juce::jmax (0, w - s - h), lh);
        text.setBounds (h, lh, juce::jmax (0, w - s - h), h - lh);
    }

    const int needed = (int) std::ceil (helpFont().getStringWidthFloat (helpText));
    // Measured against helpText, never the label's own text, so a wider bar brings the full text
    // back.
    text.setText (needed > text.getWidth() ? juce::String ("...") : helpText, juce::dontSendNotification);
}
} // namespace pallvenor
