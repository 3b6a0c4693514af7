#include "editor/VEXOFrameGUI.h"

#include "editor/FrameToolbar.h"
#include "editor/OpenGLSupport.h"

#include "frame/PluginFrame.h"
#include "frame/Product.h"
#include "modeditor/MidiLearner.h"
#include "parameters/ParameterKinds.h"
#include "object/SafeFileWrite.h"
#include "object/VEXOHistory.h"
#include "services/DialogSeam.h"
#include "services/DocTool.h"
#include "timeline/AutomationLoopGUI.h"
#include "ui/ParameterAnalyzer.h"
#include "ui/RichTextComp.h"
#include "ui/TarvilLook.h"

#if PALLVENOR_OPENGL
 #include <juce_opengl/juce_opengl.h>
#endif

#include <atomic>

namespace pallvenor
{
namespace
{
std::function<void()>& quitHandler()
{
    static std::function<void()> handler;
    return handler;
}

void quitApplication()
{
    if (auto& handler = quitHandler())
        handler();
    else if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
} // namespace

#if PALLVENOR_OPENGL
/** The window's OpenGL context, and the renderer that hears it being made on its render thread.
    When the window has been showing for a while without a context it gives up: the window then
    renders in software again. */
struct VEXOFrameGUI::OpenGLRendering : public juce::OpenGLRenderer,
                                       private juce::Timer
{
    explicit OpenGLRendering (VEXOFrameGUI& w) : window (w)
    {
        // the framework's defaults: 8-bit colour and alpha, 16-bit depth, no stencil, no multisampling
        context.setRenderer (this);
        context.setComponentPaintingEnabled (true);
        context.setContinuousRepainting (false);
        context.attachTo (window);
        startTimer (250);
    }

    ~OpenGLRendering() override
    {
        stopTimer();
        context.detach();
    }

    // render thread
    void newOpenGLContextCreated() override { made.store (true); }
    void renderOpenGL() override {}
    void openGLContextClosing() override {}

    void timerCallback() override
    {
        if (made.load())
        {
            stopTimer();
            return;
        }

        if (window.isShowing())
            showingMs += getTimerInterval();

        if (showingMs >= giveUpMs)
        {
            stopTimer();
            // deletes this: nothing of it is touched afterwards
            window.detachOpenGL();
        }
    }

    static constexpr int giveUpMs = 4000;
    VEXOFrameGUI& window;
    juce::OpenGLContext context;
    std::atomic<bool> made { false };
    int showingMs = 0;
};
#else
struct VEXOFrameGUI::OpenGLRendering
{
};
#endif

VEXOFrameGUI::VEXOFrameGUI (VEXOFrame& f) : juce::AudioProcessorEditor (f), LayoutSlotProvider (&f, *this), frame (&f)
{
    setComponentID ("UI");

    commandIds.addArray ({ commands::save, commands::saveAs, commands::open, commands::newDocument, commands::undo,
                           commands::redo });

    // in a plug-in the message loop is the host's: quit is not offered there at all
    if (f.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        commandIds.add (commands::quit);

    commandIds.addArray ({ commands::preferences, commands::toggleFullScreen });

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
    addMouseListener (this, true);

    if (auto* product = f.getProduct(); product != nullptr && product->getOpenGL().getValue() > 0.0)
        attachOpenGL();

    if (helpBar != nullptr)
        helpBar->setComponentID ("InlineHelpBar");

    // hosts that resize the editor themselves keep to the same limits as the border
    setConstrainer (&sizeLimits);
    setResizable (true, false);

    registerCommands();
}

void VEXOFrameGUI::attachOpenGL()
{
   #if PALLVENOR_OPENGL
    if (openGL == nullptr && canRenderWithOpenGL())
        openGL = std::make_unique<OpenGLRendering> (*this);
   #endif
}

void VEXOFrameGUI::detachOpenGL()
{
    if (openGL == nullptr)
        return;

    openGL.reset();

    // the context took the place of the window's image buffer
    setBufferedToImage (true);
    repaint();
}

bool VEXOFrameGUI::isOpenGLAttached() const noexcept
{
   #if PALLVENOR_OPENGL
    // attached to this window; the framework makes the context itself once the window shows
    return openGL != nullptr;
   #else
    return false;
   #endif
}

bool VEXOFrameGUI::isRenderingWithOpenGL() const noexcept
{
   #if PALLVENOR_OPENGL
    return isOpenGLAttached() && openGL->made.load();
   #else
    return false;
   #endif
}

void VEXOFrameGUI::registerCommands()
{
    auto& manager = frame->getCommandManager();

    // a command registered again with other texts upsets the manager: the undo and redo names
    // follow the history, so only commands it does not know yet are registered
    for (auto id : commandIds)
    {
        if (manager.getCommandForID (id) != nullptr)
            continue;

        juce::ApplicationCommandInfo info (id);
        getCommandInfo (id, info);
        manager.registerCommand (info);
    }

    frame->applyKeptKeyMappings();

    // the keys of this frame's mappings act on this window, whichever component has the focus
    manager.setFirstCommandTarget (this);
}

void VEXOFrameGUI::setQuitHandler (std::function<void()> handler)
{
    quitHandler() = std::move (handler);
}

VEXOHistory* VEXOFrameGUI::getHistory()
{
    return frame != nullptr ? &frame->getHistory() : nullptr;
}

juce::CriticalSection& VEXOFrameGUI::getLock()
{
    return frame != nullptr ? frame->getLock() : LockSource::getDefaultLock();
}

juce::XmlElement* VEXOFrameGUI::getUIState()
{
    auto* product = frame != nullptr ? frame->getProduct() : nullptr;
    return product != nullptr ? &product->getUIState() : nullptr;
}

ContextEditorManager* VEXOFrameGUI::getContextEditorManager()
{
    return frame != nullptr ? &frame->getContextEditorManager() : nullptr;
}

void VEXOFrameGUI::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    auto* history = getHistory();

    if (id == commands::undo || id == commands::redo)
    {
        const bool undo = id == commands::undo;
        const bool possible = history != nullptr && (undo ? history->canUndo() : history->canRedo());
        const auto text = juce::String (undo ? "undo: " : "redo: ")
                        + (history != nullptr ? (undo ? history->getUndoDescription() : history->getRedoDescription())
                                              : juce::String());

        info.setInfo (text, text, "edit", possible ? 0 : juce::ApplicationCommandInfo::isDisabled);
        info.defaultKeypresses.clear();

        if (undo)
        {
            info.addDefaultKeypress ('z', juce::ModifierKeys::commandModifier);
        }
        else
        {
            info.addDefaultKeypress ('y', juce::ModifierKeys::commandModifier);
            // the redo key of most programs on this system
            info.addDefaultKeypress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
        }

        return;
    }

    fillCommandInfo (id, info);
}

bool VEXOFrameGUI::perform (const InvocationInfo& info)
{
    auto* f = frame.get();

    if (f == nullptr || ! commandIds.contains (info.commandID))
    {
        if (auto* next = getNextCommandTarget())
            return next->invoke (info, false);

        return false;
    }

    switch (info.commandID)
    {
        case commands::save:
            save();
            return true;

        case commands::newDocument:
            f->clearHistory();
            return true;

        case commands::undo:
        case commands::redo:
        {
            // the audio thread reads what an undo changes under the same lock
            const juce::ScopedLock sl (f->getLock());
            auto& history = f->getHistory();
            info.commandID == commands::undo ? history.undo() : history.redo();
            return true;
        }

        case commands::quit:
            if (f->clearHistory())
                quitApplication();

            return true;

        case commands::toggleFullScreen:
            f->toggleFullScreen();
            return true;

        default:
            // save as, open and preferences are accepted and do nothing
            return true;
    }
}

void VEXOFrameGUI::save()
{
    auto* product = frame != nullptr ? frame->getProduct() : nullptr;

    if (product == nullptr)
        return;

    auto document = std::make_shared<juce::XmlElement> (product->getName());
    product->writeXml (*document, readmode::hostState);

    DialogSeam::FileRequest request;
    request.title = "save";
    request.patterns = "*.xml";
    request.saving = true;
    request.warnAboutOverwriting = true;

    DialogSeam::chooseFile (request, [document] (const juce::File& chosen)
    {
        if (chosen == juce::File())
            return;

        // what was saved there before stays when the new file cannot be written
        if (! replaceFileWithXml (chosen, *document))
            DialogSeam::inform ("save", "The file could not be written:\n" + chosen.getFullPathName());
    });
}

void VEXOFrameGUI::install()
{
    FrameToolbar::install();
    MidiModulationConnectionCreator::install();
    installTimelineEditors();
    VEXOFrame::setEditorMaker ([] (VEXOFrame& f) -> juce::AudioProcessorEditor* { return new VEXOFrameGUI (f); });
}

VEXOFrameGUI::~VEXOFrameGUI()
{
    // the render thread paints this window: it stops before anything of it goes
    openGL.reset();
    setConstrainer (nullptr);

    // a panel open over the product editor may lean on what goes below
    closeModal();

    if (auto* f = frame.get())
    {
        f->getCommandManager().setFirstCommandTarget (nullptr);

        if (auto* power = f->getPower())
            power->removeChangeListener (this);

        f->removeChangeListener (this);
    }

    removeMouseListener (this);
    clearHelpBar();
    bubbleTarget = nullptr;
    bubbleBox.reset();
    bubbleContent.reset();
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

    // in the standalone program the flag fills the screen with the program's window
    if (f != nullptr && standaloneWindow != nullptr && standaloneWindow->isFullScreen() != f->isFullScreen())
        standaloneWindow->setFullScreen (f->isFullScreen());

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
        {
            addAndMakeVisible (*productEditor);
            addSlot ("product", productEditor.get());
        }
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
    const double lh = TarvilLook::getLineHeight();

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
    g.fillAll (TarvilLook::getDarkColour());
}

void VEXOFrameGUI::paintOverChildren (juce::Graphics& g)
{
    if (isPowerOff())
        g.fillAll (TarvilLook::getDarkColour().withAlpha (0.75f));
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
//==============================================================================
void VEXOFrameGUI::clearHelpBar()
{
    // the window owns what it puts into the help bar
    if (helpBar != nullptr)
        for (int i = helpBar->getNumChildComponents(); --i >= 0;)
            delete helpBar->getChildComponent (i);
}

bool VEXOFrameGUI::isInsideHelpBar (juce::Component* c) const
{
    return helpBar != nullptr && (c == helpBar.get() || helpBar->isParentOf (c));
}

int VEXOFrameGUI::getHelpDelayMs()
{
    auto* product = frame != nullptr ? frame->getProduct() : nullptr;

    if (product == nullptr)
        return HelpRenderer::getHelpDelayMs();

    return (int) (product->getHelpDelay().getValue() * 1000.0);
}

void VEXOFrameGUI::mouseEnter (const juce::MouseEvent& e)
{
    auto* c = e.eventComponent;

    if (c == nullptr || c == this || helpBar == nullptr || isInsideHelpBar (c))
        return;

    // a control with a help panel of its own asks for it itself
    if (dynamic_cast<HelpCompSource*> (c) != nullptr)
        return;

    auto* client = dynamic_cast<juce::TooltipClient*> (c);

    if (client == nullptr)
        return;

    // a control whose help lies only in the help texts counts as one with a tooltip
    auto* docs = DocTool::getInstance();
    const bool hasHelp = client->getTooltip().isNotEmpty()
                      || (docs != nullptr && c->getComponentID().isNotEmpty() && docs->getHelpText (c).isNotEmpty());
    requestHelpText (hasHelp ? c : nullptr);
}

void VEXOFrameGUI::showHelpText (juce::Component* c)
{
    if (c == nullptr || helpBar == nullptr)
        return;

    juce::String text;

    if (c->getComponentID().isNotEmpty())
        if (auto* docs = DocTool::getInstance())
            text = docs->getHelpText (c);

    if (text.isEmpty())
        if (auto* client = dynamic_cast<juce::TooltipClient*> (c))
            text = client->getTooltip();

    // nothing to say: the bar keeps what it shows
    if (text.isEmpty())
        return;

    clearHelpBar();

    auto* look = TarvilLook::getInstance();
    const auto font = look != nullptr ? look->getScaledFont ((float) TarvilLook::getLineHeight()) : juce::Font (12.0f);

    if ((int) std::ceil (font.getStringWidthFloat (text)) > helpBar->getWidth())
        text = "...";

    auto* label = new juce::Label();
    label->setFont (font);
    label->setMinimumHorizontalScale (1.0f);
    label->setJustificationType (juce::Justification::centred);
    label->setBounds (0, 0, helpBar->getWidth(), getHelpBarHeight());
    label->setText (text, juce::dontSendNotification);
    helpBar->addAndMakeVisible (label);
}

void VEXOFrameGUI::showHelpComponent (HelpCompSource* source)
{
    if (source == nullptr || helpBar == nullptr)
        return;

    clearHelpBar();

    if (auto* content = source->createHelpComponent())
    {
        content->setBounds (0, 0, helpBar->getWidth(), getHelpBarHeight());
        helpBar->addAndMakeVisible (content);
    }
}

void VEXOFrameGUI::editHelpComponentValue()
{
    auto* first = helpBar != nullptr ? helpBar->getChildComponent (0) : nullptr;

    if (auto* panel = dynamic_cast<ParameterAnalyzer*> (first))
        if (auto* slider = panel->getSlider())
            slider->showEditor();
}

void VEXOFrameGUI::clearHelpComponent()
{
    clearHelpBar();
}

void VEXOFrameGUI::mouseMove (const juce::MouseEvent& e)
{
    auto* c = e.eventComponent;

    // the bubble's own area is not a place that asks for a bubble
    if (c == nullptr || (bubbleBox != nullptr && (c == bubbleBox.get() || bubbleBox->isParentOf (c))))
        return;

    auto* f = frame.get();
    auto* showHelp = f != nullptr ? f->getShowHelp() : nullptr;
    const bool helpOn = (showHelp != nullptr && showHelp->getValue() != 0.0) || (e.mods.isCtrlDown() && e.mods.isAltDown());

    if (dynamic_cast<juce::TooltipClient*> (c) != nullptr && helpOn)
    {
        auto* docs = DocTool::getInstance();
        auto* target = docs != nullptr ? docs->findHelpComponent (c) : nullptr;

        if (target == nullptr || target == bubbleTarget.getComponent())
            return;

        bubbleTarget = target;
        auto text = docs->getHelpAttributedString (target);
        text.setJustification (juce::Justification::centred);

        const int w = getWidth();
        const int width = juce::jmin (juce::jmax (300, w / 3), (int) (0.8 * w));

        bubbleBox.reset();
        bubbleContent = std::make_unique<RichTextComp> (text, (float) width);
        // the text sizes itself to its lines; the bubble keeps the width chosen for the window
        bubbleContent->setSize (width, bubbleContent->getHeight());

        const auto area = target->getScreenBounds() - getScreenPosition();
        bubbleBox = std::make_unique<juce::CallOutBox> (*bubbleContent, area, this);
        bubbleBox->setAlwaysOnTop (true);

        // in a plug-in a mouse move must not take the keys away from the host
        if (standaloneWindow != nullptr)
        {
            grabKeyboardFocus();
            toFront (true);
        }

        return;
    }

    if (e.mods.isAltDown())
        return;

    bubbleBox.reset();
    bubbleTarget = nullptr;
}
} // namespace pallvenor
