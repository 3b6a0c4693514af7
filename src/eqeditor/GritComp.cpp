/*
 * Draws the grid behind a frequency graph: a labelled vertical line for each grid frequency that
 * falls inside, and six horizontal lines with level labels. FreqPane supplies the frequencies and
 * the level range, GraphGeometry turns frequencies into columns, and a change of the pane triggers
 * a repaint. The nested InfoBar follows the mouse over the grid and shows the frequency under it.
 */
#include "eqeditor/GritComp.h"

#include "eqeditor/GraphGeometry.h"
#include "ui/TarvilLook.h"

#include <sstream>

namespace pallvenor
{
GritComp::GritComp (FreqPane* p) : pane (p)
{
    if (p != nullptr)
        p->addChangeListener (this);
    // The drawing is cached as an image, so a new state shows only after repaint(), which
    // setContrast() and the pane's callback both call.
    setBufferedToImage (true);
    setContrast (0.2);
}

GritComp::~GritComp()
{
    if (auto* p = pane.get())
        p->removeChangeListener (this);
}

void GritComp::setContrast (double c)
{
    // NaN and infinities leave the old contrast in place; finite values are clamped, so 1.7
    // becomes 1.0.
    if (! std::isfinite (c))
        return;
    contrast = juce::jlimit (0.0, 1.0, c);
    repaint();
}

void GritComp::changeListenerCallback (juce::ChangeBroadcaster*) { repaint(); }

juce::Component* GritComp::createHelpComponent() { return new InfoBar (*this); }

juce::String GritComp::frequencyLabel (double hz)
{
    // A stream prints six significant digits by default: 31.5 becomes "31.5hz", and 1000000
    // becomes "1e+06hz".
    std::ostringstream text;
    text << hz;
    return juce::String (text.str()) + "hz";
}

juce::String GritComp::levelLabel (float dB)
{
    return juce::String ((double) dB, 1) + "db";
}

float GritComp::levelOfLabel (int k, double range)
{
    if (! std::isfinite (range) || range == 0.0)
        return 0.0f;
    // the three lower lines carry -range .. -range / 3, the three upper ones range / 3 .. range
    static constexpr int thirds[] = { 3, 2, 1, -1, -2, -3 };
    // For a range of 12, k = 0 to 5 gives 12, 8, 4, -4, -8 and -12; zero gets no label.
    return (float) (thirds[juce::jlimit (0, 5, k)] / 3.0 * range);
}

int GritComp::lineColumnOf (double hz) const
{
    auto* p = pane.get();
    if (p == nullptr || ! std::isfinite (hz) || hz <= 0.0)
        return -1;

    const double top = p->getTopFrequency(), ratio = p->getFrequencyRatio();
    if (! std::isfinite (top) || top <= 0.0 || ! std::isfinite (ratio) || ratio <= 1.0)
        return -1;

    const double x = GraphGeometry (*this).xAtFrequency (*p, hz);
    const int column = juce::roundToInt (x);
    // A grid 801 pixels wide accepts columns 0 to 800. The -1 tells paint() to leave out both line
    // and label.
    return column >= 0 && column < getWidth() ? column : -1;
}

void GritComp::paint (juce::Graphics& g)
{
    const auto base = TarvilLook::getBaseColour();

    if (isOpaque())
        g.fillAll (base.withMultipliedBrightness (2.0f));

    auto* p = pane.get();
    if (p == nullptr)
        return;

    const int w = getWidth(), h = getHeight();
    g.setColour (juce::Colours::white.withMultipliedBrightness (0.75f).withAlpha ((float) contrast));
    g.setFont (g.getCurrentFont().withHeight (g.getCurrentFont().getHeight() * 0.75f));

    const auto& frequencies = p->getGridFrequencies();
    for (int i = frequencies.size(); --i >= 0;)
    {
        const double f = frequencies.getUnchecked (i);
        const int x = lineColumnOf (f);
        if (x < 0)
            continue;

        if (h > 0)
            g.fillRect (x, 0, 1, h);

        // the label runs downward, in the 15 pixels left of its line, from 5 pixels below the top
        g.saveState();
        g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi).translated ((float) x, 5.0f));
        g.drawText (frequencyLabel (f), 0, 0, juce::jmax (0, h), 15, juce::Justification::centredLeft, true);
        // Drops the rotation, so that the next label and the level lines are not drawn through it.
        g.restoreState();
    }

    const double range = p->getLevelRange();
    for (int k = 5; k >= 0; --k)
    {
        // With h = 600 and k = 3 the line is at 300, but its label goes to 300 + 100 - 15 = 385,
        // just above the line at 400, which is where -range / 3 lies.
        const int y = (int) ((float) h * (float) k / 6.0f);
        if (w > 0)
            g.fillRect (0, y, w, 1);

        // the lower labels sit just above the next line down, the upper ones just below their line
        const int labelY = k >= 3 ? y + h / 6 - 15 : y;
        g.drawText (levelLabel (levelOfLabel (k, range)), 5, labelY, juce::jmax (0, w), 15,
                    juce::Justification::centredLeft, true);
    }
}

//==============================================================================
GritComp::InfoBar::InfoBar (GritComp& g) : grid (&g)
{
    g.addMouseListener (this, true);
}

GritComp::InfoBar::~InfoBar()
{
    if (auto* g = grid.getComponent())
        g->removeMouseListener (this);
}

void GritComp::InfoBar::mouseMove (const juce::MouseEvent& event)
{
    auto* g = grid.getComponent();
    if (g == nullptr || g->getFreqPane() == nullptr)
        return;

    // The event may come from a child of the grid, so its position is converted to grid
    // coordinates first.
    const double x = event.getEventRelativeTo (g).position.x;
    const double hz = GraphGeometry (*g).frequencyAtX (*g->getFreqPane(), x);
    setText (std::isfinite (hz) ? juce::String (juce::roundToInt (hz)) + "hz" : juce::String(), juce::dontSendNotification);
}
} // namespace pallvenor
