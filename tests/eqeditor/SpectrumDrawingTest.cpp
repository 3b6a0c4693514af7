/*
 * Checks how one stereo view of an analysed tap becomes levels, column heights and pixels. Most
 * tests build a SpectrumRig, push audio into its analyser and paint a client; painting takes the
 * waiting spectrum and refreshes the columns and peaks that the getters then return. The release,
 * level and interpolation tests call pushSpectrum and computeColumns directly, so their input is
 * an exact spectrum rather than analysed audio. Expected values are worked out again here from the
 * axis, slope, center and range. Since settings notify by message, tests that change them between
 * push and paint often dispatch pending messages first.
 */
#include "SpectrumTestSupport.h"
#include "eq/Polyview.h"

#include <cmath>
#include <limits>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
// Many callers drop the image: they paint for the side effect, because the column levels, heights
// and peak line they read afterwards are updated by this call.
juce::Image paintClient (StereoAnalyzerClientChannel& client, int w, int h, juce::Colour colour = juce::Colours::white)
{
    return paintInto (w, h, [&] (juce::Graphics& g) { client.paint (g, w, h, colour); });
}

double dB (double magnitude) { return 20.0 * std::log10 (magnitude); }
} // namespace

// Runs the whole path from processBlock to pixels. The expected level comes from a direct sum over
// the frames the tap holds, so an error in the analyser's transform cannot hide in the
// expectation.
TEST (SpectrumDrawing, ASineThroughTheProductPeaksAtItsFrequencyAndLevel)
{
    // Each bin is a whole number, so the sine repeats exactly within the transform: bin 85 of 4096
    // at 48 kHz is 996.1 Hz, bin 1707 of 8192 at 96 kHz is 20003.9 Hz.
    struct Case { double rate; int order; int bin; };
    // about 1 kHz at three rates, and 20 kHz at 96 kHz, where the axis still ends at 22 kHz
    for (auto c : { Case { 48000, 12, 85 }, Case { 44100, 14, 371 }, Case { 96000, 13, 1707 }, Case { 48000, 10, 427 } })
    {
        GraphPlugin p (c.rate, 512);
        auto& settings = p.eq().getAnalyserSettings().getSettings();
        ASSERT_EQ (settings.getSampleRate(), c.rate);
        settings.getOrderParameter().setValue (c.order);
        settings.getSmoothParameter().setValue (0.0);
        auto& tap = p.eq().getPost().getAnalyser();

        StereoAnalyzerRenderer renderer (settings);
        renderer.setAnalyser (&tap);
        StereoAnalyzerClientChannel client (0, renderer, "post");
        client.getEnabledParameter().setValue (1.0);

        const int n = 1 << c.order;
        const double amplitude = 0.5;
        // Three transform lengths leave the last n samples well past the start. The smallest n
        // here is 1024, so 3 * n is a multiple of 512 and the block loop never reads beyond the
        // sine.
        const auto sine = binSine (c.bin, n, amplitude, 3 * n);
        juce::MidiBuffer midi;
        for (int start = 0; start < (int) sine.size(); start += 512)
        {
            juce::AudioBuffer<float> block (2, 512);
            // Only the left channel carries the sine, which is the one view 0 shows and leftOf
            // extracts below.
            for (int i = 0; i < 512; ++i)
                block.setSample (0, i, (float) sine[(size_t) (start + i)]), block.setSample (1, i, 0.0f);
            p.plugin.frame->processBlock (block, midi);
        }

        // what the tap holds, summed directly: the product passed the sine at its level
        SSE2Buffer held;
        held.setSize (n);
        tap.readLatest (held, n);
        std::vector<double> left ((size_t) n);
        for (int i = 0; i < n; ++i)
            left[(size_t) i] = leftOf (held.getData()[i]);
        // A sine of amplitude a has magnitude a / 2 in its bin, so 0.5 gives 0.25, or -12.04 dB.
        // The measured value is then used in place of the ideal one, which keeps the plugin's own
        // small gain error out of the drawing check.
        const double tapLevel = dB (directBinMagnitude (left, n, c.bin));
        EXPECT_NEAR (tapLevel, dB (amplitude / 2), 0.5) << c.rate;

        // The slope counts octaves from the sample rate, where the tilt is zero. Bin 85 of 4096
        // lies 5.59 octaves below it, so a slope of 3 would lower the level by 16.8 dB.
        const double tilt = settings.getSlope() * std::log2 ((double) c.bin / n);
        const double expected = tapLevel + tilt;
        // the level half way down the picture
        settings.getCenterParameter().setValue (-expected - settings.getRange() / 2);

        const int w = 900, h = 300;
        const auto image = paintClient (client, w, h);
        const auto& levels = client.getColumnLevels();
        ASSERT_EQ ((int) levels.size(), w);

        const double hz = c.bin * c.rate / n, binWidth = c.rate / n;
        const int x = loudestColumn (levels);
        // The peak may fall anywhere within one bin either side of the sine. For the 996.1 Hz case
        // that allows columns 536 to 539 of 900.
        EXPECT_GE (x, (int) std::floor (spectrumColumnOf (hz - binWidth, w))) << c.rate << " " << hz;
        EXPECT_LE (x, (int) std::ceil (spectrumColumnOf (hz + binWidth, w))) << c.rate << " " << hz;
        EXPECT_NEAR (levels[(size_t) x], expected, 1.0) << c.rate;
        EXPECT_NEAR (topInkedRow (image, x), h / 2, 2) << c.rate;
    }
}

TEST (SpectrumDrawing, PinkNoiseTiltsByTheSlopeSettingLessItsOwnFall)
{
    for (double slope : { 0.0, 3.0, 4.5, -6.0 })
    {
        SpectrumRig rig (48000.0, 12);
        rig.settings.getSlopeParameter().setValue (slope);
        // One period fills the transform exactly. Only the phases are random, while the bin powers
        // follow 1/k, so the fitted line needs no averaging over many spectra.
        rig.push (periodicPinkNoise (rig.fftSize(), rig.fftSize(), 7, 0.02));
        auto client = rig.client (2);
        const int w = 900;
        paintClient (*client, w, 300);

        // least squares of level against octaves from 200 Hz to 8 kHz
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        int count = 0;
        for (int j = 0; j < w; ++j)
        {
            const double hz = spectrumFrequencyAt (j, w);
            if (hz < 200 || hz > 8000)
                continue;
            const double x = std::log2 (hz), y = client->getColumnLevels()[(size_t) j];
            sx += x, sy += y, sxx += x * x, sxy += x * y, ++count;
        }
        // Slope of the least squares line, in dB per octave because x is log2 of the frequency. A
        // setting of 4.5 should give about 1.5, and -6 about -9.
        const double fitted = (count * sxy - sx * sy) / (count * sxx - sx * sx);
        // pink noise falls by 3 dB per octave; the display adds the slope
        EXPECT_NEAR (fitted, slope - 3.0, 0.25) << slope;
    }
}

TEST (SpectrumDrawing, ReleaseFollowsKeepsOrOnlyRises)
{
    const int n = 64;
    const std::vector<float> loud ((size_t) n, 1.0f), quiet ((size_t) n, 0.25f);

    for (double release : { 0.0, 0.5, 1.0 })
    {
        SpectrumRig rig;
        auto client = rig.client (0);
        rig.settings.getReleaseParameter().setValue (release);
        // Bypasses the renderer, so each call is exactly one smoothing step on known magnitudes.
        client->pushSpectrum (loud.data(), n);
        EXPECT_EQ (client->getSmoothed()[5], 1.0f) << "instant attack";

        // The setting's tenth root is the share of the old value kept per spectrum. Release 0.5
        // keeps 0.933, so bin 5 goes 1.0, 0.950, 0.903 towards 0.25; 0 keeps nothing and 1 keeps
        // everything.
        const double r = std::pow (release, 0.1);
        double expected = 1.0;
        for (int paint = 0; paint < 3; ++paint)
        {
            client->pushSpectrum (quiet.data(), n);
            expected = juce::jmax (0.25, r * expected + (1.0 - r) * 0.25);
            EXPECT_NEAR (client->getSmoothed()[5], expected, 1.0e-6) << release << " " << paint;
        }
        if (release == 0.0)
        {
            EXPECT_EQ (client->getSmoothed()[5], 0.25f);
        }
        if (release == 1.0)
        {
            EXPECT_EQ (client->getSmoothed()[5], 1.0f);
        }
    }
}

TEST (SpectrumDrawing, ThePeakLineHoldsUntilOrderWidthOrAReset)
{
    SpectrumRig rig (48000.0, 11);
    // Without release the smoothed spectrum drops to the quiet sine at once, so any remaining
    // height belongs to the peak line alone.
    rig.settings.getReleaseParameter().setValue (0.0);
    auto client = rig.client (1);
    const int n = rig.fftSize();
    const auto loud = binSine (43, n, 0.5, n), quiet = binSine (43, n, 0.005, n);
    const int w = 400, h = 200;

    // Leaves the quiet spectrum pushed but not painted. The caller can then change a setting
    // first, and its next paint meets both the change and the quiet data.
    auto loudThenQuiet = [&] (int width) {
        rig.push (loud);
        paintClient (*client, width, h);
        rig.push (quiet);
    };
    auto heldAt = [&] (int x) { return client->getPeakLevels()[(size_t) x] - client->getColumnLevels()[(size_t) x]; };

    loudThenQuiet (w);
    paintClient (*client, w, h);
    const int x = loudestColumn (client->getPeakLevels());
    // The amplitudes 0.5 and 0.005 differ by a factor of 100, which is 40 dB.
    EXPECT_NEAR (heldAt (x), 40.0, 1.0) << "the peak keeps the loud sine";
    for (int j = 0; j < w; ++j)
        ASSERT_GE (client->getPeakLevels()[(size_t) j], client->getColumnLevels()[(size_t) j]);

    // another width starts a new line
    paintClient (*client, w + 1, h);
    EXPECT_EQ (client->getPeakLevels(), client->getColumnLevels());

    // a reset request is answered once
    loudThenQuiet (w);
    rig.settings.resetPeakHold();
    rig.settings.dispatchPendingMessages();
    paintClient (*client, w, h);
    EXPECT_EQ (client->getPeakLevels(), client->getColumnLevels());
    loudThenQuiet (w);
    // An unrelated setting also sends a change message. If the earlier reset request were still
    // pending, this paint would clear the peak again and the 40 dB gap would vanish.
    rig.settings.getRangeParameter().setValue (50.0);
    rig.settings.dispatchPendingMessages();
    paintClient (*client, w, h);
    EXPECT_NEAR (heldAt (loudestColumn (client->getPeakLevels())), 40.0, 1.0) << "no second reset";

    // a new order clears the line, and the next spectrum starts from its own data
    loudThenQuiet (w);
    rig.settings.getOrderParameter().setValue (12);
    rig.settings.dispatchPendingMessages();
    paintClient (*client, w, h);
    EXPECT_EQ (client->getPeakLevels(), client->getColumnLevels());
    // Bin 86 of 4096 is the same frequency as bin 43 of 2048, so leftovers from the loud sine
    // would show up right here. The quiet sine alone gives 0.005 / 2 = 0.0025.
    rig.push (binSine (86, 4096, 0.005, 4096));
    paintClient (*client, w, h);
    ASSERT_EQ ((int) client->getSmoothed().size(), 4096);
    EXPECT_NEAR (client->getSmoothed()[86], 0.0025, 1.0e-5) << "nothing of the loud sine is left";
}

TEST (SpectrumDrawing, LevelsSitByCenterAndRange)
{
    SpectrumRig rig;
    rig.settings.getSlopeParameter().setValue (0.0);
    auto client = rig.client (2);
    const int w = 64, h = 200;

    // defaults: center 45, range 60
    struct Case { double level; float y; };
    // The top edge is at -center dB and the bottom lies range dB lower, so y = h * (-center -
    // level) / range. For -75 dB that is 200 * 30 / 60 = 100. Heights are not clamped: 0 dB gives
    // -150, above the picture.
    for (auto c : { Case { -45, 0.0f }, Case { -105, 200.0f }, Case { -75, 100.0f }, Case { 0, -150.0f } })
    {
        const std::vector<float> flat (256, (float) std::pow (10.0, c.level / 20.0));
        client->pushSpectrum (flat.data(), 256);
        rig.settings.getReleaseParameter().setValue (0.0);
        // The second push, made with release at 0, lets the level fall fully to the new case even
        // when the previous one was louder.
        client->pushSpectrum (flat.data(), 256);
        client->computeColumns (w, h);
        for (int j = 0; j < w; j += 9)
            EXPECT_NEAR (client->getColumnHeights()[(size_t) j], c.y, 0.05) << c.level << " " << j;
    }

    // louder than the top is drawn at the top
    rig.push (binSine (20, 4096, 0.9, 4096));
    // Puts the top edge at -150 dB, so the sine at about -7 dB has a height far above the picture
    // and its ink must still begin in row 0.
    rig.settings.getCenterParameter().setValue (150.0);
    const auto image = paintClient (*client, w, h);
    EXPECT_EQ (topInkedRow (image, (int) std::lround (spectrumColumnOf (20 * 48000.0 / 4096, w))), 0);
}

TEST (SpectrumDrawing, ColumnsWithoutABinTakeACosineStepBetweenTheirNeighbours)
{
    SpectrumRig rig (48000.0, 8);
    rig.settings.getSlopeParameter().setValue (0.0);
    rig.settings.getReleaseParameter().setValue (0.0);
    auto client = rig.client (0);
    const int n = 256;

    // level k dB in bin k (modulo 40, so neighbours differ)
    std::vector<float> v ((size_t) n);
    for (int k = 0; k < n; ++k)
        v[(size_t) k] = (float) std::pow (10.0, (k % 40) / 20.0);
    client->pushSpectrum (v.data(), n);

    // a wide graph has columns without a bin at the bottom, a narrow one columns of many bins
    for (int w : { 4000, 100 })
    {
        client->computeColumns (w, 300);
        const double m = 24000.0, ratio = 2205.0;
        int interpolated = 0, spanning = 0;
        double previous = 0.0;
        for (int j = 0; j < w; ++j)
        {
            // Column j's frequency as a fraction of half the sample rate; times n / 2 it is a
            // position in bins. The column covers what lies between the previous column's position
            // and its own.
            const double b = std::pow (ratio, (double) j / (w - 1)) / ratio * 22000.0 / m;
            const int lo = (int) std::floor (previous * 0.5 * n), hi = (int) std::ceil (b * 0.5 * n);
            const float level = client->getColumnLevels()[(size_t) j];
            // no bin's frequency inside the column
            if (std::floor (b * 0.5 * n) <= previous * 0.5 * n)
            {
                // The blend is between dB levels, not magnitudes. A quarter of the way from bin g
                // to the next, the cosine weight is 0.146 instead of 0.25. Note that this position
                // scales by n - 1, while the test for a contained bin scales by n.
                const double pos = (n - 1) * b * 0.5;
                const int g = (int) pos;
                const double hw = (1.0 - std::cos ((pos - g) * juce::MathConstants<double>::pi)) / 2.0;
                EXPECT_NEAR (level, (g + 1) % 40 * hw + g % 40 * (1.0 - hw), 1.0e-3) << w << " " << j;
                ++interpolated;
            }
            else
            {
                float highest = -1000.0f;
                // A column holding bins shows the loudest, counting from the bin at or just below
                // its lower edge. At width 100 the last column takes bins 108 to 117 and shows 117
                // % 40 = 37 dB.
                for (int k = lo; k < hi; ++k)
                    highest = juce::jmax (highest, (float) (k % 40));
                EXPECT_NEAR (level, highest, 1.0e-3) << w << " " << j;
                spanning += hi - lo > 3 ? 1 : 0;
            }
            previous = b;
        }
        // Guards against a loop that silently exercises just one branch: the wide graph must
        // interpolate often, the narrow one must often span more than three bins.
        if (w == 4000)
        {
            EXPECT_GT (interpolated, 100);
        }
        else
        {
            EXPECT_GT (spanning, 10);
        }
    }
}

TEST (SpectrumDrawing, NoOrderWidthRateOrSettingChangeReadsOutsideTheArrays)
{
    // any read out of bounds is the sanitizer's to report; here only what is drawn is checked
    for (int order = AnalyserSettings::minOrder; order <= AnalyserSettings::maxOrder; ++order)
    {
        for (double rate : { 48000.0, 8000.0, 16000.0, 96000.0, 192000.0, -1.0, 0.0 })
        {
            SpectrumRig rig (rate, order);
            const int n = rig.fftSize();
            auto client = rig.client (3);
            // The length is at least 2 whatever the order.
            std::vector<double> left = binSine (1, juce::jmax (2, n), 0.5, juce::jmax (2, n)), right ((size_t) juce::jmax (2, n), 0.0);
            rig.push (left, &right);

            for (int w : { 1, 2, 3, 5, 17, 900, 5000 })
            {
                const auto image = paintClient (*client, w, 50);
                for (float y : client->getColumnHeights())
                    ASSERT_TRUE (std::isfinite (y)) << order << " " << rate << " " << w;
                for (float y : client->getPeakHeights())
                    ASSERT_TRUE (std::isfinite (y)) << order << " " << rate << " " << w;
            }

            // settings changed between the spectrum and the drawing
            rig.settings.getOrderParameter().setValue (order == 16 ? 1 : order + 1);
            rig.settings.getSmoothParameter().setValue (1.0);
            rig.settings.getRangeParameter().setValue (0.1);
            rig.settings.getCenterParameter().setValue (-150.0);
            rig.settings.getSlopeParameter().setValue (20.0);
            rig.settings.dispatchPendingMessages();
            // Nothing was pushed since the order changed, so this paint meets settings that no
            // longer match the last spectrum's size.
            paintClient (*client, 33, 7);
            rig.push (left, &right);
            paintClient (*client, 1, 1);
        }
    }
}

TEST (SpectrumDrawing, EveryNarrowWidthAndSmallOrderStaysInside)
{
    for (int order : { 1, 2, 3, 5, 8 })
    {
        SpectrumRig rig (44100.0, order);
        auto client = rig.client (2);
        const int n = rig.fftSize();
        // At order 1 bin 1 is half the sample rate, where a sine of phase zero would be silent.
        // The default phase of 0.3 gives samples of about 0.148 and -0.148 instead.
        rig.push (binSine (1, n, 0.5, n));
        for (int w = 1; w <= 48; ++w)
            for (int h : { 1, 3 })
            {
                paintClient (*client, w, h);
                ASSERT_EQ ((int) client->getColumnHeights().size(), w);
                for (float y : client->getColumnHeights())
                    ASSERT_TRUE (std::isfinite (y)) << order << " " << w;
            }
    }
}

TEST (SpectrumDrawing, NonFiniteAudioDrawsAtTheBottom)
{
    SpectrumRig rig;
    auto client = rig.client (0);
    std::vector<double> x ((size_t) rig.fftSize(), std::numeric_limits<double>::quiet_NaN());
    // NaN samples go through the analyser like any audio; the check is that none of them survives
    // into a column height.
    rig.push (x);
    paintClient (*client, 100, 40);
    for (float y : client->getColumnHeights())
        EXPECT_TRUE (std::isfinite (y));
}

TEST (SpectrumDrawing, NothingIsDrawnWhenOffGoneOrEmpty)
{
    // Held by pointer so that the rig can be destroyed while the client lives on.
    auto rig = std::make_unique<SpectrumRig>();
    auto client = rig->client (0);
    // no audio yet: the renderer has no spectra
    EXPECT_TRUE (imageIsBlank (paintClient (*client, 50, 50)));

    rig->push (binSine (30, 4096, 0.5, 4096));
    client->getEnabledParameter().setValue (0.0);
    EXPECT_TRUE (imageIsBlank (paintClient (*client, 50, 50)));
    client->getEnabledParameter().setValue (1.0);
    EXPECT_FALSE (imageIsBlank (paintClient (*client, 50, 50)));

    // Destroys the renderer, analyser and settings together. The client must notice this itself,
    // paint nothing and report null settings.
    rig.reset();
    EXPECT_TRUE (imageIsBlank (paintClient (*client, 50, 50))) << "renderer and settings gone";
    EXPECT_EQ (client->getSettings(), nullptr);
}

TEST (SpectrumDrawing, TheClientIsNamedAfterItsView)
{
    SpectrumRig rig;
    const char* views[] = { "left", "right", "mid", "side", "" };
    for (int t = 0; t < 5; ++t)
    {
        StereoAnalyzerClientChannel client (t, rig.renderer, "pre");
        EXPECT_EQ (client.getEnabledParameter().getName(), juce::String ("enabled") + views[t] + "pre");
        EXPECT_EQ (client.getEnabledParameter().getIconName(), juce::String ("c_") + views[t]);
        // A new client starts disabled, which is why the rig's factory switches its clients on.
        EXPECT_FALSE (client.isEnabled());
        EXPECT_TRUE (client.isStereoClient());
        EXPECT_EQ (client.getColour(), juce::Colours::white);
        EXPECT_EQ (client.getType(), t);
        EXPECT_EQ (client.getSettings(), &rig.settings);
    }
}
