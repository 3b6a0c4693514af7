/*
 * Builds the strip of controls at the top of the editor and ties its gear button to a settings
 * page in the window's layout slot. The number of rows is worked out anew from a width on each
 * layout, so the preferred height and the layout agree as long as the host passes the parent's
 * width. The gear's toggle state mirrors the slot: opening, closing and hierarchy changes all end
 * in syncGear, which reads the slot again. The chain toolbar reuses the base's controls and gear
 * logic but has its own unit count and layout. install registers the factory that picks between
 * the two.
 */
#include "editor/FrameToolbar.h"

#include "editor/PresetListGUI.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"
#include "object/Translate.h"
#include "ui/LayoutSlotProvider.h"
#include "ui/ParameterSlider.h"
#include "ui/TarvilLook.h"
#include "ui/ToolbarSlider.h"

namespace pallvenor
{
int FrameToolbar::lineHeight() { return TarvilLook::getLineHeight(); }

int FrameToolbar::columnWidth()
{
    if (auto* look = TarvilLook::getInstance())
        return look->unitWidth;

    // Used while no look exists. The preset bar, 14 columns wide in a single row, then gets 14 *
    // 30 = 420 pixels.
    return 30;
}

FrameToolbar::FrameToolbar (VEXOFrame& f)
    : frame (&f),
      undoStrip (f.getHistory())
{
    // Without a product or a preset list presetBar stays null, and that alone fixes the toolbar at
    // one row.
    if (auto* product = f.getProduct())
        if (auto* presets = product->getPresetList())
            presetBar = std::make_unique<PresetListGUI> (*presets);

    powerToggle = std::make_unique<ToolbarSlider> (f.getPower(), juce::String(), false);
    addAndMakeVisible (*powerToggle);
    helpToggle = std::make_unique<ToolbarSlider> (f.getShowHelp(), juce::String(), false);
    addAndMakeVisible (*helpToggle);

    if (auto* table = Translate::getInstance())
        gear.setTooltip (table->translateNumber (16));

    addAndMakeVisible (gear);
    gear.addListener (this);
    gear.setComponentID ("GlobalSettings");

    if (presetBar != nullptr)
        addAndMakeVisible (*presetBar);

    // addChildComponent does not show the strip, so the frame's flag on the next line decides. The
    // layouts test this visibility before they give the strip any room.
    addChildComponent (undoStrip);
    undoStrip.setVisible (f.showsHistoryStrip());

    f.addChangeListener (this);
    repaint();
}

FrameToolbar::~FrameToolbar()
{
    // The frame outlives the toolbar and would otherwise go on sending changes to a deleted
    // listener.
    if (frame != nullptr)
        frame->removeChangeListener (this);

    // an open settings page belongs to the window's layout slot and stays
    powerToggle.reset();
    helpToggle.reset();
    presetBar.reset();
}

int FrameToolbar::getRowCount (int width)
{
    if (presetBar == nullptr)
        return 1;

    if (width == 0)
    {
        if (auto* parent = getParentComponent())
            width = parent->getWidth();
        // without a display there is no screen to measure, and then one row
        else if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
            width = display->userArea.getWidth();
    }

    // Still nothing to measure, for instance a parent that has no size yet.
    if (width == 0)
        return 1;

    // With 8 units and a line height of 20 the limit is 8 * 20 * 2 = 320: a width of 319 folds
    // into two rows, 320 stays in one. getRowUnits is virtual, so extra sliders in a chain toolbar
    // raise the limit.
    return width < getRowUnits() * lineHeight() * 2 ? 2 : 1;
}

int FrameToolbar::getPreferredHeight (int width)
{
    // The cast drops the fraction: two rows at a line height of 21 give 50.4, so 50 pixels.
    return (int) (getRowCount (width) * lineHeight() * 1.2);
}

void FrameToolbar::paint (juce::Graphics& g)
{
    g.fillAll (TarvilLook::getBaseColour());
}

void FrameToolbar::resized()
{
    const int w = getWidth(), h = getHeight();

    // Passing 0 measures the parent, not this component's own width.
    if (getRowCount (0) == 1)
    {
        const int e = h;
        powerToggle->setBounds (0, 0, e, e);
        gear.setBounds (powerToggle->getRight(), 0, e, e);
        int x0 = gear.getRight();

        if (presetBar != nullptr)
        {
            presetBar->setBounds (gear.getRight(), 0, 14 * columnWidth(), e);
            x0 = presetBar->getRight();
        }

        // The strip takes what is left before the help switch. With w = 600, e = 24 and a preset
        // bar ending at x0 = 468 it gets 600 - 48 - 468 = 84 pixels; jmax keeps a narrow bar from
        // giving a negative width.
        if (undoStrip.isVisible())
            undoStrip.setBounds (x0, 0, juce::jmax (0, w - 2 * e - x0), e);

        helpToggle->setBounds (w - 2 * e, 0, e, e);
        return;
    }

    // two rows: the help switch closes the first row, right after the undo strip
    const int e = h / 2;
    powerToggle->setBounds (0, 0, e, e);
    gear.setBounds (powerToggle->getRight(), 0, e, e);
    int b = e;

    if (undoStrip.isVisible())
    {
        undoStrip.setBounds (gear.getRight(), 0, juce::jmax (0, w - e - gear.getRight()), e);
        b = undoStrip.getBottom();
    }

    helpToggle->setBounds (w - e, 0, e, e);

    // The second row takes the rest of the height, so an odd pixel goes to the preset bar: h = 49
    // gives e = 24 and a bar 25 high.
    if (presetBar != nullptr)
        presetBar->setBounds (0, b, w, h - b);
}

void FrameToolbar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

void FrameToolbar::buttonClicked (juce::Button* button)
{
    if (button != &gear)
        return;

    // a page closed some other way, or replaced by another, leaves the gear off
    syncGear();
    // After the sync the toggle tells what the slot shows, so flipping it gives what the user
    // wants. Had the page been closed elsewhere, a stale "on" would flip to "off" and the click
    // would open nothing. dontSendNotification keeps the flip from coming back here as another
    // click.
    gear.setToggleState (! gear.getToggleState(), juce::dontSendNotification);
    gear.buttonStateChanged();

    if (gear.getToggleState())
        openSettings();
    else
        closeSettings();
}

void FrameToolbar::parentHierarchyChanged()
{
    // The provider is looked up from this component's place in the hierarchy, so a new parent can
    // mean another slot with other content.
    syncGear();
}

bool FrameToolbar::isShowingSettings()
{
    auto* provider = LayoutSlotProvider::findLayoutSlotProvider (this);
    auto* product = frame != nullptr ? frame->getProduct() : nullptr;

    // The product's address serves only as an identity key. A modal that another owner put in the
    // slot has a different key and does not count as this page.
    return provider != nullptr && product != nullptr && provider->isShowingModal()
        && provider->getModalOwnerKey() == static_cast<const void*> (product);
}

void FrameToolbar::syncGear()
{
    const bool shown = isShowingSettings();

    if (gear.getToggleState() != shown)
    {
        gear.setToggleState (shown, juce::dontSendNotification);
        gear.buttonStateChanged();
    }
}

void FrameToolbar::openSettings()
{
    auto* product = frame != nullptr ? frame->getProduct() : nullptr;
    auto* provider = LayoutSlotProvider::findLayoutSlotProvider (this);

    if (product == nullptr || provider == nullptr || ! provider->hasSlot ("product") || isShowingSettings())
    {
        // The click has already switched the gear on, so a refusal must set it back to what the
        // slot shows. If the page is already open, the gear stays on.
        syncGear();
        return;
    }

    auto panel = std::make_unique<juce::PropertyPanel>();
    panel->setComponentID ("AdvancedSettings");
    product->addPropertiesTo (*panel);
    panel->setBufferedToImage (true);

    // made see-through before it is handed over: the slot owns it from then on
    auto* look = TarvilLook::getInstance();
    const auto text = look != nullptr ? look->textColour : juce::Colours::white;
    panel->setOpaque (false);

    for (auto* child : panel->getChildren())
    {
        child->setOpaque (false);
        child->setColour (juce::PropertyComponent::labelTextColourId, text);
    }

    // Taken before release() empties the unique_ptr. As a SafePointer it turns null by itself when
    // the page is deleted.
    settingsPanel = panel.get();
    provider->showModalInSlot ("product", static_cast<const void*> (product), panel.release(), juce::BorderSize<int> (10));
    syncGear();
}

void FrameToolbar::closeSettings()
{
    // only the page this gear opened: a panel another control put there stays
    if (auto* provider = LayoutSlotProvider::findLayoutSlotProvider (this); provider != nullptr && isShowingSettings())
        provider->closeModal();

    settingsPanel = nullptr;
    syncGear();
}

//==============================================================================
MultiFxToolbar::MultiFxToolbar (MultiFxProduct& p)
    : FrameToolbar (*p.getFrame()),
      product (&p)
{
    auto& root = p.getRoot();
    // createUI hands over a raw pointer that the unique_ptr owns from here on. A null result is
    // accepted and just leaves that control out.
    dryControl.reset (root.getDryParameter().createUI());
    wetControl.reset (root.getWetParameter().createUI());

    for (auto* control : { dryControl.get(), wetControl.get() })
        if (control != nullptr)
            addAndMakeVisible (*control);

    // Each slider also adds a unit to getRowUnits: one parameter makes it 9, which at a line
    // height of 20 moves the fold from 320 to 360 pixels.
    for (auto* parameter : root.getToolbarParameters())
        addAndMakeVisible (extraSliders.add (new ToolbarSlider (parameter, juce::String(), false)));

    extraComponent.reset (root.createToolbarComponent());

    if (extraComponent != nullptr)
        addAndMakeVisible (*extraComponent);
}

MultiFxToolbar::~MultiFxToolbar()
{
    extraComponent.reset();
    extraSliders.clear();
    dryControl.reset();
    wetControl.reset();
}

void MultiFxToolbar::resized()
{
    const int w = getWidth(), h = getHeight();
    const int units = getRowUnits();
    const bool oneRow = getRowCount (0) == 1;
    const int a = oneRow ? h : h / 2;
    // In one row the preset bar gets the width beyond the square units: w = 500, a = 24 and 8
    // units leave 500 - 192 = 308. In two rows the units are centred instead, so w = 300 starts
    // them at (300 - 192) / 2 = 54.
    const int r = oneRow ? w - a * units : w;
    int x = oneRow ? 0 : (w - a * units) / 2;

    auto place = [&] (juce::Component* c, int width)
    {
        if (c != nullptr)
            c->setBounds (x, 0, juce::jmax (0, width), a);

        // The position moves on even for a null control, so a missing dry or wet control leaves
        // its square empty and the others keep their places.
        x += width;
    };

    place (powerToggle.get(), a);
    place (&gear, a);
    place (dryControl.get(), a);
    place (wetControl.get(), a);

    for (auto* slider : extraSliders)
        place (slider, a);

    if (oneRow && presetBar != nullptr)
        place (presetBar.get(), r);

    if (undoStrip.isVisible())
        place (&undoStrip, 2 * a);

    // an element's own component sits after the undo strip, before the help switch
    if (extraComponent != nullptr)
        place (extraComponent.get(), juce::jmax (0, w - x - a));

    place (helpToggle.get(), a);

    if (! oneRow && presetBar != nullptr)
        presetBar->setBounds (0, a, w, h - a);
}

//==============================================================================
void FrameToolbar::install()
{
    Product::setToolbarMaker ([] (Product& p) -> juce::Component*
    {
        // Tested before the general case, since a chain product with a frame would also match that
        // one and get the plain toolbar. A product that is no chain and has no frame gets no
        // toolbar.
        if (auto* chainProduct = dynamic_cast<MultiFxProduct*> (&p))
            return new MultiFxToolbar (*chainProduct);

        if (auto* f = p.getFrame())
            return new FrameToolbar (*f);

        return nullptr;
    });
}
} // namespace pallvenor
