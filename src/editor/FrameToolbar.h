#pragma once

#include "JuceHeader.h"
#include "editor/MiniHistoryGUI.h"
#include "editor/VEXOFrameGUI.h"
#include "ui/IconButton.h"

#include <memory>

namespace pallvenor
{
class MultiFxProduct;
class Product;
class PresetListGUI;
class ToolbarSlider;
class VEXOFrame;

/** The strip of square controls across the top of the editor window: power, the settings gear,
    the product's preset bar, the undo strip and the help switch. It folds into two rows, the
    preset bar below, when the editor is narrower than two line heights per unit. Message thread
    only; the frame must outlive it. */
class FrameToolbar : public juce::Component,
                     public juce::Button::Listener,
                     public juce::ChangeListener,
                     public PreferredHeightSource
{
public:
    explicit FrameToolbar (VEXOFrame& frame);
    ~FrameToolbar() override;

    /** How many squares one row needs. */
    virtual int getRowUnits() { return 8; }
    /** The height for that width: 1.2 line heights per row. */
    int getPreferredHeight (int width) override;
    /** 1 or 2. A width of 0 means the parent's, or without a parent the width of the screen that
        holds the toolbar; always 1 without a preset bar. */
    int getRowCount (int width);

    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    MiniHistoryGUI& getUndoStrip() noexcept { return undoStrip; }
    PresetListGUI* getPresetBar() const noexcept { return presetBar.get(); }
    IconButton& getGear() noexcept { return gear; }
    ToolbarSlider* getPowerToggle() const noexcept { return powerToggle.get(); }
    ToolbarSlider* getHelpToggle() const noexcept { return helpToggle.get(); }
    /** The settings page the gear opened, while the window shows it. */
    juce::PropertyPanel* getSettingsPanel() const noexcept { return settingsPanel.getComponent(); }

    /** Makes products build their toolbars from these classes. */
    static void install();

protected:
    /** The line height of the look. */
    static int lineHeight();
    static int columnWidth();

    VEXOFrame* frame;
    MiniHistoryGUI undoStrip;
    std::unique_ptr<PresetListGUI> presetBar;
    juce::Component::SafePointer<juce::PropertyPanel> settingsPanel;
    IconButton gear { "gear" };
    std::unique_ptr<ToolbarSlider> powerToggle, helpToggle;

private:
    void openSettings();
    void closeSettings();
    void syncGear();
    /** Whether the window shows this product's settings page now. */
    bool isShowingSettings();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrameToolbar)
};

/** The toolbar of a chain product: the frame toolbar with the root element's dry and wet controls
    and the element's own toolbar sliders in the first row. */
class MultiFxToolbar : public FrameToolbar
{
public:
    explicit MultiFxToolbar (MultiFxProduct& product);
    ~MultiFxToolbar() override;

    int getRowUnits() override { return 8 + extraSliders.size(); }
    void resized() override;

    juce::Component* getDryControl() const noexcept { return dryControl.get(); }
    juce::Component* getWetControl() const noexcept { return wetControl.get(); }

protected:
    std::unique_ptr<juce::Component> dryControl, wetControl;
    juce::OwnedArray<ToolbarSlider> extraSliders;
    std::unique_ptr<juce::Component> extraComponent;
    juce::WeakReference<Product> product;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiFxToolbar)
};
} // namespace pallvenor
