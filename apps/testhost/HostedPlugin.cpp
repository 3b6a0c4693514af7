/*
 * Finds one VST3 bundle, creates instances of the plug-in in it, and drives them with test signals
 * and saved states. The bundle path feeds a scan that runs once per process and keeps either a
 * description or an error; instance creation draws on that result, so the path has to be set
 * before anything asks for it. Audio checks all go through one block loop, which leaves preparing
 * the plug-in to the caller. State checks unwrap the host's XML into chunks and compare them from
 * the innermost outwards, with an empty string meaning equal.
 */
#include "HostedPlugin.h"

#include <cmath>

namespace pallvenor::host
{
namespace
{
// Closes the trailer that processorChunk strips; its 15 characters are matched without a
// terminating null.
const char* const juceTrailerMagic = "JUCEPrivateData";
constexpr int binaryXmlMagic = 0x21324356;

juce::File& bundleSetting()
{
    static juce::File bundle;
    return bundle;
}

juce::VST3PluginFormat& format()
{
    static juce::VST3PluginFormat f;
    return f;
}

struct Scan
{
    std::unique_ptr<juce::PluginDescription> description;
    juce::String error;
};

// The static initialiser runs on the first call only, and failures are kept as well: a bundle set
// or built later is not looked at again. Exactly one of description and error is filled.
Scan& scan()
{
    static Scan s = []
    {
        Scan result;
        const auto bundle = pluginBundle();

        if (! bundle.exists())
        {
            result.error = "no plug-in bundle at " + bundle.getFullPathName();
            return result;
        }

        juce::OwnedArray<juce::PluginDescription> types;
        format().findAllTypesForFile (types, bundle.getFullPathName());

        // The list owns its entries and deletes them when the lambda returns, so the first one is
        // copied.
        if (types.isEmpty())
            result.error = "the bundle " + bundle.getFullPathName() + " holds no VST3 plug-in";
        else
            result.description = std::make_unique<juce::PluginDescription> (*types.getFirst());

        return result;
    }();
    return s;
}

// Zero channels stands for a switched-off bus. Counts for which JUCE has no named layout come back
// disabled from canonicalChannelSet and become discrete channels instead, so a non-zero request is
// never turned into "off".
juce::AudioChannelSet channelSet (int channels)
{
    if (channels == 0)
        return juce::AudioChannelSet::disabled();

    auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
    return set.isDisabled() ? juce::AudioChannelSet::discreteChannels (channels) : set;
}

std::unique_ptr<juce::XmlElement> xmlOfBinary (const juce::MemoryBlock& chunk)
{
    // The size test comes first because the magic is read from the first four bytes. A null result
    // tells compareChunks to fall back to raw bytes.
    if (chunk.getSize() < 8 || (int) juce::ByteOrder::littleEndianInt (chunk.getData()) != binaryXmlMagic)
        return {};

    return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
}

juce::String firstDifference (const juce::String& a, const juce::String& b)
{
    // Stops at the first unequal character, or at the end of the shorter string when one is a
    // prefix of the other. With i = 100 the excerpts cover characters 40 to 159; near the start
    // the lower bound is held at 0.
    int i = 0;
    while (i < a.length() && i < b.length() && a[i] == b[i])
        ++i;

    const int from = juce::jmax (0, i - 60);
    return "differs at character " + juce::String (i) + ":\n  expected ..." + a.substring (from, i + 60)
           + "\n  actual   ..." + b.substring (from, i + 60);
}

juce::String compareChunks (const juce::String& what, const juce::MemoryBlock& expected, const juce::MemoryBlock& actual)
{
    const auto expectedXml = xmlOfBinary (expected);
    const auto actualXml = xmlOfBinary (actual);

    // Both sides must be XML for a structural comparison. Equivalent documents pass even if their
    // bytes differ, but attribute order still counts.
    if (expectedXml != nullptr && actualXml != nullptr)
    {
        if (expectedXml->isEquivalentTo (actualXml.get(), false))
            return {};

        const auto format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
        return what + " " + firstDifference (expectedXml->toString (format), actualXml->toString (format));
    }

    if (expected == actual)
        return {};

    return what + ": " + juce::String ((int) expected.getSize()) + " bytes expected, " + juce::String ((int) actual.getSize())
           + " bytes read back, contents differ";
}

juce::MemoryBlock editControllerChunk (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock chunk;

    if (auto state = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* element = state->getChildByName ("IEditController"))
            chunk.fromBase64Encoding (element->getAllSubText());

    return chunk;
}
} // namespace

juce::File pluginBundle()
{
    // A default File means that no bundle was set, so passing one to setPluginBundle brings back
    // the built-in path.
    if (bundleSetting() != juce::File())
        return bundleSetting();

#ifdef PALLVENOR_TEST_VST3_BINARY
    // the binary lies in Pallvenor.vst3/Contents/<architecture>-linux/
    return juce::File (PALLVENOR_TEST_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
#else
    // An empty File does not exist, so the scan turns this into an error instead of searching.
    return {};
#endif
}

void setPluginBundle (const juce::File& bundle) { bundleSetting() = bundle; }

const juce::PluginDescription* pluginDescription() { return scan().description.get(); }

juce::String scanError() { return scan().error; }

// Returns null with the reason in error when the scan found nothing to load. The caller owns the
// instance.
std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::String& error, double sampleRate, int blockSize)
{
    const auto* description = pluginDescription();

    if (description == nullptr)
    {
        error = scanError();
        return {};
    }

    return format().createInstanceFromDescription (*description, sampleRate, blockSize, error);
}

// Must run on the message thread, since it dispatches that thread's queue.
void pumpMessages (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

juce::String describe (MainLayout layout) { return juce::String (layout.inputs) + "/" + juce::String (layout.outputs); }

bool setMainLayout (juce::AudioPluginInstance& plugin, MainLayout layout)
{
    auto buses = plugin.getBusesLayout();

    if (buses.inputBuses.isEmpty() && layout.inputs > 0)
        return false;

    if (buses.outputBuses.isEmpty() && layout.outputs > 0)
        return false;

    // Only the main bus on each side is replaced; further buses keep their current layout in the
    // request.
    if (! buses.inputBuses.isEmpty())
        buses.inputBuses.getReference (0) = channelSet (layout.inputs);

    if (! buses.outputBuses.isEmpty())
        buses.outputBuses.getReference (0) = channelSet (layout.outputs);

    if (! plugin.setBusesLayout (buses))
        return false;

    // Acceptance alone is not enough: the layout is read back, and success means that the plug-in
    // really has the requested counts.
    const auto now = mainLayout (plugin);
    return now.inputs == layout.inputs && now.outputs == layout.outputs;
}

MainLayout mainLayout (const juce::AudioPluginInstance& plugin)
{
    const auto buses = plugin.getBusesLayout();
    return { buses.inputBuses.isEmpty() ? 0 : buses.getMainInputChannels(),
             buses.outputBuses.isEmpty() ? 0 : buses.getMainOutputChannels() };
}

// Block lengths are used in rotation: { 64, 100 } over 200 samples gives blocks of 64, 100 and 36.
// Lengths must be positive, because start advances only by the block size, and each input channel
// must be as long as the first. Empty input has length 0, so no block runs. The plug-in must
// already be prepared for the longest block.
Signal process (juce::AudioPluginInstance& plugin, const Signal& input, const std::vector<int>& blockLengths)
{
    jassert (! blockLengths.empty());

    const int inputs = plugin.getTotalNumInputChannels();
    const int outputs = plugin.getTotalNumOutputChannels();
    const int length = input.empty() ? 0 : (int) input.front().size();
    const int maxBlock = *std::max_element (blockLengths.begin(), blockLengths.end());

    // processBlock works in place, so one buffer has to hold whichever is larger, the inputs or
    // the outputs.
    juce::AudioBuffer<float> buffer (juce::jmax (1, inputs, outputs), maxBlock);
    juce::MidiBuffer midi;
    Signal output ((size_t) outputs, std::vector<float> ((size_t) length));

    for (int start = 0, blockIndex = 0; start < length; ++blockIndex)
    {
        const int n = juce::jmin (blockLengths[(size_t) blockIndex % blockLengths.size()], length - start);
        // The last flag keeps the existing allocation, which was made for the longest block, so
        // shorter ones only change the visible size.
        buffer.setSize (buffer.getNumChannels(), n, false, false, true);
        // Plug-in inputs that the signal does not supply, and output-only channels, would
        // otherwise carry the previous block's samples.
        buffer.clear();

        for (int c = 0; c < inputs && c < (int) input.size(); ++c)
            buffer.copyFrom (c, 0, input[(size_t) c].data() + start, n);

        midi.clear();
        plugin.processBlock (buffer, midi);

        for (int c = 0; c < outputs; ++c)
            std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + n, output[(size_t) c].begin() + start);

        start += n;
    }

    return output;
}

// Messages are handled before the silence, so that pending changes reach the audio code, and again
// after it for whatever processing posted. A blockSize of 512 with 4 blocks sends 2048 samples.
void settle (juce::AudioPluginInstance& plugin, int blockSize, int blocks)
{
    const Signal silence ((size_t) plugin.getTotalNumInputChannels(), std::vector<float> ((size_t) (blockSize * blocks)));
    pumpMessages (20);
    process (plugin, silence, { blockSize });
    pumpMessages (20);
}

// impulseAt must lie within totalLength. Every input channel gets the same unit impulse, and each
// output channel reports the distance to its loudest sample: an impulse at 100 that peaks at 164
// gives 64. Equal peaks keep the earliest.
ImpulseResult measureImpulse (juce::AudioPluginInstance& plugin, const std::vector<int>& blockLengths,
                              int impulseAt, int totalLength)
{
    Signal input ((size_t) plugin.getTotalNumInputChannels(), std::vector<float> ((size_t) totalLength));

    for (auto& channel : input)
        channel[(size_t) impulseAt] = 1.0f;

    const auto output = process (plugin, input, blockLengths);

    ImpulseResult result;

    for (const auto& channel : output)
    {
        int at = -1;
        float peak = 0.0f;

        for (size_t i = 0; i < channel.size(); ++i)
        {
            if (! std::isfinite (channel[i]))
                result.allFinite = false;
            else if (std::abs (channel[i]) > peak)
            {
                peak = std::abs (channel[i]);
                at = (int) i;
            }
        }

        // A peak of 1.0e-6 or less counts as silence and gives -1 as the delay.
        result.delays.push_back (peak > 1.0e-6f ? at - impulseAt : -1);
        result.peaks.push_back (peak);
    }

    return result;
}

// Returns an empty block when the state is not JUCE's binary XML or has no IComponent element.
juce::MemoryBlock componentChunk (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock chunk;

    if (auto state = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* element = state->getChildByName ("IComponent"))
            chunk.fromBase64Encoding (element->getAllSubText());

    return chunk;
}

juce::MemoryBlock hostStateWithComponentChunk (const juce::MemoryBlock& componentChunk)
{
    juce::XmlElement state ("VST3PluginState");
    // toBase64Encoding writes JUCE's own format with the size in front, which fromBase64Encoding
    // in componentChunk expects; standard Base64 would not read back.
    state.createNewChildElement ("IComponent")->addTextElement (componentChunk.toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (state, hostState);
    return hostState;
}

juce::MemoryBlock processorChunk (const juce::MemoryBlock& componentChunk)
{
    // JUCE's VST3 wrapper appends: int64 0, private data, int64 private size, "JUCEPrivateData"
    const auto magicLength = std::strlen (juceTrailerMagic);
    const auto size = componentChunk.getSize();

    // Anything without a complete, consistent trailer is returned whole, so chunks from other
    // wrappers still compare.
    if (size < magicLength + 2 * sizeof (juce::uint64))
        return componentChunk;

    const auto* bytes = static_cast<const char*> (componentChunk.getData());

    if (std::memcmp (bytes + size - magicLength, juceTrailerMagic, magicLength) != 0)
        return componentChunk;

    juce::uint64 privateSize = 0;
    std::memcpy (&privateSize, bytes + size - magicLength - sizeof (juce::uint64), sizeof (privateSize));
    privateSize = juce::ByteOrder::swapIfBigEndian (privateSize);

    const auto trailer = magicLength + 2 * sizeof (juce::uint64);

    // Both values are unsigned: a private size beyond the remaining bytes would wrap the
    // subtraction below into a huge length.
    if (privateSize > size - trailer)
        return componentChunk;

    // For 131 bytes with 20 private ones, the fixed trailer is 15 + 16 = 31, which leaves the
    // first 80.
    return { bytes, (size_t) (size - trailer - privateSize) };
}

// Values are normalised to 0..1 and follow the plug-in's parameter order, so two results compare
// by index.
std::vector<float> parameterValues (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;

    for (auto* parameter : plugin.getParameters())
        values.push_back (parameter->getValue());

    return values;
}

juce::String compareStates (const juce::MemoryBlock& expected, const juce::MemoryBlock& actual)
{
    const auto expectedComponent = componentChunk (expected);
    const auto actualComponent = componentChunk (actual);

    // The processor's own data goes first so that a mismatch there is reported under its name, not
    // as a general component difference. Later stages run only while no difference has been found.
    auto difference = compareChunks ("processor state", processorChunk (expectedComponent), processorChunk (actualComponent));

    if (difference.isEmpty())
        difference = compareChunks ("component state", expectedComponent, actualComponent);

    if (difference.isEmpty())
        difference = compareChunks ("edit controller state", editControllerChunk (expected), editControllerChunk (actual));

    return difference;
}
} // namespace pallvenor::host
