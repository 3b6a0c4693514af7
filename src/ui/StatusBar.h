#pragma once

#include "JuceHeader.h"
#include "services/HelpSource.h"
#include "ui/BevelOverlayComp.h"

namespace pallvenor
{
/** The inline help bar under the editor: it paints its bevel over whatever the window puts into
    it. It is a help renderer that shows nothing, so the controls inside it (the slider of a
    parameter panel) never replace what it shows. Takes no clicks itself; its children do. */
class StatusBar : public HelpRenderer,
                  public BevelOverlayComp
{
public:
    StatusBar();
};
} // namespace pallvenor
