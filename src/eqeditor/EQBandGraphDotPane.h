#pragma once

#include "JuceHeader.h"
#include "eq/BandParameters.h"

#include <functional>

namespace pallvenor
{
class EQScene;
class EQScenes;
class EQSceneBand;
class ListItem;
class ListReadInterface;
class VEXOHistory;
class EQBandGraphDotPane;

/** The undo names of the graph's gestures and menu commands. */
namespace graphundo
{
inline const char* const dragBand = "drag band";
inline const char* const remove = "remove";
inline const char* const duplicate = "duplicate";
inline const char* const mirror = "mirror band(s)";
inline const char* const changeType = "change type";
inline const char* const changeKind = "change kind";
inline const char* const changeChannel = "change channel";
inline const char* const copyBand = "copy band";
inline const char* const moveBand = "move band";
inline const char* const changeQ = "changeQ";
inline const char* const addBand = "add band";
} // namespace graphundo

/** The ids of the band menu. */
namespace bandmenu
{
constexpr int remove = 1, duplicate = 2, mirror = 3, enabled = 4;
constexpr int typeOffset = 100, kindOffset = 150, channelOffset = 200, copyOffset = 1000, moveOffset = 2000;
} // namespace bandmenu

/** The handle of one band on the graph: drawn in the band's channel colour with its type's icon,
    dragged to move frequency and gain (one undo step "drag band"), the wheel changes Q, Alt or the
    middle button lets the user hear the band while dragging, a right click opens the band menu
    and a double click removes the band. With several bands selected a press on a selected handle
    moves them all by the same offset. Message thread. */
class EQBandGUIGraphic : public juce::Component,
                         public juce::SettableTooltipClient,
                         private juce::ChangeListener
{
public:
    EQBandGUIGraphic (EQSceneBand* band, EQBandGraphDotPane* pane, EQScenes* eq);
    ~EQBandGUIGraphic() override;

    EQSceneBand* getBand() const;
    bool isSelected() const;
    /** Side from the "dotScale" option, visibility from the scene's view, centre from the band. */
    void update();
    void updatePosition();
    /** The centre the band's frequency and gain give, in the pane. */
    juce::Point<int> getTargetCentre() const;

    void paint (juce::Graphics& g) override;
    bool hitTest (int x, int y) override;
    void parentSizeChanged() override { update(); }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    /** The outline: a square for a linear-phase band, a circle otherwise. */
    juce::Path getOutline() const;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { update(); }
    void startMonitoring (bool on);
    void stopMonitoring();
    void forEachSelectedOther (const std::function<void (EQBandGUIGraphic&)>& f);
    void showBandMenu();
    VEXOHistory* history();
    juce::Array<juce::ChangeBroadcaster*> allWatched() const;

    juce::WeakReference<EQSceneBand> band;
    juce::Component::SafePointer<EQBandGraphDotPane> pane;
    juce::WeakReference<EQScenes> eq;
    juce::WeakReference<EQScene> scene;
    juce::Array<juce::ChangeBroadcaster*> bandWatched;

    // the press
    bool pressed = false, monitoring = false, legacyTypeChanged = false;
    int savedType = 0;
    double savedQ = 0.0, savedFrequency = 0.0, savedGain = 0.0;
    juce::Point<int> pressCentre;
    juce::Array<juce::WeakReference<EQSceneBand>> forwarded;

    JUCE_DECLARE_NON_COPYABLE (EQBandGUIGraphic)
};

/** The band's gain, frequency and Q in the global pop-up, shown while the mouse is over its
    handle (when the "showPopUps" option is on). */
class EQPopup : public juce::Component
{
public:
    EQPopup (EQSceneBand* band, juce::Component* handle);
    ~EQPopup() override;

    EQSceneBand* getBand() const;
    void resized() override;

private:
    juce::WeakReference<EQSceneBand> band;
    juce::Component::SafePointer<juce::Component> handle;
    juce::OwnedArray<juce::Component> sliders;
};

/** Shows the band's pop-up at its handle, keeping the one already shown for the same band. */
void showBandPopup (EQSceneBand* band, juce::Component* handle);

/** The area beneath the handles: seven areas whose double click adds a band of the type the area
    stands for (shelves and passes at the sides, band pass and notch at top and bottom, a peak in
    the middle; Alt gives the steeper or gentler passes). */
class EQAddAreaPane : public juce::Component
{
public:
    EQAddAreaPane (EQScene* scene, EQScenes* eq, EQBandGraphDotPane& pane);
    ~EQAddAreaPane() override;

    void resized() override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;

    /** The band type for a position in the pane (alt: the alternative types); -1 for a peak. */
    int getAreaType (juce::Point<int> position, bool alt) const;

    struct AreaComp : public juce::Component
    {
        AreaComp() = default;
        void paint (juce::Graphics& g) override;
        void mouseEnter (const juce::MouseEvent&) override { repaint(); }
        void mouseExit (const juce::MouseEvent&) override { repaint(); }
        int type = -1, altType = -1;
    };

    enum Area { leftTop, leftBottom, topStrip, middle, bottomStrip, rightTop, rightBottom, numAreas };
    AreaComp& getArea (int index) { return *areas[index]; }

private:
    juce::OwnedArray<AreaComp> areas;
    juce::WeakReference<EQScene> scene;
    juce::WeakReference<EQScenes> eq;
    EQBandGraphDotPane& pane;
};

/** The interactive layer of the EQ graph: one handle per band of the current band list, a lasso
    on the empty graph, and the add area beneath. A click on the empty graph clears the selection,
    a right click offers a band type to add. Message thread. */
class EQBandGraphDotPane : public juce::Component,
                           public juce::LassoSource<ListItem*>,
                           private juce::ChangeListener
{
public:
    /** eq null: the scene's owner; without one the scene's own list is the band list. */
    EQBandGraphDotPane (EQScene* scene, EQScenes* eq = nullptr);
    ~EQBandGraphDotPane() override;

    void resized() override;
    void rebuildHandles();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    void findLassoItemsInArea (juce::Array<ListItem*>& results, const juce::Rectangle<int>& area) override;
    juce::SelectedItemSet<ListItem*>& getLassoSelection() override;

    ListReadInterface* getBandList() const;
    EQScene* getScene() const;
    /** The scene new bands go to: that of the EQ element's current instance, else the pane's. */
    EQScene* getTargetScene() const;
    EQScenes* getEQ() const;
    int getNumHandles() const { return handles.size(); }
    EQBandGUIGraphic* getHandle (int index) const { return handles[index]; }
    EQBandGUIGraphic* findHandle (const EQSceneBand* band) const;
    EQAddAreaPane& getAddArea() { return *addArea; }

    /** Adds a band in the transaction "add band" at a pane position and selects it by the mods. */
    EQSceneBand* addBandAt (juce::Point<int> position, int type, juce::ModifierKeys mods);

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { rebuildHandles(); }

    juce::WeakReference<EQScene> scene;
    juce::WeakReference<EQScenes> eq;
    juce::WeakReference<ListReadInterface> bandList;
    std::unique_ptr<EQAddAreaPane> addArea;
    juce::LassoComponent<ListItem*> lasso;
    juce::OwnedArray<EQBandGUIGraphic> handles;
    BandTypeParameter typeChooser;
    bool lassoing = false;

    JUCE_DECLARE_NON_COPYABLE (EQBandGraphDotPane)
};
} // namespace pallvenor
