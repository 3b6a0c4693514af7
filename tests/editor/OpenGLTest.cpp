/*
 * Opens a VEXOFrameGUI on a product with a plain green editor and checks whether the OpenGL
 * setting attaches a context, and that the editor is drawn with and without one. The setting goes
 * in before the window is made, and the probe that tells whether OpenGL works can be replaced to
 * force the software path.
 */
#include "common/TestSupport.h"
#include "editor/OpenGLSupport.h"
#include "editor/VEXOFrameGUI.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"

#include <gtest/gtest.h>

namespace pallvenor
{
namespace
{
using test::hasDisplay;
using test::pumpMessages;
using test::pumpUntil;

struct GreenEditor : public juce::Component
{
    GreenEditor() { setSize (900, 500); setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::green); }
};

struct GLProduct : public Product
{
    explicit GLProduct (VEXOFrame& f) : Product (f, "Pallvenor") {}
    juce::Component* createEditor() override { return new GreenEditor(); }
};

struct OpenGLWindow : public ::testing::Test
{
    void open (bool setting)
    {
        auto* product = new GLProduct (frame);
        // Set before the window exists, because the tests ask about the attached context as soon
        // as it is made.
        product->getOpenGL().setValue (setting ? 1.0 : 0.0);
        window = std::make_unique<VEXOFrameGUI> (frame);
    }

    void show()
    {
        window->setTopLeftPosition (0, 0);
        window->addToDesktop (0);
        window->setVisible (true);
        pumpMessages (100);
    }

    void TearDown() override
    {
        // The probe is set for the whole program, so a replaced one would otherwise reach later
        // tests.
        setOpenGLProbe ({});
        window.reset();
        pumpMessages (20);
    }

    bool showsTheEditor()
    {
        // The snapshot paints the components into an image, so this checks what the window draws
        // and not the pixels on the screen.
        const auto shot = window->createComponentSnapshot (window->getLocalBounds());
        return shot.getPixelAt (450, 300) == juce::Colours::green;
    }

    MultiFxFrame frame;
    // Declared after frame, so the window is destroyed first even without TearDown.
    std::unique_ptr<VEXOFrameGUI> window;
};

TEST_F (OpenGLWindow, TheSettingAttachesAContextThatRendersTheWindow)
{
    if (! hasDisplay() || ! canRenderWithOpenGL())
        GTEST_SKIP() << "needs a display with OpenGL (Xvfb with GLX)";

   #if defined(__SANITIZE_THREAD__)
    // the system's OpenGL driver runs threads of its own that ThreadSanitizer cannot see into
    GTEST_SKIP() << "the OpenGL driver is not built for ThreadSanitizer";
   #endif

    open (false);
    EXPECT_FALSE (window->isOpenGLAttached());
    window.reset();

    open (true);
    EXPECT_TRUE (window->isOpenGLAttached());
    show();
    // Attaching is not yet rendering: the context starts on a thread of its own, hence the long
    // wait.
    EXPECT_TRUE (pumpUntil ([&] { return window->isRenderingWithOpenGL(); }, 10000));
    EXPECT_TRUE (window->isOpenGLAttached());
    EXPECT_TRUE (showsTheEditor());

    // resizing and closing while the render thread runs
    window->setSize (1100, 700);
    pumpMessages (50);
    window.reset();
}

/** Runs for real on a display without GLX (a ctest entry starts one); on any display with the
    probe answering no. */
TEST_F (OpenGLWindow, WithoutOpenGLTheWindowRendersInSoftware)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (Xvfb)";

    // Where OpenGL truly fails, the real probe stays in place and is tested too.
    if (canRenderWithOpenGL())
        setOpenGLProbe ([] { return false; });

    open (true);
    EXPECT_FALSE (window->isOpenGLAttached());
    show();
    EXPECT_FALSE (window->isRenderingWithOpenGL());
    EXPECT_NE (window->getCachedComponentImage(), nullptr);
    EXPECT_TRUE (showsTheEditor());
    window->setSize (1100, 700);
    EXPECT_TRUE (showsTheEditor());
}
} // namespace
} // namespace pallvenor
