#pragma once

#include "JuceHeader.h"

#include "object/Singleton.h"

namespace pallvenor
{
/** The process-wide registry of help texts, one entry per key (a component ID or a parameter's
    display name). Only the lookups that the model needs exist so far; the registry stays empty
    until the help files are read. */
class DocTool : public juce::DeletedAtShutdown
{
public:
    DocTool();
    ~DocTool() override;

    /** The entry for the key, or a void var for an empty key or a missing entry. */
    juce::var findHelpEntryById (const juce::String& key) const;

    /** The "title" of the entry registered for a display name; empty when there is none. */
    juce::String getHelpTitle (const juce::String& displayName) const;

private:
    juce::DynamicObject::Ptr registry;

    JUCE_DECLARE_NON_COPYABLE (DocTool)
    PALLVENOR_DECLARE_SINGLETON (DocTool)
};
} // namespace pallvenor
