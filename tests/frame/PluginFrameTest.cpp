/*
 * Exercises a multi-effect plugin frame and the product it hosts: delay and bypass, bus layouts,
 * saved state, default and config files, and denormal floats. Tests build their frames through
 * makeFrame, and the audio tests push a rising ramp through in blocks, so that a delay shows up as
 * a shift in sample index. State tests turn a frame into text or a binary chunk, restore it and
 * compare the texts. The temporary data folders outlive a single frame and are read while
 * makeFrame runs, so tests that write there do it before building the frame under test and clear
 * the folders before and after.
 */
#include "common/HostileXml.h"
#include "common/TestSupport.h"
#include "eq/EQScenes.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"
#include "object/DataFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <xmmintrin.h>

using namespace pallvenor;

namespace
{
std::unique_ptr<MultiFxFrame> makeFrame()
{
    auto frame = std::make_unique<MultiFxFrame>();
    // The pointer is not kept here; tests reach the product through the frame's getProduct().
    new ModulatableMultiFxProduct (*frame, new EQScenes::Factory());
    return frame;
}

juce::MemoryBlock chunkOf (VEXOFrame& frame)
{
    juce::MemoryBlock block;
    frame.getStateInformation (block);
    return block;
}

// Gives the state as one line of text, so two states can be compared as strings. Passing false for
// withId drops the instance id, which lets two instances be compared by their settings alone.
juce::String stateText (VEXOFrame& frame, bool withId = true)
{
    std::unique_ptr<juce::XmlElement> state (frame.createStateXml());

    if (! withId)
        state->removeAttribute ("instanceid");

    return state->toString (juce::XmlElement::TextFormat().singleLine());
}

// Wraps any text in the binary framing of a saved chunk, so that damaged XML still arrives behind
// a valid header. The stored length counts UTF-8 bytes without the closing zero: "<a/>" gives 4 +
// 4 + 4 + 1 = 13 bytes with a stored length of 4.
juce::MemoryBlock framed (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** Runs blocks of the given length through the frame and answers channel 0 of the output. */
std::vector<float> run (MultiFxFrame& frame, const std::vector<float>& input, int channels, int blockLength)
{
    std::vector<float> output (input.size());
    juce::AudioBuffer<float> buffer (channels, blockLength);
    juce::MidiBuffer midi;

    for (size_t start = 0; start < input.size(); start += (size_t) blockLength)
    {
        const int n = (int) juce::jmin ((size_t) blockLength, input.size() - start);
        // The last block may be shorter: 3000 samples in blocks of 512 leave 440 after five full
        // blocks. The final argument lets the buffer shrink without a new allocation.
        buffer.setSize (channels, n, false, false, true);

        // Channel c carries the ramp times c + 1, so swapped or mixed channels would not pass the
        // comparison below.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, input[start + (size_t) i] * (float) (c + 1));

        frame.processBlock (buffer, midi);

        for (int i = 0; i < n; ++i)
            output[start + (size_t) i] = buffer.getSample (0, i);

        // Channel 1 must come back as twice channel 0, which holds as long as the frame passes or
        // delays both alike. Channels from the third on are not compared.
        for (int c = 1; c < juce::jmin (2, channels); ++c)
            for (int i = 0; i < n; ++i)
                EXPECT_FLOAT_EQ (buffer.getSample (c, i), output[start + (size_t) i] * (float) (c + 1)) << "channel " << c;
    }

    return output;
}

// Starts at 0.001 and rises by 0.001 per sample. No value is zero or repeated, so a zero in the
// output means silence and a value tells which input sample it came from.
std::vector<float> ramp (int length)
{
    std::vector<float> x ((size_t) length);

    for (int i = 0; i < length; ++i)
        x[(size_t) i] = 0.001f * (float) (i + 1);

    return x;
}
} // namespace

//==============================================================================
TEST (PluginFrameTest, DelayIsExactForEveryBlockLengthAndChannelCount)
{
    struct Case
    {
        int latency, channels, block;
    };

    // The lengths cover a block that does not divide the delay (48 and 37), single samples, a
    // delay spanning several blocks (3000 and 512), a block far longer than the delay (7 and 4096)
    // and no delay at all.
    for (const auto& c : { Case { 48, 2, 37 }, Case { 48, 1, 1 }, Case { 3000, 2, 512 }, Case { 7, 4, 4096 }, Case { 0, 2, 64 } })
    {
        SCOPED_TRACE ("latency " + std::to_string (c.latency) + ", " + std::to_string (c.channels) + " channels, blocks of "
                      + std::to_string (c.block));
        LatencyDelayBuffer delay;
        // Room is reserved for the length before that length is set.
        delay.reserve (c.latency);
        delay.setLength (c.latency);

        const auto input = ramp (9000);
        std::vector<float> output;
        juce::AudioBuffer<float> buffer (c.channels, c.block);

        for (size_t start = 0; start < input.size(); start += (size_t) c.block)
        {
            const int n = (int) juce::jmin ((size_t) c.block, input.size() - start);
            buffer.setSize (c.channels, n, false, false, true);

            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, input[start + (size_t) i]);

            delay.process (buffer);

            for (int i = 0; i < n; ++i)
            {
                output.push_back (buffer.getSample (0, i));

                // The first two channels are delayed alike, while further channels must pass
                // through untouched. The four-channel case is the one that reaches the second half
                // of this check.
                for (int ch = 1; ch < c.channels; ++ch)
                    ASSERT_EQ (buffer.getSample (ch, i), ch < 2 ? output.back() : input[start + (size_t) i]);
            }
        }

        // Exact equality is right here because a delay moves samples without arithmetic. With a
        // latency of 48, output 47 is still zero and output 48 is input 0, that is 0.001.
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ (output[i], i < (size_t) c.latency ? 0.0f : input[i - (size_t) c.latency]) << "sample " << i;
    }
}

TEST (PluginFrameTest, BypassRoadsGiveTheInputUnchangedOrDelayedByTheLatency)
{
    auto frame = makeFrame();
    frame->prepareToPlay (48000.0, 512);
    frame->setLatency (48);
    const auto input = ramp (3000);

    struct Case
    {
        bool power, compensate;
        int latencyExpected;
    };

    // With power off, the compensation switch decides between no delay and the full 48 samples.
    // With power on, the switch must make no difference.
    for (const auto& c : { Case { false, false, 0 }, Case { false, true, 48 }, Case { true, true, 0 }, Case { true, false, 0 } })
    {
        SCOPED_TRACE (std::string ("power ") + (c.power ? "on" : "off") + ", compensation " + (c.compensate ? "on" : "off"));
        frame->getPower()->setValue (c.power ? 1.0 : 0.0);
        frame->getCompensate()->setValue (c.compensate ? 1.0 : 0.0);
        // start from a clean ring so the first samples are silence
        frame->setLatency (0);
        run (*frame, input, 2, 100);
        frame->setLatency (48);

        // The same frame goes on from one block length to the next without being prepared again,
        // so the delay has to survive a change of block size.
        for (int block : { 1, 37, 512 })
        {
            const auto output = run (*frame, input, 2, block);
            // Checking starts 48 samples after the expected delay, because the first outputs can
            // still hold the end of the previous run. For a delay of 48 the first comparison is
            // output 96 against input 48.
            const int expectedDelay = c.power ? 0 : c.latencyExpected;

            // the pass-through root reports no delay of its own, so power on gives the input back
            for (size_t i = (size_t) expectedDelay + 48; i < input.size(); ++i)
                ASSERT_FLOAT_EQ (output[i], input[i - (size_t) expectedDelay]) << "sample " << i << ", blocks of " << block;
        }
    }
}

// Uses the host's own entry points, the bypass parameter and processBlockBypassed, and leaves the
// frame's power and compensation switches as they start. The input must still come out 48 samples
// late, matching the latency that was set.
TEST (PluginFrameTest, HostBypassTakesTheCompensatedRoad)
{
    auto frame = makeFrame();
    frame->prepareToPlay (48000.0, 256);
    frame->setLatency (48);
    const auto input = ramp (2000);
    run (*frame, input, 2, 256);

    auto* bypass = frame->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    // Setting the host's parameter must show in the frame's own bypass state, as the two are views
    // of one switch.
    bypass->setValue (1.0f);
    EXPECT_TRUE (frame->isBypassed());

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    std::vector<float> output;

    for (size_t start = 0; start < input.size(); start += 256)
    {
        const int n = (int) juce::jmin ((size_t) 256, input.size() - start);
        buffer.setSize (2, n, false, false, true);

        for (int i = 0; i < n; ++i)
            buffer.setSample (0, i, input[start + (size_t) i]), buffer.setSample (1, i, input[start + (size_t) i]);

        frame->processBlockBypassed (buffer, midi);

        for (int i = 0; i < n; ++i)
            output.push_back (buffer.getSample (0, i));
    }

    // The first 48 outputs belong to the time before this input began, so they are left out.
    for (size_t i = 48; i < input.size(); ++i)
        ASSERT_FLOAT_EQ (output[i], input[i - 48]) << "sample " << i;
}

// The delay of 20000 samples is set after prepareToPlay with blocks of 64, so the ring has to be
// enlarged later. The new latency must be reported at once, even though the delay itself follows
// only when messages have run.
TEST (PluginFrameTest, LatencyLargerThanTheRingIsTakenOnceTheRingHasGrown)
{
    auto frame = makeFrame();
    frame->prepareToPlay (48000.0, 64);
    frame->getPower()->setValue (0.0);

    // told from outside prepareToPlay: the ring grows on the message thread, never in processBlock
    frame->setLatency (20000);
    EXPECT_EQ (frame->getLatencySamples(), 20000);
    // The messages have to be run before any audio, or the blocks below would start while the ring
    // is still too small for the delay.
    test::pumpMessages (100);

    // An input of 30000 samples leaves 10000 to compare once the delay of 20000 has passed.
    const auto input = ramp (30000);
    const auto output = run (*frame, input, 2, 64);

    for (size_t i = 20000; i < input.size(); ++i)
        ASSERT_FLOAT_EQ (output[i], input[i - 20000]) << "sample " << i;
}

TEST (PluginFrameTest, BusLayoutsAreThoseOfTheLayoutString)
{
    auto frame = makeFrame();
    const auto set = [] (int channels)
    {
        return channels == 0 ? juce::AudioChannelSet::disabled() : juce::AudioChannelSet::canonicalChannelSet (channels);
    };

    struct Case
    {
        int inputs, outputs;
        bool accepted;
    };

    // Accepted layouts form a fixed list rather than a rule about counts: 4 in and 2 out is fine,
    // but 4 in and 4 out is refused although the numbers match, and a mono input may not feed a
    // stereo output.
    for (const auto& c : { Case { 4, 2, true }, Case { 2, 1, true }, Case { 2, 2, true }, Case { 1, 1, true }, Case { 1, 2, false },
                           Case { 2, 4, false }, Case { 4, 4, false }, Case { 6, 2, false } })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set (c.inputs));
        // The second input is given as stereo in each layout, so the outcome depends on the main
        // input and output.
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (set (c.outputs));
        EXPECT_EQ (frame->checkBusesLayoutSupported (layout), c.accepted) << c.inputs << "/" << c.outputs;
    }

    ASSERT_EQ (frame->getBusCount (true), 2);
    ASSERT_EQ (frame->getBusCount (false), 1);
    EXPECT_EQ (frame->getBus (true, 0)->getName(), "input1");
    EXPECT_EQ (frame->getBus (true, 1)->getName(), "input2");
    EXPECT_TRUE (frame->getBus (true, 0)->isEnabledByDefault());
    // The second input exists from the start but stays off until the host enables it.
    EXPECT_FALSE (frame->getBus (true, 1)->isEnabledByDefault());
    EXPECT_EQ (frame->getBus (false, 0)->getName(), "output1");
    EXPECT_FALSE (frame->acceptsMidi());
    EXPECT_FALSE (frame->producesMidi());
    EXPECT_EQ (frame->getNumPrograms(), 1);
    EXPECT_EQ (frame->getProgramName (0), "Pallvenor");
}

//==============================================================================
TEST (PluginFrameTest, StateRoundTripsIntoAFreshInstance)
{
    auto first = makeFrame();
    // The values set here differ from those of a fresh frame, so a restore that did nothing would
    // be noticed.
    first->setEditorSize (1234, 777);
    first->setBypassed (true);
    first->getShowHelp()->setValue (1.0);
    first->getProduct()->getHelpDelay().setValue (1.5);
    const auto chunk = chunkOf (*first);

    // the binary framing: magic, length of the text, one line of text, a terminating zero
    ASSERT_GT (chunk.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (chunk.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), chunk.getSize() - 9);
    EXPECT_EQ (bytes[chunk.getSize() - 1], 0);

    // Id and text have to be read before the first frame is destroyed, and it must be destroyed
    // before the restore, since an id still in use is not taken over.
    const auto firstId = first->getId();
    const auto firstText = stateText (*first, false);
    first.reset();

    auto second = makeFrame();
    second->setStateInformation (chunk.getData(), (int) chunk.getSize());

    EXPECT_EQ (second->getEditorWidth(), 1234);
    EXPECT_EQ (second->getEditorHeight(), 777);
    EXPECT_TRUE (second->isBypassed());
    EXPECT_EQ (second->getShowHelp()->getValue(), 1.0);
    EXPECT_DOUBLE_EQ (second->getProduct()->getHelpDelay().getValue(), 1.5);
    // the first instance is gone, so its identity is free to take
    EXPECT_EQ (second->getId(), firstId);
    // Comparing the whole text also covers settings that the checks above do not name.
    EXPECT_EQ (stateText (*second, false), firstText);
    // Restoring a state must not leave a step that the user could undo.
    EXPECT_FALSE (second->getHistory().canUndo());
}

// The counterpart of the round trip: the first instance is still alive, so the second must end up
// with an id of its own, neither the saved one nor an empty one.
TEST (PluginFrameTest, RestoredIdOfALiveInstanceIsReplaced)
{
    auto first = makeFrame();
    auto second = makeFrame();
    const auto chunk = chunkOf (*first);

    second->setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_NE (second->getId(), first->getId());
    EXPECT_FALSE (second->getId().isNull());
}

TEST (PluginFrameTest, KeyMappingsRestoredBeforeTheEditorOpensAreKept)
{
    auto frame = makeFrame();
    auto state = std::unique_ptr<juce::XmlElement> (frame->createStateXml());
    auto* mappings = new juce::XmlElement ("KEYMAPPINGS");
    mappings->setAttribute ("basedOnDefaults", 1);
    auto* mapping = mappings->createNewChildElement ("MAPPING");
    // JUCE reads command ids in key mappings as hexadecimal, so 1001 is written as 3e9.
    mapping->setAttribute ("commandId", juce::String::toHexString (1001));
    mapping->setAttribute ("description", "undo");
    mapping->setAttribute ("key", "ctrl + Z");
    // The state element takes ownership of the mappings, which is why a plain pointer is enough.
    // They go in as the first child, the place where the saved state is searched below.
    state->insertChildElement (mappings, 0);

    frame->restoreStateXml (*state);

    // no command is registered yet: a save still carries the mappings
    std::unique_ptr<juce::XmlElement> saved (frame->createStateXml());
    auto* kept = saved->getFirstChildElement();
    ASSERT_NE (kept, nullptr);
    ASSERT_EQ (kept->getTagName(), "KEYMAPPINGS");
    ASSERT_NE (kept->getFirstChildElement(), nullptr);
    EXPECT_EQ (kept->getFirstChildElement()->getStringAttribute ("key"), "ctrl + Z");

    // once the editor registers its commands the mappings apply
    juce::ApplicationCommandInfo info (1001);
    info.setInfo ("undo", "undo", "edit", 0);
    frame->getCommandManager().registerCommand (info);
    frame->applyKeptKeyMappings();
    EXPECT_EQ (frame->getCommandManager().getKeyMappings()->getKeyPressesAssignedToCommand (1001).size(), 1);
}

TEST (PluginFrameTest, HostileChunksKeepTheCurrentState)
{
    auto frame = makeFrame();
    frame->setEditorSize (1000, 600);
    frame->getProduct()->getHelpDelay().setValue (0.7);
    const auto good = chunkOf (*frame);
    // The text includes the instance id, so a refused chunk must leave that unchanged too.
    const auto before = stateText (*frame);

    // Opens 100000 nested elements and closes none, to test both the depth of the parser and its
    // handling of unfinished text.
    juce::String deep;
    for (int i = 0; i < 100000; ++i)
        deep << "<a>";

    const juce::String goodText = stateText (*frame);
    // The first five cases are cut short: nothing, the magic alone, magic and length without text,
    // half the chunk, and a chunk lacking its closing zero and last text byte. Next come
    // unfinished XML, a changed first magic byte, a foreign root name, the right name in the wrong
    // case, and the deep nesting. The last case is well-formed and bears the right name, but holds
    // unusable values.
    const juce::MemoryBlock cases[] {
        {},
        { good.getData(), 4 },
        { good.getData(), 8 },
        { good.getData(), good.getSize() / 2 },
        { good.getData(), good.getSize() - 2 },
        framed ("<Pallvenor guiw=\"10\""),
        [&] { auto b = good; static_cast<juce::uint8*> (b.getData())[0] ^= 0xff; return b; }(),
        framed (goodText.replace ("<Pallvenor", "<OtherProduct").replace ("</Pallvenor>", "</OtherProduct>")),
        framed (goodText.replace ("<Pallvenor", "<pallvenor").replace ("</Pallvenor>", "</pallvenor>")),
        framed ("<Pallvenor guiw=\"1e300\" guih=\"nan\" bypassed=\"yes-no\">" + deep + "</Pallvenor>"),
        framed ("<Pallvenor guiw=\"-5\" guih=\"inf\"><parameter name=\"helpDelay\" value=\"nan\"/>"
                "<parameter name=\"showHelp\" value=\"1e308\"/></Pallvenor>"),
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE ("case " + std::to_string (i));
        frame->setStateInformation (cases[i].getData(), (int) cases[i].getSize());

        // The last case is left out because it is a readable state of this product and may be
        // taken in part. Its values are checked one by one after the loop.
        if (i < std::size (cases) - 1)
        {
            EXPECT_EQ (stateText (*frame), before);
        }
    }

    // the last case is of this product: its values are all out of bounds or not numbers
    EXPECT_EQ (frame->getEditorWidth(), 1000);
    EXPECT_EQ (frame->getEditorHeight(), 600);
    EXPECT_DOUBLE_EQ (frame->getProduct()->getHelpDelay().getValue(), 0.7);
    // 1e308 still fits in a double, so this asks for a finite value rather than a particular one.
    EXPECT_TRUE (std::isfinite (frame->getShowHelp()->getValue()));

    // still working
    frame->prepareToPlay (48000.0, 64);
    const auto input = ramp (256);
    const auto output = run (*frame, input, 2, 64);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_FLOAT_EQ (output[i], input[i]);
}

TEST (PluginFrameTest, HostileXmlChunksKeepTheCurrentState)
{
    auto frame = makeFrame();
    frame->setEditorSize (1000, 600);
    frame->getProduct()->getHelpDelay().setValue (0.7);
    const auto before = stateText (*frame);

    for (auto& c : test::hostileXmlDocuments ("Pallvenor"))
    {
        SCOPED_TRACE (c.name);
        // The header is valid for each document, so a refusal has to come from reading the XML and
        // not from the framing.
        const auto chunk = framed (c.text);
        frame->setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_EQ (stateText (*frame), before);
    }
}

//==============================================================================
TEST (PluginFrameTest, DefaultFileIsLoadedAtStartAndSavedWithoutAskingWhenMissing)
{
    test::TemporaryDataFolders::clear();
    {
        auto frame = makeFrame();
        frame->getProduct()->getHelpDelay().setValue (1.25);
        bool done = false, written = false;
        // The callback writes to local variables and is expected to run before saveAsDefault
        // returns; done is checked straight afterwards without running any messages.
        frame->getProduct()->saveAsDefault ([&] (bool ok) { done = true; written = ok; });
        EXPECT_TRUE (done);
        EXPECT_TRUE (written);
        EXPECT_TRUE (frame->getProduct()->getDefaultFile().existsAsFile());
        EXPECT_EQ (frame->getProduct()->getDefaultFile(),
                   DataFolders::getUserDataFolder().getChildFile ("Pallvenor").getChildFile ("default.xml"));

        auto document = juce::parseXML (frame->getProduct()->getDefaultFile());
        ASSERT_NE (document, nullptr);
        EXPECT_EQ (document->getTagName(), "preset");
        // The type names the product the preset belongs to. A file with another type is ignored at
        // start, as the next test shows.
        EXPECT_EQ (document->getStringAttribute ("type"), "Pallvenor");
        EXPECT_NE (document->getChildByName ("multifxproduct"), nullptr);
    }

    // Nothing is loaded by hand: 1.25 in place of the usual 0.2 shows that the default file was
    // read while the frame was being built.
    auto fresh = makeFrame();
    EXPECT_DOUBLE_EQ (fresh->getProduct()->getHelpDelay().getValue(), 1.25);
    test::TemporaryDataFolders::clear();
}

TEST (PluginFrameTest, DamagedOrForeignDefaultFilesChangeNothing)
{
    // An empty file, a cut-off tag, a preset of another product and a value that is no number. The
    // foreign one holds a usable 1.9, so it would show if the type were not compared.
    const juce::String contents[] { "", "<preset", "<preset type=\"Other\"><parameter name=\"helpDelay\" value=\"1.9\"/></preset>",
                                    "<preset type=\"Pallvenor\"><parameter name=\"helpDelay\" value=\"nan\"/></preset>" };

    for (const auto& text : contents)
    {
        test::TemporaryDataFolders::clear();
        const auto file = DataFolders::getUserDataFolder().getChildFile ("Pallvenor").getChildFile ("default.xml");
        // The folder was just cleared, so it has to be made again before the file can be written,
        // and both must be done before makeFrame reads it.
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (text));

        auto frame = makeFrame();
        // 0.2 is the help delay of a frame that found no usable default file.
        EXPECT_DOUBLE_EQ (frame->getProduct()->getHelpDelay().getValue(), 0.2) << text;
    }

    test::TemporaryDataFolders::clear();
}

TEST (PluginFrameTest, ConfigFileSetsTheInitialOpenGLSwitch)
{
    struct Case
    {
        const char* text; // null: no file
        bool on, offered;
    };

    // The setting has three outcomes: "1" turns OpenGL on, "0" turns it off and also stops it
    // being offered, and no setting leaves it off but offered. A broken file counts as no file.
    for (const auto& c : { Case { nullptr, false, true }, Case { "<config openGL=\"1\"/>", true, true },
                           Case { "<config openGL=\"0\"/>", false, false }, Case { "<config", false, true } })
    {
        test::TemporaryDataFolders::clear();

        if (c.text != nullptr)
        {
            const auto file = Product::getConfigFile();
            ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
            ASSERT_TRUE (file.replaceWithText (c.text));
        }

        auto frame = makeFrame();
        EXPECT_EQ (frame->getProduct()->getOpenGL().getValue() != 0.0, c.on) << (c.text ? c.text : "no file");
        EXPECT_EQ (frame->getProduct()->offersOpenGL(), c.offered) << (c.text ? c.text : "no file");
    }

    test::TemporaryDataFolders::clear();
}

TEST (PluginFrameTest, BlocksRunWithDenormalsFlushedAndLeaveTheHostsSettingAsItWas)
{
    // The two bits of the x86 MXCSR register that treat denormals as zero: 0x8000 for results and
    // 0x0040 for inputs.
    constexpr unsigned int flushBits = 0x8040;
    const unsigned int saved = _mm_getcsr();

    // Both host settings are tried, since a frame that simply cleared or set the bits on return
    // would pass with one of them.
    for (const bool hostFlushes : { false, true })
    {
        SCOPED_TRACE (hostFlushes);
        auto frame = makeFrame();
        frame->prepareToPlay (48000.0, 64);
        juce::AudioBuffer<float> buffer (frame->getTotalNumInputChannels(), 64);
        juce::MidiBuffer midi;

        const unsigned int host = hostFlushes ? (saved | flushBits) : (saved & ~flushBits);
        _mm_setcsr (host);
        for (int block = 0; block < 2; ++block)
        {
            buffer.clear();
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, 5, 1.0e-40f); // below the smallest normal float
            frame->processBlock (buffer, midi);
            const unsigned int after = _mm_getcsr();
            // The thread's own setting is put back before anything is checked. With denormal
            // inputs read as zero, a leftover 1.0e-40 would compare equal to 0.0f and the check
            // below would prove nothing. It also means that a failed assertion, which leaves the
            // test at once, does not leave the register changed.
            _mm_setcsr (saved);
            EXPECT_EQ (after, host);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 64; ++i)
                    ASSERT_EQ (buffer.getSample (c, i), 0.0f) << "the denormal input was taken as zero";
            // The second block needs the host's setting again, as the checks ran under the saved
            // one.
            _mm_setcsr (host);
        }
        _mm_setcsr (saved);
        frame->releaseResources();
    }
}
