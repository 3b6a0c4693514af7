#pragma once

#include "JuceHeader.h"
#include "editor/VEXOCommandTarget.h"
#include "object/ContextEditorManager.h"
#include "object/HistorySource.h"
#include "object/LockSource.h"
#include "object/UIStateSource.h"
#include "services/HelpSource.h"
#include "ui/AudioDragAndDropContainer.h"
#include "ui/LayoutSlotProvider.h"

#include <functional>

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
    while the power is off. Its children find the frame's history, lock, UI state and context
    editors among their parents, and it is the outermost drag container of everything inside it.
    The product editor's area is the layout slot "product", over which panels open modally.
    It answers the application commands; quit only in the standalone program, where stopping the
    message loop ends the program rather than the host. Message thread only. */
class VEXOFrameGUI : public juce::AudioProcessorEditor,
                     public LayoutSlotProvider,
                     public juce::ChangeListener,
                     public VEXOCommandTarget,
                     public HistorySource,
                     public LockSource,
                     public UIStateSource,
                     public ContextEditorManager::Source,
                     public HelpRenderer,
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

    /** The window hears the mouse of every component inside it: entering one asks for its help
        line in the help bar after the help delay; moving over one shows its help bubble while
        help is switched on or Ctrl and Alt are held. */
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent&) override {}

    void showHelpText (juce::Component* component) override;
    void showHelpComponent (HelpCompSource* source) override;
    void editHelpComponentValue() override;
    void clearHelpComponent() override;
    /** The product's "helpDelay" setting, in milliseconds. */
    int getHelpDelayMs() override;

    juce::CallOutBox* getHelpBubble() const noexcept { return bubbleBox.get(); }
    juce::Component* getHelpBubbleContent() const noexcept { return bubbleContent.get(); }
    juce::Component* getHelpBubbleTarget() const noexcept { return bubbleTarget.getComponent(); }

    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    bool perform (const InvocationInfo& info) override;

    VEXOHistory* getHistory() override;
    juce::CriticalSection& getLock() override;
    juce::XmlElement* getUIState() override;
    ContextEditorManager* getContextEditorManager() override;

    /** What quit does in the standalone program; by default the application is asked to quit, as
        its window's close button does (it saves its settings first). */
    static void setQuitHandler (std::function<void()> handler);

    int getHelpBarHeight() const;
    void updateSizeLimits();

    juce::Component* getToolbar() const noexcept { return toolbar.get(); }
    juce::Component* getProductEditor() const noexcept { return productEditor.get(); }
    juce::Component* getHelpBar() const noexcept { return helpBar.get(); }
    juce::ComponentBoundsConstrainer& getSizeLimits() noexcept { return sizeLimits; }
    juce::DocumentWindow* getStandaloneWindow() const noexcept { return standaloneWindow; }

    /** Whether an OpenGL context is attached: the product's "openGL" setting was on when the
        window opened and the display offers OpenGL. */
    bool isOpenGLAttached() const noexcept;
    /** Whether that context was made and renders the window; a context that is not made within
        a few seconds of showing is detached again and the window renders in software. */
    bool isRenderingWithOpenGL() const noexcept;

    /** Makes every frame's createEditor open this window. */
    static void install();

private:
    int getToolbarHeight (int width) const;
    void save();
    void attachOpenGL();
    void detachOpenGL();
    void clearHelpBar();
    bool isInsideHelpBar (juce::Component* c) const;
    void registerCommands();
    bool isPowerOff() const;

    struct OpenGLRendering;
    std::unique_ptr<OpenGLRendering> openGL;
    juce::WeakReference<VEXOFrame> frame;
    std::unique_ptr<juce::Component> helpBar;
    juce::ComponentBoundsConstrainer sizeLimits;
    juce::ResizableBorderComponent resizeBorder { this, &sizeLimits };
    juce::DocumentWindow* standaloneWindow = nullptr;
    std::unique_ptr<juce::Component> toolbar;
    std::unique_ptr<juce::Component> productEditor;
    std::unique_ptr<juce::CallOutBox> bubbleBox;
    std::unique_ptr<juce::Component> bubbleContent;
    juce::Component::SafePointer<juce::Component> bubbleTarget;
    bool inCallback = false, layingOut = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VEXOFrameGUI)
};
} // namespace pallvenor
