/*
 * Draws the response curves of an equaliser scene and a shape for its bands. EQBandGraph sums band
 * responses in dB per pixel column, starting with the bands on all channels, and lays the curves
 * of the single channels on top of that sum. EQBandFill keeps a static path and, for a dynamic
 * band, a live path renewed by a timer; painting also stores the shape that hit tests use.
 * EQBandFills stacks one fill per band of a list over that of the element's output band and
 * rebuilds the whole stack at once.
 */
#include "eqeditor/EQBandGraph.h"

#include "eq/EQScene.h"
#include "eq/EQScenes.h"
#include "eqeditor/GraphGeometry.h"
#include "object/List.h"

#include <map>
#include <tuple>

namespace pallvenor
{
namespace
{
// Rows far outside the graph stay in a range the path code handles well.
float rowOf (const GraphGeometry& geometry, double dB, double range)
{
    // With a height of 100 the row is held between -202 and 302, so a curve still leaves the graph
    // steeply instead of flattening at its edge.
    const double h = geometry.height;
    return (float) juce::jlimit (-2.0 * h - 2.0, 3.0 * h + 2.0, geometry.yAtDb (dB, range));
}

// Column k is drawn through its pixel's centre, so the first and the last column show too.
float centreOf (int column) { return (float) column + 0.5f; }

juce::Path curveThrough (const GraphGeometry& geometry, const std::vector<double>& sums, double range)
{
    juce::Path path;
    if (sums.empty())
        return path;
    path.startNewSubPath (centreOf (0), rowOf (geometry, sums[0], range));
    for (size_t k = 1; k < sums.size(); ++k)
        path.lineTo (centreOf ((int) k), rowOf (geometry, sums[k], range));
    return path;
}

// 0 stands for all channels, 1 to 4 for single ones. An index outside that range is pulled to the
// nearer end, so 7 becomes 4.
int targetOf (const EQSceneBand& band) { return juce::jlimit (0, 4, band.getChannelIndex()); }

// Starts from the channel switches' colour and passes it to the element, if any, with a zero-based
// channel: target 3 goes in as 2, all channels as -1.
juce::Colour colourFor (EQScenes* eq, int target, EQScene* scene)
{
    juce::Colour c = ChannelSwitches::getColour (target <= 0 ? ChannelSwitches::all : target - 1);
    if (eq != nullptr)
        eq->getBandColour (c, target - 1, eqOfScene (scene));
    return c;
}
} // namespace

EQBandGraph::EQBandGraph (EQScene* s, EQScenes* e)
    : scene (s), eq (e != nullptr ? e : eqOfScene (s)), watcher ([this] { repaint(); })
{
    // The painted image is kept, so the sums are not worked out again until the watcher, or a new
    // size, causes a repaint.
    setBufferedToImage (true);
    setInterceptsMouseClicks (false, false);
    watcher.watch (s, eq.get());
}

EQBandGraph::~EQBandGraph() = default;

juce::Colour EQBandGraph::colourOf (int target) const { return colourFor (eq.get(), target, scene.get()); }

// Adding decibels multiplies gains: bands of +3 and +2 dB at a column make +5. When no band
// matches, sums stays as passed and the result is false.
bool EQBandGraph::addResponses (EQScene& s, int target, Kind kind, std::vector<double>& sums)
{
    const int n = (int) sums.size();
    // Rows are not computed here, so a height of 1 is enough.
    const GraphGeometry geometry (n, 1);
    bool any = false;

    for (auto* band : s.getTypedItems())
    {
        if (band == nullptr || ! band->isViewed() || ! band->isActive() || targetOf (*band) != target
            || band->isDynamic() != (kind == Kind::dynamic))
            continue;

        any = true;
        // The false asks for the response without dynamics, for dynamic bands too, so these curves
        // do not move with the signal.
        for (int k = 0; k < n; ++k)
            sums[(size_t) k] += band->getMagnitudeDb ((float) geometry.positionAtX (k), false);
    }
    return any;
}

void EQBandGraph::paint (juce::Graphics& g)
{
    auto* s = scene.get();
    if (s == nullptr || getWidth() < 1)
        return;

    const GraphGeometry geometry (*this);
    const double range = s->getLevelRange();
    std::vector<double> all ((size_t) getWidth(), 0.0);

    // Takes sums by value, so a target cannot disturb another's base, and returns them without the
    // dynamic bands, which go into a separate copy for the dashed curve.
    const auto drawTarget = [&] (int target, std::vector<double> sums)
    {
        // a target without static bands shows no curve, the all-channels one always does
        if (! addResponses (*s, target, Kind::fixed, sums) && target != 0)
            return sums;

        const auto colour = colourOf (target);
        g.setColour (colour);
        g.strokePath (curveThrough (geometry, sums, range), juce::PathStrokeType (target == 0 ? 1.5f : 1.0f));

        auto withDynamics = sums;
        if (addResponses (*s, target, Kind::dynamic, withDynamics))
        {
            juce::Path dashed;
            const float dashes[] = { 0.5f, 5.0f };
            juce::PathStrokeType (0.5f).createDashedStroke (dashed, curveThrough (geometry, withDynamics, range), dashes, 2);
            g.strokePath (dashed, juce::PathStrokeType (0.5f));
        }
        return sums;
    };

    // All channels must come first, as its sums are the base of the others. With +3 dB there and a
    // +2 dB band on target 1, that curve shows +5, while target 2 starts again from +3.
    all = drawTarget (0, all);
    for (int target = 1; target <= 4; ++target)
        drawTarget (target, all);
}

//==============================================================================
EQBandFill::EQBandFill (EQSceneBand* b, EQScenes* e)
    : band (b), eq (e != nullptr ? e : (b != nullptr ? eqOfScene (b->getScene()) : nullptr)),
      watcher ([this] { refresh(); })
{
    setInterceptsMouseClicks (false, false);
    if (b != nullptr)
        watcher.watch (b->getScene(), eq.get(), b);
    // The component has no width yet, so the paths come out empty; for a dynamic band this call
    // already starts the timer.
    refresh();
}

EQBandFill::~EQBandFill() { stopTimer(); }

EQSceneBand* EQBandFill::getBand() const { return band.get(); }

// Recomputes both paths and matches the timer to the band's present state, so a band that stops
// being dynamic also stops costing timer calls.
void EQBandFill::refresh()
{
    auto* b = band.get();
    const bool dynamic = b != nullptr && b->isDynamic();

    staticPath.clear();
    livePath.clear();
    if (b != nullptr)
    {
        staticPath = responsePath (*b, false);
        if (dynamic)
            livePath = responsePath (*b, true);
    }

    if (dynamic)
    {
        double rate = 20.0;
        if (auto* e = eq.get())
            rate = e->getAnalyserSettings().getSettings().getRefreshRate();
        // A rate of 25 gives 40 ms. The limits keep the interval between 10 and 1000 ms, and a
        // rate that is not finite counts as 20, which is 50 ms.
        startTimer (juce::jmax (1, (int) (1000.0 / juce::jlimit (1.0, 100.0, GraphGeometry::finiteOr (rate, 20.0)))));
    }
    else
    {
        stopTimer();
    }
    repaint();
}

// Renews the live path alone; the static one waits for refresh.
void EQBandFill::timerCallback()
{
    if (auto* b = band.get(); b != nullptr && b->isDynamic())
        livePath = responsePath (*b, true);
    repaint();
}

// Gives 0.15 for an active band in a powered scene and 0.05 otherwise; a flagged band gets half as
// much again, 0.225 or 0.075.
float EQBandFill::fillAlphaOf (EQSceneBand& b)
{
    auto* s = b.getScene();
    float a = b.isActive() && s != nullptr && s->isPowered() ? 0.15f : 0.05f;
    if (b.isFlagged())
        a *= 1.5f;
    return a;
}

juce::Image EQBandFill::createHatchTile (int channel, juce::Colour colour)
{
    juce::Image tile (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (tile);
    g.setColour (colour.withMultipliedAlpha (0.8f));
    g.fillAll();
    g.setColour (colour);

    // One row per channel: falling diagonals, rising diagonals, verticals, horizontals. Lines on
    // or beyond the tile's edges supply the halves that neighbouring tiles continue, so the
    // pattern repeats without gaps.
    static const float lines[4][3][4] = {
        { { -10, -10, 20, 20 }, { 0, -10, 20, 10 }, { -10, 0, 10, 20 } },
        { { -10, 20, 20, -10 }, { -10, 10, 10, -10 }, { 0, 20, 20, 0 } },
        { { 5, 0, 5, 10 }, { 0, 0, 0, 10 }, { 10, 0, 10, 10 } },
        { { 0, 5, 10, 5 }, { 0, 0, 10, 0 }, { 0, 10, 10, 10 } },
    };
    if (channel >= 0 && channel < 4)
        for (auto& l : lines[channel])
            g.drawLine (l[0], l[1], l[2], l[3], 2.0f);
    return tile;
}

juce::Path EQBandFill::responsePath (EQSceneBand& b, bool withDynamics) const
{
    auto* s = b.getScene();
    const GraphGeometry geometry (*this);
    const double range = s != nullptr ? s->getLevelRange() : b.getGainScale();
    const int w = getWidth(), h = getHeight();
    const int parentWidth = getParentComponent() != nullptr ? getParentWidth() : w;

    juce::Path path;
    if (w < 1)
        return path;

    // Only the columns where the band departs from the 0 dB line are drawn: a narrow band then
    // costs a narrow shape, which is what keeps many bands cheap to paint.
    const float zero = (float) (h / 2);
    std::vector<float> rows ((size_t) w);
    int first = -1, last = -1;
    for (int i = 0; i < w; ++i)
    {
        rows[(size_t) i] = rowOf (geometry, b.getMagnitudeDb (geometry.positionAtX (i), withDynamics), range);
        if (std::abs (rows[(size_t) i] - zero) > 0.05f)
        {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return path;

    // The shape meets the 0 dB line one column outside the departing range: columns 40 to 60 give
    // 39.5 and 61.5. At the component's borders it runs to the edge instead, on the right as far
    // as the parent's width.
    const float left = first == 0 ? 0.0f : centreOf (first - 1);
    const float right = last == w - 1 ? (float) juce::jmax (w, parentWidth) : centreOf (last + 1);
    path.preallocateSpace (3 * (last - first + 6));
    path.startNewSubPath (right, zero);
    path.lineTo (left, zero);
    // Column 0 is drawn at 0.5, so this point carries its height to the very edge; without it the
    // shape would slant up from the 0 dB line.
    if (first == 0)
        path.lineTo (0.0f, rows[0]);
    for (int i = first; i <= last; ++i)
        path.lineTo (centreOf (i), rows[(size_t) i]);
    if (last == w - 1)
        path.lineTo ((float) w, rows[(size_t) last]);
    path.closeSubPath();
    return path;
}

// The returned image shares its pixels with the cached one, so callers must only read it.
juce::Image EQBandFill::createHatchImage (int channel, juce::Colour colour, int w, int h)
{
    // Filling through a clip from a ready image costs a fraction of a tiled fill; the few images
    // in use (a channel and a colour per size) are kept.
    struct Key
    {
        int channel, w, h;
        juce::uint32 argb;
        bool operator< (const Key& o) const { return std::tie (channel, w, h, argb) < std::tie (o.channel, o.w, o.h, o.argb); }
    };
    static std::map<Key, juce::Image> cache;

    const Key key { channel, juce::jmax (1, w), juce::jmax (1, h), colour.getARGB() };
    if (auto it = cache.find (key); it != cache.end())
        return it->second;
    // Each new size or colour adds an entry, so resizing could grow the map without end. Dropping
    // them all is harmless, as images still held elsewhere keep their pixels.
    if (cache.size() >= 16)
        cache.clear();

    juce::Image image (juce::Image::ARGB, key.w, key.h, true);
    juce::Graphics g (image);
    g.setTiledImageFill (createHatchTile (channel, colour), 0, 0, 1.0f);
    g.fillAll();
    cache[key] = image;
    return image;
}

// Fills the shape, or strokes its outline when filled is false; a flagged band gets both.
// All-channels bands are painted in plain colour, others through the hatch of their channel.
void EQBandFill::drawResponse (juce::Graphics& g, EQSceneBand& b, const juce::Path& path, bool filled)
{
    const int target = targetOf (b);
    const float alpha = fillAlphaOf (b);
    const auto colour = colourFor (eq.get(), target, b.getScene());

    const auto paintShape = [&] (const juce::Path& shape)
    {
        if (target == 0)
        {
            g.setColour (colour.withMultipliedAlpha (alpha));
            g.fillPath (shape);
            return;
        }
        // The clip and opacity must be undone here, or they would cut off whatever is painted
        // next.
        g.saveState();
        g.reduceClipRegion (shape);
        g.setOpacity (alpha);
        g.drawImageAt (createHatchImage (target - 1, colour, getWidth(), getHeight()), 0, 0);
        g.restoreState();
    };

    const bool highlighted = b.isFlagged();
    if (filled || highlighted)
    {
        paintShape (path);
        // Hit tests follow the shape last filled, so before the first paint nothing is hit.
        hitPath = path;
    }
    if (! filled)
    {
        juce::Path outline;
        juce::PathStrokeType (1.0f).createStrokedPath (outline, path);
        paintShape (outline);
    }
}

void EQBandFill::paint (juce::Graphics& g)
{
    auto* b = band.get();
    if (b == nullptr || ! b->isViewed() || getWidth() < 1)
        return;

    if (b->isDynamic())
    {
        // The live shape goes first so that the static outline stays visible over it.
        drawResponse (g, *b, livePath, true);
        drawResponse (g, *b, staticPath, false);
    }
    else
    {
        drawResponse (g, *b, staticPath, true);
    }
}

// The 1.0 is the tolerance for flattening curves, not a margin around the shape.
bool EQBandFill::hitTest (int x, int y) { return hitPath.contains ((float) x, (float) y, 1.0f); }

void EQBandFill::mouseEnter (const juce::MouseEvent&)
{
    // The check avoids sending a change message when the band is already flagged.
    if (auto* b = band.get(); b != nullptr && ! b->isFlagged())
    {
        b->setFlagged (true);
        b->sendChangeMessage();
    }
}

void EQBandFill::mouseExit (const juce::MouseEvent&)
{
    if (auto* b = band.get(); b != nullptr && b->isFlagged())
    {
        b->setFlagged (false);
        b->sendChangeMessage();
    }
}

//==============================================================================
EQBandFills::EQBandFills (ListReadInterface* bands, EQScenes* e) : list (bands), eq (e)
{
    setBufferedToImage (true);
    setInterceptsMouseClicks (false, false);
    if (bands != nullptr)
        bands->addChangeListener (this);
    rebuild();
}

EQBandFills::~EQBandFills()
{
    if (auto* l = list.get())
        l->removeChangeListener (this);
}

// Must run again whenever the list's bands change, as the fills do not follow it themselves. Items
// that are not bands are skipped.
void EQBandFills::rebuild()
{
    fills.clear();
    juce::Array<EQSceneBand*> bands;
    if (auto* l = list.get())
        for (int i = l->getNumItems(); --i >= 0;)
            if (auto* b = dynamic_cast<EQSceneBand*> (l->getItem (i)))
                bands.add (b);
    if (auto* e = eq.get())
        bands.add (&e->getScene().getOutputBand());

    // Both loops run backwards, so the list order is restored with the output band first. Items A,
    // B, C are collected as C, B, A, output and added as output, A, B, C, which leaves C on top.
    for (int i = bands.size(); --i >= 0;)
    {
        auto* fill = fills.add (new EQBandFill (bands.getUnchecked (i), eq.get()));
        addAndMakeVisible (fill);
    }
    // New children have no bounds, and an unchanged parent size would not trigger this call by
    // itself.
    resized();
}

void EQBandFills::resized()
{
    for (auto* f : fills)
        f->setBounds (getLocalBounds());
}
} // namespace pallvenor
