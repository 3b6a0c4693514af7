#include "services/DocTool.h"

namespace pallvenor
{
PALLVENOR_IMPLEMENT_SINGLETON (DocTool)

DocTool::DocTool() : registry (new juce::DynamicObject())
{
}

DocTool::~DocTool()
{
    clearSingletonInstance();
}

juce::var DocTool::findHelpEntryById (const juce::String& key) const
{
    if (key.isEmpty())
        return {};

    return registry->getProperty (juce::Identifier (key));
}

juce::String DocTool::getHelpTitle (const juce::String& displayName) const
{
    const auto entry = findHelpEntryById (displayName);

    if (auto* e = entry.getDynamicObject())
        return e->getProperty ("title").toString();

    return {};
}
} // namespace pallvenor
