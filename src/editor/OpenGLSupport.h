#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** Whether the display can give a window an OpenGL context of the framework's default format
    (8-bit colour and alpha, 16-bit depth, double-buffered). Asked once per process: the
    framework's context on a display without GLX does not fail, it ends the program, so the
    editor attaches one only where this answers true. False in builds without OpenGL. */
bool canRenderWithOpenGL();

/** Replaces the answer (tests); an empty function restores the display's own. Message thread. */
void setOpenGLProbe (std::function<bool()> probe);
} // namespace pallvenor
