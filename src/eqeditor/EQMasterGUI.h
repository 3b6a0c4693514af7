#pragma once

#include "JuceHeader.h"

#include <memory>

namespace pallvenor
{
class EQBandFills;
class EQBandGraph;
class EQBandGraphDotPane;
class EQScenes;
class EQScenesInstanceReference;
class EQSceneReferenceGUI;
class GritComp;
class UIStateComponentManager;

/** The EQ graph layer: one summed curve per instance chosen for the graph (the own instance
    when nothing is chosen and no reference is selected), the fills of the bands the screen
    edits and the handles of the newest chosen instance's scene on top. Rebuilt only when the
    chosen references change. */
class EQGraphicEditors : public juce::Component,
                         public juce::ChangeListener,
                         public juce::SettableTooltipClient
{
public:
    explicit EQGraphicEditors (EQScenes& element);
    ~EQGraphicEditors() override;

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    int getNumCurves() const { return curves.size(); }
    EQBandGraph* getCurve (int index) const { return curves[index]; }
    EQBandFills* getFills() const noexcept { return fills.get(); }
    EQBandGraphDotPane* getHandles() const noexcept { return handles.get(); }
    int getNumRebuilds() const noexcept { return rebuilds; }

private:
    void rebuild();

    std::unique_ptr<UIStateComponentManager> stateManager;
    juce::Array<EQScenesInstanceReference*> shown;
    juce::OwnedArray<EQBandGraph> curves;
    std::unique_ptr<EQBandFills> fills;
    std::unique_ptr<EQBandGraphDotPane> handles;
    juce::WeakReference<EQScenes> element;
    bool built = false;
    int rebuilds = 0;

    JUCE_DECLARE_NON_COPYABLE (EQGraphicEditors)
};

/** The analyser layer: one spectrum layer per reference chosen for the analyser (the own
    instance when nothing is chosen and no reference is selected). A click anywhere on it
    restarts the displays' peak smoothing. */
class EQAnalysers : public juce::Component,
                    public juce::ChangeListener
{
public:
    explicit EQAnalysers (EQScenes& element);
    ~EQAnalysers() override;

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void mouseUp (const juce::MouseEvent& e) override;

    int getNumLayers() const { return layers.size(); }
    EQSceneReferenceGUI* getLayer (int index) const { return layers[index]; }

private:
    void rebuild();

    std::unique_ptr<UIStateComponentManager> stateManager;
    juce::OwnedArray<EQSceneReferenceGUI> layers;
    juce::Array<EQScenesInstanceReference*> shown;
    juce::WeakReference<EQScenes> element;
    bool built = false;

    JUCE_DECLARE_NON_COPYABLE (EQAnalysers)
};

/** The large middle row of the EQ screen: the grid, the analysers and the EQ graph stacked, with
    a frame in the edited instance's colour while any reference is selected. */
class EQMasterGUI : public juce::Component,
                    public juce::ChangeListener,
                    public juce::SettableTooltipClient
{
public:
    explicit EQMasterGUI (EQScenes& element);
    ~EQMasterGUI() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    GritComp& getGrid() const noexcept { return *grid; }
    EQAnalysers& getAnalysers() const noexcept { return *analysers; }
    EQGraphicEditors& getGraph() const noexcept { return *graph; }

private:
    std::unique_ptr<GritComp> grid;
    std::unique_ptr<EQAnalysers> analysers;
    std::unique_ptr<EQGraphicEditors> graph;
    juce::WeakReference<EQScenes> element;

    JUCE_DECLARE_NON_COPYABLE (EQMasterGUI)
};
} // namespace pallvenor
