/*
 * Shows popup menus asynchronously, or passes them to the handler set by setHandler in place of
 * showing them.
 */
#include "ui/MenuSeam.h"

namespace pallvenor
{
MenuSeam::Handler& MenuSeam::currentHandler()
{
    static Handler handler;
    return handler;
}

void MenuSeam::setHandler (Handler handler)
{
    currentHandler() = std::move (handler);
}

void MenuSeam::show (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, ResultCallback onResult)
{
    // An empty callback stands in for null, so a handler can call it unchecked.
    if (onResult == nullptr)
        onResult = [] (int) {};

    if (auto& handler = currentHandler())
    {
        handler (menu, std::move (onResult));
        return;
    }

    juce::PopupMenu copy (menu);
    copy.showMenuAsync (options, std::move (onResult));
}

} // namespace pallvenor
