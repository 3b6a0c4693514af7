#pragma once

#include "JuceHeader.h"
#include "ui/AudioDragAndDropContainer.h"

namespace pallvenor
{
class VEXOFrame;

/** A toolbar that knows how tall it wants to be at a given width. */
class PreferredHeightSource
{
public:
    virtual ~PreferredHeightSource() = default;
    virtual int getPreferredHeight (int width) = 0;
};

/** The product's editor window: toolbar, product editor and help bar from top to bottom. It
    sizes itself from the product editor, the skin or the stored size, and dims everything
    while the power is off. It is the outermost drag container of everything inside it.
    Message thread only. */
class VEXOFrameGUI : public juce::AudioProcessorEditor,
                     public juce::ChangeListener,
                     public AudioDragAndDropContainer
{
public:
    explicit VEXOFrameGUI (VEXOFrame& frame);
    ~VEXOFrameGUI() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void resized() override;
    void childBoundsChanged (juce::Component* child) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void parentHierarchyChanged() override;
    bool keyPressed (const juce::KeyPress&) override { return false; }

    int getHelpBarHeight() const;
    void updateSizeLimits();

    juce::Component* getToolbar() const noexcept { return toolbar.get(); }
    juce::Component* getProductEditor() const noexcept { return productEditor.get(); }
    juce::Component* getHelpBar() const noexcept { return helpBar.get(); }
    juce::ComponentBoundsConstrainer& getSizeLimits() noexcept { return sizeLimits; }
    juce::DocumentWindow* getStandaloneWindow() const noexcept { return standaloneWindow; }

    /** Makes every frame's createEditor open this window. */
    static void install();

private:
    int getToolbarHeight (int width) const;
    bool isPowerOff() const;

    juce::WeakReference<VEXOFrame> frame;
    std::unique_ptr<juce::Component> helpBar;
    juce::ComponentBoundsConstrainer sizeLimits;
    juce::ResizableBorderComponent resizeBorder { this, &sizeLimits };
    juce::DocumentWindow* standaloneWindow = nullptr;
    std::unique_ptr<juce::Component> toolbar;
    std::unique_ptr<juce::Component> productEditor;
    bool inCallback = false, layingOut = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VEXOFrameGUI)
};
} // namespace pallvenor
