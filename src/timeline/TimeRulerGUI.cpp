/*
 * Draws a ruler that labels a sequence's beats in seconds and opens a menu for its snapping.
 * layout() computes ticks and labels as plain data from the sizes and the visible span; paint()
 * feeds it the clip and draws the result. A change of the sequence only triggers a repaint, so
 * length and tempo are read afresh on each paint.
 */
#include "timeline/TimeRulerGUI.h"

#include "services/MenuSeam.h"
#include "timeline/ZoomMath.h"

#include <cmath>

namespace pallvenor
{
TimeRulerGUI::TimeRulerGUI (Sequence& s) : sequence (&static_cast<Part&> (s))
{
    s.addChangeListener (this);
    setBufferedToImage (true);
}

TimeRulerGUI::~TimeRulerGUI()
{
    if (auto* s = getSequence())
        s->removeChangeListener (this);
}

Sequence* TimeRulerGUI::getSequence() const
{
    return dynamic_cast<Sequence*> (sequence.get());
}

juce::String TimeRulerGUI::formatSeconds (float seconds)
{
    if (! std::isfinite (seconds))
        return "0.0";

    // tenths counted in float, so that 0.35f reads as 0.4 as it was typed
    const double tenths = std::floor ((double) (seconds * 10.0f) + 0.5);
    // The bounds keep the cast inside a long long. The sign is written apart because integer
    // division would lose it: -0.3 gives n = -3, and -3 / 10 is 0.
    const auto n = (long long) juce::jlimit (-1.0e17, 1.0e17, tenths);
    const auto magnitude = n < 0 ? -n : n;

    return juce::String (n < 0 ? "-" : "") + juce::String (magnitude / 10) + "." + juce::String (magnitude % 10);
}

TimeRulerGUI::Layout TimeRulerGUI::layout (float W, float H, float L, float seconds, float visibleLeft, float visibleRight)
{
    Layout result;

    // a length below 0 would make the levels' count grow ever more negative and never stop
    if (! std::isfinite (L) || L <= 0.0f || ! std::isfinite (W) || ! std::isfinite (H) || ! (W / 10.0f > L))
        return result;

    // labels stand 2 pixels right of their tick and are 20 wide
    constexpr float labelReach = 22.0f;
    const float left = juce::jmax (0.0f, std::isfinite (visibleLeft) ? visibleLeft : 0.0f);
    const float right = juce::jmin (W, std::isnan (visibleRight) ? W : visibleRight,
                                    left + (float) zoommath::maxExtent);

    float count = L;
    float spacing = W / count;
    int t = 1;

    // W = 1000 and L = 8 put beats 125 pixels apart. The next count, 32, is below 100, so quarter
    // beats follow every 31.25 pixels, starting at half height; count 128 then ends the loop.
    do
    {
        const float top = (1.0f - 1.0f / (float) t) * H;
        const float reach = t == 1 ? labelReach : 1.0f;
        // Starts at the first tick whose label can still reach the view: with spacing 125 and left
        // 260, ceil (238 / 125) is 2, the tick at 250 whose label spans 252 to 272.
        const double first = juce::jmax (0.0, std::ceil (((double) left - reach) / spacing));

        for (double i = first; i < count && (float) i * spacing < right; ++i)
        {
            const float x = i == 0.0 ? 0.0f : (float) i * spacing;

            if (top < H)
                result.ticks.push_back ({ zoommath::trunc (x), top, t });

            if (t == 1)
                result.labels.push_back ({ formatSeconds (x / W * seconds),
                                           { zoommath::trunc (x + 2.0f), 1, 20, zoommath::trunc (0.8f * H) } });
        }

        count *= 4.0f;
        spacing = W / count;
        ++t;
    } while (W / 10.0f > count);

    return result;
}

void TimeRulerGUI::paint (juce::Graphics& g)
{
    auto* s = getSequence();

    if (s == nullptr)
        return;

    const float W = (float) getWidth(), H = (float) getHeight();
    g.setColour (juce::Colours::white);
    g.setFont (g.getCurrentFont().withHeight (g.getCurrentFont().getHeight() * 0.7f));

    const float L = (float) s->getLength();
    // Eight beats at 120 bpm last 8 / 2 = 4 seconds.
    const float seconds = L / (float) (s->getTempo().getBpm() / 60.0);
    const auto clip = g.getClipBounds();
    const auto shown = layout (W, H, L, seconds, (float) clip.getX(), (float) clip.getRight());

    for (const auto& tick : shown.ticks)
        g.fillRect ((float) tick.x, tick.top, 1.0f, H - tick.top);

    for (const auto& label : shown.labels)
        g.drawText (label.text, label.area, juce::Justification::left, true);
}

void TimeRulerGUI::resized()
{
    // The product is taken in 64 bits because a deeply zoomed width times the height can exceed an
    // int.
    setBufferedToImage ((juce::int64) getWidth() * getHeight() <= maxBufferedPixels);
}

void TimeRulerGUI::mouseUp (const juce::MouseEvent& e)
{
    auto* s = getSequence();

    // On a mouse-up, JUCE's modifiers still name the button being released.
    if (s == nullptr || ! e.mods.isLeftButtonDown())
        return;

    juce::PopupMenu menu;
    menu.addItem (snapItemId, "snap", true, s->isSnapEnabled());

    juce::Component::SafePointer<TimeRulerGUI> safe (this);
    MenuSeam::show (menu, juce::PopupMenu::Options().withTargetComponent (this), [safe] (int chosen) {
        // the ruler or its sequence may have gone while the menu was open
        if (chosen != snapItemId)
            return;

        // The state is read again here, so the toggle acts on the setting at the time of the
        // choice, not when the menu opened.
        if (auto* ruler = safe.getComponent())
            if (auto* chosenSequence = ruler->getSequence())
                chosenSequence->setSnapEnabled (! chosenSequence->isSnapEnabled());
    });
}

void TimeRulerGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

} // namespace pallvenor
