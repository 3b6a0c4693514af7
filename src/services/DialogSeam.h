#pragma once

#include "JuceHeader.h"

#include <functional>

namespace pallvenor
{
/** Every file chooser, confirmation and message box of the product is shown through here, never
    modally: the answer arrives in a callback. Tests install a handler that reads the request and
    answers for the user (the menus have their own seam, MenuSeam). */
class DialogSeam
{
public:
    /** What a file chooser is asked for. */
    struct FileRequest
    {
        juce::String title;
        juce::File initialLocation;
        juce::String patterns;          // e.g. "*.xml"; empty for any file
        bool saving = false;            // a save dialog, else an open dialog
        bool warnAboutOverwriting = false;
    };

    /** Receives the chosen file, or juce::File() when the chooser was cancelled. */
    using FileCallback = std::function<void (const juce::File& chosen)>;
    /** Receives true when the user confirmed. */
    using ConfirmCallback = std::function<void (bool confirmed)>;

    /** Shows a file chooser for one file. */
    static void chooseFile (const FileRequest& request, FileCallback onResult);

    /** Asks an OK / Cancel question. */
    static void confirm (const juce::String& title, const juce::String& message, ConfirmCallback onResult);

    /** Tells the user something (a failure); nothing to answer. */
    static void inform (const juce::String& title, const juce::String& message);

    /** Replacements for the real dialogs; an empty member keeps the real dialog of that kind. */
    struct Handler
    {
        std::function<void (const FileRequest&, FileCallback)> chooseFile;
        std::function<void (const juce::String& title, const juce::String& message, ConfirmCallback)> confirm;
        std::function<void (const juce::String& title, const juce::String& message)> inform;
    };

    /** Replaces the real dialogs (a default Handler restores them). Message thread only. */
    static void setHandler (Handler handler);

private:
    static Handler& currentHandler();
};

} // namespace pallvenor
