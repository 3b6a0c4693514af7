/*
 * Manages the current preset of one list, its file and its snapshots, with preset files found in a
 * user and a factory folder. Loading a file goes through readPresetForUse, which refuses
 * unreadable or foreign files, and then usually setCurrentPreset, which records a PresetChange if
 * there is an undo manager, tells the active listeners and sends a change message. Saving,
 * snapshots and the comparison with the file ask the PresetSource for a fresh preset instead.
 * Menus and file dialogs answer through callbacks, which hold the list weakly because it may be
 * gone by then.
 */
#include "object/PresetList.h"

#include "object/DataFolders.h"
#include "object/SafeFileWrite.h"
#include "object/VEXOHistory.h"
#include "object/XmlHelpers.h"
#include "services/DialogSeam.h"
#include "services/LookSeam.h"
#include "services/MenuSeam.h"

namespace pallvenor
{
namespace
{
const char* const changePresetName = "change preset";

/** Folders nest no deeper than this in the menu (and a link never leads back up). */
constexpr int maxFolderDepth = 16;

/** An undo manager that may be deleted while a menu or dialog is open. */
class UndoManagerRef
{
public:
    // Only a VEXOHistory can be watched through a weak reference here. Any other undo manager is
    // kept as a plain pointer and must outlive the menu.
    explicit UndoManagerRef (juce::UndoManager* undoManager)
        : raw (undoManager), history (dynamic_cast<VEXOHistory*> (undoManager)), isHistory (history != nullptr)
    {
    }

    // isHistory remembers what was passed in, so a deleted history answers null instead of falling
    // back to the dangling raw pointer.
    juce::UndoManager* get() const { return isHistory ? history.get() : raw; }

private:
    juce::UndoManager* raw;
    juce::WeakReference<VEXOHistory> history;
    bool isHistory;
};

std::unique_ptr<juce::Drawable> createIcon (const juce::String& iconName)
{
    auto* look = LookSeam::getProvider();

    if (look == nullptr)
        return nullptr;

    auto icon = look->createIcon (iconName, LookSeam::IconTint::normal);
    if (icon != nullptr)
        icon->setName (iconName);

    return icon;
}

void collectPaths (const std::vector<PresetListBase::MenuEntry>& entries, juce::StringArray& paths)
{
    for (const auto& entry : entries)
    {
        if (entry.isFolder())
            collectPaths (entry.children, paths);
        else
            paths.add (entry.path);
    }
}

void addEntriesTo (juce::PopupMenu& menu, const std::vector<PresetListBase::MenuEntry>& entries,
                   juce::StringArray& paths, const juce::String& checkedPath, bool unchanged)
{
    for (const auto& entry : entries)
    {
        if (entry.isFolder())
        {
            juce::PopupMenu subMenu;
            addEntriesTo (subMenu, entry.children, paths, checkedPath, unchanged);
            menu.addSubMenu (entry.text, subMenu);
            continue;
        }

        paths.add (entry.path);
        // Taken after the path was added, so ids start at 1 and the path for an id is at id - 1.
        // Zero stays free, since a popup menu answers 0 when it is dismissed.
        const int itemId = paths.size();

        if (entry.path == checkedPath)
            menu.addItem (itemId, entry.text, true, false, createIcon (unchanged ? "checked" : "semiChecked"));
        else
            menu.addItem (itemId, entry.text);
    }
}
} // namespace

//==============================================================================
PresetListBase::PresetListBase() : XmlAble ({}) {}

PresetListBase::PresetListBase (const juce::String& listName, const juce::String& listFolder)
    : XmlAble ({}),
      name (listName),
      folder (listFolder)
{
}

PresetListBase::~PresetListBase()
{
    masterReference.clear();
}

void PresetListBase::loadInitialPreset()
{
    const auto init = getFactoryFolder().getChildFile ("init.xml");

    if (! Preset::isReadableFile (init))
        return;

    auto preset = createPreset (init.getFullPathName());

    // An unread file still yields a preset object, an empty "tmp" element, hence the wasRead
    // check. The fields are set directly, so neither listeners nor the undo history hear of the
    // initial preset.
    if (preset != nullptr && preset->wasRead())
    {
        currentPreset = std::move (preset);
        currentFile = init;
    }
}

//==============================================================================
void PresetListBase::setPresetSource (PresetSource* source)
{
    presetSource = source;
    invalidateCache();
}

// A source set explicitly wins; otherwise the first listener that is also a PresetSource serves.
// Null means that nothing can supply the current state, and then saving and snapshots do nothing.
PresetSource* PresetListBase::getPresetSource() const
{
    if (presetSource != nullptr)
        return presetSource;

    for (int i = 0; i < listeners.size(); ++i)
        if (auto* source = dynamic_cast<PresetSource*> (listeners[i]))
            return source;

    return nullptr;
}

void PresetListBase::addListener (PresetListListener* listener) { listeners.add (listener); }
void PresetListBase::removeListener (PresetListListener* listener) { listeners.remove (listener); }

juce::File PresetListBase::getPresetFolder() const
{
    auto result = DataFolders::getUserDataFolder();

    if (subFolder.isNotEmpty())
        result = result.getChildFile (subFolder);

    return folder.isNotEmpty() ? result.getChildFile (folder) : result;
}

juce::File PresetListBase::getFactoryFolder() const
{
    auto result = DataFolders::getCommonDataFolder();

    if (subFolder.isNotEmpty())
        result = result.getChildFile (subFolder);

    return folder.isNotEmpty() ? result.getChildFile (folder) : result;
}

// Answers the factory folder's init.xml while no file is set, without storing it, so const methods
// can use it. getCurrentFile does the same but keeps the answer.
juce::File PresetListBase::getEffectiveCurrentFile() const
{
    if (currentFile != juce::File())
        return currentFile;

    const auto init = getFactoryFolder().getChildFile ("init.xml");
    return init.existsAsFile() ? init : juce::File();
}

juce::File PresetListBase::getCurrentFile()
{
    if (currentFile == juce::File())
        currentFile = getEffectiveCurrentFile();

    return currentFile;
}

bool PresetListBase::currentFileExists()
{
    return Preset::isReadableFile (getCurrentFile());
}

juce::String PresetListBase::getCurrentPresetName() const
{
    if (currentPreset != nullptr)
    {
        const auto presetName = currentPreset->getName();

        if (presetName.isNotEmpty())
            return presetName;
    }

    // For a list named "reverb" this reads "(select reverb preset)".
    return "(select " + name + " preset)";
}

juce::File PresetListBase::fileFromStoredPath (const juce::String& text)
{
    // Stored paths come from outside: only absolute paths are taken, and a "~" never names a home.
    if (text.isNotEmpty() && juce::File::isAbsolutePath (text) && ! text.startsWithChar ('~'))
        return juce::File (text);

    return {};
}

void PresetListBase::setCurrentFileFromText (const juce::String& text)
{
    // Empty or refused text clears the file, after which getCurrentFile falls back to the factory
    // init.xml if there is one.
    currentFile = fileFromStoredPath (text);
}

//==============================================================================
void PresetListBase::setCurrentPreset (std::unique_ptr<Preset> preset, juce::UndoManager* undoManager, int mode)
{
    if (preset == nullptr)
        return;

    const auto path = preset->getFilePath();
    // Path and content are copied first because the preset is about to be moved into the undo
    // action, and the listeners below need XML that stays valid even if one of them replaces the
    // current preset.
    const juce::XmlElement applied (*preset);

    // The undo manager takes ownership of the action and deletes it if it is refused, for instance
    // when called in the middle of an undo or redo.
    if (undoManager == nullptr || ! undoManager->perform (new PresetChange (*this, std::move (preset))))
    {
        // Null here means that the refused action took the preset with it, so it is rebuilt from
        // the copy. A preset built from an element has no path, which is why the path is set again
        // afterwards.
        if (preset == nullptr)
            preset = createPreset (applied);

        preset->setFilePath (path);
        currentPreset = std::move (preset);
    }

    setCurrentFileFromText (path);
    invalidateCache();

    listeners.call ([&] (PresetListListener& listener)
    {
        if (listener.isActive())
            listener.presetChosen (this, applied, undoManager, mode);
    });

    sendChangeMessage();
}

//==============================================================================
bool PresetListBase::matchesList (const juce::XmlElement& root) const
{
    return root.getStringAttribute ("type") == name
        || root.getStringAttribute ("typename") == name
        || root.getTagName() == name;
}

bool PresetListBase::isPresetFileFor (const juce::File& file) const
{
    // Reads just the outer element, since the type and tag name decide the match.
    auto root = Preset::readFile (file, true);
    return root != nullptr && matchesList (*root);
}

void PresetListBase::listInto (const juce::File& folderToList, std::vector<MenuEntry>& entries, int depth) const
{
    // The starting folder has depth 0, so folders down to depth 16 are listed and anything deeper
    // is left out.
    if (depth > maxFolderDepth || ! folderToList.isDirectory())
        return;

    juce::Array<juce::File> children;

    for (const auto& entry : juce::RangedDirectoryIterator (folderToList, false, "*",
                                                            juce::File::findFilesAndDirectories))
        children.add (entry.getFile());

    // The directory iterator promises no order, yet stepping to the next preset relies on two
    // scans agreeing. Names differing only in case are ordered by the second comparison, so
    // "A.xml" comes before "a.xml" each time.
    std::sort (children.begin(), children.end(), [] (const juce::File& a, const juce::File& b)
    {
        const int byName = a.getFileName().compareIgnoreCase (b.getFileName());
        return byName != 0 ? byName < 0 : a.getFileName() < b.getFileName();
    });

    for (const auto& child : children)
    {
        if (child.isDirectory())
        {
            // a linked folder could lead back to one of its parents
            if (child.isSymbolicLink())
                continue;

            MenuEntry sub;
            sub.text = child.getFileName();
            listInto (child, sub.children, depth + 1);

            // A folder without a matching preset anywhere below it does not appear.
            if (! sub.children.empty())
                entries.push_back (std::move (sub));

            continue;
        }

        if (! child.hasFileExtension ("xml"))
            continue;

        auto root = Preset::readFile (child, true);

        if (root == nullptr || ! matchesList (*root))
            continue;

        MenuEntry item;
        item.path = child.getFullPathName();
        item.text = root->hasAttribute ("presetName") ? root->getStringAttribute ("presetName")
                                                      : root->getStringAttribute ("name");
        if (item.text.isEmpty())
            item.text = child.getFileNameWithoutExtension();

        entries.push_back (std::move (item));
    }
}

std::vector<PresetListBase::MenuEntry> PresetListBase::listFolder (const juce::File& folderToList) const
{
    std::vector<MenuEntry> entries;
    listInto (folderToList, entries, 0);
    return entries;
}

// User presets come first and factory presets after them in one sequence, so stepping on from the
// last user preset leads to the first factory one.
juce::StringArray PresetListBase::getPresetPaths() const
{
    juce::StringArray paths;
    collectPaths (listFolder (getPresetFolder()), paths);
    collectPaths (listFolder (getFactoryFolder()), paths);
    return paths;
}

juce::PopupMenu PresetListBase::createPresetMenu (juce::StringArray& itemPaths)
{
    itemPaths.clear();

    const auto checkedPath = getCurrentFile().getFullPathName();
    // The comparison builds a fresh preset and reads the file again, so it is skipped when no file
    // is current.
    const bool unchanged = checkedPath.isNotEmpty() && isCurrentPresetUnchanged();

    juce::PopupMenu userMenu, factoryMenu;
    // User entries are numbered first although the factory submenu is shown first. With three user
    // and two factory presets the user ids are 1 to 3 and the factory ids 4 and 5. Both calls must
    // append to the same itemPaths for the ids to stay unique.
    addEntriesTo (userMenu, listFolder (getPresetFolder()), itemPaths, checkedPath, unchanged);
    addEntriesTo (factoryMenu, listFolder (getFactoryFolder()), itemPaths, checkedPath, unchanged);

    juce::PopupMenu menu;
    menu.addSubMenu ("factory", factoryMenu, true, createIcon ("logo"));
    menu.addSubMenu ("user", userMenu, true, createIcon ("user"));
    return menu;
}

// Answers null for a file that cannot be read or belongs to another list, so callers can stop
// before changing anything. The report flag decides only whether the user is told.
std::unique_ptr<Preset> PresetListBase::readPresetForUse (const juce::String& path, bool report)
{
    auto preset = createPreset (path);

    juce::String problem;

    if (preset == nullptr || ! preset->wasRead())
        problem = "The preset file could not be read:\n" + path;
    else if (! matchesList (*preset))
        problem = "The file is not a " + name + " preset:\n" + path;

    if (problem.isEmpty())
        return preset;

    if (report)
        DialogSeam::inform ("load preset", problem);

    return nullptr;
}

void PresetListBase::showPresetMenu (juce::UndoManager* undoManager, ChosenCallback onChosen)
{
    juce::StringArray paths;
    auto menu = createPresetMenu (paths);

    // The callback keeps its own copy of the paths, so the ids still fit the menu that was shown
    // even if the folders change while it is open.
    MenuSeam::show (menu, juce::PopupMenu::Options(),
                    [self = juce::WeakReference<PresetListBase> (this), history = UndoManagerRef (undoManager),
                     hadHistory = undoManager != nullptr, paths, onChosen] (int chosenId)
    {
        auto* list = self.get();
        std::unique_ptr<Preset> result;

        // A dismissed menu, an id outside the paths and a deleted list all leave result null, and
        // the callback at the end still gets its answer.
        if (list != nullptr && chosenId > 0 && chosenId <= paths.size())
        {
            if (auto preset = list->readPresetForUse (paths[chosenId - 1], true))
            {
                auto* liveHistory = history.get();

                // a history that went away while the menu was open leaves nothing to record into
                if (hadHistory && liveHistory == nullptr)
                    preset.reset();
                else if (liveHistory != nullptr)
                {
                    liveHistory->beginNewTransaction (changePresetName);
                    // setCurrentPreset consumes the preset, so the caller's copy is made first.
                    // The copy holds the element only; its file path is empty.
                    result = std::make_unique<Preset> (*preset);
                    list->setCurrentPreset (std::move (preset), liveHistory, readmode::preset);
                }
                else
                {
                    // Without an undo manager the list itself is left unchanged: the caller
                    // receives the preset, path included, and has to apply it.
                    result = std::move (preset);
                }
            }
        }

        if (onChosen != nullptr)
            onChosen (std::move (result));
    });
}

bool PresetListBase::hasPreviousPreset() const
{
    // A current file that is not among the paths gives -1 and so has no previous preset. Both
    // folders are scanned from disk on each call, as they are in hasNextPreset.
    return getPresetPaths().indexOf (getEffectiveCurrentFile().getFullPathName()) > 0;
}

bool PresetListBase::hasNextPreset() const
{
    const auto paths = getPresetPaths();
    const int index = paths.indexOf (getEffectiveCurrentFile().getFullPathName());
    return index >= 0 && index < paths.size() - 1;
}

bool PresetListBase::loadAdjacentPreset (int step, juce::UndoManager* undoManager)
{
    const auto paths = getPresetPaths();
    const int index = paths.indexOf (getCurrentFile().getFullPathName());

    // Stepping does not wrap round: with four presets, index 3 plus 1 gives 4 and is refused, as
    // is index 0 minus 1.
    if (index < 0 || ! juce::isPositiveAndBelow (index + step, paths.size()))
        return false;

    auto preset = readPresetForUse (paths[index + step], true);

    if (preset == nullptr)
        return false;

    // Opened only after the file was read and accepted, so a failed load does not start a
    // transaction.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction (changePresetName);

    setCurrentPreset (std::move (preset), undoManager, readmode::preset);
    return true;
}

bool PresetListBase::loadPreviousPreset (juce::UndoManager* undoManager) { return loadAdjacentPreset (-1, undoManager); }
bool PresetListBase::loadNextPreset (juce::UndoManager* undoManager) { return loadAdjacentPreset (1, undoManager); }

bool PresetListBase::loadPresetFile (const juce::File& file, juce::UndoManager* undoManager,
                                     const juce::String& transactionName)
{
    auto preset = readPresetForUse (file.getFullPathName(), true);

    if (preset == nullptr)
        return false;

    // An empty transaction name lets the load join the transaction already under way.
    if (undoManager != nullptr && transactionName.isNotEmpty())
        undoManager->beginNewTransaction (transactionName);

    setCurrentPreset (std::move (preset), undoManager, readmode::preset);
    return true;
}

//==============================================================================
juce::File PresetListBase::withPresetExtension (const juce::File& chosen)
{
    // Appended rather than replaced: "v1.2" must not become "v1.xml" and overwrite another preset.
    if (chosen.hasFileExtension ("xml"))
        return chosen;

    return chosen.getSiblingFile (chosen.getFileName() + ".xml");
}

void PresetListBase::savePresetAs (std::function<void (Preset*)> onSaved)
{
    if (onSaved == nullptr)
        onSaved = [] (Preset*) {};

    if (getPresetSource() == nullptr)
    {
        onSaved (nullptr);
        return;
    }

    const auto userFolder = getPresetFolder();
    userFolder.createDirectory();

    DialogSeam::FileRequest request;
    request.title = "save preset";
    request.patterns = "*.xml";
    request.saving = true;
    request.warnAboutOverwriting = true;
    const auto presetFile = currentPreset != nullptr ? fileFromStoredPath (currentPreset->getFilePath()) : juce::File();
    // The dialog opens at the current preset's own file while that is readable, otherwise in the
    // user folder created above.
    request.initialLocation = Preset::isReadableFile (presetFile) ? presetFile : userFolder;

    DialogSeam::chooseFile (request, [self = juce::WeakReference<PresetListBase> (this), onSaved] (const juce::File& chosen)
    {
        auto* list = self.get();

        if (list == nullptr || chosen == juce::File())
        {
            onSaved (nullptr);
            return;
        }

        const auto target = withPresetExtension (chosen);

        // the chooser asked about the name it was given; a different file must be asked about again
        if (target != chosen && target.exists())
        {
            DialogSeam::confirm ("save preset",
                                 "\"" + target.getFileName() + "\" already exists. Do you want to replace it?",
                                 [self, target, onSaved] (bool confirmed)
            {
                // The list is looked up again because it may have been deleted while the question
                // was open.
                if (auto* confirmedList = self.get(); confirmedList != nullptr && confirmed)
                    confirmedList->finishSaveAs (target, onSaved);
                else
                    onSaved (nullptr);
            });
            return;
        }

        list->finishSaveAs (target, onSaved);
    });
}

void PresetListBase::finishSaveAs (const juce::File& target, std::function<void (Preset*)> onSaved)
{
    auto* saved = saveToFile (target);

    if (saved == nullptr)
        DialogSeam::inform ("save preset", "The preset could not be written to\n" + target.getFullPathName());

    onSaved (saved);
}

Preset* PresetListBase::saveToFile (const juce::File& file)
{
    auto* source = getPresetSource();

    if (source == nullptr || file == juce::File())
        return nullptr;

    std::unique_ptr<Preset> preset (source->createPreset (this, readmode::preset));

    if (preset == nullptr)
        return nullptr;

    const auto target = withPresetExtension (file);
    preset->setFilePath (target.getFullPathName());
    // Set before writing, so that the file and the preset kept in memory carry the same name:
    // "Warm Pad.xml" is named "Warm Pad".
    preset->setAttribute ("presetName", target.getFileNameWithoutExtension());

    if (target.isDirectory() || ! target.getParentDirectory().createDirectory().wasOk())
        return nullptr;

    // The current preset and file are replaced only after the write succeeded; a failed save
    // leaves both as they were.
    if (! replaceFileWithXml (target, *preset))
        return nullptr;

    currentPreset = std::move (preset);
    currentFile = target;
    invalidateCache();
    sendChangeMessage();
    return currentPreset.get();
}

//==============================================================================
Preset* PresetListBase::takeSnapshot()
{
    auto* source = getPresetSource();

    if (source == nullptr)
        return nullptr;

    std::unique_ptr<Preset> snapshot (source->createPreset (this, readmode::preset));

    if (snapshot == nullptr)
        return nullptr;

    snapshot->setAttribute ("time", juce::Time::getCurrentTime().toString (true, true, true, false));
    // The list takes ownership; the pointer returned is valid until the snapshot is removed or the
    // snapshots are cleared.
    auto* added = snapshots.add (snapshot.release());
    sendChangeMessage();
    return added;
}

void PresetListBase::applySnapshot (int index, juce::UndoManager* undoManager)
{
    if (! juce::isPositiveAndBelow (index, snapshots.size()))
        return;

    // a listener may change the snapshots while it reads
    const juce::XmlElement snapshot (*snapshots.getUnchecked (index));

    if (undoManager != nullptr)
        undoManager->beginNewTransaction ("load snapshot");

    // Applying a snapshot is left to the active listeners: the current preset and its file stay as
    // they are. The transaction opened above collects whatever they record with the undo manager.
    listeners.call ([&] (PresetListListener& listener)
    {
        if (listener.isActive())
            listener.presetChosen (this, snapshot, undoManager, readmode::preset);
    });
}

void PresetListBase::removeSnapshot (int index)
{
    if (! juce::isPositiveAndBelow (index, snapshots.size()))
        return;

    snapshots.remove (index);
    sendChangeMessage();
}

void PresetListBase::clearSnapshots()
{
    snapshots.clear();
    sendChangeMessage();
}

bool PresetListBase::isCurrentPresetUnchanged()
{
    // A negative value means that the answer is not known yet; 0 and 1 are the stored answers.
    if (unchangedCache >= 0)
        return unchangedCache == 1;

    bool unchanged = false;
    const auto file = getCurrentFile();
    auto* source = getPresetSource();

    if (source != nullptr && Preset::isReadableFile (file))
    {
        std::unique_ptr<Preset> fresh (source->createPreset (this, readmode::preset));
        auto stored = createPreset (file.getFullPathName());

        if (fresh != nullptr && stored != nullptr && stored->wasRead())
        {
            // the file carries its own version and the name it was saved under
            for (auto* attribute : { "version", "presetName" })
            {
                // Both attributes are made equal to the file's, or removed where the file has
                // none, so they cannot count as a difference. A file of version 1 thus still
                // matches a state written as version 2 if the rest agrees.
                if (stored->hasAttribute (attribute))
                    fresh->setAttribute (attribute, stored->getStringAttribute (attribute));
                else
                    fresh->removeAttribute (attribute);
            }

            unchanged = fresh->isSameAs (*stored);
        }
    }

    unchangedCache = unchanged ? 1 : 0;
    return unchanged;
}

//==============================================================================
void PresetListBase::createTaggedItemAsync (std::function<void (std::unique_ptr<TaggedItemBase>)> onCreated)
{
    savePresetAs ([self = juce::WeakReference<PresetListBase> (this), onCreated] (Preset* saved)
    {
        std::unique_ptr<TaggedItemBase> tag;

        // The tag carries the file path as its value, which receiveTaggedItems later reads back to
        // load the preset. A cancelled save gives a null tag.
        if (auto* list = self.get(); list != nullptr && saved != nullptr)
            tag = std::make_unique<SimpleTaggedItem> (list->getName(), saved->getFilePath(), saved->getName());

        if (onCreated != nullptr)
            onCreated (std::move (tag));
    });
}

bool PresetListBase::acceptsTaggedItem (const TaggedItemBase& tag)
{
    return tag.getTagCategory() == name;
}

void PresetListBase::receiveTaggedItems (const juce::Array<TaggedItemBase*>& tags)
{
    receiveTaggedItems (tags, nullptr);
}

void PresetListBase::receiveTaggedItems (const juce::Array<TaggedItemBase*>& tags, juce::UndoManager* undoManager)
{
    for (int i = tags.size(); --i >= 0;)
    {
        if (tags[i] != nullptr && acceptsTaggedItem (*tags[i]))
        {
            const auto path = tags[i]->getTagValue();

            if (juce::File::isAbsolutePath (path) && ! path.startsWithChar ('~'))
                loadPresetFile (juce::File (path), undoManager, "load preset");

            // Just one tag is used, the last accepted one. The search ends there even when its
            // path is refused or its file does not load.
            return;
        }
    }
}

void PresetListBase::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The cached comparison may no longer hold after a change elsewhere, so it is dropped before
    // this list's own listeners ask for it.
    invalidateCache();
    sendChangeMessage();
}

//==============================================================================
juce::XmlElement* PresetListBase::findXmlChild (const juce::XmlElement& parent) const
{
    // The inherited lookup goes first; failing that, a "presetlist" child is recognised by its
    // type.
    if (auto* own = XmlAble::findXmlChild (parent))
        return own;

    for (auto* child = parent.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        if (child->getTagName() == "presetlist" && child->getStringAttribute ("type") == name)
            return child;

    return nullptr;
}

void PresetListBase::writeXmlContent (juce::XmlElement& element, int) const
{
    element.setAttribute ("type", name);
    element.setAttribute ("lastfile", getEffectiveCurrentFile().getFullPathName());

    if (auto* source = getPresetSource())
    {
        // With a source the live state is written, including edits made since the preset was
        // loaded; the stored preset serves only when there is no source.
        std::unique_ptr<Preset> fresh (source->createPreset (const_cast<PresetListBase*> (this), readmode::preset));

        if (fresh != nullptr)
        {
            fresh->setAttribute ("presetName", getCurrentPresetName());
            element.addChildElement (new juce::XmlElement (*fresh));
        }
    }
    else if (currentPreset != nullptr)
    {
        element.addChildElement (new juce::XmlElement (*currentPreset));
    }

    // Written even when there are no snapshots, because reading clears the existing ones only if
    // it finds this element.
    auto* snapshotsElement = element.createNewChildElement ("snapshots");

    for (auto* snapshot : snapshots)
        snapshotsElement->addChildElement (new juce::XmlElement (*snapshot));
}

// Accepts three shapes: the list's own element, an element with the list's "presetlist" among its
// later siblings, or a bare preset element. The last is the fallback when no type matches.
void PresetListBase::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* undoManager)
{
    const juce::XmlElement* match = nullptr;

    if (element.getStringAttribute ("type") == name)
    {
        match = &element;
    }
    else
    {
        for (auto* sibling = element.getNextElement(); sibling != nullptr; sibling = sibling->getNextElement())
        {
            if (sibling->getTagName() == "presetlist" && sibling->getStringAttribute ("type") == name)
            {
                match = sibling;
                break;
            }
        }
    }

    if (match != nullptr)
    {
        // the first child is the preset; a list written without one holds only its snapshots
        const juce::XmlElement* presetElement = nullptr;

        for (auto* child = match->getFirstChildElement(); child != nullptr; child = child->getNextElement())
        {
            if (child->getTagName() != "snapshots")
            {
                presetElement = child;
                break;
            }
        }

        if (presetElement != nullptr)
            setCurrentPreset (createPreset (*presetElement), undoManager, mode);

        // Must follow setCurrentPreset: a preset built from an element has no path, so that call
        // clears the current file.
        setCurrentFileFromText (match->getStringAttribute ("lastfile"));
    }
    else
    {
        setCurrentPreset (createPreset (element), undoManager, mode);
    }

    const auto& snapshotsOwner = match != nullptr ? *match : element;

    if (auto* stored = findChildExact (snapshotsOwner, "snapshots"))
    {
        snapshots.clear();

        for (auto* child = stored->getFirstChildElement(); child != nullptr; child = child->getNextElement())
            snapshots.add (createPreset (*child).release());
    }

    invalidateCache();
    sendChangeMessage();
}

//==============================================================================
PresetListBase::PresetChange::PresetChange (PresetListBase& owner, std::unique_ptr<Preset> preset)
    : list (&owner),
      newPreset (std::move (preset)),
      oldFile (owner.currentFile)
{
    if (owner.currentPreset != nullptr)
    {
        // A copy, because perform destroys the list's own preset. createPreset takes over the
        // element only, so the path is carried across separately.
        oldPreset = owner.createPreset (*owner.currentPreset);
        oldPreset->setFilePath (owner.currentPreset->getFilePath());
    }

    if (newPreset != nullptr)
        newFile = fileFromStoredPath (newPreset->getFilePath());
}

bool PresetListBase::PresetChange::perform()
{
    auto* owner = list.get();

    if (owner == nullptr)
        return false;

    owner->currentPreset.reset();

    if (newPreset != nullptr)
    {
        // The action keeps its own preset and gives the list a copy, so that it can be performed
        // again after an undo. Only a change message is sent from here; presetChosen is called by
        // setCurrentPreset and not on undo or redo.
        owner->currentPreset = owner->createPreset (*newPreset);
        owner->currentPreset->setFilePath (newPreset->getFilePath());
    }

    owner->currentFile = newFile;
    owner->invalidateCache();
    owner->sendChangeMessage();
    return true;
}

bool PresetListBase::PresetChange::undo()
{
    auto* owner = list.get();

    if (owner == nullptr)
        return false;

    owner->currentPreset.reset();

    if (oldPreset != nullptr)
    {
        owner->currentPreset = owner->createPreset (*oldPreset);
        owner->currentPreset->setFilePath (oldPreset->getFilePath());
    }

    // The file is restored even if there was no earlier preset, since a list can have a current
    // file without one.
    owner->currentFile = oldFile;
    owner->invalidateCache();
    owner->sendChangeMessage();
    return true;
}

//==============================================================================
PresetListBase::UndoablePresetChange::UndoablePresetChange (PresetListBase& owner, const juce::String& presetPath)
    : list (&owner),
      stored (owner.createXmlElement()),
      path (presetPath)
{
    stored->setAttribute ("id", owner.getIdText());
    // Stores the whole list as XML before the change: preset, last file and snapshots. The type
    // written here equals the list's name, so on undo readXmlContent recognises the element
    // directly.
    owner.writeXmlContent (*stored, readmode::preset);
}

bool PresetListBase::UndoablePresetChange::perform()
{
    auto* owner = list.get();

    if (owner == nullptr)
        return false;

    // a vanished or foreign file is refused: applying an empty preset would wipe the owner's state
    auto preset = owner->readPresetForUse (path, true);

    if (preset == nullptr)
        return false;

    // No undo manager is passed on, because this action is itself the undo step and must not
    // record another inside it.
    owner->setCurrentPreset (std::move (preset), nullptr, readmode::preset);
    return true;
}

bool PresetListBase::UndoablePresetChange::undo()
{
    auto* owner = list.get();

    if (owner == nullptr)
        return false;

    // Goes through the normal reading path, so the active listeners are told to apply the old
    // preset as well.
    owner->readXmlContent (*stored, readmode::preset, nullptr);
    return true;
}

} // namespace pallvenor
