#include "services/DialogSeam.h"

#include <memory>

namespace pallvenor
{
DialogSeam::Handler& DialogSeam::currentHandler()
{
    static Handler handler;
    return handler;
}

void DialogSeam::setHandler (Handler handler)
{
    currentHandler() = std::move (handler);
}

void DialogSeam::chooseFile (const FileRequest& request, FileCallback onResult)
{
    if (onResult == nullptr)
        onResult = [] (const juce::File&) {};

    if (auto& handler = currentHandler().chooseFile)
    {
        handler (request, std::move (onResult));
        return;
    }

    auto chooser = std::make_shared<juce::FileChooser> (request.title, request.initialLocation, request.patterns);

    int flags = juce::FileBrowserComponent::canSelectFiles
              | (request.saving ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode);

    if (request.saving && request.warnAboutOverwriting)
        flags |= juce::FileBrowserComponent::warnAboutOverwriting;

    chooser->launchAsync (flags, [chooser, onResult] (const juce::FileChooser& fc) mutable
    {
        onResult (fc.getResult());

        // the chooser is still inside its own callback: let it go once that has returned
        juce::MessageManager::callAsync ([keep = std::move (chooser)] {});
    });
}

void DialogSeam::confirm (const juce::String& title, const juce::String& message, ConfirmCallback onResult)
{
    if (onResult == nullptr)
        onResult = [] (bool) {};

    if (auto& handler = currentHandler().confirm)
    {
        handler (title, message, std::move (onResult));
        return;
    }

    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton ("OK")
                                      .withButton ("Cancel"),
                                  [onResult] (int result) { onResult (result == 1); });
}

void DialogSeam::inform (const juce::String& title, const juce::String& message)
{
    if (auto& handler = currentHandler().inform)
    {
        handler (title, message);
        return;
    }

    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

} // namespace pallvenor
