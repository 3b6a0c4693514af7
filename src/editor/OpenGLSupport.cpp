/*
 * Finds out over a short-lived X connection whether the display offers a suitable GLX
 * configuration, and remembers the answer unless a replacement probe is set.
 */
#include "editor/OpenGLSupport.h"

#if PALLVENOR_OPENGL
 #include <GL/glx.h>
 #include <X11/Xlib.h>
#endif

#include <optional>

namespace pallvenor
{
namespace
{
std::function<bool()>& probeOverride()
{
    // A local static is built on first use, so it is ready whenever the first call comes.
    static std::function<bool()> probe;
    return probe;
}

bool askTheDisplay()
{
   #if PALLVENOR_OPENGL
    // a connection of our own: the framework's is locked by its own rules
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    bool usable = false;
    int errorBase = 0, eventBase = 0;

    if (glXQueryExtension (display, &errorBase, &eventBase))
    {
        const int attributes[] = { GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8,
                                   GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, GLX_DEPTH_SIZE, 16, None };
        int count = 0;

        if (auto* configs = glXChooseFBConfig (display, DefaultScreen (display), attributes, &count))
        {
            // Only the number of matches matters; the array itself belongs to the caller and goes
            // back through XFree.
            usable = count > 0;
            XFree (configs);
        }
    }

    XCloseDisplay (display);
    return usable;
   #else
    return false;
   #endif
}
} // namespace

bool canRenderWithOpenGL()
{
    // Asked on each call and not remembered, so a probe set after the first real answer still
    // wins.
    if (auto& probe = probeOverride())
        return probe();

    static const bool answer = askTheDisplay();
    return answer;
}

void setOpenGLProbe (std::function<bool()> probe)
{
    probeOverride() = std::move (probe);
}
} // namespace pallvenor
