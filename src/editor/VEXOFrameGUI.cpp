#include "editor/VEXOFrameGUI.h"

#include "frame/PluginFrame.h"
#include "frame/Product.h"
#include "parameters/ParameterKinds.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
namespace
{
int lineHeight()
{
    if (auto* look = TarvilLook::getInstance())
        return look->rowHeight;

    return 24;
}

juce::Colour backgroundColour()
{
    if (auto* look = TarvilLook::getInstance())
        return look->darkColour;

    return juce::Colour (0xff525150).withMultipliedBrightness (0.5f);
}
} // namespace

VEXOFrameGUI::VEXOFrameGUI (VEXOFrame& f) : juce::AudioProcessorEditor (f), frame (&f)
{
    setComponentID ("UI");

    if (auto* look = TarvilLook::getInstance())
        juce::LookAndFeel::setDefaultLookAndFeel (look);

    f.addChangeListener (this);

    addChildComponent (resizeBorder);
    resizeBorder.setAlwaysOnTop (true);
    resizeBorder.setAlpha (0.2f);

    setOpaque (true);
    setBufferedToImage (true);

    if (auto* product = f.getProduct())
    {
        helpBar.reset (product->createStatusBar());

        if (helpBar != nullptr)
            addAndMakeVisible (*helpBar);
    }

    if (auto* power = f.getPower())
        power->addChangeListener (this);

    // a first window already keeps the minimum size
    updateSizeLimits();
    changeListenerCallback (nullptr);
    setWantsKeyboardFocus (true);

    if (helpBar != nullptr)
        helpBar->setComponentID ("InlineHelpBar");

    // hosts that resize the editor themselves keep to the same limits as the border
    setConstrainer (&sizeLimits);
    setResizable (true, false);
}

void VEXOFrameGUI::install()
{
    VEXOFrame::setEditorMaker ([] (VEXOFrame& f) -> juce::AudioProcessorEditor* { return new VEXOFrameGUI (f); });
}

VEXOFrameGUI::~VEXOFrameGUI()
{
    setConstrainer (nullptr);

    if (auto* f = frame.get())
    {
        if (auto* power = f->getPower())
            power->removeChangeListener (this);

        f->removeChangeListener (this);
    }

    if (helpBar != nullptr)
        for (int i = helpBar->getNumChildComponents(); --i >= 0;)
            delete helpBar->getChildComponent (i);

    productEditor.reset();
    toolbar.reset();
    helpBar.reset();
}

void VEXOFrameGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* f = frame.get();
    auto* product = f != nullptr ? f->getProduct() : nullptr;

    // sizing the window below sends no change messages, but a product that does must not recurse here
    if (inCallback)
        return;

    const juce::ScopedValueSetter<bool> busy (inCallback, true);
    resizeBorder.setVisible (true);

    if (product != nullptr && toolbar == nullptr)
    {
        toolbar.reset (product->createToolbar());

        if (toolbar != nullptr)
            addAndMakeVisible (*toolbar);
    }

    if (product != nullptr && productEditor == nullptr)
    {
        productEditor.reset (product->createEditor());

        // until the product has an editor of its own, its settings page stands in
        if (productEditor == nullptr)
        {
            auto settings = std::make_unique<juce::PropertyPanel>();
            product->addPropertiesTo (*settings);

            if (! settings->isEmpty())
                productEditor = std::move (settings);
        }

        if (product->isSkinned())
        {
            const auto skin = product->getEditorBounds();

            if (skin.getWidth() > 0.0f && skin.getHeight() > 0.0f)
            {
                const float height = (float) getToolbarHeight ((int) skin.getWidth()) + skin.getHeight()
                                   + (float) getHelpBarHeight();
                f->setEditorSize ((int) skin.getWidth(), (int) height);
            }
        }

        if (productEditor != nullptr)
            addAndMakeVisible (*productEditor);
    }

    if (getParentComponent() != nullptr)
        resized();
    else if (productEditor != nullptr && productEditor->getWidth() > 0 && productEditor->getHeight() > 0)
        childBoundsChanged (productEditor.get());
    else if (f != nullptr)
        setBounds (getX(), getY(), juce::jmax (f->getEditorWidth(), sizeLimits.getMinimumWidth()),
                   juce::jmax (f->getEditorHeight(), sizeLimits.getMinimumHeight()));

    repaint();
    resized();
}

int VEXOFrameGUI::getToolbarHeight (int width) const
{
    if (toolbar == nullptr)
        return 0;

    if (auto* source = dynamic_cast<PreferredHeightSource*> (toolbar.get()))
        return juce::jmax (0, source->getPreferredHeight (width));

    return toolbar->getHeight();
}

int VEXOFrameGUI::getHelpBarHeight() const
{
    const int width = productEditor != nullptr ? productEditor->getWidth() : getWidth();
    const double lh = lineHeight();

    // an editor without a width yet gets the height of a wide one
    const int rows = width > 0 ? (int) (600.0 / width) : 0;
    return (int) juce::jmax (lh * rows, lh * 1.2);
}

void VEXOFrameGUI::resized()
{
    const int w = getWidth(), h = getHeight();
    int t = 0, b = 0;

    if (toolbar != nullptr)
    {
        toolbar->setBounds (0, 0, w, getToolbarHeight (w));
        t = toolbar->getHeight();
    }

    if (helpBar != nullptr)
    {
        b = getHelpBarHeight();
        helpBar->setBounds (0, h - b, w, b);

        if (auto* first = helpBar->getChildComponent (0))
            first->setBounds (0, 0, helpBar->getWidth(), b);
    }

    if (productEditor != nullptr)
    {
        int editorHeight = h - t - b;
        auto* product = frame != nullptr ? frame->getProduct() : nullptr;

        if (product != nullptr && product->isSkinned())
        {
            const auto skin = product->getEditorBounds();

            if (skin.getWidth() > 0.0f)
                editorHeight = (int) (skin.getHeight() * (float) w / skin.getWidth());
        }

        // the editor's size change made here must not resize the window again
        const juce::ScopedValueSetter<bool> placing (layingOut, true);
        productEditor->setBounds (0, t, w, juce::jmax (0, editorHeight));
    }

    resizeBorder.setBounds (0, 0, w, h);

    if (auto* f = frame.get())
        f->setEditorSize (w, h);

    updateSizeLimits();
}

void VEXOFrameGUI::updateSizeLimits()
{
    auto* product = frame != nullptr ? frame->getProduct() : nullptr;

    if (product == nullptr)
        return;

    if (product->isSkinned())
    {
        const auto skin = product->getEditorBounds();
        const float w = (float) getWidth();

        if (skin.getWidth() > 0.0f)
        {
            const float total = w * skin.getHeight() / skin.getWidth() + (float) (toolbar != nullptr ? toolbar->getHeight() : 0)
                              + (float) (helpBar != nullptr ? helpBar->getHeight() : 0);
            sizeLimits.setFixedAspectRatio (total > 0.0f ? juce::jmax (0.0, (double) (w / total)) : 0.0);
        }

        return;
    }

    const auto defaults = product->getDefaultEditorBounds();
    const int minW = (int) defaults.getWidth(), minH = (int) defaults.getHeight();
    sizeLimits.setMinimumSize (minW, minH);

    if (sizeLimits.getMaximumWidth() < minW || sizeLimits.getMaximumHeight() < minH)
        sizeLimits.setMaximumSize (juce::jmax (minW, sizeLimits.getMaximumWidth()),
                                   juce::jmax (minH, sizeLimits.getMaximumHeight()));
}

void VEXOFrameGUI::childBoundsChanged (juce::Component* child)
{
    if (child == nullptr || child != productEditor.get() || layingOut)
        return;

    const int w = child->getWidth();
    const int h = getToolbarHeight (w) + child->getHeight() + (helpBar != nullptr ? getHelpBarHeight() : 0);
    setSize (w, h);
}

bool VEXOFrameGUI::isPowerOff() const
{
    auto* f = frame.get();
    auto* power = f != nullptr ? f->getPower() : nullptr;
    return power != nullptr && power->getValue() == 0.0;
}

void VEXOFrameGUI::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour());
}

void VEXOFrameGUI::paintOverChildren (juce::Graphics& g)
{
    if (isPowerOff())
        g.fillAll (backgroundColour().withAlpha (0.75f));
}

void VEXOFrameGUI::parentHierarchyChanged()
{
    if (standaloneWindow != nullptr)
        return;

    // the standalone wrapper puts the editor inside a content component of its window
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
    {
        standaloneWindow = window;

        if (auto* f = frame.get())
            if (auto* mappings = f->getCommandManager().getKeyMappings())
                window->addKeyListener (mappings);
    }
}
} // namespace pallvenor
