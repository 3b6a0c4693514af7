#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
class ModulationConnection;
class ModulationSource;

/** Where the modulation editors plug in: the model makes its rows and editors through these, and
    the editors install the makers when they exist. Without a maker nothing is made. */
struct ModulationEditors
{
    using SourceRowMaker = juce::Component* (*) (ModulationSource&);
    using ConnectionRowMaker = juce::Component* (*) (ModulationConnection&);
    using SourceEditorMaker = juce::Component* (*) (ModulationSource&);

    static void setSourceRowMaker (SourceRowMaker maker) noexcept;
    static void setConnectionRowMaker (ConnectionRowMaker maker) noexcept;
    static void setSourceEditorMaker (SourceEditorMaker maker) noexcept;

    /** A new row for the source (owned by the caller), or null. */
    static juce::Component* createSourceRow (ModulationSource& source);
    /** A new row for the connection (owned by the caller), or null. */
    static juce::Component* createConnectionEditor (ModulationConnection& connection);
    /** A new editor of the source for the context-editor area (owned by the caller), or null. */
    static juce::Component* createSourceEditor (ModulationSource& source);
};
} // namespace pallvenor
