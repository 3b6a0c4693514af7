#pragma once

#include "JuceHeader.h"

#include "object/Singleton.h"

namespace pallvenor
{
/** The process-wide registry of help texts: one entry per key, a key being a component ID or a
    parameter's display name. The entries come from "help.txt" files in the maker's folder, the
    product's folder and the sibling folders those files include.

    The registry knows nothing of the editor: products describe where their files lie through
    Source, and the developer export behind the key bindings is installed as an Exporter. Lookups
    may come from any thread; the registry is rebuilt off to the side and swapped in whole. */
class DocTool : public juce::DeletedAtShutdown,
                public juce::KeyListener,
                public juce::MouseListener,
                public juce::ChangeBroadcaster
{
public:
    /** Where a product's help files lie. */
    struct Locations
    {
        juce::String productName;
        /** The maker's folders, the machine-wide one first; each holds "help.txt", the product's
            folder and the folders that includes name. A file found in an earlier folder hides
            the same file in a later one. */
        juce::Array<juce::File> makerFolders;
        /** The machine-wide folder of the product: the help file is written here. */
        juce::File productFolder;
        /** Below the user's home: screenshots and the manual script. */
        juce::File developerFolder;
    };

    /** A product as the registry remembers it. */
    class Source
    {
    public:
        virtual ~Source() { masterReference.clear(); }
        virtual Locations getHelpLocations() const = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Source)
    };

    /** The developer export behind the key bindings, supplied by the editor. */
    class Exporter
    {
    public:
        virtual ~Exporter() = default;
        /** Opens the export window for the tree that origin belongs to, unless one exists. */
        virtual void openWindow (juce::Component& origin) = 0;
        virtual bool recordComponentTree (juce::Component& component) = 0;
        virtual bool writeManualScript() = 0;
        virtual bool writePlainScreenshot (juce::Component& component, bool withTime) = 0;
    };

    DocTool();
    ~DocTool() override;

    /** Rebuilds the registry from the product's help files and remembers the product. */
    void loadHelp (Source& product);
    /** Rebuilds the registry from the files of the given locations. */
    void loadHelp (const Locations& locations);

    /** The entry whose key is the component's ID; void when the ID is empty or has no entry. */
    juce::var findHelpEntry (const juce::Component* component) const;
    /** The entry for the key; void for an empty key or a missing entry. */
    juce::var findHelpEntryById (const juce::String& key) const;
    /** The component or its nearest ancestor with a non-empty ID that has an entry (with anyID:
        with a non-empty ID at all); null when there is none. */
    juce::Component* findHelpComponent (juce::Component* component, bool anyID = false) const;
    /** The entry of findHelpComponent (component), or void. */
    juce::var findHelpEntryUp (juce::Component* component) const;
    /** The resolved text of the component's own entry (no walk up the parents). */
    juce::String getHelpText (const juce::Component* component) const;
    /** The entry's text with references resolved; empty when there is no entry. */
    juce::String getResolvedText (const juce::String& key) const;
    /** The text with "#key", "##key" and "###key" replaced by that entry's title. */
    juce::String resolveReferences (const juce::String& text) const;
    /** The "title" of the entry as stored; empty when there is none. */
    juce::String getHelpTitle (const juce::String& key) const;
    /** The help bubble of the nearest component with an entry: title, then the text as one
        paragraph, "+" lines as headings, all in white. Empty when there is no entry. */
    juce::AttributedString getHelpAttributedString (juce::Component* component) const;

    /** Whether a registry has been loaded since the start. */
    bool isLoaded() const;
    /** The name of the product that loaded the registry last. */
    juce::String getProductName() const;
    /** The locations of the last load. */
    Locations getLocations() const;
    /** The folder names included by the last load, in order of first appearance. */
    juce::StringArray getIncludedNames() const;
    /** Every key of the last load in order of first appearance (entries added later follow). */
    juce::StringArray getKeyOrder() const;
    /** The registry itself: one property per key, its value the entry. */
    juce::DynamicObject::Ptr getRegistry() const;
    /** Adds or replaces the entry stored under key. */
    void setEntry (const juce::String& key, juce::DynamicObject::Ptr entry);

    /** "help.txt" in the product's machine-wide folder: the help file is written here. */
    juce::File getProductHelpFile() const;
    /** The developer folder + "public/images/" + product name + "/doc". */
    juce::File getScreenshotFolder() const;
    /** The developer folder + "client/manual/" + product name + ".js". */
    juce::File getManualScriptFile() const;

    /** Writes the includes and the product's own entries as a help file, replacing the old one
        whole; false (and the old file kept) when it cannot be written. */
    bool writeHelpFile() const;
    /** The help file text writeHelpFile writes (line feeds, before they become CR LF). */
    juce::String createHelpFileText() const;

    /** Installs the developer export (owned by the registry from then on). */
    void setExporter (std::unique_ptr<Exporter> exporter);
    Exporter* getExporter() const noexcept { return exporter.get(); }

    /** With Shift and Ctrl held: "=" (or "+") reloads and opens the export window, "!" records
        the originating tree, a double quote writes the manual script, "#" takes a plain screenshot
        (Alt: with a time stamp). Never consumes the key. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    /** Help files larger than this are not read. */
    static constexpr juce::int64 maxHelpFileBytes = 4 * 1024 * 1024;

private:
    struct Contents;
    class Loader;

    juce::ReferenceCountedObjectPtr<Contents> getContents() const;

    mutable juce::CriticalSection lock;
    juce::ReferenceCountedObjectPtr<Contents> contents;
    juce::WeakReference<Source> product;
    std::unique_ptr<Exporter> exporter;

    JUCE_DECLARE_NON_COPYABLE (DocTool)
    PALLVENOR_DECLARE_SINGLETON (DocTool)
};
} // namespace pallvenor
