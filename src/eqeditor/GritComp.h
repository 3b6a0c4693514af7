#pragma once

#include "JuceHeader.h"
#include "eq/FreqPane.h"
#include "services/HelpSource.h"

namespace pallvenor
{
/** The frequency and level grid behind a graph: one thin vertical line per grid frequency of its
    axis with a label turned a quarter (ending in "hz"), and six level lines labelled in "db".
    The EQ graph and the analyser view both stand on it; lines sit on the columns the curves and
    handles use (GraphGeometry). Buffered: it repaints only when its axis changes or the
    contrast is set. Message thread. */
class GritComp : public juce::Component,
                 public juce::ChangeListener,
                 public HelpCompSource
{
public:
    explicit GritComp (FreqPane* pane);
    ~GritComp() override;

    /** Opacity of lines and labels, 0..1 (values outside are held to it, non-finite ignored). */
    void setContrast (double contrast);
    double getContrast() const noexcept { return contrast; }

    FreqPane* getFreqPane() const { return pane.get(); }

    void paint (juce::Graphics& g) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** A new read-out of the frequency under the mouse (owned by the caller). */
    juce::Component* createHelpComponent() override;

    //==============================================================================
    /** The label of a grid frequency: six significant digits without trailing zeros, then "hz". */
    static juce::String frequencyLabel (double hz);
    /** The label of a level: one decimal place, then "db". */
    static juce::String levelLabel (float dB);
    /** The level of each of the six lines' labels, k = 0 (top) .. 5, on a scale of -range..range. */
    static float levelOfLabel (int k, double range);
    /** The column of a grid frequency's line, or -1 when the frequency has no place on the axis
        (not finite, not above 0, an axis without a usable top or ratio) or lies outside. */
    int lineColumnOf (double hz) const;

    /** The frequency under the mouse, as a short text ending in "hz". */
    class InfoBar : public juce::Label
    {
    public:
        explicit InfoBar (GritComp& grid);
        ~InfoBar() override;
        void mouseMove (const juce::MouseEvent& event) override;

    private:
        juce::Component::SafePointer<GritComp> grid;
    };

private:
    juce::WeakReference<FreqPane> pane;
    double contrast = 0.2;

    JUCE_DECLARE_NON_COPYABLE (GritComp)
};
} // namespace pallvenor
