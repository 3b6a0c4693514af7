#pragma once

#include "JuceHeader.h"
#include "modulation/AutomationLoop.h"
#include "modulation/DrawableMap.h"
#include "object/ContextEditorSource.h"
#include "object/PresetList.h"
#include "object/PresetListListener.h"
#include "object/PresetSource.h"

#include <atomic>
#include <memory>

namespace pallvenor
{
class VeloMap;

/** Something that maps its input through a value map and is told when the map's table changes. */
class VeloMapClient : public virtual juce::ChangeBroadcaster
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void clientMapChanged (VeloMapClient* client, VeloMap* map) = 0;
    };

    VeloMapClient() = default;
    ~VeloMapClient() override;

    /** The table index the client reads now, for editors to mark; -1 for none. */
    virtual int getInputPosition() { return -1; }
    virtual int clientHook() { return 0; }
    /** Tells the client listeners, last registered first. */
    virtual void mapChanged (VeloMap* map);

    /** Switches to map (null: none), tells the client's listeners and sends a change message;
        the current map changes nothing. */
    void setMap (VeloMap* map);
    VeloMap* getMap() const;

    /** Selects a shared map by index; with no shared map yet, "default map" is made first. An
        index outside the shared maps selects nothing. */
    void selectMap (int index);
    int getSelectedIndex() const noexcept { return selectedIndex; }

    void addClientListener (Listener* l) { clientListeners.addIfNotAlreadyThere (l); }
    void removeClientListener (Listener* l) { clientListeners.removeAllInstancesOf (l); }

private:
    int selectedIndex = -1;
    juce::WeakReference<VeloMap> map;
    juce::Array<Listener*> clientListeners;
};

/** A named transfer curve held in a table of n values in 0..1, shaped by its node curve, by a
    drawn map, or switched off (all ones).

    Edits and rebuilds run on the message thread; the audio thread reads getTable(). A rebuild
    writes the table that is not published and then publishes it, without allocating, so a
    reader never sees a table half written unless it holds one pointer across two rebuilds. */
class VeloMap : public AutomationLoopListener,
                public juce::ChangeListener,
                public PresetListListener,
                public SimpleNamableObject,
                public PresetSource,
                public ContextEditorSource,
                public virtual juce::ChangeBroadcaster
{
public:
    /** The sources of the table, numbered as stored and as the editor's tabs "curve", "draw"
        and "disabled". */
    enum class Mode : int
    {
        curve = 0,
        draw = 1,
        disabled = 2
    };

    static constexpr int defaultPoints = 128;
    static constexpr int maxPoints = DrawableMap::maxSteps;

    VeloMap (const juce::String& name, int points = defaultPoints, double exponent = 1.0);
    ~VeloMap() override;

    /** Rebuilds the table from the current mode and publishes it; answers it (getTableSize()
        entries, valid until the next rebuild but one). Allocates nothing. */
    const double* update() noexcept;
    /** The published table. Any thread; a reader that keeps it while rebuilds may run holds
        it through a ScopedRead instead. */
    const double* getTable() const noexcept { return tables[published.load (std::memory_order_acquire)].get(); }

    /** The published table, kept from being rewritten while this lives: a rebuild waits for
        its reader rather than overwrite the table under it. Audio thread; never waits. */
    class ScopedRead
    {
    public:
        explicit ScopedRead (const VeloMap& m) noexcept : map (m)
        {
            for (;;)
            {
                index = map.published.load();
                map.readers[index].fetch_add (1);
                if (map.published.load() == index)
                    break;
                map.readers[index].fetch_sub (1);
            }
        }
        ~ScopedRead() { map.readers[index].fetch_sub (1); }
        const double* table() const noexcept { return map.tables[index].get(); }

    private:
        const VeloMap& map;
        int index = 0;
        JUCE_DECLARE_NON_COPYABLE (ScopedRead)
    };
    int getTableSize() const noexcept { return tableSize; }
    float getLastIndex() const noexcept { return lastIndex; }

    /** Stores the mode, rebuilds and tells the clients. Unknown numbers switch the map off. */
    void setMode (Mode newMode);
    void setMode (int storedMode);
    Mode getMode() const noexcept { return mode; }

    /** Rebuilds and tells the clients, last registered first. */
    void refresh();

    double getExponent() const noexcept { return exponent; }

    /** The element "velomap" ("x", "mode", "name", the drawn map and the loop). */
    std::unique_ptr<juce::XmlElement> createXml (int mode) const;
    /** Reads what createXml writes; nothing without an element. */
    void readXml (const juce::XmlElement* element);

    AutomationLoop& getLoop() noexcept { return loop; }
    DrawableMap& getDrawnMap() noexcept { return drawn; }
    PresetList<Preset>& getPresets() noexcept { return presets; }
    int getNumClients() const noexcept { return clients.size(); }
    VeloMapClient* getClient (int index) const noexcept { return clients[index]; }

    //==============================================================================
    /** The process's shared maps: a new 128-point map of that name, listed with them. */
    static VeloMap* createNamedMap (const juce::String& name);
    static int getNumSharedMaps();
    static VeloMap* getSharedMap (int index);
    /** Deletes the shared maps (they otherwise go at shutdown). */
    static void clearSharedMaps();

    using EditorMaker = juce::Component* (*) (VeloMap&);
    /** The editor floor installs the maker of the map's editor. */
    static void setEditorMaker (EditorMaker maker) noexcept;

    //==============================================================================
    void loopChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** A preset read as the map's state; with an undo manager as one undoable step. */
    void presetChosen (PresetListBase* list, const juce::XmlElement& element, juce::UndoManager* undoManager,
                       int mode) override;
    Preset* createPreset (PresetListBase* list, int mode) override;
    juce::String getPresetKind() override { return "map"; }
    juce::Component* createContextEditor() override;
    juce::String getContextEditorCategory() override { return "map"; }

private:
    friend class VeloMapClient;
    void tellClients();

    AutomationLoop loop;
    double exponent = 1.0;
    DrawableMap drawn;
    float lastIndex;
    int tableSize;
    std::unique_ptr<double[]> tables[2];
    std::atomic<int> published { 0 };
    mutable std::atomic<int> readers[2] { { 0 }, { 0 } };
    juce::Array<VeloMapClient*> clients;
    PresetList<Preset> presets { "VeloMap", "multimap" };
    Mode mode = Mode::curve;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VeloMap)
    JUCE_DECLARE_NON_COPYABLE (VeloMap)
};

} // namespace pallvenor
