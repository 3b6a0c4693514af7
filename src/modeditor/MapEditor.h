#pragma once

#include "JuceHeader.h"
#include "ui/BevelOverlayComp.h"

#include <memory>

namespace pallvenor
{
class PresetListGUI;
class VeloMap;

/** The tabs of a value map, one per way the map makes its table: "curve" edits its node curve,
    "draw" its drawn values, "disabled" switches it off. Choosing a tab sets the map's mode (not
    undoable). Message thread. */
class MapEditor : public juce::TabbedComponent
{
public:
    static constexpr int tabDepth = 15;

    MapEditor();
    ~MapEditor() override;

    /** Rebuilds the tabs for map (none without a map) and shows the map's mode, telling no one. */
    void setMap (VeloMap* map);
    VeloMap* getMap() const;

    void currentTabChanged (int newCurrentTabIndex, const juce::String& newCurrentTabName) override;

private:
    juce::WeakReference<VeloMap> map;
    juce::Array<int> tabModes;

    JUCE_DECLARE_NON_COPYABLE (MapEditor)
};

/** The editor of a value map: its preset bar, its tabs and, over them, a mark where each client
    of the map reads it now. Holds the map weakly: a map that has gone leaves the editor inert.
    Message thread. */
class MapEditorII : public juce::Component,
                    public juce::ChangeListener
{
public:
    explicit MapEditorII (VeloMap& map);
    ~MapEditorII() override;

    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Where the mark of a client reading table index lies across a width, or -1 for none. */
    static int clientMarkX (int index, int points, int width) noexcept;

    MapEditor& getMapEditor() noexcept { return mapEditor; }
    PresetListGUI& getPresetBar() noexcept { return *presetBar; }
    VeloMap* getMap() const;

private:
    BevelOverlayComp bevel;
    std::unique_ptr<PresetListGUI> presetBar;
    MapEditor mapEditor;
    juce::WeakReference<VeloMap> map;

    JUCE_DECLARE_NON_COPYABLE (MapEditorII)
};
} // namespace pallvenor
