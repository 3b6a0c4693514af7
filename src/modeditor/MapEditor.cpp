/*
 * Shows a value map as a set of tabs and draws position marks over them. A chosen tab travels
 * through currentTabChanged into the map's mode; a change message from the map travels back
 * through MapEditorII, which has the tabs rebuilt. Two guards in currentTabChanged keep this loop
 * from feeding itself while setMap runs. Each component reaches the map through its own weak
 * reference and checks it before use.
 */
#include "modeditor/MapEditor.h"

#include "editor/PresetListGUI.h"
#include "modulation/VeloMap.h"
#include "timeline/AutomationLoopGUI.h"
#include "ui/TarvilLook.h"
#include "ui/VeloMapGraph.h"

namespace pallvenor
{
namespace
{
const juce::Colour tabColour { 0xff525150 };
const juce::Colour markColour { 0xff6c96c4 };
} // namespace

//==============================================================================
MapEditor::MapEditor() : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop)
{
    setTabBarDepth (tabDepth);
}

MapEditor::~MapEditor()
{
    // the tab contents go first: they may still refer to the map
    clearTabs();
}

VeloMap* MapEditor::getMap() const
{
    return map.get();
}

void MapEditor::setMap (VeloMap* newMap)
{
    // while tabs are added the bar holds fewer than three and currentTabChanged keeps out
    tabModes.clear();
    // The tabs own their contents, so this also deletes the curve and graph made for the previous
    // map.
    clearTabs();
    map = newMap;

    if (newMap == nullptr)
        return;

    auto* curve = new AutomationLoopGUI (&newMap->getLoop());
    auto* graph = new VeloMapGraph();
    graph->setMap (&newMap->getDrawnMap());

    const struct
    {
        const char* name;
        juce::Component* content;
        VeloMap::Mode mode;
    } pages[] = { { "curve", curve, VeloMap::Mode::curve },
                  { "draw", graph, VeloMap::Mode::draw },
                  { "disabled", new juce::Component(), VeloMap::Mode::disabled } };

    for (const auto& t : pages)
    {
        tabModes.add ((int) t.mode);
        addTab (t.name, tabColour, t.content, true);
    }

    // The mode's number serves as the tab index here, so the pages above must stay in the order of
    // the VeloMap::Mode values.
    setCurrentTabIndex ((int) newMap->getMode(), false);
}

void MapEditor::currentTabChanged (int index, const juce::String&)
{
    const int mode = juce::isPositiveAndBelow (index, tabModes.size()) ? tabModes[index] : 0;
    auto* m = map.get();

    // The comparison with the map's own mode also ends the call that setCurrentTabIndex causes in
    // setMap, so showing a mode never sets it again.
    if (m == nullptr || getNumTabs() != 3 || mode == (int) m->getMode())
        return;

    m->setMode (mode);
}

//==============================================================================
MapEditorII::MapEditorII (VeloMap& m)
    : presetBar (std::make_unique<PresetListGUI> (m.getPresets())),
      map (&m)
{
    addAndMakeVisible (*presetBar);
    addAndMakeVisible (mapEditor);
    addAndMakeVisible (bevel);
    bevel.setAlwaysOnTop (true);

    // The drawn values broadcast separately from the map, so both are listened to, and the
    // destructor has to leave both.
    m.addChangeListener (this);
    m.getDrawnMap().addChangeListener (this);
    mapEditor.setMap (&m);
}

MapEditorII::~MapEditorII()
{
    if (auto* m = map.get())
    {
        m->removeChangeListener (this);
        m->getDrawnMap().removeChangeListener (this);
    }
}

VeloMap* MapEditorII::getMap() const
{
    return map.get();
}

void MapEditorII::resized()
{
    const int a = TarvilLook::getLineHeight();
    const int w = getWidth(), h = getHeight();

    presetBar->setBounds (0, 0, w, a);
    const int p = presetBar->getHeight();
    mapEditor.setBounds (0, p, w, juce::jmax (0, h - p));
    bevel.setBounds (0, 15, w, juce::jmax (0, h - 15));
}

int MapEditorII::clientMarkX (int index, int points, int width) noexcept
{
    if (index < 0 || points < 1 || width < 1)
        return -1;

    // in floating point: i / (n - 1) in integers is 0 for every index but the last; a one-point
    // map has all its clients at the start
    const double fraction = points > 1 ? juce::jlimit (0.0, 1.0, (double) index / (double) (points - 1)) : 0.0;
    // Scaling by width - 1 keeps the last mark inside: index 127 of 128 points in 200 pixels gives
    // 199, and index 64 gives 64 / 127 * 199, cut to 100. An index past the end is held at 199.
    return (int) (fraction * (double) (width - 1));
}

void MapEditorII::paintOverChildren (juce::Graphics& g)
{
    auto* m = map.get();

    if (m == nullptr)
        return;

    // Marks start below the preset bar and the tab buttons and run to the bottom edge.
    const int top = mapEditor.getY() + mapEditor.getTabBarDepth();
    const int bottom = getHeight();

    if (top >= bottom)
        return;

    g.setColour (markColour);

    for (int i = m->getNumClients(); --i >= 0;)
        if (auto* client = m->getClient (i))
        {
            const int x = clientMarkX (client->getInputPosition(), m->getTableSize(), getWidth());

            if (x >= 0)
                g.fillRect (x, top, 1, bottom - top);
        }
}

void MapEditorII::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* m = map.get();

    // Only the map itself calls for new tabs; a change of the drawn values just needs the repaint,
    // which keeps the graph alive while it is being edited.
    if (m != nullptr && source == m)
        mapEditor.setMap (m);

    repaint();
}
} // namespace pallvenor
