#pragma once

#include "JuceHeader.h"
#include "object/Preset.h"
#include "object/IconSource.h"
#include "object/ListenerArray.h"
#include "object/PresetListListener.h"
#include "object/PresetSource.h"
#include "object/TaggedItems.h"
#include "object/TypeKeys.h"
#include "object/XmlAble.h"

#include <functional>
#include <memory>
#include <vector>

namespace pallvenor
{
/** The presets of one object: a user folder and a factory folder of preset files, the current
    preset and its file, snapshots kept in memory, and the listeners that apply a chosen preset.

    Every menu and dialog is asynchronous; results arrive in callbacks. All operations run on the
    message thread. */
class PresetListBase : public XmlAble,
                       public juce::ChangeListener,
                       public TaggedItemSource,
                       public TaggedItemHandler,
                       public DraggableObject
{
public:
    PALLVENOR_XMLABLE_TYPE (typekey::PresetListBase)

    /** A list without name and folder (its folders are the maker folders themselves). */
    PresetListBase();
    /** folder lies below the maker folders, e.g. "Pallvenor/presets". */
    PresetListBase (const juce::String& name, const juce::String& folder);
    ~PresetListBase() override;

    //==============================================================================
    /** The object that makes presets of the owner's state (not owned). */
    void setPresetSource (PresetSource* source);
    /** The preset source, else the first listener that is one, else null. */
    PresetSource* getPresetSource() const;

    void addListener (PresetListListener* listener);
    void removeListener (PresetListListener* listener);
    int getNumListeners() const noexcept { return listeners.size(); }

    /** The list's name; also the "type" of its preset files. */
    juce::String getName() const { return name; }
    juce::String getFolderName() const { return folder; }
    void setSubFolder (const juce::String& newSubFolder) { subFolder = newSubFolder; }

    /** The user's folder of presets (it may not exist yet). */
    juce::File getPresetFolder() const;
    /** The machine-wide folder of factory presets. */
    juce::File getFactoryFolder() const;

    /** The current file; while none is known, the factory "init.xml" when that file exists. */
    juce::File getCurrentFile();
    /** The current file names an existing file that is not a folder. */
    bool currentFileExists();

    Preset* getCurrentPreset() const noexcept { return currentPreset.get(); }
    /** The current preset's name, else "(select <name> preset)". */
    juce::String getCurrentPresetName() const;

    /** Every list records its preset changes as undoable actions. */
    bool isUndoable() const noexcept { return true; }

    //==============================================================================
    /** A preset read from a file. */
    virtual std::unique_ptr<Preset> createPreset (const juce::String& path) = 0;
    /** A preset holding a copy of element. */
    virtual std::unique_ptr<Preset> createPreset (const juce::XmlElement& element) = 0;

    /** Makes preset the current preset and applies it to every active listener (last to first).
        With an undo manager the change of the current preset is recorded in it and the listeners
        record their own changes, so one undo brings back the owner's state and the current preset. */
    void setCurrentPreset (std::unique_ptr<Preset> preset, juce::UndoManager* undoManager, int mode);

    //==============================================================================
    /** An entry of the preset menu: a file (path set) or a folder (children). */
    struct MenuEntry
    {
        juce::String text;
        juce::String path;
        std::vector<MenuEntry> children;
        bool isFolder() const noexcept { return path.isEmpty(); }
    };

    /** The listed entries of a folder, sorted by name case-insensitively; folders without any
        preset are left out. */
    std::vector<MenuEntry> listFolder (const juce::File& folderToList) const;

    /** Paths of the listed presets in menu order: the user folder's, then the factory folder's.
        Item id n of the preset menu is path n - 1. */
    juce::StringArray getPresetPaths() const;

    /** The preset menu: "factory" and "user" sub-menus; the current file's item marked. */
    juce::PopupMenu createPresetMenu (juce::StringArray& itemPaths);

    using ChosenCallback = std::function<void (std::unique_ptr<Preset> chosen)>;

    /** Shows the preset menu. With an undo manager the chosen preset is applied in a transaction
        "change preset" and onChosen receives a copy of it; without one it is not applied and
        onChosen receives it. A file that cannot be read or is no preset of this list is refused
        and reported: nothing changes and onChosen receives null (as when nothing was chosen). */
    void showPresetMenu (juce::UndoManager* undoManager, ChosenCallback onChosen = {});

    bool hasPreviousPreset() const;
    bool hasNextPreset() const;
    /** Applies the preset before / after the current file in menu order, in a transaction
        "change preset"; false when there is none or it was refused. */
    bool loadPreviousPreset (juce::UndoManager* undoManager);
    bool loadNextPreset (juce::UndoManager* undoManager);

    /** Reads file as a preset of this list and applies it (drops, the open dialog). A file that
        cannot be read or whose root is not for this list is refused and reported; answers whether
        it was applied. A non-empty transaction name starts that transaction first. */
    bool loadPresetFile (const juce::File& file, juce::UndoManager* undoManager,
                         const juce::String& transactionName = "change preset");

    /** True when the root element of the file names this list: its "type" or "typename" or its
        tag equals the list's name. Only the root is read. */
    bool isPresetFileFor (const juce::File& file) const;

    //==============================================================================
    /** Asks for a file in the user folder and saves the current state there. onSaved receives
        the saved preset (now current), or null when nothing was saved: no preset source, the
        chooser cancelled, an overwrite declined, or a write that failed (which is reported). */
    void savePresetAs (std::function<void (Preset* saved)> onSaved = {});

    /** Saves the current state to file (".xml" appended unless it has that extension) through a
        temporary file beside it, so a failed write keeps what was there. On success the preset
        becomes current and is answered; on failure null and nothing changes. */
    Preset* saveToFile (const juce::File& file);

    /** The file that saving to chosen writes. */
    static juce::File withPresetExtension (const juce::File& chosen);

    //==============================================================================
    /** Appends the current state, stamped with "time", to the snapshots; null without a source. */
    Preset* takeSnapshot();
    /** Applies snapshot index to every active listener (last to first), in a transaction "load
        snapshot" when an undo manager is given. */
    void applySnapshot (int index, juce::UndoManager* undoManager);
    void notifyPresetChosen (int index, juce::UndoManager* undoManager) { applySnapshot (index, undoManager); }

    int getNumSnapshots() const noexcept { return snapshots.size(); }
    Preset* getSnapshot (int index) const noexcept { return snapshots[index]; }
    void removeSnapshot (int index);
    void clearSnapshots();

    /** The owner's state equals the current file's preset (cached until a change arrives). */
    bool isCurrentPresetUnchanged();

    //==============================================================================
    /** Saving needs a dialog, so no tag can be made at once: always null; see createTaggedItemAsync. */
    TaggedItemBase* createTaggedItem() override { return nullptr; }
    /** Runs savePresetAs; a saved preset gives a tag (category the list's name, value its path). */
    void createTaggedItemAsync (std::function<void (std::unique_ptr<TaggedItemBase>)> onCreated);

    bool acceptsTaggedItem (const TaggedItemBase& tag) override;
    /** Loads the file of the last accepted tag. */
    void receiveTaggedItems (const juce::Array<TaggedItemBase*>& tags) override;
    void receiveTaggedItems (const juce::Array<TaggedItemBase*>& tags, juce::UndoManager* undoManager);

    juce::String getIconName() override { return "save"; }

    /** A change of the owner: the unchanged test is made again, and the list tells its listeners. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================
    /** The element "presetlistbase", or as a fallback a child "presetlist" of this list's type. */
    juce::XmlElement* findXmlChild (const juce::XmlElement& parent) const override;
    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* undoManager) override;

    //==============================================================================
    /** Swaps the list's current preset (not the owner's state) as an undoable action. */
    class PresetChange : public juce::UndoableAction
    {
    public:
        PresetChange (PresetListBase& list, std::unique_ptr<Preset> newPreset);
        bool perform() override;
        bool undo() override;

    private:
        juce::WeakReference<PresetListBase> list;
        std::unique_ptr<Preset> oldPreset, newPreset;
        juce::File oldFile, newFile;
    };

    /** Loads a preset file; undo gives the list (and so the owner) back the state it had. */
    class UndoablePresetChange : public juce::UndoableAction
    {
    public:
        UndoablePresetChange (PresetListBase& list, const juce::String& path);
        bool perform() override;
        bool undo() override;

    private:
        juce::WeakReference<PresetListBase> list;
        std::unique_ptr<juce::XmlElement> stored;
        juce::String path;
    };

protected:
    /** Makes the factory "init.xml" the current file and preset when it can be read. */
    void loadInitialPreset();

private:
    bool matchesList (const juce::XmlElement& root) const;
    juce::File getEffectiveCurrentFile() const;
    /** The preset of path for applying, or null after reporting why it cannot be used. */
    std::unique_ptr<Preset> readPresetForUse (const juce::String& path, bool report);
    bool loadAdjacentPreset (int step, juce::UndoManager* undoManager);
    void setCurrentFileFromText (const juce::String& text);
    static juce::File fileFromStoredPath (const juce::String& text);
    void finishSaveAs (const juce::File& target, std::function<void (Preset*)> onSaved);
    void invalidateCache() noexcept { unchangedCache = -1; }
    void listInto (const juce::File& folderToList, std::vector<MenuEntry>& entries, int depth) const;

    juce::String name, subFolder, folder;
    juce::File currentFile;
    std::unique_ptr<Preset> currentPreset;
    juce::OwnedArray<Preset> snapshots;
    PresetSource* presetSource = nullptr;
    ListenerArray<PresetListListener> listeners;
    int unchangedCache = -1;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetListBase)
    JUCE_DECLARE_NON_COPYABLE (PresetListBase)
};

//==============================================================================
/** A preset list whose presets are PresetType objects. */
template <typename PresetType = Preset>
class PresetList : public PresetListBase
{
public:
    /** Also makes the factory "init.xml" current when it exists. */
    PresetList() { loadInitialPreset(); }
    PresetList (const juce::String& listName, const juce::String& listFolder) : PresetListBase (listName, listFolder) {}

    std::unique_ptr<Preset> createPreset (const juce::String& path) override
    {
        return std::make_unique<PresetType> (path);
    }

    std::unique_ptr<Preset> createPreset (const juce::XmlElement& element) override
    {
        return std::make_unique<PresetType> (element);
    }
};

} // namespace pallvenor
