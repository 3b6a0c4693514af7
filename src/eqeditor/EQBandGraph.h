#pragma once

#include "JuceHeader.h"
#include "eqeditor/SceneWatcher.h"

#include <vector>

namespace pallvenor
{
class EQScene;
class EQScenes;
class EQSceneBand;
class ListReadInterface;

/** The summed response of one scene, one curve per channel target (all, left, right, mid, side):
    each channel curve holds the all-channels bands plus its own; the dynamic bands' share is a
    dashed curve of its own. Buffered, and redrawn on every change of the scene, its bands or the
    EQ element. Takes no clicks. Message thread. */
class EQBandGraph : public juce::Component
{
public:
    /** eq null: the scene's owner. */
    EQBandGraph (EQScene* scene, EQScenes* eq = nullptr);
    ~EQBandGraph() override;

    void paint (juce::Graphics& g) override;

    /** The kinds of band a curve sums. */
    enum class Kind { fixed, dynamic };

    /** The dB sum of the bands of a target and kind that the curve draws, one value per column
        (x = column / (W - 1)), added to sums; false when the scene has no such band. */
    static bool addResponses (EQScene& scene, int target, Kind kind, std::vector<double>& sums);

    /** The colour of a target's curve (target 0 all, 1 left ... 4 side). */
    juce::Colour colourOf (int target) const;

    EQScene* getScene() const { return scene.get(); }

private:
    juce::WeakReference<EQScene> scene;
    juce::WeakReference<EQScenes> eq;
    SceneWatcher watcher;
};

/** The shaded response of one band between its curve and the 0 dB line: a plain colour for
    all-channels bands, the channel's hatch for the others; a dynamic band shows its live response
    (taken anew at the analyser's refresh rate) and its static outline. The outlines are worked
    out when the band or the size changes, not at every paint; the fills' container holds the one
    cached image of them all, so a repaint with many bands composites one image, not one per band. */
class EQBandFill : public juce::Component,
                   private juce::Timer
{
public:
    EQBandFill (EQSceneBand* band, EQScenes* eq = nullptr);
    ~EQBandFill() override;

    void paint (juce::Graphics& g) override;
    void resized() override { refresh(); }
    bool hitTest (int x, int y) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    EQSceneBand* getBand() const;
    /** Takes the band's response anew; a dynamic band's timer runs, a static band's stops. */
    void refresh();
    bool isAnimating() const { return isTimerRunning(); }

    /** The opacity of a band's fill: 0.15 active in a powered scene, else 0.05; x 1.5 highlighted. */
    static float fillAlphaOf (EQSceneBand& band);

    /** The 10 x 10 tile a channel's fills and spectra are hatched with (0 left, 1 right, 2 mid,
        3 side; any other index a plain tile). */
    static juce::Image createHatchTile (int channel, juce::Colour colour);
    /** A w x h image tiled with a channel's hatch from the origin. Message thread. */
    static juce::Image createHatchImage (int channel, juce::Colour colour, int w, int h);

private:
    void timerCallback() override;
    juce::Path responsePath (EQSceneBand& band, bool withDynamics) const;
    void drawResponse (juce::Graphics& g, EQSceneBand& band, const juce::Path& path, bool filled);

    juce::WeakReference<EQSceneBand> band;
    juce::WeakReference<EQScenes> eq;
    juce::Path hitPath, livePath, staticPath;
    SceneWatcher watcher;
};

/** One fill per band of a band list (and the EQ element's final band), rebuilt whenever the list
    changes. Neither it nor its fills take clicks. */
class EQBandFills : public juce::Component,
                    private juce::ChangeListener
{
public:
    EQBandFills (ListReadInterface* bands, EQScenes* eq);
    ~EQBandFills() override;

    void resized() override;
    int getNumFills() const { return fills.size(); }
    EQBandFill* getFill (int index) const { return fills[index]; }
    void rebuild();

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { rebuild(); }

    juce::OwnedArray<EQBandFill> fills;
    juce::WeakReference<ListReadInterface> list;
    juce::WeakReference<EQScenes> eq;
};
} // namespace pallvenor
