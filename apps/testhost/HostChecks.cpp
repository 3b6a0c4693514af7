// Checks of the built VST3 as a host meets it: loaded from its bundle through JUCE's VST3 hosting.
#include "Expectations.h"
#include "common/HostileXml.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

namespace pallvenor::host
{
namespace
{
struct Instance
{
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    double sampleRate = 48000.0;
    int blockSize = 512;

    juce::AudioPluginInstance* operator->() const { return plugin.get(); }
    juce::AudioPluginInstance& operator*() const { return *plugin; }
    explicit operator bool() const { return plugin != nullptr; }
};

Instance makeInstance (double sampleRate = 48000.0, int blockSize = 512)
{
    juce::String error;
    Instance instance { createInstance (error, sampleRate, blockSize), sampleRate, blockSize };

    if (! instance)
        ADD_FAILURE() << "cannot create the plug-in: " << error;

    return instance;
}

Instance makePrepared (double sampleRate = 48000.0, int blockSize = 512)
{
    auto instance = makeInstance (sampleRate, blockSize);

    if (instance)
    {
        instance->enableAllBuses();
        instance->prepareToPlay (sampleRate, blockSize);
    }

    return instance;
}

juce::MemoryBlock stateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

// A value well away from `avoid` (and where possible from the default), so that a restored value cannot
// be confused with either; a negative `avoid` asks only to leave the default.
float distinctValue (const juce::AudioProcessorParameter& parameter, float avoid)
{
    const float candidates[] { 0.8f, 0.2f, 0.65f, 0.35f, 1.0f, 0.0f };
    const auto farFrom = [] (float a, float b) { return std::abs (a - b) >= 0.25f; };

    // a stepped parameter keeps only its steps; ask for one, so the host's view and the plug-in's agree
    const auto onStep = [&parameter] (float v)
    {
        if (! parameter.isDiscrete() || parameter.getNumSteps() < 2)
            return v;

        const auto last = (float) (parameter.getNumSteps() - 1);
        return std::round (v * last) / last;
    };

    for (auto v : candidates)
        if (farFrom (onStep (v), parameter.getDefaultValue()) && (avoid < 0.0f || farFrom (onStep (v), avoid)))
            return onStep (v);

    for (auto v : candidates)
        if (avoid >= 0.0f && farFrom (onStep (v), avoid))
            return onStep (v);

    return onStep (candidates[0]);
}

/** Sets every parameter as a host automates it, then lets the change reach the plug-in. */
void setAllParameters (Instance& instance, const std::vector<float>& avoid)
{
    const auto& parameters = instance->getParameters();

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters[i];
        const float value = distinctValue (*parameter, i < (int) avoid.size() ? avoid[(size_t) i] : -1.0f);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (value);
        parameter->endChangeGesture();
    }

    settle (*instance, instance.blockSize);
}

void expectSameValues (const std::vector<float>& expected, const std::vector<float>& actual,
                       const juce::AudioPluginInstance& plugin)
{
    ASSERT_EQ (expected.size(), actual.size());

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (expected[i], actual[i], 1.0e-6f) << "parameter " << i << " '"
                                                       << plugin.getParameters()[(int) i]->getName (100) << "'";
}

int impulsePosition (int blockSize) { return blockSize + 5; }

int impulseLength (int blockSize, int latency) { return impulsePosition (blockSize) + latency + juce::jmax (4 * blockSize, 8192); }

enum class Outputs
{
    all,        // every output channel carries the impulse
    someSilent  // an output channel may stay silent (a layout with more outputs than inputs), but none carries anything else
};

/** The impulse comes out `latency` samples later, exactly where the host expects it. */
void expectImpulseDelayedByLatency (Instance& instance, const std::vector<int>& blockLengths, Outputs outputs = Outputs::all)
{
    const int latency = instance->getLatencySamples();
    ASSERT_GE (latency, 0);

    const int maxBlock = *std::max_element (blockLengths.begin(), blockLengths.end());
    const auto result = measureImpulse (*instance, blockLengths, impulsePosition (maxBlock), impulseLength (maxBlock, latency));

    EXPECT_TRUE (result.allFinite);
    ASSERT_EQ ((int) result.delays.size(), instance->getTotalNumOutputChannels());
    int carrying = 0;

    for (size_t c = 0; c < result.delays.size(); ++c)
    {
        if (outputs == Outputs::someSilent && result.delays[c] < 0)
            continue;

        ++carrying;
        EXPECT_EQ (result.delays[c], latency) << "output channel " << c << " (reported latency " << latency << ")";
        EXPECT_GT (result.peaks[c], 0.1f) << "output channel " << c;
    }

    EXPECT_GT (carrying, 0) << "no output channel carries the impulse";

    // a host reads the latency after processing as well; it must not have drifted
    EXPECT_EQ (instance->getLatencySamples(), latency);
}
} // namespace

//==============================================================================
TEST (HostScan, FindsPluginWithNameVendorAndCategory)
{
    const auto* description = pluginDescription();
    ASSERT_NE (description, nullptr) << scanError();

    EXPECT_EQ (description->name, expected::name);
    EXPECT_EQ (description->manufacturerName, expected::vendor);
    EXPECT_EQ (description->category, expected::category);
    EXPECT_EQ (description->pluginFormatName, expected::formatName);
    EXPECT_FALSE (description->isInstrument);
    EXPECT_FALSE (description->version.isEmpty());
    EXPECT_GT (description->numInputChannels, 0);
    EXPECT_GT (description->numOutputChannels, 0);

    std::cout << "found '" << description->name << "' by '" << description->manufacturerName << "', category '"
              << description->category << "', version " << description->version << ", "
              << description->numInputChannels << " in, " << description->numOutputChannels << " out, file "
              << description->fileOrIdentifier << std::endl;
}

TEST (HostScan, TheBundleCarriesItsHelpTextsAndTextTable)
{
    // found beside the module by the plug-in itself, with nothing installed on the machine
    const auto resources = pluginBundle().getChildFile ("Contents/Resources");

    for (const char* file : { "help.txt", "Pallvenor/help.txt", "Pallvenor/texts.json" })
        EXPECT_GT (resources.getChildFile (file).getSize(), 0) << file << " is missing in " << resources.getFullPathName();
}

TEST (HostScan, InstanceAnswersAsDeclared)
{
    auto instance = makeInstance();
    ASSERT_TRUE (instance);

    EXPECT_EQ (instance->getName(), expected::name);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_TRUE (instance->hasEditor());
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);
    EXPECT_NE (instance->getBypassParameter(), nullptr) << "hosts need a bypass parameter to offer their own bypass";
}

//==============================================================================
TEST (HostLayouts, RequiredLayoutsCanBeSetAndProcess)
{
    for (const auto layout : expected::acceptedLayouts)
    {
        SCOPED_TRACE ("layout " + describe (layout).toStdString());
        auto instance = makeInstance();
        ASSERT_TRUE (instance);

        ASSERT_TRUE (setMainLayout (*instance, layout));
        instance->prepareToPlay (instance.sampleRate, instance.blockSize);

        EXPECT_EQ (mainLayout (*instance).inputs, layout.inputs);
        EXPECT_EQ (mainLayout (*instance).outputs, layout.outputs);
        expectImpulseDelayedByLatency (instance, { instance.blockSize });
        instance->releaseResources();
    }
}

TEST (HostLayouts, RefusedLayoutsKeepThePreviousLayout)
{
    for (const auto layout : expected::refusedLayouts)
    {
        SCOPED_TRACE ("layout " + describe (layout).toStdString());
        auto instance = makeInstance();
        ASSERT_TRUE (instance);

        ASSERT_TRUE (setMainLayout (*instance, { 2, 2 }));
        EXPECT_FALSE (setMainLayout (*instance, layout));
        EXPECT_EQ (mainLayout (*instance).inputs, 2);
        EXPECT_EQ (mainLayout (*instance).outputs, 2);
    }
}

TEST (HostLayouts, EveryAcceptedLayoutProcesses)
{
    juce::StringArray accepted, refused;

    for (const auto layout : expected::probedLayouts)
    {
        SCOPED_TRACE ("layout " + describe (layout).toStdString());
        auto instance = makeInstance();
        ASSERT_TRUE (instance);

        if (! setMainLayout (*instance, layout))
        {
            refused.add (describe (layout));
            continue;
        }

        accepted.add (describe (layout));
        instance->prepareToPlay (instance.sampleRate, instance.blockSize);
        expectImpulseDelayedByLatency (instance, { instance.blockSize }, Outputs::someSilent);
        instance->releaseResources();
    }

    std::cout << "accepted main layouts: " << accepted.joinIntoString (" ") << "; refused: "
              << refused.joinIntoString (" ") << std::endl;
}

TEST (HostLayouts, BusesCarryTheirNames)
{
    auto instance = makeInstance();
    ASSERT_TRUE (instance);

    for (const bool isInput : { true, false })
    {
        const auto& names = isInput ? expected::inputBusNames : expected::outputBusNames;
        ASSERT_GE (instance->getBusCount (isInput), (int) names.size());

        for (int i = 0; i < (int) names.size(); ++i)
            EXPECT_EQ (instance->getBus (isInput, i)->getName(), names[(size_t) i]) << (isInput ? "input" : "output") << " bus " << i;
    }
}

TEST (HostPrograms, EveryProgramHasAName)
{
    auto instance = makePrepared();
    ASSERT_TRUE (instance);
    ASSERT_GE (instance->getNumPrograms(), (int) expected::programNames.size());

    for (int i = 0; i < instance->getNumPrograms(); ++i)
        EXPECT_FALSE (instance->getProgramName (i).trim().isEmpty()) << "program " << i;

    for (int i = 0; i < (int) expected::programNames.size(); ++i)
        EXPECT_EQ (instance->getProgramName (i), expected::programNames[(size_t) i]) << "program " << i;
}

//==============================================================================
struct LatencyCase
{
    double sampleRate;
    int blockSize;
};

void PrintTo (const LatencyCase& c, std::ostream* os) { *os << c.sampleRate << " Hz, blocks of " << c.blockSize; }

class HostLatency : public ::testing::TestWithParam<LatencyCase>
{
};

TEST_P (HostLatency, ReportedLatencyEqualsImpulseDelay)
{
    const auto [sampleRate, blockSize] = GetParam();
    auto instance = makePrepared (sampleRate, blockSize);
    ASSERT_TRUE (instance);

    expectImpulseDelayedByLatency (instance, { blockSize });
}

std::vector<LatencyCase> latencyCases()
{
    std::vector<LatencyCase> cases;

    for (auto rate : expected::sampleRates)
        for (auto size : expected::blockSizes)
            cases.push_back ({ rate, size });

    return cases;
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, HostLatency, ::testing::ValuesIn (latencyCases()),
                          [] (const auto& testInfo)
                          {
                              return std::to_string ((int) testInfo.param.sampleRate) + "Hz_" + std::to_string (testInfo.param.blockSize);
                          });

TEST (HostLatencyPaths, BlocksOfChangingLengthKeepTheDelay)
{
    auto instance = makePrepared (48000.0, 512);
    ASSERT_TRUE (instance);

    expectImpulseDelayedByLatency (instance, { 1, 37, 512, 100, 441, 2, 511 });
}

TEST (HostLatencyPaths, PreparingAgainAtAnotherRateKeepsTheDelay)
{
    auto instance = makePrepared (44100.0, 512);
    ASSERT_TRUE (instance);
    expectImpulseDelayedByLatency (instance, { 512 });

    for (const auto& [rate, block] : { std::pair { 96000.0, 256 }, std::pair { 44100.0, 1024 } })
    {
        SCOPED_TRACE (std::to_string ((int) rate) + " Hz, blocks of " + std::to_string (block));
        instance->releaseResources();
        instance->prepareToPlay (rate, block);
        instance.sampleRate = rate;
        instance.blockSize = block;
        pumpMessages (20);
        expectImpulseDelayedByLatency (instance, { block });
    }
}

TEST (HostLatencyPaths, OfflineRenderingKeepsTheDelay)
{
    auto instance = makeInstance();
    ASSERT_TRUE (instance);
    instance->setNonRealtime (true);
    instance->prepareToPlay (instance.sampleRate, instance.blockSize);
    pumpMessages (20);

    expectImpulseDelayedByLatency (instance, { instance.blockSize });
}

struct LatencyWatcher : juce::AudioProcessorListener
{
    int changes = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++changes;
    }
};

TEST (HostLatencyChanges, HostLearnsEveryNewLatency)
{
    auto instance = makePrepared();
    ASSERT_TRUE (instance);
    LatencyWatcher watcher;
    instance->addListener (&watcher);

    for (const auto& change : expected::latencyChanges)
    {
        SCOPED_TRACE (std::string (change.parameterName) + " = " + std::to_string (change.value));
        juce::AudioProcessorParameter* parameter = nullptr;

        for (auto* p : instance->getParameters())
            if (p->getName (1024) == change.parameterName)
                parameter = p;

        ASSERT_NE (parameter, nullptr) << "no host parameter of that name";

        const int before = instance->getLatencySamples();
        const int changesBefore = watcher.changes;
        parameter->setValueNotifyingHost (change.value);
        settle (*instance, instance.blockSize);
        pumpMessages (50);

        if (instance->getLatencySamples() != before)
        {
            EXPECT_GT (watcher.changes, changesBefore) << "the latency moved without the host being told";
        }

        expectImpulseDelayedByLatency (instance, { instance.blockSize });
    }

    instance->removeListener (&watcher);
}

TEST (HostLatencyBypass, HostBypassKeepsTheReportedDelay)
{
    auto instance = makePrepared();
    ASSERT_TRUE (instance);

    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (1.0f);
    settle (*instance, instance.blockSize);

    expectImpulseDelayedByLatency (instance, { instance.blockSize });
}

//==============================================================================
TEST (HostProcessing, SilenceAndNoiseStayFiniteAndBounded)
{
    auto instance = makePrepared();
    ASSERT_TRUE (instance);

    const int length = 48000;
    const int inputs = instance->getTotalNumInputChannels();
    juce::Random random (1234);

    Signal silence ((size_t) inputs, std::vector<float> ((size_t) length));
    Signal noise ((size_t) inputs, std::vector<float> ((size_t) length));

    for (auto& channel : noise)
        for (auto& x : channel)
            x = 0.5f * (2.0f * random.nextFloat() - 1.0f);

    for (const auto* input : { &silence, &noise })
    {
        const auto output = process (*instance, *input, { instance.blockSize });
        ASSERT_EQ ((int) output.size(), instance->getTotalNumOutputChannels());
        double energy = 0.0;

        for (const auto& channel : output)
            for (auto y : channel)
            {
                ASSERT_TRUE (std::isfinite (y));
                EXPECT_LT (std::abs (y), 16.0f);
                energy += (double) y * y;
            }

        if (input == &silence)
            EXPECT_LT (energy, 1.0e-12) << "silence in, sound out";
        else
            EXPECT_GT (energy, 1.0) << "noise in, nothing out";
    }
}

//==============================================================================
TEST (HostParameters, ListedWithNamesAndTexts)
{
    auto instance = makePrepared();
    ASSERT_TRUE (instance);

    const auto& parameters = instance->getParameters();
    ASSERT_GE (parameters.size(), (int) expected::parameterNames.size());

    for (size_t i = 0; i < expected::parameterNames.size(); ++i)
        EXPECT_EQ (parameters[(int) i]->getName (1024), expected::parameterNames[i]) << "host parameter " << i;

    juce::StringArray names;

    for (auto* parameter : parameters)
    {
        const auto name = parameter->getName (1024);
        SCOPED_TRACE ("parameter " + std::to_string (parameter->getParameterIndex()) + " '" + name.toStdString() + "'");
        EXPECT_FALSE (name.trim().isEmpty());
        names.add (name);

        for (auto v : { 0.0f, 0.5f, 1.0f })
            EXPECT_FALSE (parameter->getText (v, 1024).trim().isEmpty()) << "no text for value " << v;

        EXPECT_FALSE (parameter->getCurrentValueAsText().trim().isEmpty());
        EXPECT_GE (parameter->getDefaultValue(), 0.0f);
        EXPECT_LE (parameter->getDefaultValue(), 1.0f);
        EXPECT_GE (parameter->getValue(), 0.0f);
        EXPECT_LE (parameter->getValue(), 1.0f);
    }

    std::cout << parameters.size() << " host parameters: " << names.joinIntoString (", ") << std::endl;
}

//==============================================================================
int firstSlot (juce::AudioPluginInstance& plugin);

/** A host automation slot that stands for no parameter: its value drives nothing and is not stored. */
bool isFreeSlot (juce::AudioPluginInstance& plugin, int index)
{
    const int first = firstSlot (plugin);
    return index >= first && index < first + expected::hostSlots
        && plugin.getParameters()[index]->getName (100) == "parameter-" + juce::String (index);
}

TEST (HostState, RestoresIntoAFreshInstance)
{
    juce::MemoryBlock saved;
    std::vector<float> savedValues;

    {
        auto first = makePrepared();
        ASSERT_TRUE (first);
        setAllParameters (first, {});
        savedValues = parameterValues (*first);

        for (int i = 0; i < first->getParameters().size(); ++i)
            EXPECT_NEAR (savedValues[(size_t) i], distinctValue (*first->getParameters()[i], -1.0f), 1.0e-6f)
                << "the host did not take parameter " << i;

        saved = stateOf (*first);
        first->releaseResources();
    }

    ASSERT_GT (saved.getSize(), 0u);

    auto second = makePrepared();
    ASSERT_TRUE (second);
    const auto defaults = parameterValues (*second);

    second->setStateInformation (saved.getData(), (int) saved.getSize());
    settle (*second, second.blockSize);

    // read back from the fresh instance: a state it ignored could otherwise pass for restored, and the
    // values it reports are the plug-in's own, so this also shows that the host's changes reached it
    auto restoredValues = parameterValues (*second);

    for (int i = 0; i < (int) restoredValues.size(); ++i)
        if (isFreeSlot (*second, i))
            restoredValues[(size_t) i] = savedValues[(size_t) i];

    expectSameValues (savedValues, restoredValues, *second);
    EXPECT_EQ (compareStates (saved, stateOf (*second)), juce::String()) << "state read back differs";

    bool anyChanged = false;
    for (size_t i = 0; i < defaults.size(); ++i)
        anyChanged = anyChanged || (! isFreeSlot (*second, (int) i) && std::abs (defaults[i] - savedValues[i]) > 1.0e-6f);
    EXPECT_TRUE (anyChanged || defaults.empty()) << "the saved state was no different from a fresh one";

    expectImpulseDelayedByLatency (second, { second.blockSize });
}

TEST (HostState, SavingTwiceGivesTheSameState)
{
    auto instance = makePrepared();
    ASSERT_TRUE (instance);
    setAllParameters (instance, {});

    EXPECT_EQ (compareStates (stateOf (*instance), stateOf (*instance)), juce::String());
}

//==============================================================================
/** The user's default state of the product, as a new instance finds it. */
juce::File defaultStateFile()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("PALLVENOR_USER_DATA_DIR", {}))
        .getChildFile ("VEXO").getChildFile (expected::name).getChildFile ("default.xml");
}

std::unique_ptr<juce::XmlElement> processorStateOf (juce::AudioPluginInstance& plugin)
{
    const auto chunk = processorChunk (componentChunk (stateOf (plugin)));
    return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
}

TEST (HostDefaults, DefaultFileIsLoadedAtStart)
{
    const auto file = defaultStateFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preset type=\"Pallvenor\" version=\"2.2\">"
                                       "<parameter name=\"helpDelay\" value=\"1.75\"/><uistate marker=\"from default\"/></preset>\n"));

    auto instance = makePrepared();
    file.deleteFile();
    ASSERT_TRUE (instance);

    const auto state = processorStateOf (*instance);
    ASSERT_NE (state, nullptr);
    const juce::XmlElement* helpDelay = nullptr;

    for (auto* child : state->getChildWithTagNameIterator ("parameter"))
        if (child->getStringAttribute ("name") == "helpDelay")
            helpDelay = child;

    ASSERT_NE (helpDelay, nullptr);
    EXPECT_DOUBLE_EQ (helpDelay->getDoubleAttribute ("value"), 1.75);
    EXPECT_TRUE (state->toString().contains ("from default"));

    // without the file a new instance starts from the product's own defaults
    auto plain = makePrepared();
    ASSERT_TRUE (plain);
    EXPECT_FALSE (processorStateOf (*plain)->toString().contains ("from default"));
}

TEST (HostState, RestoredStateKeepsBypassAndEditorSize)
{
    juce::MemoryBlock saved;
    {
        auto first = makePrepared();
        ASSERT_TRUE (first);
        first->getBypassParameter()->setValueNotifyingHost (1.0f);
        settle (*first, first.blockSize);
        saved = stateOf (*first);
    }

    auto second = makePrepared();
    ASSERT_TRUE (second);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    settle (*second, second.blockSize);

    EXPECT_GE (second->getBypassParameter()->getValue(), 0.5f);
    const auto state = processorStateOf (*second);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getIntAttribute ("bypassed"), 1);
    EXPECT_EQ (state->getIntAttribute ("guiw"), 900);
    EXPECT_EQ (state->getIntAttribute ("guih"), 556);
    expectImpulseDelayedByLatency (second, { second.blockSize });
}

//==============================================================================
struct HostileCase
{
    const char* name;
    bool wrapAsComponentState; // hand the bytes to the plug-in itself, else to the host's own state reader
    std::function<juce::MemoryBlock (const juce::MemoryBlock& donorComponent, const juce::MemoryBlock& donorHost)> make;
};

juce::MemoryBlock randomBytes (int size, juce::int64 seed)
{
    juce::MemoryBlock bytes ((size_t) size);
    juce::Random (seed).fillBitsRandomly (bytes.getData(), bytes.getSize());
    return bytes;
}

juce::MemoryBlock firstBytes (const juce::MemoryBlock& block, size_t count)
{
    return { block.getData(), juce::jmin (count, block.getSize()) };
}

juce::MemoryBlock binaryFraming (juce::uint32 declaredLength, const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) declaredLength);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** A truncation that cuts into what the plug-in itself wrote (or into the whole chunk when it wrote nothing). */
juce::MemoryBlock truncated (const juce::MemoryBlock& donorComponent, double fraction, int lessBytes)
{
    auto part = processorChunk (donorComponent);

    if (part.getSize() == 0)
        part = donorComponent;

    const auto size = (size_t) juce::jmax (0, (int) ((double) part.getSize() * fraction) - lessBytes);
    return firstBytes (part, size);
}

juce::String deepXml (int depth)
{
    juce::String open, close;
    open.preallocateBytes ((size_t) depth * 3 + 16);
    close.preallocateBytes ((size_t) depth * 4 + 16);

    for (int i = 0; i < depth; ++i)
    {
        open << "<a>";
        close << "</a>";
    }

    return expected::name + juce::String ("<") + open + close + "</" + expected::name + ">";
}

std::vector<HostileCase> hostileCases()
{
    return {
        { "Empty", true, [] (auto&, auto&) { return juce::MemoryBlock(); } },
        { "OneByte", true, [] (auto&, auto&) { return randomBytes (1, 1); } },
        { "Random7", true, [] (auto&, auto&) { return randomBytes (7, 2); } },
        { "Random64", true, [] (auto&, auto&) { return randomBytes (64, 3); } },
        { "Random4096", true, [] (auto&, auto&) { return randomBytes (4096, 4); } },
        { "Random1M", true, [] (auto&, auto&) { return randomBytes (1 << 20, 5); } },
        { "TruncatedToHeader", true, [] (auto& c, auto&) { return firstBytes (processorChunk (c).getSize() > 8 ? processorChunk (c) : c, 8); } },
        { "TruncatedToHalf", true, [] (auto& c, auto&) { return truncated (c, 0.5, 0); } },
        { "TruncatedBeforeEnd", true, [] (auto& c, auto&) { return truncated (c, 1.0, 2); } },
        { "HeaderClaimsMoreThanThere", true, [] (auto&, auto&) { return binaryFraming (1u << 30, "<Pallvenor guiw=\"10\"/>"); } },
        { "HeaderClaimsNegativeLength", true, [] (auto&, auto&) { return binaryFraming (0xfffffff0u, "<Pallvenor/>"); } },
        { "HeaderWithTextThatIsNotXml", true, [] (auto&, auto&) { return binaryFraming (20, "this is no xml <<<<"); } },
        { "ForeignRootElement", true, [] (auto&, auto&) { const juce::String t ("<SomeOtherProduct guiw=\"10\" bypassed=\"1\"/>"); return binaryFraming ((juce::uint32) t.getNumBytesAsUTF8() + 1, t); } },
        { "DeeplyNested", true, [] (auto&, auto&) { const auto t = deepXml (100000); return binaryFraming ((juce::uint32) t.getNumBytesAsUTF8() + 1, t); } },
        { "HostStateEmpty", false, [] (auto&, auto&) { return juce::MemoryBlock(); } },
        { "HostStateRandom", false, [] (auto&, auto&) { return randomBytes (512, 6); } },
        { "HostStateTruncated", false, [] (auto&, auto& h) { return firstBytes (h, h.getSize() / 2); } },
        { "HostStateWithoutBase64", false, [] (auto&, auto&)
          {
              juce::XmlElement state ("VST3PluginState");
              state.createNewChildElement ("IComponent")->addTextElement ("#### not base64 ####");
              juce::MemoryBlock block;
              juce::AudioProcessor::copyXmlToBinary (state, block);
              return block;
          } },
    };
}

void PrintTo (const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostHostileState : public ::testing::TestWithParam<HostileCase>
{
};

static void expectNothingChanges (const HostileCase& hostile)
{
    // a donor whose state differs from the instance under test: a chunk that wrongly applies shows
    juce::MemoryBlock donorHost;
    std::vector<float> donorValues;
    {
        auto donor = makePrepared();
        ASSERT_TRUE (donor);
        setAllParameters (donor, {});
        donorValues = parameterValues (*donor);
        donorHost = stateOf (*donor);
    }

    auto instance = makePrepared();
    ASSERT_TRUE (instance);
    setAllParameters (instance, donorValues);

    const auto valuesBefore = parameterValues (*instance);
    const auto stateBefore = stateOf (*instance);

    const auto bytes = hostile.make (componentChunk (donorHost), donorHost);
    const auto delivered = hostile.wrapAsComponentState ? hostStateWithComponentChunk (bytes) : bytes;

    instance->setStateInformation (delivered.getData(), (int) delivered.getSize());
    settle (*instance, instance.blockSize);

    expectSameValues (valuesBefore, parameterValues (*instance), *instance);
    EXPECT_EQ (compareStates (stateBefore, stateOf (*instance)), juce::String()) << "state changed";
    expectImpulseDelayedByLatency (instance, { instance.blockSize });
}

TEST_P (HostHostileState, NeitherCrashesNorChangesState) { expectNothingChanges (GetParam()); }

INSTANTIATE_TEST_SUITE_P (Chunks, HostHostileState, ::testing::ValuesIn (hostileCases()),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

/** Each hostile XML document framed as the plug-in frames its state, with its own root name. */
std::vector<HostileCase> hostileXmlCases()
{
    std::vector<HostileCase> cases;

    for (auto& document : test::hostileXmlDocuments (expected::name))
    {
        const auto text = document.text;
        cases.push_back ({ document.name, true, [text] (auto&, auto&)
                           { return binaryFraming ((juce::uint32) text.getNumBytesAsUTF8() + 1, text); } });
    }

    return cases;
}

std::string testNameOf (const char* name)
{
    std::string result;

    for (auto c : std::string (name))
        result += std::isalnum ((unsigned char) c) ? c : '_';

    return result;
}

INSTANTIATE_TEST_SUITE_P (XmlConstructs, HostHostileState, ::testing::ValuesIn (hostileXmlCases()),
                          [] (const auto& testInfo) { return testNameOf (testInfo.param.name); });
// JUCE 7.0.5's VST3 wrapper trusts the size field of the trailer it appends to every chunk: 23 bytes ending
// in "JUCEPrivateData" make it read far past the chunk before the processor sees anything. Enable this once
// the wrapper checks that size.
TEST (HostHostileTrailer, DISABLED_TrailerClaimingMoreThanThereChangesNothing)
{
    expectNothingChanges ({ "TrailerClaimsMoreThanThere", true, [] (auto&, auto&)
                            {
                                juce::MemoryOutputStream out;
                                out.writeInt64 (0x7ffffff0);
                                out << "JUCEPrivateData";
                                return out.getMemoryBlock();
                            } });
}

//==============================================================================
/** The first element "parameter" named name, searched depth first. */
juce::XmlElement* findStoredParameter (juce::XmlElement& element, const juce::String& name)
{
    if (element.hasTagName ("parameter") && element.getStringAttribute ("name") == name)
        return &element;

    for (auto* child : element.getChildIterator())
        if (auto* found = findStoredParameter (*child, name))
            return found;

    return nullptr;
}

/** The plug-in's state with the slot target connected to the slot source whose stored id is given. */
juce::MemoryBlock stateWithSlotConnection (juce::AudioPluginInstance& plugin, const char* sourceId)
{
    auto state = processorStateOf (plugin);

    if (state == nullptr)
        return {};

    auto* target = findStoredParameter (*state, expected::slotTargetStoredName);

    if (target == nullptr)
        return {};

    if (auto* old = target->getChildByName ("modulations"))
        target->removeChildElement (old, true);

    auto* connection = target->createNewChildElement ("modulations")->createNewChildElement ("modulationconnection");
    connection->setAttribute ("sourceid", sourceId);
    connection->setAttribute ("active", 1);

    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (*state, chunk);
    return hostStateWithComponentChunk (chunk);
}

/** The slot target's plain value as the plug-in stores it; NaN when it is not there. */
double storedTargetValue (juce::AudioPluginInstance& plugin)
{
    auto state = processorStateOf (plugin);
    auto* target = state != nullptr ? findStoredParameter (*state, expected::slotTargetStoredName) : nullptr;
    return target != nullptr ? target->getDoubleAttribute ("value", std::nan ("")) : std::nan ("");
}

juce::String storedTargetSourceId (juce::AudioPluginInstance& plugin)
{
    auto state = processorStateOf (plugin);
    auto* target = state != nullptr ? findStoredParameter (*state, expected::slotTargetStoredName) : nullptr;
    auto* modulations = target != nullptr ? target->getChildByName ("modulations") : nullptr;
    auto* connection = modulations != nullptr ? modulations->getChildByName ("modulationconnection") : nullptr;
    return connection != nullptr ? connection->getStringAttribute ("sourceid") : juce::String();
}

/** The slots come last, before the bypass entry the host adds when it is not among the parameters. */
int firstSlot (juce::AudioPluginInstance& plugin)
{
    int end = plugin.getParameters().size();

    if (auto* bypass = plugin.getBypassParameter(); bypass != nullptr && bypass->getParameterIndex() == end - 1)
        --end;

    return end - expected::hostSlots;
}

/** Automates one host parameter as a host does, then lets the change reach the plug-in. */
void automate (Instance& instance, int index, float value)
{
    auto* parameter = instance->getParameters()[index];
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (value);
    parameter->endChangeGesture();
    settle (*instance, instance.blockSize);
    pumpMessages();
}

void expectFreeSlotsExcept (juce::AudioPluginInstance& plugin, int connectedSlot)
{
    const int first = firstSlot (plugin);

    for (int k = 0; k < expected::hostSlots; ++k)
    {
        if (first + k == connectedSlot)
            continue;

        EXPECT_EQ (plugin.getParameters()[first + k]->getName (100), "parameter-" + juce::String (first + k));
    }
}

TEST (HostSlots, SixtyFourFreeSlotsFollowTheOtherParameters)
{
    auto instance = makePrepared();
    ASSERT_TRUE (instance);
    ASSERT_GE (firstSlot (*instance), 0);
    expectFreeSlotsExcept (*instance, -1);
}

TEST (HostSlots, AutomatingAConnectedSlotMovesItsParameter)
{
    auto instance = makePrepared();
    ASSERT_TRUE (instance);
    const auto& identity = expected::slotIdentities.front();
    const int slot = identity.slot;
    ASSERT_GE (slot, firstSlot (*instance));

    const auto state = stateWithSlotConnection (*instance, identity.id);
    ASSERT_GT (state.getSize(), 0u) << "no stored parameter " << expected::slotTargetStoredName;
    instance->setStateInformation (state.getData(), (int) state.getSize());
    settle (*instance, instance.blockSize);
    pumpMessages();

    auto* slotParameter = instance->getParameters()[slot];
    EXPECT_EQ (slotParameter->getName (100), expected::slotTargetHostName) << "the host was not told the slot's new name";
    expectFreeSlotsExcept (*instance, slot);

    for (auto v : { 0.25f, 0.75f })
    {
        automate (instance, slot, v);
        EXPECT_NEAR (storedTargetValue (*instance),
                     expected::slotTargetMinimum + v * (expected::slotTargetMaximum - expected::slotTargetMinimum), 1.0e-6)
            << "the slot set to " << v;
        EXPECT_NEAR (slotParameter->getValue(), v, 1.0e-6f);
    }

    // the parameter's own value text reaches the host through the slot
    EXPECT_FALSE (slotParameter->getCurrentValueAsText().trim().isEmpty());

    // a free slot moves nothing
    automate (instance, expected::slotIdentities.back().slot, 0.0f);
    EXPECT_NEAR (storedTargetValue (*instance), expected::slotTargetMinimum + 0.75 * (expected::slotTargetMaximum - expected::slotTargetMinimum), 1.0e-6);
}

TEST (HostSlots, ConnectionsComeBackOnTheSameSlotsAfterRestoring)
{
    const auto& identity = expected::slotIdentities.back();
    juce::MemoryBlock saved;
    int slot = -1;

    {
        auto first = makePrepared();
        ASSERT_TRUE (first);
        slot = identity.slot;
        ASSERT_GE (slot, firstSlot (*first));
        const auto state = stateWithSlotConnection (*first, identity.id);
        ASSERT_GT (state.getSize(), 0u);
        first->setStateInformation (state.getData(), (int) state.getSize());
        settle (*first, first.blockSize);
        automate (first, slot, 0.25f);
        saved = stateOf (*first);
        first->releaseResources();
    }

    auto second = makePrepared();
    ASSERT_TRUE (second);
    ASSERT_GE (slot, firstSlot (*second));
    expectFreeSlotsExcept (*second, -1);

    second->setStateInformation (saved.getData(), (int) saved.getSize());
    settle (*second, second.blockSize);
    pumpMessages();

    EXPECT_EQ (second->getParameters()[slot]->getName (100), expected::slotTargetHostName);
    expectFreeSlotsExcept (*second, slot);
    EXPECT_EQ (storedTargetSourceId (*second), identity.id);
    EXPECT_NEAR (storedTargetValue (*second), expected::slotTargetMinimum + 0.25 * (expected::slotTargetMaximum - expected::slotTargetMinimum), 1.0e-6);

    automate (second, slot, 0.75f);
    EXPECT_NEAR (storedTargetValue (*second), expected::slotTargetMinimum + 0.75 * (expected::slotTargetMaximum - expected::slotTargetMinimum), 1.0e-6);
    EXPECT_EQ (compareStates (stateOf (*second), stateOf (*second)), juce::String());
}
} // namespace pallvenor::host

//==============================================================================
namespace pallvenor::host
{
namespace
{
bool hasDisplay() { return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty(); }

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

TEST (HostEditor, OpensAtTheStoredSizeResizesWithinItsLimitsAndKeepsItsSize)
{
    if (! hasDisplay())
        GTEST_SKIP() << "the editor needs a display (Xvfb)";

    auto instance = makePrepared();
    ASSERT_TRUE (instance);

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    pump (300);

    EXPECT_GE (editor->getWidth(), 900);
    EXPECT_GE (editor->getHeight(), 556);

    // a host asks for a bigger size, then for one below the limits
    editor->setSize (1100, 720);
    pump (200);
    EXPECT_EQ (editor->getWidth(), 1100);
    EXPECT_EQ (editor->getHeight(), 720);
    {
        const auto state = processorStateOf (*instance);
        ASSERT_NE (state, nullptr);
        EXPECT_EQ (state->getIntAttribute ("guiw"), 1100);
        EXPECT_EQ (state->getIntAttribute ("guih"), 720);
    }

    editor->setSize (300, 200);
    pump (200);
    {
        const auto state = processorStateOf (*instance);
        ASSERT_NE (state, nullptr);
        EXPECT_GE (state->getIntAttribute ("guiw"), 900);
        EXPECT_GE (state->getIntAttribute ("guih"), 556);
    }

    // a screenshot of the screen as the user sees it: the plug-in draws into its own X window
    editor->setSize (1100, 720);
    pump (500);
    const auto shot = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("host-editor.png");
    shot.deleteFile();
    const auto command = "xwd -root -silent | convert xwd:- png:'" + shot.getFullPathName() + "'";

    if (std::system (command.toRawUTF8()) == 0)
    {
        const auto image = juce::ImageFileFormat::loadFrom (shot);
        ASSERT_TRUE (image.isValid());
        ASSERT_GE (image.getWidth(), 1100);

        // the window's own dark background, not the host's grey
        const auto centre = image.getPixelAt (550, 360);
        EXPECT_LT (centre.getBrightness(), 0.5f) << centre.toDisplayString (false);

        // and something drawn on it
        const auto background = image.getPixelAt (1095, 360);
        int drawn = 0;

        for (int y = 0; y < 720; y += 4)
            for (int x = 0; x < 1100; x += 4)
                drawn += image.getPixelAt (x, y) != background ? 1 : 0;

        EXPECT_GT (drawn, 100);
    }

    instance->editorBeingDeleted (editor.get());
    editor.reset();
    pump (100);
}
} // namespace
} // namespace pallvenor::host
