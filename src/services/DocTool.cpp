#include "services/DocTool.h"

namespace pallvenor
{
PALLVENOR_IMPLEMENT_SINGLETON (DocTool)

namespace
{
constexpr const char* helpFileName = "help.txt";
// every include reads one more file at most once, but a chain of them must not exhaust the stack
constexpr int maxIncludeDepth = 16;
constexpr int maxJsonNesting = 32;
constexpr juce::int64 maxManualScriptBytes = 64 * 1024 * 1024;

/** Lines split at LF, CR or CR LF; a text ending in a line break ends with an empty line. */
juce::StringArray splitLines (const juce::String& text)
{
    juce::StringArray lines;
    auto p = text.getCharPointer();
    auto start = p;

    for (;;)
    {
        const auto c = *p;

        if (c == 0 || c == '\n' || c == '\r')
        {
            lines.add (juce::String (start, p));

            if (c == 0)
                break;

            ++p;

            if (c == '\r' && *p == '\n')
                ++p;

            start = p;
        }
        else
        {
            ++p;
        }
    }

    return lines;
}

/** The fields of a header line, empty ones kept. */
juce::StringArray splitFields (const juce::String& text)
{
    juce::StringArray fields;
    int start = 0;

    for (;;)
    {
        const int slash = text.indexOfChar (start, '/');

        if (slash < 0)
        {
            fields.add (text.substring (start));
            return fields;
        }

        fields.add (text.substring (start, slash));
        start = slash + 1;
    }
}

bool jsonNestingWithin (const juce::String& text, int limit)
{
    int depth = 0;
    bool inString = false, escaped = false;

    for (auto c : text)
    {
        if (inString)
        {
            if (escaped)          escaped = false;
            else if (c == '\\')   escaped = true;
            else if (c == '"')    inString = false;
        }
        else if (c == '"')        inString = true;
        else if (c == '{' || c == '[')
        {
            if (++depth > limit)
                return false;
        }
        else if (c == '}' || c == ']')
        {
            --depth;
        }
    }

    return true;
}

/** An object or an array parsed from the text; void for anything else or nesting too deep. */
juce::var parseJsonContainer (const juce::String& text)
{
    if (! jsonNestingWithin (text, maxJsonNesting))
        return {};

    auto parsed = juce::JSON::parse (text);
    return parsed.isObject() || parsed.isArray() ? parsed : juce::var();
}

/** An include may only name a folder beside the including product's: no separators, no ".."
    and nothing absolute, so a help file cannot reach files elsewhere on the machine. */
bool isPlainFolderName (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.startsWithChar ('~'))
        return false;

    for (auto c : name)
        if (c < 0x20 || c == '/' || c == '\\' || c == ':')
            return false;

    return true;
}

juce::String readHelpFileText (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > DocTool::maxHelpFileBytes)
        return {};

    return file.loadFileAsString();
}

/** Whether the text can sit in a header field and be read back as it was. */
bool isHeaderSafe (const juce::String& text)
{
    return ! text.containsAnyOf ("/#\r\n");
}

bool replaceWithCrLfText (const juce::File& target, const juce::String& text)
{
    if (! target.getParentDirectory().createDirectory().wasOk())
        return false;

    const auto crlf = text.replace ("\n", "\r\n");
    const auto data = crlf.toUTF8();
    const auto numBytes = data.sizeInBytes() - 1;
    juce::TemporaryFile temp (target);

    {
        juce::FileOutputStream out (temp.getFile());

        if (! out.openedOk() || ! out.write (data.getAddress(), numBytes))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temp.getFile().getSize() == (juce::int64) numBytes && temp.overwriteTargetFileWithTemporary();
}
} // namespace

//==============================================================================
struct DocTool::Contents : public juce::ReferenceCountedObject
{
    juce::DynamicObject::Ptr registry { new juce::DynamicObject() };
    juce::StringArray keyOrder;
    juce::StringArray includedNames;
    Locations locations;
    bool loaded = false;
};

/** Reads help files into a Contents that nobody else sees yet. */
class DocTool::Loader
{
public:
    explicit Loader (Contents& c) : contents (c) {}

    /** The first of the maker folders that has the file; none when none has it. */
    juce::File findFile (const juce::String& relativePath) const
    {
        for (const auto& folder : contents.locations.makerFolders)
            if (auto file = folder.getChildFile (relativePath); file.existsAsFile())
                return file;

        return {};
    }

    void parseHelpFile (const juce::File& file)
    {
        if (file == juce::File())
            return;

        const auto lines = splitLines (readHelpFileText (file));
        const auto source = file.getFullPathName();
        bool inEntry = false;
        juce::String key, title;
        juce::var options;
        juce::String text;

        auto store = [&]
        {
            if (! inEntry || key.isEmpty())
                return;

            auto* entry = new juce::DynamicObject();
            entry->setProperty ("options", options);
            entry->setProperty ("source", source);
            entry->setProperty ("key", key);
            entry->setProperty ("text", text);
            entry->setProperty ("title", title.isEmpty() ? key : title);
            entry->setProperty ("multi", options.isObject() ? options.getProperty ("multi", {}) : juce::var());
            contents.registry->setProperty (key, juce::var (entry));
            contents.keyOrder.addIfNotAlreadyThere (key);
        };

        for (const auto& line : lines)
        {
            if (line.startsWithChar ('#'))
            {
                store();
                const auto fields = splitFields (line.removeCharacters ("#"));
                inEntry = true;
                key = fields[0];
                title = fields[1];
                options = fields.size() > 2 ? parseJsonContainer (fields[2]) : juce::var();
                text = {};
            }
            else if (inEntry)
            {
                text << line << "\n";
            }
            else if (line.startsWithChar ('@'))
            {
                parseIncludedHelpFile (line.removeCharacters ("@").trim());
            }
        }

        store();
    }

    void parseIncludedHelpFile (const juce::String& folderName)
    {
        if (! isPlainFolderName (folderName) || contents.includedNames.contains (folderName)
            || depth >= maxIncludeDepth)
            return;

        contents.includedNames.add (folderName);
        const juce::ScopedValueSetter<int> deeper (depth, depth + 1);
        parseHelpFile (findFile (folderName + "/" + helpFileName));
    }

    void mergeManualScript (const juce::File& script)
    {
        if (! script.existsAsFile() || script.getSize() > maxManualScriptBytes)
            return;

        const auto recorded = parseJsonContainer (script.loadFileAsString().replace ("module.exports = ", {}));

        if (auto* object = recorded.getDynamicObject())
        {
            for (const auto& property : object->getProperties())
            {
                if (! property.value.isObject())
                    continue;

                if (auto* entry = contents.registry->getProperty (property.name).getDynamicObject())
                    entry->setProperty ("variations", property.value.getProperty ("variations", {}));
            }
        }
    }

private:
    Contents& contents;
    int depth = 0;
};

//==============================================================================
DocTool::DocTool() : contents (new Contents())
{
}

DocTool::~DocTool()
{
    exporter.reset();
    clearSingletonInstance();
}

juce::ReferenceCountedObjectPtr<DocTool::Contents> DocTool::getContents() const
{
    const juce::ScopedLock sl (lock);
    return contents;
}

void DocTool::loadHelp (Source& source)
{
    {
        const juce::ScopedLock sl (lock);
        product = &source;
    }

    loadHelp (source.getHelpLocations());
}

void DocTool::loadHelp (const Locations& locations)
{
    juce::ReferenceCountedObjectPtr<Contents> fresh (new Contents());
    fresh->locations = locations;
    fresh->loaded = true;
    Loader loader (*fresh);

    // the maker-wide file, then the product's, whose entries replace those of the same key
    loader.parseHelpFile (loader.findFile (helpFileName));

    if (locations.productName.isNotEmpty() && isPlainFolderName (locations.productName))
        loader.parseHelpFile (loader.findFile (locations.productName + "/" + helpFileName));

    // recordings of earlier runs; the developer folder itself is made only when exporting
    if (locations.developerFolder != juce::File() && isPlainFolderName (locations.productName))
        loader.mergeManualScript (locations.developerFolder.getChildFile ("client/manual")
                                      .getChildFile (locations.productName + ".js"));

    const juce::ScopedLock sl (lock);
    contents = fresh;
}

bool DocTool::isLoaded() const                         { return getContents()->loaded; }
juce::String DocTool::getProductName() const           { return getContents()->locations.productName; }
DocTool::Locations DocTool::getLocations() const       { return getContents()->locations; }
juce::StringArray DocTool::getIncludedNames() const    { return getContents()->includedNames; }
juce::StringArray DocTool::getKeyOrder() const         { return getContents()->keyOrder; }
juce::DynamicObject::Ptr DocTool::getRegistry() const  { return getContents()->registry; }

void DocTool::setEntry (const juce::String& key, juce::DynamicObject::Ptr entry)
{
    if (key.isEmpty() || entry == nullptr)
        return;

    // a new registry beside the old one, so readers holding the old one never see it change size
    const juce::ScopedLock sl (lock);
    juce::ReferenceCountedObjectPtr<Contents> next (new Contents (*contents));
    next->registry = new juce::DynamicObject (*contents->registry);
    next->registry->setProperty (key, juce::var (entry.get()));
    next->keyOrder.addIfNotAlreadyThere (key);
    contents = next;
}

juce::File DocTool::getProductHelpFile() const
{
    const auto folder = getContents()->locations.productFolder;
    return folder == juce::File() ? juce::File() : folder.getChildFile (helpFileName);
}

juce::File DocTool::getScreenshotFolder() const
{
    const auto c = getContents();

    if (c->locations.developerFolder == juce::File())
        return {};

    return c->locations.developerFolder.getChildFile ("public/images").getChildFile (c->locations.productName).getChildFile ("doc");
}

juce::File DocTool::getManualScriptFile() const
{
    const auto c = getContents();

    if (c->locations.developerFolder == juce::File())
        return {};

    return c->locations.developerFolder.getChildFile ("client/manual").getChildFile (c->locations.productName + ".js");
}

//==============================================================================
juce::var DocTool::findHelpEntry (const juce::Component* component) const
{
    return component != nullptr ? findHelpEntryById (component->getComponentID()) : juce::var();
}

juce::var DocTool::findHelpEntryById (const juce::String& key) const
{
    if (key.isEmpty())
        return {};

    return getContents()->registry->getProperty (key);
}

juce::Component* DocTool::findHelpComponent (juce::Component* component, bool anyID) const
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (c->getComponentID().isNotEmpty() && (anyID || findHelpEntry (c).isObject()))
            return c;

    return nullptr;
}

juce::var DocTool::findHelpEntryUp (juce::Component* component) const
{
    return findHelpEntry (findHelpComponent (component));
}

juce::String DocTool::getHelpText (const juce::Component* component) const
{
    return component != nullptr ? getResolvedText (component->getComponentID()) : juce::String();
}

juce::String DocTool::getResolvedText (const juce::String& key) const
{
    const auto entry = findHelpEntryById (key);
    return entry.isObject() ? resolveReferences (entry.getProperty ("text", {}).toString()) : juce::String();
}

juce::String DocTool::resolveReferences (const juce::String& text) const
{
    const auto c = getContents();

    if (c->keyOrder.isEmpty() || ! text.containsChar ('#'))
        return text;

    // One pass, the longest key at each run of up to three "#": a reference to "gainQ" shows
    // gainQ's title even when "gain" is a key too, and titles put in are not read again.
    juce::String result;
    int i = 0;
    const int length = text.length();

    while (i < length)
    {
        if (text[i] != '#')
        {
            const int next = text.indexOfChar (i, '#');
            const int end = next < 0 ? length : next;
            result << text.substring (i, end);
            i = end;
            continue;
        }

        int run = 0;

        while (i + run < length && text[i + run] == '#')
            ++run;

        const int literal = juce::jmax (0, run - 3);
        result << text.substring (i, i + literal);
        const int keyStart = i + run;
        juce::String best;

        for (const auto& key : c->keyOrder)
            if (key.length() > best.length() && text.substring (keyStart, keyStart + key.length()) == key)
                best = key;

        if (best.isEmpty())
        {
            result << text.substring (i + literal, keyStart);
            i = keyStart;
            continue;
        }

        result << c->registry->getProperty (best).getProperty ("title", {}).toString();
        i = keyStart + best.length();
    }

    return result;
}

juce::String DocTool::getHelpTitle (const juce::String& key) const
{
    const auto entry = findHelpEntryById (key);
    return entry.isObject() ? entry.getProperty ("title", {}).toString() : juce::String();
}

juce::AttributedString DocTool::getHelpAttributedString (juce::Component* component) const
{
    juce::AttributedString result;
    const auto entry = findHelpEntryUp (component);

    if (! entry.isObject())
        return result;

    const auto title = entry.getProperty ("title", {}).toString();
    const auto text = resolveReferences (entry.getProperty ("text", {}).toString());
    const auto sans = juce::Font::getDefaultSansSerifFontName();

    if (title.isNotEmpty())
    {
        result.append (title, juce::Font (sans, 16.0f, juce::Font::bold));
        result.append ("\n");
    }

    for (const auto& line : splitLines (text))
    {
        if (line.startsWithChar ('+'))
        {
            result.append ("\n\n");
            result.append (line.removeCharacters ("+").trim(), juce::Font (sans, 14.0f, juce::Font::bold));
            result.append ("\n");
        }
        else
        {
            const auto& soFar = result.getText();

            if (soFar.isNotEmpty() && ! juce::CharacterFunctions::isWhitespace (soFar.getLastCharacter()))
                result.append (" ");

            result.append (line, juce::Font (sans, 12.0f, juce::Font::plain));
        }
    }

    result.setColour (juce::Colours::white);
    return result;
}

//==============================================================================
juce::String DocTool::createHelpFileText() const
{
    const auto c = getContents();
    const auto& name = c->locations.productName;
    juce::String out;

    for (const auto& included : c->includedNames)
        out << "@" << included << "\n";

    if (! c->includedNames.isEmpty())
        out << "\n";

    // the product's own entries: read from its folder or made in the export window
    juce::Array<juce::File> ownFolders;

    for (const auto& folder : c->locations.makerFolders)
        ownFolders.add (folder.getChildFile (name));

    auto isOwn = [&] (const juce::String& source)
    {
        if (name.isEmpty() || source == name)
            return true;

        return juce::File::isAbsolutePath (source) && ownFolders.contains (juce::File (source).getParentDirectory());
    };

    for (const auto& property : c->registry->getProperties())
    {
        const auto& entry = property.value;
        const auto key = property.name.toString();
        const auto title = entry.getProperty ("title", {}).toString();

        // a key that the reader would split or rename is left out rather than written wrongly
        if (! entry.isObject() || ! isOwn (entry.getProperty ("source", {}).toString()) || ! isHeaderSafe (key))
            continue;

        out << "#" << key << "/" << (isHeaderSafe (title) ? title : key);

        const auto options = entry.getProperty ("options", {});

        if (options.isObject() || options.isArray())
            out << "/" << juce::JSON::toString (options, true);

        out << "\n";

        // a text line that begins with "#" would read back as a header
        juce::StringArray lines (splitLines (entry.getProperty ("text", {}).toString().trim()));

        for (auto& line : lines)
            if (line.startsWithChar ('#'))
                line = " " + line;

        out << lines.joinIntoString ("\n") << "\n\n";
    }

    return out;
}

bool DocTool::writeHelpFile() const
{
    const auto file = getProductHelpFile();
    return file != juce::File() && replaceWithCrLfText (file, createHelpFileText());
}

//==============================================================================
void DocTool::setExporter (std::unique_ptr<Exporter> newExporter)
{
    exporter = std::move (newExporter);
}

bool DocTool::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    const auto mods = key.getModifiers();

    if (! (mods.isShiftDown() && mods.isCtrlDown()))
        return false;

    switch (key.getKeyCode())
    {
        case '=':
        case '+': // Shift turns "=" into "+" on most layouts
        {
            Source* source = nullptr;

            {
                const juce::ScopedLock sl (lock);
                source = product.get();
            }

            if (source != nullptr)
                loadHelp (*source);

            if (exporter != nullptr && origin != nullptr)
                exporter->openWindow (*origin);

            break;
        }

        case '!':
            if (exporter != nullptr && origin != nullptr && isLoaded())
                exporter->recordComponentTree (*origin);
            break;

        case '"':
            if (exporter != nullptr && isLoaded())
                exporter->writeManualScript();
            break;

        case '#':
            if (exporter != nullptr && origin != nullptr)
                exporter->writePlainScreenshot (*origin, mods.isAltDown());
            break;

        default:
            break;
    }

    return false;
}
} // namespace pallvenor
