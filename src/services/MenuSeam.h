#pragma once

#include "JuceHeader.h"

#include <functional>

namespace pallvenor
{
/** Every pop-up menu of the product is shown through here, never modally: the chosen item id
    (0 when dismissed) arrives in the callback. Tests install a handler that reads the menu and
    answers for the user. */
class MenuSeam
{
public:
    using ResultCallback = std::function<void (int chosenId)>;
    using Handler = std::function<void (const juce::PopupMenu& menu, ResultCallback onResult)>;

    /** Without any display (a headless run) no menu is shown and the callback receives 0 from the
        message loop. */
    static void show (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, ResultCallback onResult);

    /** Replaces the real menus (an empty handler restores them). Message thread only. */
    static void setHandler (Handler handler);

private:
    static Handler& currentHandler();
};

} // namespace pallvenor
