// Checks of the equaliser through the loaded plug-in: a stored scene sets the response that its bands
// are designed to have, the reported latency is the delay an impulse meets, dry and wet add in phase,
// and instances in one process know each other.
#include "EQState.h"
#include "Expectations.h"
#include "Measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace pallvenor::host
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
// With this length the tones lie 48000 / 8192 = 5.859375 Hz apart or a multiple of that, and each
// completes whole cycles within one window.
constexpr int window = 8192; // also the linear-phase filter's length at the default order, so tones sit on its bins

// Returns null after noting a failure, so each test checks the pointer before it uses it. The
// block given here has to be the longest one the test will send.
std::unique_ptr<juce::AudioPluginInstance> preparedInstance (int block = blockSize, bool offline = false)
{
    juce::String error;
    auto plugin = createInstance (error, rate, block);

    if (plugin == nullptr)
    {
        // The function returns a value, which rules out googletest's fatal ASSERT macros; the
        // failure is recorded here and the empty pointer carries it to the caller.
        ADD_FAILURE() << "cannot create the plug-in: " << error;
        return {};
    }

    EXPECT_TRUE (setMainLayout (*plugin, { 2, 2 }));
    // Set ahead of prepareToPlay, so that whatever is prepared there can already tell whether the
    // instance renders offline.
    plugin->setNonRealtime (offline);
    plugin->prepareToPlay (rate, block);
    return plugin;
}

/** Stores the setup in the plug-in, then runs silence until every band has glided onto its targets. */
void apply (juce::AudioPluginInstance& plugin, const EQSetup& setup, int block = blockSize)
{
    // The setup is written into a state taken from this same instance, so anything the setup does
    // not cover keeps the value the instance has now.
    const auto state = stateWithSetup (plugin, setup);
    // A fatal assertion in this helper leaves only the helper; the calling test goes on with
    // whatever state the instance holds.
    ASSERT_GT (state.getSize(), 0u) << "the plug-in wrote no state to build on";
    plugin.setStateInformation (state.getData(), (int) state.getSize());
    // Two seconds of frames divided by the block length gives the third argument: 96000 / 512 =
    // 187 for the usual block and 23 for blocks of 4096. The division is on integers and rounds
    // down.
    settle (plugin, block, 2 * (int) rate / block);
    pumpMessages (50);

    // Reads the bands back from a fresh state, so a band that was dropped or altered fails here
    // and not later as a puzzling response error. The sizes must match before the loop may index
    // both lists.
    const auto stored = storedBands (plugin);
    ASSERT_EQ (stored.size(), setup.bands.size()) << "the plug-in did not take the bands";

    for (size_t i = 0; i < stored.size(); ++i)
    {
        EXPECT_EQ (stored[i].type, setup.bands[i].type) << "band " << i;
        // The frequency has been through decimal text, so it is compared with a relative limit: a
        // band at 1000 Hz may be off by 0.001 Hz.
        EXPECT_NEAR (stored[i].hz, setup.bands[i].hz, 1.0e-6 * setup.bands[i].hz) << "band " << i;
        EXPECT_EQ (stored[i].linearPhase, setup.bands[i].linearPhase) << "band " << i;
        EXPECT_EQ (stored[i].channel, setup.bands[i].channel) << "band " << i;
    }
}

// The exponent counts doublings: 0 stays at 48000 Hz and 2 gives 48000 * 4 = 192000 Hz. The bands
// are designed at this rate, so their curves near the top differ between the two.
double processingRate (const EQSetup& setup) { return rate * (1 << setup.oversamplingExponent); }

/** The input phasors through the designed bands in the order the road runs them (the last band of the
    list first), then delayed by `latency` base-rate frames. */
std::vector<std::vector<Complex>> expectedPhasors (const ToneSet& tones, const EQSetup& setup, int latency)
{
    // The copy supplies the shape of the result, and the loop then overwrites both channels of
    // each tone. The tone set needs at least two channels.
    auto result = tones.phasors;
    const double processing = processingRate (setup);

    for (size_t k = 0; k < tones.bins.size(); ++k)
    {
        const double hz = tones.frequency (k);
        Complex left = tones.phasors[0][k], right = tones.phasors[1][k];

        // The order matters as soon as bands are routed. With left and right both 1, silencing
        // left and then mid leaves -0.5 and 0.5, while silencing mid and then left leaves 0 and 0.
        for (auto it = setup.bands.rbegin(); it != setup.bands.rend(); ++it)
        {
            auto h = designedResponse (*it, hz, processing);
            // A linear-phase band contributes only its magnitude. The constant delay it adds is
            // part of the reported latency and is applied once, below, for the whole chain.
            applyOnChannels (left, right, it->linearPhase ? Complex (std::abs (h)) : h, it->channel);
        }

        // The delay turns each tone by hz * latency / rate cycles: 1000 Hz over 12 frames is a
        // quarter turn, or -90 degrees. Latency counts base-rate frames, so the base rate belongs
        // here even when the bands run oversampled.
        const auto delay = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz * latency / rate);
        result[0][k] = left * delay;
        result[1][k] = right * delay;
    }

    return result;
}

//==============================================================================
const std::vector<BandSpec> shapingBands {
    { band::highPass, 28.0, 0.0, 0.7071 },
    { band::lowShelf, 110.0, 6.0, 0.8 },
    { band::peak, 420.0, -9.0, 2.5 },
    { band::peak, 2600.0, 7.5, 0.9 },
    { band::highShelf, 7500.0, -4.5, 0.6 },
    { band::lowPass, 17000.0, 0.0, 0.8 },
};

// Takes its list by value, so the shared constant table keeps its minimum-phase bands for the
// other cases.
std::vector<BandSpec> allLinear (std::vector<BandSpec> bands)
{
    for (auto& b : bands)
        b.linearPhase = true;

    return bands;
}

/** Linear-phase bands between routed minimum-phase ones: a run of linear-phase bands that a
    minimum-phase band interrupts, and bands on single channels and on mid and side. */
const std::vector<BandSpec> mixedBands {
    { band::peak, 90.0, 5.0, 1.2, true },
    { band::highPass, 35.0, 0.0, 0.9, false, band::left },
    { band::peak, 1200.0, -6.0, 3.0, true },
    { band::highShelf, 5000.0, 3.0, 0.7, false, band::mid },
    { band::peak, 9000.0, -5.0, 1.5, false, band::side },
    { band::lowShelf, 300.0, -3.5, 1.0, true },
    { band::peak, 14000.0, 4.0, 2.0, false, band::right },
};

// Band types that the shaping bands leave out. The fields omitted from a row take the defaults of
// BandSpec; the first-order and third-order slopes have no use for gain or Q.
const std::vector<BandSpec> slopeBands {
    { band::highPass18, 45.0 },
    { band::highPass6, 160.0 },
    { band::gain, 1000.0, -3.0, 1.0 },
    { band::lowPass6, 11000.0 },
    { band::bandPass, 3000.0, 0.0, 0.3 },
};

// One scene, the block lengths it is played in and how closely the output has to follow the
// design.
struct ResponseCase
{
    const char* name = "";
    EQSetup setup;
    std::vector<int> blocks;
    // The limits are compared with a strict less-than, so with the zero defaults even a perfect
    // match would fail; a case has to set both. The highest frequency bounds the test tones, not
    // the bands.
    double highestHz = 20000.0, toleranceDb = 0.0, toleranceDegrees = 0.0;
};

// googletest finds this overload through the namespace of the type, so it has to stay beside the
// struct. Without it, a failing case would be printed as raw bytes.
void PrintTo (const ResponseCase& c, std::ostream* os) { *os << c.name; }

// Dry and wet are left at the defaults of EQSetup; the expected response has no term for a dry
// share.
ResponseCase responseCase (const char* name, const std::vector<BandSpec>& bands, int exponent, const std::vector<int>& blocks,
                           double highestHz, double toleranceDb, double toleranceDegrees)
{
    ResponseCase c;
    c.name = name;
    c.setup.bands = bands;
    c.setup.oversamplingExponent = exponent;
    c.blocks = blocks;
    c.highestHz = highestHz;
    c.toleranceDb = toleranceDb;
    c.toleranceDegrees = toleranceDegrees;
    return c;
}

std::vector<ResponseCase> responseCases()
{
    // The longest entry is 512, which is what the instance gets prepared for. One round adds up to
    // 1604 frames, so block edges do not keep falling on the same places of a window.
    const std::vector<int> changing { 1, 37, 512, 100, 441, 2, 511 };
    std::vector<ResponseCase> cases;
    cases.push_back (responseCase ("MinimumPhase", shapingBands, 0, { blockSize }, 20000.0, 0.001, 0.01));
    cases.push_back (responseCase ("LinearPhase", allLinear (shapingBands), 0, { blockSize }, 20000.0, 0.001, 0.01));
    cases.push_back (responseCase ("MixedAndRouted", mixedBands, 0, { blockSize }, 20000.0, 0.001, 0.01));
    cases.push_back (responseCase ("MixedInBlocksOfChangingLength", mixedBands, 0, changing, 20000.0, 0.001, 0.01));
    cases.push_back (responseCase ("MixedInBlocksOf4096", mixedBands, 0, { 4096 }, 20000.0, 0.001, 0.01));
    cases.push_back (responseCase ("ButterworthSlopesGainAndBandPass", slopeBands, 0, { blockSize }, 20000.0, 0.001, 0.01));
    // The oversampled cases stop at 16 kHz. The expectation models the bands and a pure delay, so
    // whatever the oversampler's own filters do near the top of the range would count as an error
    // of the bands.
    cases.push_back (responseCase ("MinimumPhaseOversampled4x", shapingBands, 2, { blockSize }, 16000.0, 0.001, 0.01));
    cases.push_back (responseCase ("LinearPhaseOversampled4x", allLinear (shapingBands), 2, { blockSize }, 16000.0, 0.001, 0.01));
    cases.push_back (responseCase ("MixedOversampled4x", mixedBands, 2, { blockSize }, 16000.0, 0.001, 0.01));
    return cases;
}

class EQResponse : public ::testing::TestWithParam<ResponseCase>
{
};

TEST_P (EQResponse, SinesMatchTheProductOfTheDesignedBands)
{
    const auto& c = GetParam();
    // a host never sends a block longer than it prepared for
    const int largest = *std::max_element (c.blocks.begin(), c.blocks.end());
    auto plugin = preparedInstance (largest);
    ASSERT_NE (plugin, nullptr);
    // The scene has to be in place before the latency is read, because linear-phase bands and
    // oversampling both change it.
    apply (*plugin, c.setup, largest);

    const int latency = plugin->getLatencySamples();
    const auto tones = makeToneSet (logSpacedBins (48, 16.0, c.highestHz, window, rate), 2, window, rate, 77);
    // The render is the latency plus three windows, so once the delay has passed there are still
    // 24576 frames in which the filters can settle and steady tones can be measured.
    const auto output = process (*plugin, render (tones, latency + 3 * window), c.blocks);

    const auto error = compareResponses (tones, measurePhasors (tones, output), expectedPhasors (tones, c.setup, latency));
    // Printed before the checks, so the figures of passing cases show as well and a slow loss of
    // accuracy can be seen before it reaches the limit.
    std::cout << c.name << ": latency " << latency << ", worst magnitude error " << error.worstMagnitudeDb << " dB at "
              << error.worstAtHz << " Hz (channel " << error.channel << "), worst phase error " << error.worstPhaseDegrees
              << " degrees" << std::endl;

    EXPECT_LT (error.worstMagnitudeDb, c.toleranceDb) << "at " << error.worstAtHz << " Hz, channel " << error.channel;
    EXPECT_LT (error.worstPhaseDegrees, c.toleranceDegrees);
}

// The name of a case becomes part of the test's name, so it may hold only letters, digits and
// underscores and has to be unique within the suite.
INSTANTIATE_TEST_SUITE_P (Scenes, EQResponse, ::testing::ValuesIn (responseCases()),
                          [] (const auto& p) { return std::string (p.param.name); });

//==============================================================================
const std::vector<BandSpec> gentleLinearBands {
    { band::lowShelf, 150.0, -4.0, 0.7, true },
    { band::peak, 1000.0, 6.0, 1.0, true },
    { band::highShelf, 6000.0, 3.0, 0.7, true },
};

// The prepared length and the lengths really sent are separate here, so a case can prepare for 512
// and send changing lengths. No entry of the list may exceed the prepared length.
struct LatencyCase
{
    const char* name = "";
    EQSetup setup;
    int block = 512;
    std::vector<int> blocks;
    // Says only whether there should be a latency at all. The exact number is not written down
    // anywhere; the test takes it from the measured impulse.
    bool expectsDelay = true;
    bool offline = false;
};

void PrintTo (const LatencyCase& c, std::ostream* os) { *os << c.name; }

// Offline rendering is not an argument; the cases that need it set it on the finished case.
LatencyCase latencyCase (const char* name, const std::vector<BandSpec>& bands, int exponent, int block,
                         const std::vector<int>& blocks, bool expectsDelay)
{
    LatencyCase c;
    c.name = name;
    c.setup.bands = bands;
    c.setup.oversamplingExponent = exponent;
    c.block = block;
    c.blocks = blocks;
    c.expectsDelay = expectsDelay;
    return c;
}

std::vector<LatencyCase> latencyCases()
{
    const std::vector<int> changing { 1, 37, 512, 100, 441, 2, 511 };
    const std::vector<BandSpec> oneMinimumPhase { { band::peak, 1000.0, 6.0, 1.0 } };
    std::vector<LatencyCase> cases;
    cases.push_back (latencyCase ("LinearPhase", gentleLinearBands, 0, 512, { 512 }, true));
    cases.push_back (latencyCase ("LinearPhaseBlocksOf64", gentleLinearBands, 0, 64, { 64 }, true));
    cases.push_back (latencyCase ("LinearPhaseBlocksOf441", gentleLinearBands, 0, 441, { 441 }, true));
    cases.push_back (latencyCase ("LinearPhaseBlocksOfChangingLength", gentleLinearBands, 0, 512, changing, true));
    cases.push_back (latencyCase ("LinearPhaseBlocksOf4096", gentleLinearBands, 0, 4096, { 4096 }, true));
    cases.push_back (latencyCase ("LinearPhaseOversampled4xBlocksOf4096", gentleLinearBands, 2, 4096, { 4096 }, true));
    // No bands at all: any latency found here comes from the oversampling alone.
    cases.push_back (latencyCase ("Oversampled4x", {}, 2, 512, { 512 }, true));
    cases.push_back (latencyCase ("Oversampled4xMinimumPhase", oneMinimumPhase, 2, 512, { 512 }, true));
    cases.push_back (latencyCase ("LinearPhaseOversampled4x", gentleLinearBands, 2, 512, { 512 }, true));
    cases.push_back (latencyCase ("LinearPhaseOversampled4xBlocksOf441", gentleLinearBands, 2, 441, { 441 }, true));
    cases.push_back (latencyCase ("LinearPhaseOversampled4xBlocksOfChangingLength", gentleLinearBands, 2, 512, changing, true));
    // The counterpart: a minimum-phase band at the base rate must report exactly zero.
    cases.push_back (latencyCase ("MinimumPhaseOnly", oneMinimumPhase, 0, 512, { 512 }, false));
    cases.push_back (latencyCase ("LinearPhaseOversampled4xRenderingOffline", gentleLinearBands, 2, 512, { 512 }, true));
    // Acts on the case pushed last, so it has to stay directly below its push_back.
    cases.back().offline = true;
    cases.push_back (latencyCase ("LinearPhaseRenderingOfflineAt8xOfItsOwn", gentleLinearBands, 2, 512, { 512 }, true));
    cases.back().offline = true;
    // An exponent of 3 gives offline rendering a ratio of 8 while the ordinary ratio stays at 4.
    // Where this field keeps its negative setting, the offline ratio follows the ordinary one.
    cases.back().setup.offlineOversamplingExponent = 3;
    return cases;
}

class EQLatency : public ::testing::TestWithParam<LatencyCase>
{
};

TEST_P (EQLatency, ReportedLatencyIsTheDelayOfAnImpulse)
{
    const auto& c = GetParam();
    auto plugin = preparedInstance (c.block, c.offline);
    ASSERT_NE (plugin, nullptr);
    apply (*plugin, c.setup, c.block);

    const int latency = plugin->getLatencySamples();

    // Zero delay everywhere would satisfy the comparison further down as long as zero is reported,
    // so the presence of a latency is checked on its own first.
    if (c.expectsDelay)
    {
        EXPECT_GT (latency, 0);
    }
    else
    {
        EXPECT_EQ (latency, 0);
    }

    // Five frames past the second block edge when blocks are of the prepared length: 1029 for 512
    // and 133 for 64. An impulse exactly on an edge could hide an error in how blocks are joined.
    const int at = 2 * c.block + 5;

    // the same state restored once more must not move the delay or what is reported of it
    for (const char* when : { "first restore", "second restore" })
    {
        SCOPED_TRACE (when);

        // The comparison goes through std::string because two character pointers would be compared
        // by address and not by text.
        if (when != std::string ("first restore"))
        {
            apply (*plugin, c.setup, c.block);
            EXPECT_EQ (plugin->getLatencySamples(), latency);
        }

        const int reported = plugin->getLatencySamples();
        // The larger of the two latencies sizes the run. If the second restore reported too
        // little, the impulse would still arrive within the recording, and the mismatch would show
        // as a wrong delay.
        const auto result = measureImpulse (*plugin, c.blocks, at, at + juce::jmax (reported, latency) + 4 * window);
        std::cout << c.name << ", " << when << ": reported " << reported << ", measured";

        for (size_t ch = 0; ch < result.delays.size(); ++ch)
        {
            std::cout << " " << result.delays[ch];
            EXPECT_EQ (result.delays[ch], reported) << "output channel " << ch;
            // Without a floor on the peak, a tiny ripple in near silence could land on the right
            // frame and pass for the impulse.
            EXPECT_GT (result.peaks[ch], 0.5f) << "output channel " << ch;
        }

        std::cout << std::endl;
        EXPECT_TRUE (result.allFinite);
        EXPECT_EQ (plugin->getLatencySamples(), reported) << "the latency drifted while processing";
    }
}

INSTANTIATE_TEST_SUITE_P (Scenes, EQLatency, ::testing::ValuesIn (latencyCases()),
                          [] (const auto& p) { return std::string (p.param.name); });

//==============================================================================
struct MixCase
{
    const char* name;
    int oversamplingExponent;
    double worstNullDb;
};

void PrintTo (const MixCase& c, std::ostream* os) { *os << c.name; }

class EQDryWet : public ::testing::TestWithParam<MixCase>
{
};

/** At any mix the output is the wet output plus the dry input delayed by the whole latency, the
    linear-phase bands' share included: nothing is left when both are taken away. */
TEST_P (EQDryWet, OutputIsTheBlendOfDelayedDryAndWet)
{
    const auto& c = GetParam();
    auto plugin = preparedInstance();
    ASSERT_NE (plugin, nullptr);

    // band-limited, so that the oversampler's filters pass the dry signal whole
    const auto tones = makeToneSet (logSpacedBins (64, 20.0, c.oversamplingExponent > 0 ? 15000.0 : 22000.0, window, rate), 2,
                                    window, rate, 5);

    // The order is bands, exponent, dry, wet. Dry 0 and wet 1 yield the pure wet signal, which
    // serves as the reference for each blend below.
    EQSetup setup { mixedBands, c.oversamplingExponent, 0.0, 1.0 };
    apply (*plugin, setup);
    const int latency = plugin->getLatencySamples();
    // The scene holds linear-phase bands, so there is latency even without oversampling. With
    // none, a dry path that lacked its delay would go unnoticed.
    EXPECT_GT (latency, 0);

    const int length = latency + 6 * window;
    // At the base rate noise can test the full range. Under oversampling the input is limited to
    // the tones, which end at 15 kHz.
    const auto input = c.oversamplingExponent > 0 ? render (tones, length) : noise (2, length, 0.25f, 11);
    const auto wet = process (*plugin, input, { blockSize });
    const auto dry = delayed (input, latency);
    // Skipping the latency and two more windows keeps the start-up out of the measurement and
    // leaves four windows, 32768 frames, to compare.
    const size_t from = (size_t) (latency + 2 * window), to = (size_t) length;

    // Each pair is dry, then wet. Among them are a dry-only mix, where any colouring of the dry
    // path shows, and unequal shares, which would reveal the two being swapped.
    for (const auto& [d, w] : { std::pair { 0.5, 0.5 }, std::pair { 0.25, 1.0 }, std::pair { 1.0, 0.3 }, std::pair { 0.8, 0.0 },
                                std::pair { 1.0, 1.0 } })
    {
        SCOPED_TRACE ("dry " + std::to_string (d) + ", wet " + std::to_string (w));
        setup.dry = d;
        setup.wet = w;
        apply (*plugin, setup);
        // Only the mix changes between the rounds. If the latency moved with it, the delayed dry
        // reference made above would no longer line up.
        EXPECT_EQ (plugin->getLatencySamples(), latency);

        const auto mixed = process (*plugin, input, { blockSize });
        // The copy gives the residual its size. Each sample is then formed in double before it is
        // rounded to float, so the reference adds little rounding of its own: dry 0.2 and wet 0.1
        // at halves predict 0.15, and an output of 0.15 leaves nothing.
        Signal residual = mixed;

        for (size_t ch = 0; ch < residual.size(); ++ch)
            for (size_t n = 0; n < residual[ch].size(); ++n)
                residual[ch][n] = (float) ((double) mixed[ch][n] - (d * dry[ch][n] + w * wet[ch][n]));

        const double depth = nullDepthDb (residual, mixed, from, to);
        std::cout << c.name << ": dry " << d << ", wet " << w << ", latency " << latency << ": null " << depth << " dB" << std::endl;
        EXPECT_LT (depth, c.worstNullDb);
    }
}

// The oversampled case is allowed a weaker null of -100 dB, against -130 dB at the base rate.
INSTANTIATE_TEST_SUITE_P (Mixes, EQDryWet, ::testing::Values (MixCase { "AtTheBaseRate", 0, -130.0 }, MixCase { "Oversampled4x", 2, -100.0 }),
                          [] (const auto& p) { return std::string (p.param.name); });

//==============================================================================
TEST (EQNeutral, AnEqualiserWithoutBandsPassesAudioExactly)
{
    auto plugin = preparedInstance();
    ASSERT_NE (plugin, nullptr);
    apply (*plugin, {});
    // The comparison below has no shift in it, so it only makes sense with a latency of zero.
    EXPECT_EQ (plugin->getLatencySamples(), 0);

    // Samples are compared for equality with no tolerance, so even a gain of one that rounds
    // somewhere on the way would fail. The block lengths vary to cover partial blocks.
    const auto input = noise (2, 20000, 0.5f, 3);
    const auto output = process (*plugin, input, { 1, 37, 512, 100 });
    ASSERT_EQ (output.size(), input.size());

    for (size_t ch = 0; ch < input.size(); ++ch)
        EXPECT_EQ (output[ch], input[ch]) << "channel " << ch;
}

//==============================================================================
/** A figure of this process's memory from /proc/self/status ("VmRSS", "VmHWM"), in bytes; -1 when unknown. */
juce::int64 processMemory (const char* field)
{
    // Where the file does not exist the text is empty, no line matches and the result is -1.
    const auto lines = juce::StringArray::fromLines (juce::File ("/proc/self/status").loadFileAsString());

    // The added colon makes the whole field name match. The kernel gives kilobytes, and the number
    // parser stops at the unit: "123456 kB" becomes 123456 * 1024 = 126418944 bytes.
    for (auto& line : lines)
        if (line.startsWith (juce::String (field) + ":"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() * 1024;

    return -1;
}

/** Starts the process's peak resident memory ("VmHWM") again from what it holds now. */
bool resetPeakMemory()
{
    // On Linux, writing 5 to this file resets the peak figure. Where it cannot be opened, the
    // caller goes without its check of the peak.
    auto* f = std::fopen ("/proc/self/clear_refs", "w");
    if (f == nullptr)
        return false;
    const bool written = std::fputs ("5", f) >= 0;
    // The close comes first in the expression so that it happens even when the write failed. It
    // also flushes the buffer, so a refusal by the kernel shows up here and not in fputs.
    return std::fclose (f) == 0 && written;
}

/** The value of the parameter element named `name` among the children of `parent`; NaN when there is none. */
double storedParameter (const juce::XmlElement& parent, const juce::String& name)
{
    // A NaN equals nothing, itself included, so a missing parameter or value fails any equality
    // check made on the result.
    for (auto* p : parent.getChildWithTagNameIterator ("parameter"))
        if (p->getStringAttribute ("name") == name)
            return p->getDoubleAttribute ("value", std::nan (""));

    return std::nan ("");
}

TEST (EQHostileBands, AStateOfAHundredThousandBandsRestoresQuicklyToTheMaximumAndKeepsTheRest)
{
    constexpr int hostileBands = 100000;
    auto plugin = preparedInstance();
    ASSERT_NE (plugin, nullptr);

    EQSetup setup;
    setup.bands = { { band::peak, 1000.0, 6.0, 1.0 }, { band::lowShelf, 120.0, -3.0, 0.7 } };
    // Neither share is 0 or 1 and the two differ, so values that were lost, reset or swapped could
    // not match. Both are exact in binary.
    setup.dry = 0.25;
    setup.wet = 0.5;

    auto root = processorState (*plugin);
    ASSERT_NE (root, nullptr);

    const auto contents = productContents (*root);
    for (auto* content : contents)
        applySetup (*content, setup);

    // in the content a restore applies, after the real bands, so what the scene stores after its
    // bands comes after them too; the smallest element a scene takes for a band, so the chunk
    // stays a few megabytes
    auto* scene = childWithTag (*contents.front(), "eqscene");
    // The front entry is the current preset's copy if the state has one, otherwise the top level.
    // Only this copy receives the extra elements.
    ASSERT_NE (scene, nullptr);
    for (int i = 0; i < hostileBands; ++i)
    {
        auto* e = new juce::XmlElement ("multifxchainelement");
        e->setAttribute ("type", "multifxchainelement");
        e->setAttribute ("typename", "EQBand");
        // The index stays at 2, just behind the real bands, and each new element pushes the
        // earlier ones back. JUCE keeps children in a linked list, so a fixed small index keeps
        // the building linear, where appending would walk the whole list each time.
        scene->insertChildElement (e, (int) setup.bands.size());
    }

    const auto state = hostStateOf (*root);
    // Frees the large tree before the memory baseline is taken. The content and scene pointers
    // refer into it and must not be used after this.
    root.reset();
    std::cout << "hostile state: " << state.getSize() / 1024 << " KB" << std::endl;

    const auto residentBefore = processMemory ("VmRSS");
    // The reset follows the baseline and comes directly before the restore, so the peak read
    // afterwards does not include the building of the state.
    const bool peakReset = resetPeakMemory();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    const double seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    const auto peak = processMemory ("VmHWM");
    const auto residentAfter = processMemory ("VmRSS");
    std::cout << "restored in " << seconds << " s; resident " << residentBefore / 1048576 << " MB before, "
              << residentAfter / 1048576 << " MB after, peak " << peak / 1048576 << " MB" << std::endl;

    // a guard against a read that grows with the square of the elements, not a timing: the
    // restore takes a fraction of a second, and a quadratic one takes hours
    EXPECT_LT (seconds, 20.0);
    // An unknown figure is -1, and the differences below would mean nothing with it.
    ASSERT_GT (residentBefore, 0);
    EXPECT_LT (residentAfter - residentBefore, 200ll << 20);
    // Without the reset the peak would cover the whole life of the process, the large tree above
    // included, and say nothing about the restore.
    if (peakReset)
    {
        EXPECT_LT (peak - residentBefore, 200ll << 20) << "at the peak of the restore";
    }

    settle (*plugin, blockSize);
    pumpMessages (50);
    const auto stored = storedBands (*plugin);
    // Of the 100002 bands offered, the maximum is kept. The loop below then shows that the real
    // ones, which came first, are among them.
    ASSERT_EQ ((int) stored.size(), expected::maxBands);
    for (size_t i = 0; i < setup.bands.size(); ++i)
    {
        EXPECT_EQ (stored[i].type, setup.bands[i].type) << "band " << i;
        EXPECT_NEAR (stored[i].hz, setup.bands[i].hz, 1.0e-6 * setup.bands[i].hz) << "band " << i;
    }

    const auto after = processorState (*plugin);
    ASSERT_NE (after, nullptr);
    // These are stored outside the list of bands, so they show that the rest of the state was
    // still read after the surplus had been turned away.
    EXPECT_DOUBLE_EQ (storedParameter (*after, "dry"), setup.dry);
    EXPECT_DOUBLE_EQ (storedParameter (*after, "wet"), setup.wet);

    const auto output = process (*plugin, noise (2, 8192, 0.5f, 9), { 512 });
    // The fatal check stops at the first bad sample instead of reporting up to 16384 of them.
    for (auto& channel : output)
        for (float x : channel)
            ASSERT_TRUE (std::isfinite (x));
}

//==============================================================================
juce::String storedName (juce::AudioPluginInstance& plugin)
{
    const auto state = processorState (plugin);
    return state != nullptr ? state->getStringAttribute ("name") : juce::String();
}

TEST (EQInstances, TwoInstancesInOneProcessGetUniqueNames)
{
    auto first = preparedInstance();
    auto second = preparedInstance();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // The plain name is free only if no instance from an earlier test is still alive, so tests
    // have to release theirs.
    EXPECT_EQ (storedName (*first), "EQ");
    EXPECT_EQ (storedName (*second), "EQ1");

    // a third takes the next free number; once the first has gone, its name is free again
    {
        auto third = preparedInstance();
        ASSERT_NE (third, nullptr);
        EXPECT_EQ (storedName (*third), "EQ2");
    }

    // The names EQ and EQ2 are both free at this point, and the fourth instance has to take the
    // former, not simply the next number up.
    first.reset();
    auto fourth = preparedInstance();
    ASSERT_NE (fourth, nullptr);
    EXPECT_EQ (storedName (*fourth), "EQ");
    EXPECT_EQ (storedName (*second), "EQ1");
}
/** Stores the instance's own mute and solo flags, as a state restored by the host carries them. */
void setMuteSolo (juce::AudioPluginInstance& plugin, bool muted, bool soloed)
{
    auto state = processorState (plugin);
    ASSERT_NE (state, nullptr);

    // Both copies get the flags, so the outcome does not depend on which one the restore reads.
    // They belong to the instance and are apart from the flags of the same name on each band.
    for (auto* content : productContents (*state))
    {
        content->setAttribute ("muted", muted ? "1" : "0");
        content->setAttribute ("soloed", soloed ? "1" : "0");
    }

    const auto chunk = hostStateOf (*state);
    plugin.setStateInformation (chunk.getData(), (int) chunk.getSize());
    settle (plugin, blockSize);
    pumpMessages (50);
}

/** Whether noise through the instance comes out at all. */
bool sounds (juce::AudioPluginInstance& plugin)
{
    // The threshold sits above zero so that a faint residue still counts as silence: 4096 samples
    // of 0.00001 add up to about 4e-7, while a single sample of 0.01 already gives 1e-4.
    const auto output = process (plugin, noise (2, 4 * blockSize, 0.5f, 9), { blockSize });
    double energy = 0.0;

    for (const auto& channel : output)
        for (auto y : channel)
            energy += (double) y * y;

    return energy > 1.0e-6;
}

/** Sets one attribute in both copies of the product's content and restores the state. */
void setContentAttribute (juce::AudioPluginInstance& plugin, const juce::String& name, const juce::String& value)
{
    auto state = processorState (plugin);
    ASSERT_NE (state, nullptr);

    // An attribute that is missing gets added, so this also works for a link the instance has not
    // stored before.
    for (auto* content : productContents (*state))
        content->setAttribute (name, value);

    const auto chunk = hostStateOf (*state);
    plugin.setStateInformation (chunk.getData(), (int) chunk.getSize());
    settle (plugin, blockSize);
    pumpMessages (50);
}

TEST (EQInstances, StatesThatNameEachOtherAsParentNeitherHangNorLoseTheLinks)
{
    auto a = preparedInstance();
    auto b = preparedInstance();
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);

    const auto idOf = [] (juce::AudioPluginInstance& p) { return processorState (p)->getStringAttribute ("id"); };
    const auto idA = idOf (*a), idB = idOf (*b);
    // With equal ids each instance would name itself as parent, and the test would no longer be
    // about a loop of two.
    ASSERT_NE (idA, idB);

    setContentAttribute (*a, "parent", idB);
    // This second restore closes the loop while both instances are alive. The checks that follow
    // save state and run audio with the loop in place, so any endless walk along the parents would
    // hang here.
    setContentAttribute (*b, "parent", idA);

    EXPECT_EQ (processorState (*a)->getStringAttribute ("parent"), idB);
    EXPECT_EQ (processorState (*b)->getStringAttribute ("parent"), idA);
    EXPECT_TRUE (sounds (*a));
    EXPECT_TRUE (sounds (*b));
}

TEST (EQInstances, MuteAndSoloSilenceAcrossInstances)
{
    auto a = preparedInstance();
    auto b = preparedInstance();
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);

    struct Step
    {
        bool aMuted, aSoloed, bMuted, bSoloed;
        bool aSounds, bSounds;
    };

    // The rows follow one rule: an instance sounds if it is soloed, or if it is not muted and
    // nothing is soloed. In the third row a is soloed, so b fails both parts. The last row repeats
    // the first to show that the flags clear again.
    const Step steps[] {
        { false, false, false, false, true, true },
        { true, false, false, false, false, true },   // a muted
        { false, true, false, false, true, false },   // a soloed: b is silenced though b itself is not muted
        { false, true, false, true, true, true },     // both soloed
        { true, true, false, true, true, true },      // a soloed item is heard even when muted
        { false, false, false, true, false, true },   // only b soloed
        { false, false, true, false, true, false },   // b muted
        { false, false, false, false, true, true },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE ("a " + std::string (step.aMuted ? "muted " : "") + (step.aSoloed ? "soloed " : "") + "b "
                      + (step.bMuted ? "muted " : "") + (step.bSoloed ? "soloed" : ""));
        // Both instances are set before either is listened to, because the flags of one decide
        // whether the other sounds.
        setMuteSolo (*a, step.aMuted, step.aSoloed);
        setMuteSolo (*b, step.bMuted, step.bSoloed);
        EXPECT_EQ (sounds (*a), step.aSounds);
        EXPECT_EQ (sounds (*b), step.bSounds);
    }
}

//==============================================================================
/** The instance references each copy of the content in a processor state holds, each copy's ids sorted. */
std::vector<std::vector<juce::String>> storedReferenceIds (const juce::XmlElement& element)
{
    // References that are direct children of one element form one copy, and the search then goes
    // down into each child. Sorting makes the order in which they were stored irrelevant.
    std::vector<std::vector<juce::String>> copies;
    std::vector<juce::String> ids;

    for (auto* child : element.getChildIterator())
        if (child->getTagName() == "eqscenesinstancereference")
            ids.push_back (child->getStringAttribute ("id"));

    // An element without references adds no entry, so the size of the result is the number of
    // copies found.
    if (! ids.empty())
    {
        std::sort (ids.begin(), ids.end());
        copies.push_back (ids);
    }

    for (auto* child : element.getChildIterator())
        for (auto& inner : storedReferenceIds (*child))
            copies.push_back (inner);

    return copies;
}

// The complete block as a host would keep it, with no unwrapping, because the reload test compares
// what the host sees.
juce::MemoryBlock savedState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

/** The first host automation slot that stands for no parameter. */
int firstFreeSlot (juce::AudioPluginInstance& plugin)
{
    // A free slot is recognised by a name made of its own index, such as "parameter-7" at index 7.
    // The result is -1 if no slot is free.
    const auto& parameters = plugin.getParameters();

    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i]->getName (100) == "parameter-" + juce::String (i))
            return i;

    return -1;
}

TEST (EQInstances, ASessionOfTwoReloadsToTheSameChunksEveryTime)
{
    // a host opening a saved session: both instances made, each handed its chunk, both saved again
    std::vector<juce::MemoryBlock> chunks;
    int slot = -1;

    {
        auto a = preparedInstance();
        auto b = preparedInstance();
        ASSERT_NE (a, nullptr);
        ASSERT_NE (b, nullptr);
        // Thirds and long fractions have no short decimal form, so a save that rounded a little
        // further each time would show up as a chunk that keeps changing.
        apply (*a, EQSetup { { { band::peak, 250.0000000000001, 4.0, 0.7 }, { band::highShelf, 4321.123456789, -3.0, 0.5 } } });
        apply (*b, EQSetup { { { band::lowPass, 1000.0 / 3.0, 0.0, 1.0 / 3.0 } } });

        slot = firstFreeSlot (*a);
        ASSERT_GE (slot, 0);
        a->getParameters()[slot]->setValueNotifyingHost (0.75f);
        settle (*a, blockSize);
        pumpMessages (50);
        // Saved while both instances are alive, so each chunk can refer to the other. Leaving the
        // scope then destroys them, and the first load starts with neither present.
        chunks = { savedState (*a), savedState (*b) };
    }

    for (int load = 1; load <= 4; ++load)
    {
        SCOPED_TRACE ("load " + std::to_string (load));
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins;

        // Creating and restoring are separate loops, so the second instance already exists when
        // the first receives a chunk that refers to it.
        for (size_t i = 0; i < chunks.size(); ++i)
        {
            plugins.push_back (preparedInstance());
            ASSERT_NE (plugins.back(), nullptr);
        }

        for (size_t i = 0; i < chunks.size(); ++i)
        {
            plugins[i]->setStateInformation (chunks[i].getData(), (int) chunks[i].getSize());
            settle (*plugins[i], blockSize);
        }

        pumpMessages (100);

        std::vector<juce::String> present;
        // Each copy of the references has to equal this whole list, so an instance also lists
        // itself, and no id from an earlier load may linger.
        for (auto& p : plugins)
            present.push_back (processorState (*p)->getStringAttribute ("id"));
        std::sort (present.begin(), present.end());

        std::vector<juce::MemoryBlock> saved;

        for (size_t i = 0; i < plugins.size(); ++i)
        {
            const auto copies = storedReferenceIds (*processorState (*plugins[i]));
            EXPECT_EQ (copies.size(), 2u) << "instance " << i << ": the content in the preset and at the top";

            for (const auto& ids : copies)
                EXPECT_EQ (ids, present) << "instance " << i << " refers to other instances than those present";

            saved.push_back (savedState (*plugins[i]));
        }

        // The slot was found on the first instance, so its value is looked up there again. 0.75 is
        // exact in a float and can be compared directly.
        EXPECT_EQ (plugins[0]->getParameters()[slot]->getValue(), 0.75f) << "the host's value of a free slot";

        // the first load may settle what the first session wrote; from then on every save is the same
        if (load >= 2)
        {
            for (size_t i = 0; i < saved.size(); ++i)
                EXPECT_EQ (compareStates (chunks[i], saved[i]), juce::String()) << "instance " << i;
        }

        // Each load is compared with the save of the load before it, so a change that creeps in at
        // any later step is caught where it happens.
        chunks = saved;
    }
}
} // namespace
} // namespace pallvenor::host
