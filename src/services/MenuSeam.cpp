#include "services/MenuSeam.h"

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
    if (onResult == nullptr)
        onResult = [] (int) {};

    if (auto& handler = currentHandler())
    {
        handler (menu, std::move (onResult));
        return;
    }

    // Without a display a pop-up has nowhere to go and would crash finding its bounds; the caller
    // hears a dismissed menu, later, as it would from a real one.
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        juce::MessageManager::callAsync ([answer = std::move (onResult)] { answer (0); });
        return;
    }

    juce::PopupMenu copy (menu);
    copy.showMenuAsync (options, std::move (onResult));
}

} // namespace pallvenor
