#pragma once

#include "common/TestSupport.h"
#include "eq/FreqPane.h"
#include "object/DataFolders.h"
#include "ui/PaintChecks.h"

#include <gtest/gtest.h>

namespace pallvenor::test
{
/** An axis with fixed values. */
struct FixedAxis : public FreqPane
{
    FixedAxis (double topHz = 22050, double ratioValue = 2205, double range = 15)
        : top (topHz), ratio (ratioValue), levelRange (range) {}

    double getTopFrequency() const override   { return top; }
    double getLevelRange() const override     { return levelRange; }
    double getFrequencyRatio() const override { return ratio; }

    double top, ratio, levelRange;
};

/** Writes the user's grid list (the values as given, last first as the file keeps them). */
inline void writeGridList (const juce::StringArray& values)
{
    auto file = DataFolders::getFrequencyListFolder().getChildFile ("default.xml");
    file.getParentDirectory().createDirectory();
    juce::String text ("<frequencys>");
    for (auto& v : values)
        text << "<frequency freq=\"" << v << "\"/>";
    text << "</frequencys>";
    file.replaceWithText (text);
}

/** Whether any pixel of column x differs from the background. */
inline bool columnInked (const juce::Image& image, int x, juce::Colour background = juce::Colours::transparentBlack)
{
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (x, y).getARGB() != background.getARGB())
            return true;
    return false;
}
} // namespace pallvenor::test

#include "eq/EQPluginSupport.h"
#include "eq/EQScene.h"
#include "eq/EQScenes.h"
#include "object/VEXOHistory.h"

#include <complex>
#include <memory>

namespace pallvenor::test
{
/** The product as the plug-in makes it, prepared, with its scene at hand. */
struct GraphPlugin
{
    explicit GraphPlugin (double rate = 48000.0, int block = 512)
    {
        plugin.frame->prepareToPlay (rate, block);
    }

    EQScenes& eq() { return plugin.eq(); }
    /** Takes a band out of the scene as the user does, into a history's trash. */
    void remove (EQSceneBand* band) { band->moveToTrash (&trash); }
    EQScene& scene() { return eq().getScene(); }

    EQSceneBand* add (int type, double position, double gainFraction, int target = 0, bool linear = false)
    {
        juce::UndoManager history;
        const ModifierSeam::ScopedKeys keys (0);
        auto* band = scene().addBand (position, gainFraction, &history, type);
        if (band == nullptr)
            return nullptr;
        band->getChannelParameter().setValue (target);
        band->getLinearPhaseParameter().setValue (linear ? 1.0 : 0.0);
        return band;
    }

    EQPlugin plugin;
    VEXOHistory trash;
};

/** |H| of the band at hz, from its published design, computed here: the biquad's transfer
    function on the unit circle, or the pre-warped Butterworth magnitude for the slope types. */
inline double independentMagnitude (const EQSceneBand& band, double hz)
{
    const double rate = band.getSampleRate();
    const int type = band.getTypeIndex();
    if (type == bandtype::highPass18dB || type == bandtype::highPass6dB || type == bandtype::lowPass6dB)
    {
        const int order = type == bandtype::highPass18dB ? 3 : 1;
        const double nyquistSafe = juce::jmin (hz, rate * 0.4999);
        const double k = std::tan (juce::MathConstants<double>::pi * nyquistSafe / rate);
        const double kc = std::tan (juce::MathConstants<double>::pi * band.getFrequencyHz() / rate);
        const double r = type == bandtype::lowPass6dB ? k / kc : kc / k;
        return 1.0 / std::sqrt (1.0 + std::pow (r, 2.0 * order));
    }

    const auto c = band.getCoefficients();
    const std::complex<double> z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / rate);
    const auto num = c.b0 + c.b1 * z1 + c.b2 * z1 * z1;
    const auto den = 1.0 + c.a1 * z1 + c.a2 * z1 * z1;
    return std::abs (num / den);
}

inline double independentDb (EQSceneBand& band, double hz)
{
    const double m = independentMagnitude (band, hz);
    return (m > 9e-51 ? 20.0 * std::log10 (m) : -1000.0) + band.getRangeParameter().getValue();
}

inline bool isInkOf (juce::Colour p, juce::Colour colour, int minimumAlpha)
{
    if (p.getAlpha() <= minimumAlpha)
        return false;
    return juce::jmax (std::abs (p.getRed() - colour.getRed()), std::abs (p.getGreen() - colour.getGreen()),
                       std::abs (p.getBlue() - colour.getBlue())) <= 40;
}

/** The centre of the pixel in column x nearest to colour in hue and most opaque; -1 when none is. */
inline double curveRowIn (const juce::Image& image, int x, juce::Colour colour)
{
    int best = -1;
    int bestAlpha = 24;
    for (int y = 0; y < image.getHeight(); ++y)
        if (isInkOf (image.getPixelAt (x, y), colour, bestAlpha))
        {
            best = y;
            bestAlpha = image.getPixelAt (x, y).getAlpha();
        }
    return best < 0 ? -1.0 : best + 0.5;
}

/** Whether a curve of that colour passes within a pixel of row y in column x: y lies within one
    pixel of the centres of the column's first and last pixels of the curve's ink. */
inline ::testing::AssertionResult curvePasses (const juce::Image& image, int x, double y, juce::Colour colour)
{
    int first = -1, last = -1;
    for (int r = 0; r < image.getHeight(); ++r)
        if (isInkOf (image.getPixelAt (x, r), colour, 8))
        {
            if (first < 0)
                first = r;
            last = r;
        }
    if (first >= 0 && y >= first + 0.5 - 1.0 && y <= last + 0.5 + 1.0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "column " << x << ": the curve covers rows " << first << ".." << last
                                         << ", not " << y;
}
} // namespace pallvenor::test

#include "eqeditor/EQBandGraphDotPane.h"
#include "object/List.h"
#include "object/VEXOHistory.h"
#include "services/MenuSeam.h"

namespace pallvenor::test
{
/** The editor around the graph's handle pane: its history and lock, as the frame gives them. */
struct PaneHost : EditorHost
{
    PaneHost (GraphPlugin& p, int w = 901, int h = 300) : plugin (p)
    {
        setSize (w, h);
        pane = std::make_unique<EQBandGraphDotPane> (&p.scene(), &p.eq());
        addAndMakeVisible (*pane);
        pane->setBounds (getLocalBounds());
    }
    ~PaneHost() override { pane.reset(); }

    EQBandGUIGraphic* handleOf (EQSceneBand* band) { return pane->findHandle (band); }
    juce::SelectedItemSet<ListItem*>& selection() { return pane->getBandList()->getSelection(); }

    GraphPlugin& plugin;
    std::unique_ptr<EQBandGraphDotPane> pane;
};

/** Answers the next menus with the given ids (0 dismisses), keeping the menus it was shown. */
struct ScriptedMenus
{
    explicit ScriptedMenus (std::vector<int> answers) : script (std::move (answers))
    {
        MenuSeam::setHandler ([this] (const juce::PopupMenu& menu, MenuSeam::ResultCallback done)
        {
            shown.push_back (menu);
            const int id = next < script.size() ? script[next++] : 0;
            done (id);
        });
    }
    ~ScriptedMenus() { MenuSeam::setHandler ({}); }

    std::vector<int> script;
    size_t next = 0;
    std::vector<juce::PopupMenu> shown;
};

struct MenuEntry
{
    juce::String text;
    int id = 0;
    bool enabled = true, ticked = false, header = false;
    juce::String parentMenu;
};

/** Every item of a menu, sub-menus included. */
inline std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu, const juce::String& parent = {})
{
    std::vector<MenuEntry> out;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        if (item.subMenu != nullptr)
        {
            auto inner = entriesOf (*item.subMenu, item.text);
            out.insert (out.end(), inner.begin(), inner.end());
            continue;
        }
        out.push_back ({ item.text, item.itemID, item.isEnabled, item.isTicked, item.isSectionHeader, parent });
    }
    return out;
}

/** The level in dB of a sine at hz on the left output of the frame, after it settled. */
inline double sineLevelDb (MultiFxFrame& frame, double hz, double rate = 48000.0)
{
    juce::MidiBuffer midi;
    constexpr int block = 512, blocks = 48, measured = 16;
    double sum = 0;
    int n = 0;
    static double phase = 0;
    for (int k = 0; k < blocks; ++k)
    {
        juce::AudioBuffer<float> buffer (2, block);
        for (int i = 0; i < block; ++i)
        {
            const float v = (float) (0.25 * std::sin (phase));
            phase += juce::MathConstants<double>::twoPi * hz / rate;
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }
        frame.processBlock (buffer, midi);
        if (k >= blocks - measured)
            for (int i = 0; i < block; ++i, ++n)
                sum += buffer.getSample (0, i) * (double) buffer.getSample (0, i);
    }
    return 10.0 * std::log10 (sum / n / (0.25 * 0.25 / 2.0));
}
} // namespace pallvenor::test
