#pragma once

#include "JuceHeader.h"
#include "modulation/Sequence.h"

#include <limits>
#include <vector>

namespace pallvenor
{
/** The thin ruler under a time-line editor: beat ticks labelled in seconds, finer ticks at a
    quarter, a sixteenth... of a beat while they stay more than 10 pixels apart, and a menu that
    switches the sequence's snapping. It lies inside the zoomed content and stretches with it.
    Message thread only. */
class TimeRulerGUI : public juce::Component,
                     public juce::ChangeListener
{
public:
    /** Id of the menu's one item. */
    static constexpr int snapItemId = 1;

    explicit TimeRulerGUI (Sequence& sequence);
    ~TimeRulerGUI() override;

    /** Null once the sequence is gone. */
    Sequence* getSequence() const;

    struct Tick
    {
        int x;
        float top;
        /** 1 for beats, 2 for quarter beats, and so on. */
        int level;
    };

    struct Label
    {
        juce::String text;
        juce::Rectangle<int> area;
    };

    struct Layout
    {
        std::vector<Tick> ticks;
        std::vector<Label> labels;
    };

    /** What a ruler of width x height shows for a length in beats that lasts the given seconds;
        only ticks and labels that reach into [visibleLeft, visibleRight) are listed. Nothing for a
        length that is not finite and positive or for beats 10 pixels apart or closer. */
    static Layout layout (float width, float height, float lengthInBeats, float seconds,
                          float visibleLeft = 0.0f, float visibleRight = std::numeric_limits<float>::max());

    /** A tick's label: seconds with one decimal ("0.0", "1.5", "-2.5"), halves rounded up. */
    static juce::String formatSeconds (float seconds);

    /** Rulers larger than this many pixels (at extreme zoom) paint directly instead of through an
        image of their whole size. */
    static constexpr juce::int64 maxBufferedPixels = 1 << 22;

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** The left button opens the "snap" menu. */
    void mouseUp (const juce::MouseEvent& e) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    juce::WeakReference<Part> sequence;

    JUCE_DECLARE_NON_COPYABLE (TimeRulerGUI)
};

} // namespace pallvenor
